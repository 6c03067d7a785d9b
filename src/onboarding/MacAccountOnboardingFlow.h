#pragma once

#include "blocking/records/WebsiteBlocklist.h"
#include "blocking/records/WebsiteFilter.h"
#include "onboarding/MacAccountOnboardingDraft.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The onboarding's own state and its step rules, apart from how it looks.
struct MacAccountOnboardingFlow {
    // What the primary button led to.
    enum class Continuation {
        stayed,     // a validation message was set
        advanced,   // the next step shows
        finished,   // a preview: the host's finish runs at once
        completing  // the host's completion runs; `isCompleting` is set
    };

    MacAccountOnboardingMode mode = MacAccountOnboardingMode::full;
    MacAccountOnboardingDraft draft{};
    std::string siteInput{};
    int step = 0;
    bool isPickingApps = false;
    std::optional<std::string> validationMessage{};
    bool isCompleting = false;

    int stepCount() const { return mode == MacAccountOnboardingMode::full ? 5 : 1; }
    int lastStep() const { return stepCount() - 1; }
    std::string_view stepTitle() const;
    std::string_view stepSubtitle() const;
    std::string_view primaryButtonTitle() const;
    // The validation message while its check still fails with the apps
    // selected now, else the host's error.
    std::optional<std::string> bannerMessage(const std::optional<std::string>& setupError,
                                             std::size_t selectedAppCount) const;

    // Checks the step; moves on, or says how the flow ends.
    Continuation continueOnboarding(std::size_t selectedAppCount, bool isPreviewMode);
    void goBack();
    // Adds the trimmed input unless it is blank or already listed verbatim.
    void addSite();
    void removeSite(const std::string& site);
    bool canAddSite() const;
    bool isFilterSelected(const WebsiteFilter& filter) const;
    void setFilterSelected(const WebsiteFilter& filter, bool selected);

    bool operator==(const MacAccountOnboardingFlow&) const = default;
};

// Trimmed, without blanks or repeats, in ascending order.
std::vector<std::string> normalizedSiteURLs(const std::vector<std::string>& urls);

// The one pseudo blocklist under which the onboarding keeps its chosen applications.
std::vector<WebsiteBlocklist> onboardingBlocklist(const std::string& selectionBlocklistID);

}  // namespace tidewell
