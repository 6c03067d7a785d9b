/*
 * Turns typed options into plain titles, plus two closures over the binding and a copy of the
 * options, so the built node deals only in indices. One closure finds the selected option's index.
 * The other writes the option at a given index back to the binding.
 */
#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::platform::ui {

// Chooses one of several tagged options.
struct Picker : View {
    template <class T>
    Picker(std::string label, Binding<T> selection, std::vector<std::pair<T, std::string>> options)
        : View(std::make_shared<Content>(
              std::move(label), titles(options),
              [selection, options] {
                  // Compares with T's ==. When values repeat, the first match wins, and a value
                  // that matches none gives -1.
                  for (std::size_t index = 0; index < options.size(); ++index)
                      if (options[index].first == selection.get()) return static_cast<int>(index);
                  return -1;
              },
              [selection, options](int index) { selection.set(options[static_cast<std::size_t>(index)].first); })) {}

private:
    class Content final : public ViewContent {
    public:
        Content(std::string label, std::vector<std::string> titles, std::function<int()> selectedIndex,
                std::function<void(int)> select);
        void build(TreeBuilder& builder, Node& node) const override;

    private:
        std::string label_;
        std::vector<std::string> titles_;
        std::function<int()> selectedIndex_;
        std::function<void(int)> select_;
    };

    // Titles keep the options' order, so title i belongs to option i.
    template <class T>
    static std::vector<std::string> titles(const std::vector<std::pair<T, std::string>>& options) {
        std::vector<std::string> titles;
        for (const auto& option : options) titles.push_back(option.second);
        return titles;
    }
};

}  // namespace tidewell::platform::ui
