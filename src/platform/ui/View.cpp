/*
 * Implements the non-template members of View and Shape. Each View builder copies the view,
 * appends one Modifier and returns the copy, so the receiver is left as it was. Settings such as
 * the accent colour, button, alert and toggle styles, colour scheme and submit action go through
 * environment(): the setter is stored in an EnvironmentOverride modifier and only runs when the
 * view is built. Colours and gradients become rectangles filled by PrimitiveContent. A bare Shape
 * instead gets a private content type that picks its colour from the node's environment when it is
 * built.
 */
#include "platform/ui/View.h"

#include "platform/ui/ButtonStyle.h"
#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

namespace {

// A shape painted with the foreground colour it finds in its environment.
class ForegroundShapeContent final : public ViewContent {
public:
    explicit ForegroundShapeContent(Shape shape) : shape_(std::move(shape)) {}

    // The colour comes from node.environment when this node is built, not from when the view was
    // made, so one shape view can paint differently under different surroundings; with no
    // foreground colour set it falls back to Color::primary().
    void build(TreeBuilder&, Node& node) const override {
        node.content = kind::ShapeView{{.shape = shape_,
                                        .fill = node.environment.foregroundColor.value_or(Color::primary()),
                                        .gradient = std::nullopt,
                                        .stroke = std::nullopt,
                                        .strokeStyle = {}}};
    }

private:
    Shape shape_;
};

}  // namespace

// Delegates to a filled Rectangle, so the colour is fixed at construction and fills whatever frame
// the view is given.
View::View(const Color& color) : View(Rectangle().fill(color)) {}

View::View(const LinearGradient& gradient) : View(Rectangle().fill(gradient)) {}

// Unlike shape.fill(color), no colour is chosen here; ForegroundShapeContent decides it at build
// time from the environment.
View::View(const Shape& shape) : content_(std::make_shared<ForegroundShapeContent>(shape)) {}

// The copy shares content_ through the shared_ptr, but gets its own modifiers_ vector; key_ and
// keptInputs_ carry over. Appending means each later call wraps the earlier ones: in
// padding(8).background(v), the background sits behind the padded view.
View View::modified(Modifier modifier) const {
    View copy = *this;
    copy.modifiers_.push_back(std::move(modifier));
    return copy;
}

View View::padding(double length) const {
    return modified(Padding{EdgeInsets::all(length)});
}
View View::padding(EdgeInsets insets) const {
    return modified(Padding{insets});
}
View View::frame(Frame frame) const {
    return modified(std::move(frame));
}

// The view is boxed in a shared_ptr<const View> so the modifier can hold a View; the material slot
// stays empty.
View View::background(View view, Alignment alignment) const {
    return modified(Background{{std::make_shared<const View>(std::move(view)), std::nullopt, alignment}});
}

// A material background has no view, and its alignment is always centre.
View View::background(Material material) const {
    return modified(Background{{nullptr, material, Alignment::center()}});
}

View View::overlay(View view, Alignment alignment) const {
    return modified(Overlay{{std::make_shared<const View>(std::move(view)), std::nullopt, alignment}});
}

View View::clipShape(Shape shape) const {
    return modified(ClipShape{std::move(shape)});
}
View View::contentShape(Shape shape) const {
    return modified(ContentShape{std::move(shape)});
}
View View::shadow(Color color, double radius, double x, double y) const {
    return modified(Shadow{std::move(color), radius, x, y});
}
View View::opacity(double value) const {
    return modified(Opacity{value});
}
View View::offset(double x, double y) const {
    return modified(Offset{x, y});
}
View View::rotationEffect(double degrees) const {
    return modified(Rotation{degrees});
}
View View::scaleEffect(double factor) const {
    // One factor scales both axes: scaleEffect(2) stores Scale{2, 2}.
    return modified(Scale{factor, factor});
}
View View::fixedSize(bool horizontal, bool vertical) const {
    return modified(FixedSize{horizontal, vertical});
}
View View::ignoresSafeArea() const {
    return modified(IgnoresSafeArea{});
}
View View::allowsHitTesting(bool enabled) const {
    return modified(AllowsHitTesting{enabled});
}

View View::font(Font font) const {
    return modified(SetFont{std::move(font)});
}
View View::foregroundColor(Color color) const {
    return modified(ForegroundColor{std::move(color)});
}
View View::tint(Color color) const {
    return modified(Tint{std::move(color)});
}
View View::accentColor(Color color) const {
    // The colour is moved into the lambda, so the override holds its own copy; the setter writes
    // values.accentColor only when the environment is applied.
    return environment("accentColor",
                       [color = std::move(color)](EnvironmentValues& values) { values.accentColor = color; });
}
View View::tracking(double value) const {
    return modified(Tracking{value});
}
View View::lineLimit(std::optional<int> lines) const {
    return modified(LineLimit{lines});
}
View View::minimumScaleFactor(double value) const {
    return modified(MinimumScaleFactor{value});
}
View View::monospacedDigit() const {
    return modified(MonospacedDigit{});
}
View View::truncationMode(TruncationMode mode) const {
    return modified(Truncation{mode});
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return modified(MultilineTextAlignment{alignment});
}
View View::disabled(bool isDisabled) const {
    return modified(Disabled{isDisabled});
}

View View::buttonStyle(std::shared_ptr<const ButtonStyle> style) const {
    return environment("buttonStyle",
                       [style = std::move(style)](EnvironmentValues& values) { values.buttonStyle = style; });
}

View View::alertStyle(std::shared_ptr<const AlertStyle> style) const {
    return environment("alertStyle",
                       [style = std::move(style)](EnvironmentValues& values) { values.alertStyle = style; });
}

View View::toggleStyle(ToggleStyle style) const {
    return environment("toggleStyle", [style](EnvironmentValues& values) { values.toggleStyle = style; });
}

View View::colorScheme(ColorScheme scheme) const {
    return environment("colorScheme", [scheme](EnvironmentValues& values) { values.colorScheme = scheme; });
}

View View::onSubmit(std::function<void()> action) const {
    return environment("submit", [action = std::move(action)](EnvironmentValues& values) { values.submit = action; });
}

// Every environment-based builder in this file ends here, each passing its own key string with a
// setter that writes one field of EnvironmentValues.
View View::environment(std::string key, std::function<void(EnvironmentValues&)> apply) const {
    return modified(EnvironmentOverride{std::move(key), std::move(apply)});
}

View View::help(std::string text) const {
    return modified(Help{std::move(text)});
}
View View::identifier(std::string value) const {
    return modified(Identifier{std::move(value)});
}
View View::keyboardShortcut(KeyboardShortcut shortcut) const {
    return modified(std::move(shortcut));
}
View View::textSelection(bool enabled) const {
    return modified(TextSelection{enabled});
}
View View::accessibilityLabel(std::string text) const {
    return modified(AccessibilityLabel{std::move(text)});
}
View View::accessibilityValue(std::string text) const {
    return modified(AccessibilityValue{std::move(text), std::nullopt});
}
// The same modifier as accessibilityValue, with the percent filled in: accessibilityProgress(40,
// "done") stores AccessibilityValue{"done", 40}, while accessibilityValue leaves the percent
// empty.
View View::accessibilityProgress(double percent, std::string text) const {
    return modified(AccessibilityValue{std::move(text), percent});
}
View View::accessibilityHint(std::string text) const {
    return modified(AccessibilityHint{std::move(text)});
}

View View::accessibilityAddTraits(std::vector<AccessibilityTrait> traits) const {
    return modified(AccessibilityTraits{std::move(traits)});
}

View View::accessibilityElement(AccessibilityChildBehavior children) const {
    return modified(AccessibilityElement{children});
}

View View::accessibilityHidden(bool hidden) const {
    return modified(AccessibilityHidden{hidden});
}

// Sets the key rather than adding a modifier, so calling id twice keeps only the last key and its
// position among the modifiers does not matter.
View View::id(std::string key) const {
    View copy = *this;
    copy.key_ = std::move(key);
    return copy;
}

View View::animation(Animation animation, std::string value) const {
    return modified(AnimationModifier{animation, std::move(value)});
}

View View::transition(Transition transition) const {
    return modified(TransitionModifier{transition});
}
View View::onAppear(std::function<void()> action) const {
    return modified(OnAppear{std::move(action)});
}
View View::onDisappear(std::function<void()> action) const {
    return modified(OnDisappear{std::move(action)});
}

// Uses the fixed int key 0, so anyEqual<int> finds the key equal on every render.
View View::task(std::function<boost::asio::awaitable<void>()> start) const {
    return task(0, std::move(start));
}

// Each closure holds its own copy of the binding. itemKey returns the same value on every call, so
// only isPresented tells one presentation apart from another; dismiss sets the binding back to
// false.
View View::sheet(Binding<bool> isPresented, std::function<View()> content) const {
    return modified(Sheet{
        .isPresented = [isPresented] { return isPresented.get(); },
        .itemKey = [] { return std::string(); },
        .dismiss = [isPresented] { isPresented.set(false); },
        .content = std::move(content),
    });
}

View View::alert(std::string title, Binding<bool> isPresented, std::vector<AlertButton> buttons,
                 std::string message) const {
    // isPresented reads the binding each time it is called, and dismiss clears it, so closing the
    // alert writes false back into the binding.
    return modified(Alert{
        .title = std::move(title),
        .message = std::move(message),
        .isPresented = [isPresented] { return isPresented.get(); },
        .dismiss = [isPresented] { isPresented.set(false); },
        .buttons = std::move(buttons),
    });
}

// Insets add up: inset(2).inset(3) grows inset_ by 5.
Shape Shape::inset(double amount) const {
    Shape copy = *this;
    copy.inset_ += amount;
    return copy;
}

Shape Shape::trim(double from, double to) const {
    Shape copy = *this;
    copy.trimFrom_ = from;
    copy.trimTo_ = to;
    return copy;
}

// A fixed colour, unlike View(shape), which reads the foreground colour; the gradient and stroke
// stay empty, so exactly one paint is set.
View Shape::fill(Color color) const {
    return PrimitiveContent::view(kind::ShapeView{{.shape = *this,
                                                   .fill = std::move(color),
                                                   .gradient = std::nullopt,
                                                   .stroke = std::nullopt,
                                                   .strokeStyle = {}}});
}

View Shape::fill(LinearGradient gradient) const {
    return PrimitiveContent::view(kind::ShapeView{{.shape = *this,
                                                   .fill = std::nullopt,
                                                   .gradient = std::move(gradient),
                                                   .stroke = std::nullopt,
                                                   .strokeStyle = {}}});
}

// Only the outline is painted: fill and gradient stay empty, and strokeStyle sets the line style.
View Shape::stroke(Color color, StrokeStyle style) const {
    return PrimitiveContent::view(kind::ShapeView{{.shape = *this,
                                                   .fill = std::nullopt,
                                                   .gradient = std::nullopt,
                                                   .stroke = std::move(color),
                                                   .strokeStyle = style}});
}

}  // namespace tidewell::platform::ui
