/*
 * Answers the tab-reading and tab-setting scripts from a map of in-memory browsers keyed by bundle
 * identifier. makeScript records each source and returns a script bound to that shared map, so a
 * script run later sees browsers launched or quit after it was made. launch and quit keep the map
 * and the in-memory workspace in step.
 */
#include "blocking/support/InMemoryBrowsers.h"

#include <stdexcept>

namespace tidewell::testing {
namespace {

constexpr std::string_view tellPrefix = "tell application id \"";
constexpr std::string_view setMarker = " of front window to \"";

// Undoes the script's string quoting.
std::string unquoted(std::string_view literal) {
    std::string text;
    for (std::size_t index = 1; index + 1 < literal.size(); ++index) {
        if (literal[index] == '\\') ++index;
        text += literal[index];
    }
    return text;
}

class InMemoryScript final : public platform::AppleScript {
public:
    InMemoryScript(std::map<std::string, InMemoryBrowsers::Browser>& browsers, std::string source)
        : browsers_(browsers),
          source_(std::move(source)) {}

    std::expected<std::optional<std::string>, platform::AppleScriptError> execute() override {
        // Only scripts opening with tell application id "…" are modelled; anything else throws, so
        // a test notices an unmodelled script.
        if (!source_.starts_with(tellPrefix)) throw std::logic_error("unexpected script: " + source_);
        const auto identifierEnd = source_.find('"', tellPrefix.size());
        const auto found = browsers_.find(source_.substr(tellPrefix.size(), identifierEnd - tellPrefix.size()));
        // An identifier with no listed browser gets an error back, as a browser that is not
        // running would.
        if (found == browsers_.end())
            return std::unexpected{platform::AppleScriptError{"{NSAppleScriptErrorNumber = -600}"}};
        auto& browser = found->second;
        if (browser.failure) return std::unexpected{platform::AppleScriptError{*browser.failure}};

        const auto setAt = source_.find(setMarker);
        // A script without the set marker is a read: the front tab's text, or empty text when the
        // browser has no window.
        if (setAt == std::string::npos) return browser.frontTab.value_or("");
        if (browser.frontTab) {
            // The literal starts one character back to include its opening quote and ends before
            // "\nend tell"; a browser with no window ignores the set.
            const auto literalStart = setAt + setMarker.size() - 1;
            browser.frontTab = unquoted(source_.substr(literalStart, source_.rfind("\nend tell") - literalStart));
        }
        return std::nullopt;
    }

private:
    std::map<std::string, InMemoryBrowsers::Browser>& browsers_;
    std::string source_;
};

}  // namespace

InMemoryBrowsers::Browser& InMemoryBrowsers::launch(const std::string& bundleIdentifier,
                                                    std::optional<std::string> frontTab) {
    // The entry is made on first launch; a relaunch keeps its failure but replaces the application
    // and front tab.
    auto& browser = browsers_[bundleIdentifier];
    browser.application = workspace_->launch(bundleIdentifier);
    browser.frontTab = std::move(frontTab);
    return browser;
}

void InMemoryBrowsers::quit(const std::string& bundleIdentifier) {
    // at throws for a browser never launched.
    workspace_->quit(browsers_.at(bundleIdentifier).application);
    browsers_.erase(bundleIdentifier);
}

std::unique_ptr<platform::AppleScript> InMemoryBrowsers::makeScript(std::string source) {
    sources.push_back(source);
    // The source is recorded even when refused, so tests see every attempt.
    if (refusesSources) return nullptr;
    return std::make_unique<InMemoryScript>(browsers_, std::move(source));
}

}  // namespace tidewell::testing
