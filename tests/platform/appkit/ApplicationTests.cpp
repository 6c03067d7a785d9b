/*
 * Tests two application-level pieces. The first is Application's terminate, which consults an
 * optional shouldTerminate delegate before calling onTerminate. The second is
 * LoggingAlertPresenter, which logs an alert's texts and then passes the alert on to another
 * presenter.
 */
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/Application.h"

#include "support/platform/appkit/RecordingAlertPresenter.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(Application, TerminatesOnlyWhenTheDelegateAgreesOrThereIsNone) {
    struct Case {
        std::optional<TerminateReply> reply;
        bool terminates;
    };
    // With no delegate, the application terminates without asking. With terminateNow, it asks once
    // and terminates. With terminateCancel, it asks once and stays.
    for (const auto& testCase : {Case{std::nullopt, true}, Case{TerminateReply::terminateNow, true},
                                 Case{TerminateReply::terminateCancel, false}}) {
        // A fresh Application per case, so no delegate or handler carries over from the previous
        // case.
        Application application;
        int asked = 0;
        bool terminated = false;
        if (testCase.reply) {
            application.shouldTerminate = [&] {
                ++asked;
                return *testCase.reply;
            };
        }
        application.onTerminate = [&] { terminated = true; };
        application.terminate();
        EXPECT_EQ(terminated, testCase.terminates);
        EXPECT_EQ(asked, testCase.reply ? 1 : 0);
    }
}

TEST(LoggingAlertPresenter, WritesTheAlertsTextsToTheLogThenHandsTheAlertOnToBeShown) {
    auto sink = std::make_shared<MemoryLogSink>();
    auto shown = std::make_shared<RecordingAlertPresenter>();
    LoggingAlertPresenter presenter(Logger(std::string(tidewellLogSubsystem), "Alerts", sink), shown);
    const Alert alert{Alert::Style::informational, "Title", "Details.", {"OK"}};
    presenter.present(alert);
    // The logged line is "Alert: " followed by the title and the details, joined by one space.
    EXPECT_EQ(sink->messages(), (std::vector<std::string>{"Alert: Title Details."}));
    EXPECT_EQ(shown->presented, (std::vector<Alert>{alert}));
}

}  // namespace
}  // namespace tidewell::platform
