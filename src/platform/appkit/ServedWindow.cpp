#include "platform/appkit/ServedWindow.h"

#include "platform/ui/FontRegistry.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/ViewHost.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tidewell::platform {

namespace {

using ui::Node;

// Until the page writer hands out its parts, they are cut from a whole page written without fonts.
std::string between(const std::string& text, std::string_view open, std::string_view close) {
    const auto start = text.find(open);
    if (start == std::string::npos) return {};
    const auto from = start + open.size();
    return text.substr(from, text.rfind(close) - from);
}

const ui::FontRegistry& noFonts() {
    static const ui::FontRegistry none;
    return none;
}

// What a person takes a control to be: its kind and everything it says.
std::string meaningOf(const Node& node) {
    std::string meaning = fmt::format("{}|{}|", static_cast<int>(node.kind), node.accessibilityLabel());
    for (const Node* text : node.findAll([](const Node& inside) { return !inside.text.empty(); }))
        meaning += text->text + "|";
    return meaning;
}

bool plainFaceName(const std::string& face) {
    return std::ranges::all_of(face, [](char letter) {
        return std::isalnum(static_cast<unsigned char>(letter)) || letter == '-' || letter == '_';
    });
}

std::string lowercase(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char letter) { return std::tolower(letter); });
    return text;
}

}  // namespace

// Which node ids the page may still act on: an id whose meaning changed after
// the version a page saw names something the person did not click.
struct ServedWindow::Meanings {
    struct Meaning {
        std::string text;
        std::uint64_t since = 0;
    };

    std::uint64_t version = 0;
    std::optional<std::pair<std::string, bool>> lastBody;
    std::map<std::string, Meaning> byNode;

    void record(const Node& tree) {
        std::map<std::string, Meaning> now;
        for (const Node* node : tree.findAll([](const Node& candidate) { return candidate.isInteractive(); })) {
            std::string text = meaningOf(*node);
            const auto earlier = byNode.find(node->path);
            const bool same = earlier != byNode.end() && earlier->second.text == text;
            now[node->path] = Meaning{std::move(text), same ? earlier->second.since : version};
        }
        byNode = std::move(now);
    }
};

ServedWindow::ServedWindow(std::shared_ptr<ui::ViewHost> host, std::string title, Logger logger)
    : host_(std::move(host)),
      title_(std::move(title)),
      logger_(std::move(logger)),
      meanings_(std::make_unique<Meanings>()) {
    host_->didRender = [this] {
        if (onChange) onChange();
    };
}

ServedWindow::~ServedWindow() {
    host_->didRender = nullptr;
}

PageBody ServedWindow::body() {
    const Node& tree = host_->tree();
    const bool dark = tree.environment.colorScheme == ui::ColorScheme::dark;
    std::string html = between(ui::HtmlPage::render(tree, {.title = title_, .fonts = &noFonts()}), "<body>", "</body>");
    if (!meanings_->lastBody || meanings_->lastBody->first != html || meanings_->lastBody->second != dark) {
        ++meanings_->version;
        meanings_->record(tree);
        meanings_->lastBody.emplace(html, dark);
    }
    return PageBody{meanings_->version, std::move(html), dark};
}

bool ServedWindow::receive(const PageMessage& message) {
    if (const auto* state = std::get_if<PageState>(&message)) {
        const auto scheme = state->dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
        const auto phase = state->visible ? ui::ScenePhase::active : ui::ScenePhase::background;
        if (host_->rootEnvironment().colorScheme != scheme) host_->setColorScheme(scheme);
        if (host_->rootEnvironment().scenePhase != phase) host_->setScenePhase(phase);
        return true;
    }
    if (const auto* interaction = std::get_if<PageInteraction>(&message)) return perform(*interaction);
    return pressShortcut(std::get<PageKeyPress>(message));
}

void ServedWindow::allPagesClosed() {
    if (host_->rootEnvironment().scenePhase != ui::ScenePhase::background)
        host_->setScenePhase(ui::ScenePhase::background);
}

bool ServedWindow::perform(const PageInteraction& interaction) {
    // The host may have rendered since the last body went out; judge against what it shows now.
    body();
    const auto known = meanings_->byNode.find(interaction.node);
    if (known == meanings_->byNode.end()) {
        logger_.error("Refused an interaction with an unknown node");
        return false;
    }
    if (interaction.version > meanings_->version || known->second.since > interaction.version) {
        logger_.info("Refused an interaction with a node that changed since the page showed it");
        return false;
    }
    const Node* node = host_->tree().find([&](const Node& candidate) { return candidate.path == interaction.node; });
    if (!node || !node->isInteractive()) {
        logger_.error("Refused an interaction with an unknown node");
        return false;
    }
    const auto setTo = [&](bool wanted) {
        const bool now = node->control.isOn && node->control.isOn->get();
        return now == wanted || host_->toggle(*node);
    };
    bool taken = false;
    switch (interaction.action) {
        case PageAction::press:
            taken = host_->press(*node);
            break;
        case PageAction::pressDown:
            host_->pressDown(*node);
            taken = true;
            break;
        case PageAction::release:
            taken = host_->release(*node);
            break;
        case PageAction::toggle:
            taken = node->kind == ui::NodeKind::toggle && setTo(std::get<bool>(interaction.value));
            break;
        case PageAction::expand:
            taken = node->kind == ui::NodeKind::disclosureGroup && setTo(std::get<bool>(interaction.value));
            break;
        case PageAction::type:
            taken = host_->type(*node, std::get<std::string>(interaction.value));
            break;
        case PageAction::submit:
            taken = host_->submit(*node);
            break;
        case PageAction::increment:
            taken = host_->increment(*node);
            break;
        case PageAction::decrement:
            taken = host_->decrement(*node);
            break;
        case PageAction::select: {
            const int index = std::get<int>(interaction.value);
            taken = index < static_cast<int>(node->control.options.size()) && host_->select(*node, index);
            break;
        }
    }
    if (!taken) logger_.info("A page's interaction was refused by its control");
    return taken;
}

bool ServedWindow::pressShortcut(const PageKeyPress& press) {
    const Node* holder = host_->tree().find([&](const Node& node) {
        if (node.kind != ui::NodeKind::button || !node.environment.isEnabled) return false;
        const auto* shortcut = node.modifier<ui::KeyboardShortcut>();
        return shortcut && lowercase(shortcut->key) == press.key && shortcut->command == press.ctrl &&
               shortcut->shift == press.shift && shortcut->option == press.alt && !shortcut->control;
    });
    return holder && host_->press(*holder);
}

std::string servedStyleSheet() {
    const Node empty;
    std::string sheet = between(ui::HtmlPage::render(empty, {.title = "", .fonts = &noFonts()}), "<style>", "</style>");
    // The window background follows the appearance the page shows.
    sheet += R"(
html[data-appearance="light"] body{background:#ECECEC}
html[data-appearance="dark"] body{background:#1E1E1E}
#tw-disconnected{margin:0;padding:8px 12px;font:13px system-ui,sans-serif;background:#FFF4D6;color:#5C4300}
)";
    return sheet;
}

std::string servedFontFaces(const std::function<std::string(const std::string& face)>& urlOf) {
    std::string faces;
    for (const auto& [face, file] : servedFontFiles())
        faces +=
            fmt::format("@font-face{{font-family:\"{}\";src:url(\"{}\");font-display:block}}\n", face, urlOf(face));
    return faces;
}

std::map<std::string, std::filesystem::path> servedFontFiles() {
    std::map<std::string, std::filesystem::path> files;
    for (const auto& [face, file] : ui::FontRegistry::shared().faces())
        if (plainFaceName(face)) files.emplace(face, file);
    return files;
}

}  // namespace tidewell::platform
