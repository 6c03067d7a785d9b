/*
 * Builds the error card and carries out its two actions. The body always shows the title and a
 * report button. The disclosure, holding the redacted details and a copy button, is added only
 * when the details hold more than whitespace. Each button captures a copy of the view, so its
 * action uses the title, details and shared services the view had when it was built.
 */
#include "design/ErrorDetailsView.h"

#include "design/IssueReport.h"
#include "design/TidewellDesign.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisclosureGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View ErrorDetailsView::body(BuildContext& context) const {
    std::vector<View> rows{Label(title, "exclamationmark.triangle.fill")
                               .modifier(tidewellText(TidewellTextStyle::cardTitle))
                               .foregroundColor(tidewellDestructive())};
    // Absent details and details of only whitespace both leave out the whole disclosure.
    if (details && !platform::trimmingWhitespaceAndNewlines(*details).empty()) {
        // The expanded flag is kept in the build context under this key and starts collapsed.
        const auto isExpanded = context.state(StateKey<bool>{"isExpanded"}, false);
        // The shown text is redacted the same way as the copied text, so the pasteboard receives
        // what the user sees.
        const View shown = ScrollView(Text(redactSensitiveText(*details))
                                          .modifier(tidewellText(TidewellTextStyle::meta))
                                          .foregroundColor(tidewellMutedForeground())
                                          .textSelection(true)
                                          .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity)))
                               // As tall as the details, up to the cap: a card sized to its content
                               // offers a scroll view no height to fill.
                               .fixedSize(false, true)
                               .frame(Frame::flexible().withMaxHeight(140));
        const View copy = Button(Text("Copy details").modifier(tidewellText(TidewellTextStyle::caption)),
                                 [view = *this] { view.copyDetails(); });
        rows.push_back(
            DisclosureGroup(Text("Error details"), isExpanded.binding(),
                            VStack({shown, copy}, HorizontalAlignment::leading, 6).padding(EdgeInsets{4, 0, 0, 0}))
                .modifier(tidewellText(TidewellTextStyle::caption)));
    }
    // The report is built from the title and details as stored; the view itself redacts only what
    // it shows and copies.
    rows.push_back(Button(Label("Report issue", "arrow.up.right.square"), [view = *this] {
                       view.reportIssue();
                   }).modifier(tidewellSecondaryButton()));
    return VStack(std::move(rows), HorizontalAlignment::leading, 8)
        .padding(EdgeInsets::horizontal(12))
        .padding(EdgeInsets::vertical(11))
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
        .background(RoundedRectangle(12).fill(tidewellDestructive().opacity(0.08)))
        .overlay(RoundedRectangle(12).stroke(tidewellDestructive().opacity(0.2), {1}));
}

void ErrorDetailsView::copyDetails() const {
    // Clearing first leaves the redacted details as the pasteboard's only content.
    services->pasteboard->clearContents();
    // The empty fallback covers absent details, though the copy button appears only when details
    // are present.
    services->pasteboard->setString(redactSensitiveText(details.value_or("")));
}

void ErrorDetailsView::reportIssue() const {
    // `services` must be set, since it is dereferenced without a check.
    openIssueReport(reportIssueURL(services->signInURL, title, details), services->openURL, services->logger);
}

}  // namespace tidewell
