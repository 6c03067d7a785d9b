#pragma once

#include "platform/ui/Alignment.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Color.h"
#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Shape.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tidewell::platform::ui {

class BuildContext;
class TreeBuilder;
struct Node;

// What a view draws before its modifiers: a primitive node or a composite's body.
class ViewContent {
public:
    virtual ~ViewContent() = default;
    virtual void build(TreeBuilder& builder, Node& node) const = 0;
};

class View;

// A view type of the app: a value whose body, built from its fields, the state
// it keeps and the environment, says what it draws.
template <class V>
concept CompositeView = requires(const V& view, BuildContext& context) {
    { view.body(context) } -> std::convertible_to<View>;
};
template <class V>
concept StatelessView = requires(const V& view) {
    { view.body() } -> std::convertible_to<View>;
};

using ViewModifier = std::function<View(View)>;

// What a view kept between renders depends on, compared with the last render's.
struct KeptInputs {
    std::any value;
    bool (*equal)(const std::any&, const std::any&) = nullptr;
};

// A description of something to draw: content plus ordered modifiers, the
// first one applied closest to the content. Views are cheap values; a host
// builds them into a tree of nodes.
class View {
public:
    // Draws nothing and takes no room.
    View() = default;
    View(const Color& color);              // NOLINT(google-explicit-constructor): a colour fills its frame
    View(const Shape& shape);              // NOLINT(google-explicit-constructor): filled with the foreground colour
    View(const LinearGradient& gradient);  // NOLINT(google-explicit-constructor): a gradient fills its frame

    template <class V>
    requires(CompositeView<V> || StatelessView<V>) &&
        (!std::derived_from<V, View>)View(V view);  // NOLINT(google-explicit-constructor)

    explicit View(std::shared_ptr<const ViewContent> content) : content_(std::move(content)) {}

    bool isEmpty() const { return content_ == nullptr; }
    const ViewContent* content() const { return content_.get(); }
    const std::shared_ptr<const ViewContent>& sharedContent() const { return content_; }
    const std::vector<Modifier>& modifiers() const { return modifiers_; }
    const std::optional<std::string>& key() const { return key_; }
    const std::shared_ptr<const KeptInputs>& keptInputs() const { return keptInputs_; }

    // Layout and drawing.
    View padding(double length = 8) const;
    View padding(EdgeInsets insets) const;
    View frame(Frame frame) const;
    View background(View view, Alignment alignment = {}) const;
    View background(Material material) const;
    View overlay(View view, Alignment alignment = {}) const;
    View clipShape(Shape shape) const;
    View contentShape(Shape shape) const;
    View shadow(Color color, double radius, double x = 0, double y = 0) const;
    View opacity(double value) const;
    View offset(double x, double y) const;
    View rotationEffect(double degrees) const;
    View scaleEffect(double factor) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View ignoresSafeArea() const;
    View allowsHitTesting(bool enabled) const;

    // Text and environment.
    View font(Font font) const;
    View foregroundColor(Color color) const;
    View tint(Color color) const;
    View accentColor(Color color) const;
    View tracking(double value) const;
    View lineLimit(std::optional<int> lines) const;
    View minimumScaleFactor(double value) const;
    View monospacedDigit() const;
    View truncationMode(TruncationMode mode) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View disabled(bool isDisabled) const;
    View buttonStyle(std::shared_ptr<const ButtonStyle> style) const;
    View alertStyle(std::shared_ptr<const AlertStyle> style) const;
    View toggleStyle(ToggleStyle style) const;
    View colorScheme(ColorScheme scheme) const;
    View onSubmit(std::function<void()> action) const;
    View environment(std::string key, std::function<void(EnvironmentValues&)> apply) const;

    // Help, identity and accessibility.
    View help(std::string text) const;
    View identifier(std::string value) const;
    View keyboardShortcut(KeyboardShortcut shortcut) const;
    View textSelection(bool enabled) const;
    View accessibilityLabel(std::string text) const;
    View accessibilityValue(std::string text) const;
    // Marks the view as a progress indicator at `percent` of 100, read as `text` when given.
    View accessibilityProgress(double percent, std::string text = {}) const;
    View accessibilityHint(std::string text) const;
    View accessibilityAddTraits(std::vector<AccessibilityTrait> traits) const;
    View accessibilityElement(AccessibilityChildBehavior children) const;
    View accessibilityHidden(bool hidden) const;
    // The view's identity among its siblings: state and lifecycle follow the key,
    // not the position.
    View id(std::string key) const;
    // Builds the view again only when `inputs` (everything it shows or acts
    // on), its environment, its room or its pressed controls changed since the
    // last render; otherwise the last render's nodes are kept as they are. The
    // actions handed down in the environment count as the same at the same place.
    template <std::equality_comparable T>
    View keptUntilChanged(T inputs) const;

    // Animation.
    View animation(Animation animation, std::string value) const;
    View transition(Transition transition) const;

    // Lifecycle and presentation.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    template <std::equality_comparable T>
    View onChange(T value, std::function<void(const T& oldValue, const T& newValue)> action,
                  bool initial = false) const;
    template <std::equality_comparable K>
    View task(K key, std::function<boost::asio::awaitable<void>()> start) const;
    View task(std::function<boost::asio::awaitable<void>()> start) const;
    View sheet(Binding<bool> isPresented, std::function<View()> content) const;
    template <class Item, class KeyOf>
    View sheet(Binding<std::optional<Item>> item, KeyOf keyOf, std::function<View(const Item&)> content) const;
    View alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
               std::string message = {}) const;

    View modifier(const ViewModifier& modifier) const { return modifier(*this); }
    View modified(Modifier modifier) const;

private:
    std::shared_ptr<const ViewContent> content_;
    std::vector<Modifier> modifiers_;
    std::optional<std::string> key_;
    std::shared_ptr<const KeptInputs> keptInputs_;
};

namespace detail {

template <class V>
class CompositeContent final : public ViewContent {
public:
    explicit CompositeContent(V view) : view_(std::move(view)) {}
    void build(TreeBuilder& builder, Node& node) const override;

private:
    V view_;
};

template <std::equality_comparable T>
bool anyEqual(const std::any& a, const std::any& b) {
    return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
}

}  // namespace detail

template <class V>
requires(CompositeView<V> || StatelessView<V>) && (!std::derived_from<V, View>)View::View(V view)
    : content_(std::make_shared<detail::CompositeContent<V>>(std::move(view))) {}

template <std::equality_comparable T>
View View::onChange(T value, std::function<void(const T&, const T&)> action, bool initial) const {
    return modified(OnChange{std::any(std::move(value)), &detail::anyEqual<T>,
                             [action = std::move(action)](const std::any& oldValue, const std::any& newValue) {
                                 action(std::any_cast<const T&>(oldValue), std::any_cast<const T&>(newValue));
                             },
                             initial});
}

template <std::equality_comparable T>
View View::keptUntilChanged(T inputs) const {
    View copy = *this;
    copy.keptInputs_ =
        std::make_shared<const KeptInputs>(KeptInputs{std::any(std::move(inputs)), &detail::anyEqual<T>});
    return copy;
}

template <std::equality_comparable K>
View View::task(K key, std::function<boost::asio::awaitable<void>()> start) const {
    return modified(Task{std::any(std::move(key)), &detail::anyEqual<K>, std::move(start)});
}

template <class Item, class KeyOf>
View View::sheet(Binding<std::optional<Item>> item, KeyOf keyOf, std::function<View(const Item&)> content) const {
    return modified(Sheet{
        .isPresented = [item] { return item.get().has_value(); },
        .itemKey = [item, keyOf] { return std::string(keyOf(*item.get())); },
        .dismiss = [item] { item.set(std::nullopt); },
        .content = [item, content = std::move(content)] { return content(*item.get()); },
    });
}

}  // namespace tidewell::platform::ui

#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui::detail {

template <class V>
void CompositeContent<V>::build(TreeBuilder& builder, Node& node) const {
    if constexpr (CompositeView<V>) {
        BuildContext context = builder.contextFor(node, typeid(V));
        builder.buildBody(View(view_.body(context)), node);
    } else {
        builder.buildBody(View(view_.body()), node);
    }
}

}  // namespace tidewell::platform::ui::detail
