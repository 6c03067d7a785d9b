#include "platform/appkit/ServedWindow.h"

#include "platform/foundation/Overloaded.h"
#include "platform/ui/FontFaces.h"
#include "platform/ui/FontRegistry.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/KeptBuild.h"
#include "platform/ui/ViewHost.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tidewell::platform {

namespace {

// Only faces with plain names are served, so a name stands in a URL and a style sheet as it is.
bool plainFaceName(const std::string& face) {
    return std::ranges::all_of(face, [](char letter) {
        return std::isalnum(static_cast<unsigned char>(letter)) || letter == '-' || letter == '_';
    });
}

}  // namespace

ServedWindow::ServedWindow(std::shared_ptr<ui::ViewHost> host, std::string title, Logger logger)
    : host_(std::move(host)),
      title_(std::move(title)),
      logger_(std::move(logger)),
      refusals_(logger_) {
    host_->didRender = [this] {
        if (onChange) onChange();
    };
    host_->setShown(false);
}

ServedWindow::~ServedWindow() {
    host_->didRender = nullptr;
}

PageBody ServedWindow::body() {
    const ui::Node& tree = host_->tree();
    if (!written_ || writtenVersion_ != host_->renderVersion()) write(tree);
    return PageBody{
        writtenVersion_, written_, changedFrom_, changes_, tree.environment.colorScheme == ui::ColorScheme::dark,
        head_,           edit_};
}

void ServedWindow::write(const ui::Node& tree) {
    const std::uint64_t version = host_->renderVersion();
    if (written_)
        if (const auto rebuilt = host_->rebuiltSince(writtenVersion_); rebuilt && writeRebuilt(*rebuilt)) {
            writtenVersion_ = version;
            return;
        }
    ui::PageBody body = ui::HtmlPage::body(tree, ui::embeddedImage, title_, written_ ? written_->html().size() : 0);
    bytesWritten_ += body.html.size();
    places_ = std::move(body.places);
    writtenVersion_ = version;
    changedFrom_ = nullptr;
    changes_.clear();
    if (!written_ || written_->html() != body.html)
        written_ = std::make_shared<const PageBodyTree>(std::move(body.html));
}

bool ServedWindow::writeRebuilt(const std::vector<const ui::Node*>& rebuilt) {
    // Renders that drew everything as before leave the body as it is.
    if (rebuilt.empty()) return true;
    std::map<std::string, ui::WrittenPlace> places = places_;
    std::vector<PageSubtree> subtrees;
    for (const ui::Node* node : rebuilt) {
        const auto place = places.find(node->path);
        if (place == places.end()) return false;
        auto written = ui::HtmlPage::subtree(*node, place->second);
        if (!written) return false;
        bytesWritten_ += written->html.size();
        std::erase_if(places, [&](const auto& entry) { return ui::isWithinPath(entry.first, node->path); });
        for (auto& [path, inside] : written->places) places.insert_or_assign(path, inside);
        subtrees.push_back(PageSubtree{node->path, std::move(written->html)});
    }
    auto replaced = written_->replacing(std::move(subtrees));
    if (!replaced) return false;
    places_ = std::move(places);
    if (replaced->changes.empty()) return true;
    changedFrom_ = std::exchange(written_, std::make_shared<const PageBodyTree>(std::move(replaced->body)));
    changes_ = std::move(replaced->changes);
    return true;
}

void ServedWindow::setHead(PageHead head) {
    if (head == head_) return;
    head_ = std::move(head);
    if (onChange) onChange();
}

bool ServedWindow::receive(const PageMessage& message) {
    return std::visit(Overloaded{
                          [&](const PageState& state) {
                              const auto scheme = state.dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
                              const auto phase = state.visible ? ui::ScenePhase::active : ui::ScenePhase::background;
                              if (host_->rootEnvironment().colorScheme != scheme) host_->setColorScheme(scheme);
                              if (host_->rootEnvironment().scenePhase != phase) host_->setScenePhase(phase);
                              if (host_->rootEnvironment().reduceMotion != state.reduceMotion)
                                  host_->setReduceMotion(state.reduceMotion);
                              return true;
                          },
                          [&](const PageInteraction& interaction) { return perform(interaction); },
                          [&](const PageKey& key) { return pressKey(key); },
                          [&](const PageListViewport& shown) {
                              if (host_->showListViewport(shown.list, shown.viewport)) return true;
                              // A page that had not yet seen the render that took the list away may still
                              // report it once: nothing is wrong, and nothing is left to do.
                              if (shown.version < host_->renderVersion()) return false;
                              refusals_.refused("a scroll report for no list shown");
                              return false;
                          },
                      },
                      message);
}

void ServedWindow::pageOpened() {
    host_->setShown(true);
}

void ServedWindow::allPagesClosed() {
    if (host_->rootEnvironment().scenePhase != ui::ScenePhase::background)
        host_->setScenePhase(ui::ScenePhase::background);
    // The views see the page go before the host stops rendering.
    host_->tree();
    host_->setShown(false);
}

bool ServedWindow::judged(const std::string& path, std::uint64_t version, std::uint64_t batch,
                          const std::function<bool()>& act, std::string_view changed) {
    const std::uint64_t before = host_->renderVersion();
    const auto changedBetween = [&](std::uint64_t from, std::uint64_t to) {
        return host_->hasChangedMeaning(path, from, to);
    };
    const bool unchanged = batch == 0 ? !changedBetween(version, before)
                                      : !held_.changedForAnotherReason(batch, path, version, before, changedBetween);
    if (!unchanged) refusals_.refused(changed);
    // The path goes with the tree the action may render anew.
    const std::string acted = path;
    const bool taken = unchanged && act();
    if (batch != 0) {
        // What the action changed at once is its own doing, which the batch's later actions were made after.
        host_->tree();
        held_.caused(batch, acted, before, host_->renderVersion());
    }
    return taken;
}

bool ServedWindow::rendered(std::uint64_t version, std::string_view what) {
    host_->tree();
    // No page can have seen a render that has not happened.
    if (version <= host_->renderVersion()) return true;
    refusals_.refused(what);
    return false;
}

bool ServedWindow::perform(const PageInteraction& interaction) {
    if (!rendered(interaction.version, "an interaction from a render the page cannot have seen")) return false;
    const ui::Node* node = host_->node(interaction.node);
    if (!node) refusals_.refused("an interaction with an unknown node");
    const bool taken = node && judged(
                                   node->path, interaction.version, interaction.batch,
                                   [&] {
                                       if (host_->perform(*node, interaction.interaction)) return true;
                                       refusals_.refused("an interaction its control does not take");
                                       return false;
                                   },
                                   "an interaction with a node that changed since the page showed it");
    // Taken or refused, the next body answers this edit, rendered after it:
    // from then on the page may show what the program holds.
    if (interaction.edit > edit_) {
        edit_ = interaction.edit;
        if (onChange) onChange();
    }
    return taken;
}

bool ServedWindow::pressKey(const PageKey& key) {
    if (!rendered(key.version, "a key from a render the page cannot have seen")) return false;
    // A key pressed while connected goes where its shortcut is now, as before; a held one answers only what
    // the page showed when it was pressed, and never an alert that came after.
    if (key.batch == 0) return host_->pressKey(key.press);
    const ui::Node* target = host_->keyTarget(key.press);
    return target && judged(
                         target->path, key.version, key.batch, [&] { return host_->pressKey(key.press); },
                         "a key for what changed since the page showed it");
}

std::string servedStyleSheet() {
    std::string sheet(ui::HtmlPage::styleSheet());
    sheet +=
        "\n#tw-disconnected{margin:0;padding:8px 12px;font:13px system-ui,sans-serif;background:#FFF4D6;"
        "color:#5C4300}\n";
    return sheet;
}

std::map<std::string, std::filesystem::path> servedFontFiles() {
    std::map<std::string, std::filesystem::path> files;
    for (const auto& [face, file] : ui::FontRegistry::shared().faces())
        if (plainFaceName(face)) files.emplace(face, file);
    return files;
}

std::string servedFontFaces(const std::function<std::string(const std::string& face)>& urlOf) {
    std::set<std::string> faces;
    for (const auto& [face, file] : servedFontFiles()) faces.insert(face);
    return ui::fontFaceRules(faces, ui::FontRegistry::shared(),
                             [&](std::string_view face) { return urlOf(std::string(face)); });
}

}  // namespace tidewell::platform
