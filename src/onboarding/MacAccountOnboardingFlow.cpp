/*
 * Keeps the onboarding's step logic apart from its views. It holds the fixed titles for each mode
 * and step, the checks a step must pass before the primary button moves on, the draft edits for
 * sites and categories, and the site normalisation the review counts with. continueOnboarding
 * stores the failed check's message on the flow. bannerMessage shows that message only while the
 * same check still fails, so the host passes the current selected app count to both.
 */
#include "onboarding/MacAccountOnboardingFlow.h"

#include "platform/foundation/UnicodeText.h"

#include <algorithm>
#include <array>

namespace tidewell {
namespace {

struct StepText {
    std::string_view title;
    std::string_view subtitle;
};

constexpr StepText desktopAppsStep{
    "Choose apps for this Mac",
    "Choose them once, and Tidewell will use them for Deep Work, Rest, and Workday on this Mac."};

constexpr std::array<StepText, 5> fullSteps{{
    {"Protect your time", "Let Tidewell block distractions when you want to focus, rest, or switch off."},
    {"What distracts you?", "Choose apps, sites, or categories you want to block."},
    {"Your day", "Set your usual sleep and work times."},
    {"Your deep work goal", "Choose a baseline and an ideal for each week."},
    {"Review your plan", "Check your choices, then create your routines."},
}};

// Desktop apps mode always shows its one fixed text, whatever the step. A full-mode step outside 0
// to 4 is clamped, so step 7 shows the review text instead of making at throw.
StepText stepText(MacAccountOnboardingMode mode, int step) {
    if (mode == MacAccountOnboardingMode::desktopApps) return desktopAppsStep;
    return fullSteps.at(static_cast<std::size_t>(std::clamp(step, 0, 4)));
}

std::optional<std::string> validationMessage(const MacAccountOnboardingFlow& flow, std::size_t selectedAppCount) {
    const auto& draft = flow.draft;
    if ((flow.step == 1 || flow.mode == MacAccountOnboardingMode::desktopApps) && selectedAppCount == 0)
        return "Choose at least one app for this Mac to continue.";
    if (flow.mode == MacAccountOnboardingMode::desktopApps) return std::nullopt;
    if (flow.step == 3) {
        if (draft.balancedDayMaxHours < draft.balancedDayMinHours)
            return "Your ideal hours must be at least your baseline.";
        return std::nullopt;
    }
    if (flow.step == 2 && draft.workStartHour == draft.workEndHour && draft.workStartMinute == draft.workEndMinute)
        return "Work start and finish cannot be the same.";
    return std::nullopt;
}

}  // namespace

std::string_view MacAccountOnboardingFlow::stepTitle() const {
    return stepText(mode, step).title;
}

std::string_view MacAccountOnboardingFlow::stepSubtitle() const {
    return stepText(mode, step).subtitle;
}

std::string_view MacAccountOnboardingFlow::primaryButtonTitle() const {
    if (mode == MacAccountOnboardingMode::desktopApps) return "Set up this Mac";
    return step == lastStep() ? "Create routines" : "Continue";
}

std::optional<std::string> MacAccountOnboardingFlow::bannerMessage(const std::optional<std::string>& setupError,
                                                                   std::size_t selectedAppCount) const {
    // A message the person has since put right (by choosing an app, say) no longer stands.
    if (validationMessage && validationMessage == tidewell::validationMessage(*this, selectedAppCount))
        return validationMessage;
    return setupError;
}

MacAccountOnboardingFlow::Continuation MacAccountOnboardingFlow::continueOnboarding(std::size_t selectedAppCount,
                                                                                    bool isPreviewMode) {
    // The message is stored even when empty, so a step that passes clears any earlier message.
    validationMessage = tidewell::validationMessage(*this, selectedAppCount);
    if (validationMessage) return Continuation::stayed;
    // Desktop apps mode has a single step, so a passing check there always ends the flow.
    if (mode == MacAccountOnboardingMode::full && step != lastStep()) {
        ++step;
        return Continuation::advanced;
    }
    // A preview ends without setting isCompleting and without asking the host to complete.
    if (isPreviewMode) return Continuation::finished;
    isCompleting = true;
    return Continuation::completing;
}

void MacAccountOnboardingFlow::goBack() {
    validationMessage.reset();
    // The message is dropped even at step 0, where the step does not change.
    if (step > 0) --step;
}

bool MacAccountOnboardingFlow::canAddSite() const {
    return !platform::trimmingWhitespaceAndNewlines(siteInput).empty();
}

void MacAccountOnboardingFlow::addSite() {
    const std::string site(platform::trimmingWhitespaceAndNewlines(siteInput));
    // Repeats are matched on the trimmed text exactly, so example.com and Example.com are both
    // kept.
    if (site.empty() || std::ranges::find(draft.urls, site) != draft.urls.end()) return;
    draft.urls.push_back(site);
    siteInput.clear();
}

void MacAccountOnboardingFlow::removeSite(const std::string& site) {
    std::erase(draft.urls, site);
}

bool MacAccountOnboardingFlow::isFilterSelected(const WebsiteFilter& filter) const {
    return draft.selectedFilterIDs.contains(filter.id);
}

void MacAccountOnboardingFlow::setFilterSelected(const WebsiteFilter& filter, bool selected) {
    if (selected) {
        draft.selectedFilterIDs.insert(filter.id);
    } else {
        draft.selectedFilterIDs.erase(filter.id);
    }
}

std::vector<std::string> normalizedSiteURLs(const std::vector<std::string>& urls) {
    std::vector<std::string> sites;
    for (const auto& url : urls) {
        std::string site(platform::trimmingWhitespaceAndNewlines(url));
        if (!site.empty()) sites.push_back(std::move(site));
    }
    // Sorting first lets unique drop every repeat, not only neighbouring ones: b, a, b becomes a,
    // b.
    std::ranges::sort(sites);
    const auto repeats = std::ranges::unique(sites);
    sites.erase(repeats.begin(), repeats.end());
    return sites;
}

std::vector<WebsiteBlocklist> onboardingBlocklist(const std::string& selectionBlocklistID) {
    return {WebsiteBlocklist{.id = selectionBlocklistID, .name = "Distractions"}};
}

}  // namespace tidewell
