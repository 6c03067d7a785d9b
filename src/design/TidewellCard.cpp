#include "design/TidewellCard.h"

#include "design/TidewellColors.h"

namespace tidewell {

using namespace platform::ui;

namespace {

struct TidewellCardModifier {
    View operator()(View content) const {
        // The shadows belong to the card's shape, so the content casts none of its own.
        return content.padding(20)
            .background(RoundedRectangle(12)
                            .fill(tidewellCardColor())
                            .shadow(tidewellPrimary().opacity(0.08), 10, 0, 4)
                            .shadow(Color::black().opacity(0.04), 2, 0, 1))
            .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
    }
};

}  // namespace

ViewModifier tidewellCard() {
    return TidewellCardModifier{};
}

}  // namespace tidewell
