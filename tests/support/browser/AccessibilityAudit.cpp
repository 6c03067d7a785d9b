/*
 * Audits a page open in a headless browser tab for accessibility, turning each problem into one
 * line of text. It runs the axe-core script inside the page and reads the browser's full
 * accessibility tree over the debugging protocol. Every check first waits for the tab to settle,
 * so it sees the page as it now stands. The name checks share axText to read a property and
 * isControl to choose the roles that count. expectAccessible turns every finding into a test
 * failure tagged with the screen, and expectAccessibleLightAndDark repeats it for each appearance.
 */
#include "support/browser/AccessibilityAudit.h"

#include "support/browser/TextContrast.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tidewell::testing {

namespace {

namespace asio = boost::asio;
using nlohmann::json;

// The script is read from the path the build supplies in TIDEWELL_AXE_SCRIPT on first use and kept
// for the rest of the run. If the file is missing, the static is left unset, so every later call
// tries to read it again and throws again.
const std::string& axeSource() {
    static const std::string source = [] {
        std::ifstream file(TIDEWELL_AXE_SCRIPT, std::ios::binary);
        if (!file) throw std::runtime_error("axe-core is missing at " TIDEWELL_AXE_SCRIPT);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }();
    return source;
}

// Runs axe once its script is in the page; each finding becomes a line. The
// contrast of an element's own text is left to `textsBelowContrast`: axe leaves
// text over layered backgrounds for review and lays a dimmed control's text
// over its own dimmed fill, where the page draws both dimmed over what lies
// behind. axe still judges what that check does not read, such as a field's value.
const std::string audit = R"js((async () => {
  const ownText = (element) =>
    element && [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.nodeValue.trim() !== '');
  const results = await axe.run(document, {resultTypes: ['violations']});
  const lines = [];
  for (const rule of results.violations) {
    if (rule.impact !== 'critical' && rule.impact !== 'serious') continue;
    for (const node of rule.nodes) {
      if (rule.id === 'color-contrast' && ownText(document.querySelector(node.target.at(-1)))) continue;
      lines.push(`${rule.id} (${node.impact}) at ${node.target.join(' ')}: ${node.failureSummary.replace(/\s+/g, ' ')}` +
                 ` -- ${node.html.slice(0, 200)}`);
    }
  }
  return lines;
})())js";

}  // namespace

asio::awaitable<std::vector<std::string>> accessibilityViolations(BrowserTab& tab) {
    co_await tab.waitUntilSettled();
    // Injects axe only when the page does not already define it, so repeated audits of one page
    // load it once. The trailing ";0" makes the evaluation return a small number instead of
    // whatever the script's last expression was.
    if (!(co_await tab.evaluate("typeof axe === 'object'")).get<bool>()) co_await tab.evaluate(axeSource() + ";0");
    const json lines = co_await tab.evaluate(audit);
    co_return lines.get<std::vector<std::string>>();
}

namespace {

// Words a person reads out; "xmark" or "slider.horizontal.3" is a symbol's name.
bool isSpokenName(const std::string& name) {
    // Matches lower-case letters and digits in dot-separated runs, such as "xmark" or
    // "slider.horizontal.3". "Close" fails the match because of its capital letter and "Add item"
    // because of its space, so both count as spoken.
    static const std::regex symbolName(R"(^[a-z0-9]+(\.[a-z0-9]+)*$)");
    // An empty name is not spoken, so a control with no name at all is reported along with
    // symbol-named ones.
    return !name.empty() && !std::regex_match(name, symbolName);
}

}  // namespace

asio::awaitable<std::vector<std::string>> controlsNamedBySymbols(BrowserTab& tab) {
    co_await tab.waitUntilSettled();
    const json tree = co_await tab.call("Accessibility.getFullAXTree");
    std::vector<std::string> found;
    for (const json& node : tree.at("nodes")) {
        // Ignored nodes are never read out, and a node without a role cannot have one of the roles
        // checked below.
        if (node.value("ignored", false) || !node.contains("role")) continue;
        const std::string role = node["role"].value("value", "");
        if (role != "button" && role != "tab" && role != "link" && role != "switch" && role != "checkbox" &&
            role != "progressbar")
            continue;
        // A missing name becomes "", which isSpokenName rejects, so nameless controls land in the
        // result.
        const std::string name = node.contains("name") ? node["name"].value("value", "") : "";
        if (!isSpokenName(name)) found.push_back(role + " named \"" + name + "\"");
    }
    co_return found;
}

namespace {

bool isControl(const std::string& role) {
    static const std::set<std::string> controls{
        "button",   "tab",   "link",   "switch",      "checkbox", "combobox",    "spinbutton",
        "menuitem", "radio", "slider", "progressbar", "dialog",   "alertdialog", "menuitemcheckbox"};
    return controls.contains(role);
}

// A property's value as read out: a progress bar's value is a number, a name a string.
std::string axText(const json& node, const char* property) {
    if (!node.contains(property) || !node[property].contains("value")) return {};
    const json& value = node[property]["value"];
    // Non-string values are dumped as JSON text, so a progress value of 0.33333 reads "0.33333"
    // and the raw-digits rule in vagueness can catch it.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// What is wrong with a control's name, or nothing.
std::string vagueness(const std::string& role, const std::string& name, const std::string& value,
                      const std::set<std::string>& tabNames) {
    // A verb without its object, or a field without the field it belongs to.
    static const std::set<std::string> bare{"Add",       "Close", "Remove", "Edit",    "Decrement",
                                            "Increment", "Hour",  "Minute", "Forward", "Delete"};
    // The words the symbols are read by, which a control showing words of its own must not add to them.
    static const std::regex symbolWordRunIn(
        R"(^(Checkmark|Help|Warning|Verified|Protected|Web|Calendar|Book|Grid|Devices|Syncproblem|Error|Info) .+)"
        R"(|.+ (Forward|Checkmark|Edit|Info)$)");
    static const std::regex stateRunIn(R"(.+ (On|Off)$)");
    // Matches a digit, a dot and four or more digits: "0.33333" matches, while "0.5" and "12.50"
    // do not.
    static const std::regex rawDigits(R"(\d\.\d{4,})");
    // The rules are tried in order and the first match is reported. For example, "Routine Edit On"
    // misses the symbol-word rule, because it ends in "On" rather than Edit, and is caught by the
    // state rule.
    if (bare.contains(name)) return "is named only \"" + name + "\"";
    if (std::regex_match(name, symbolWordRunIn)) return "runs a symbol's word into its name \"" + name + "\"";
    if (std::regex_match(name, stateRunIn)) return "runs its state into its name \"" + name + "\"";
    // Only buttons are compared with the tab names, so a tab never matches its own name.
    if (role == "button" && tabNames.contains(name)) return "is named like the tab \"" + name + "\"";
    if (std::regex_search(value, rawDigits) || std::regex_search(name, rawDigits))
        return "reads out raw digits \"" + name + "\" \"" + value + "\"";
    return {};
}

}  // namespace

asio::awaitable<std::vector<std::string>> controlsNamedVaguely(BrowserTab& tab) {
    co_await tab.waitUntilSettled();
    const json tree = co_await tab.call("Accessibility.getFullAXTree");
    std::set<std::string> tabNames;
    // A first pass over every node collects all tab names. This lets the second pass compare a
    // button with a tab that comes later in the page.
    for (const json& node : tree.at("nodes"))
        if (!node.value("ignored", false) && axText(node, "role") == "tab") tabNames.insert(axText(node, "name"));
    std::vector<std::string> found;
    for (const json& node : tree.at("nodes")) {
        const std::string role = axText(node, "role");
        if (node.value("ignored", false) || !isControl(role)) continue;
        const auto wrong = vagueness(role, axText(node, "name"), axText(node, "value"), tabNames);
        if (wrong.empty()) continue;
        found.push_back(role + " " + wrong);
    }
    co_return found;
}

namespace {

// The nodes of the settled page's accessibility tree that assistive technology reads, in the page's order.
asio::awaitable<std::vector<json>> readNodes(BrowserTab& tab) {
    co_await tab.waitUntilSettled();
    const json tree = co_await tab.call("Accessibility.getFullAXTree");
    std::vector<json> read;
    for (const json& node : tree.at("nodes"))
        if (!node.value("ignored", false)) read.push_back(node);
    co_return read;
}

}  // namespace

asio::awaitable<std::vector<ReadControl>> readControls(BrowserTab& tab) {
    std::vector<ReadControl> read;
    for (const json& node : co_await readNodes(tab))
        if (const std::string role = axText(node, "role"); isControl(role) || role == "textbox")
            read.push_back({role, axText(node, "name"), axText(node, "description")});
    co_return read;
}

asio::awaitable<std::vector<int>> headingLevels(BrowserTab& tab) {
    std::vector<int> levels;
    for (const json& node : co_await readNodes(tab)) {
        if (axText(node, "role") != "heading") continue;
        for (const json& property : node.value("properties", json::array()))
            if (property.value("name", "") == "level") levels.push_back(property.at("value").at("value").get<int>());
    }
    co_return levels;
}

asio::awaitable<std::vector<std::string>> alertsWithoutDescription(BrowserTab& tab) {
    co_await tab.waitUntilSettled();
    const json tree = co_await tab.call("Accessibility.getFullAXTree");
    std::vector<std::string> found;
    for (const json& node : tree.at("nodes"))
        if (!node.value("ignored", false) && axText(node, "role") == "alertdialog" &&
            axText(node, "description").empty())
            found.push_back("alertdialog \"" + axText(node, "name") + "\" has no description");
    co_return found;
}

asio::awaitable<void> expectAccessible(BrowserTab& tab, std::string_view screen) {
    // Failures are recorded with ADD_FAILURE rather than asserted, so every check runs and every
    // finding on the screen is reported in one pass.
    for (const auto& control : co_await controlsNamedBySymbols(tab))
        ADD_FAILURE() << screen << ": " << control << " is not named in words";
    for (const auto& control : co_await controlsNamedVaguely(tab)) ADD_FAILURE() << screen << ": " << control;
    for (const auto& alert : co_await alertsWithoutDescription(tab)) ADD_FAILURE() << screen << ": " << alert;
    for (const auto& line : co_await accessibilityViolations(tab)) ADD_FAILURE() << screen << ": " << line;
    for (const auto& text : co_await textsBelowContrast(tab)) ADD_FAILURE() << screen << ": " << text;
}

namespace {

// After switching the colour preference, waits until the page's root element reports the matching
// data-appearance and then settles, so the audit never measures the previous appearance's colours.
asio::awaitable<void> appear(BrowserTab& tab, bool dark) {
    co_await tab.preferDark(dark);
    co_await tab.waitFor(std::string("document.documentElement.dataset.appearance === '") + (dark ? "dark" : "light") +
                         "'");
    co_await tab.waitUntilSettled();
}

}  // namespace

asio::awaitable<void> expectAccessibleLightAndDark(BrowserTab& tab, std::string_view screen) {
    // Light is audited first, then dark, with each screen label carrying the appearance it was
    // checked in.
    for (const bool dark : {false, true}) {
        co_await appear(tab, dark);
        co_await expectAccessible(tab, std::string(screen) + (dark ? " (dark)" : " (light)"));
    }
    co_await appear(tab, false);
}

}  // namespace tidewell::testing
