/*
 * Holds the app's colour table as constant rows and turns them into a map from role to token on
 * first use. Each row pairs a role with its CSS custom-property name, the oklch texts for light
 * and dark, and the sRGB triples drawn in each appearance. byRole builds the map once into a
 * function-local static. The lookup function finds a role in that map and aborts when the role is
 * absent, so every token it returns is a reference that lasts for the rest of the program.
 */
#include "design/TidewellSemanticColorToken.h"

#include <cstdlib>

namespace tidewell {

namespace {

// The shape of one literal row, holding raw C strings so the whole array can be constexpr;
// std::string copies are made only when the map is built.
struct Row {
    TidewellColorRole role;
    const char* cssName;
    const char* lightSource;
    const char* darkSource;
    // Each triple holds gamma-encoded sRGB components in the range 0 to 1, read directly as the
    // colour drawn; the oklch texts are not parsed here.
    TidewellRGB lightRGB;
    TidewellRGB darkRGB;
};

using Role = TidewellColorRole;

// clang-format off
constexpr Row rows[] = {
    {Role::background, "--background", "oklch(1 0 0)", "oklch(0.23 0.01 255.6)", {1, 1, 1}, {0.1013, 0.1145, 0.1319}},
    {Role::foreground, "--foreground", "oklch(0.23 0 325.86)", "oklch(0.93 0 0)", {0.113, 0.113, 0.113}, {0.9085, 0.9085, 0.9085}},
    {Role::card, "--card", "oklch(0.98 0 0)", "oklch(0.26 0.01 255.58)", {0.9737, 0.9737, 0.9737}, {0.1288, 0.1424, 0.1604}},
    {Role::cardForeground, "--card-foreground", "oklch(0.23 0 325.86)", "oklch(0.93 0 0)", {0.113, 0.113, 0.113}, {0.9085, 0.9085, 0.9085}},
    {Role::popover, "--popover", "oklch(0.98 0 0)", "oklch(0.26 0.01 255.58)", {0.9737, 0.9737, 0.9737}, {0.1288, 0.1424, 0.1604}},
    {Role::popoverForeground, "--popover-foreground", "oklch(0.23 0 325.86)", "oklch(0.93 0 0)", {0.113, 0.113, 0.113}, {0.9085, 0.9085, 0.9085}},
    {Role::primary, "--primary", "oklch(0.37 0.14 323.23)", "oklch(0.5 0.14 327.21)", {0.3791, 0.1082, 0.4117}, {0.5466, 0.2559, 0.5483}},
    {Role::primaryForeground, "--primary-foreground", "oklch(1 0 0)", "oklch(1 0 0)", {1, 1, 1}, {1, 1, 1}},
    {Role::secondary, "--secondary", "oklch(0.96 0.01 312.56)", "oklch(0.3 0.01 248.05)", {0.957, 0.9408, 0.9675}, {0.1646, 0.1817, 0.1988}},
    {Role::secondaryForeground, "--secondary-foreground", "oklch(0.31 0.11 327.07)", "oklch(0.93 0 0)", {0.2955, 0.0836, 0.2995}, {0.9085, 0.9085, 0.9085}},
    {Role::muted, "--muted", "oklch(0.97 0 264.7)", "oklch(0.26 0.01 255.58)", {0.9606, 0.9606, 0.9606}, {0.1288, 0.1424, 0.1604}},
    {Role::mutedForeground, "--muted-foreground", "oklch(0.49 0 0)", "oklch(0.68 0 0)", {0.3775, 0.3775, 0.3775}, {0.5965, 0.5965, 0.5965}},
    {Role::accent, "--accent", "oklch(0.88 0.02 323.34)", "oklch(0.33 0.03 326.23)", {0.8715, 0.8286, 0.8753}, {0.2419, 0.1886, 0.2419}},
    {Role::accentForeground, "--accent-foreground", "oklch(0.31 0.11 327.07)", "oklch(0.93 0 0)", {0.2955, 0.0836, 0.2995}, {0.9085, 0.9085, 0.9085}},
    {Role::destructive, "--destructive", "oklch(0.52 0.2 11.5)", "oklch(0.72 0.19 11.5)", {0.7511, 0.0697, 0.2922}, {1, 0.4063, 0.5244}},
    {Role::warning, "--warning", "oklch(0.8 0.15 82.64)", "oklch(0.8 0.15 82.64)", {0.928, 0.7029, 0.1997}, {0.928, 0.7029, 0.1997}},
    {Role::warningForeground, "--warning-foreground", "oklch(0.23 0 325.86)", "oklch(0.15 0.02 82.64)", {0.113, 0.113, 0.113}, {0.0599, 0.0405, 0.0123}},
    {Role::success, "--success", "oklch(0.45 0.11 160.23)", "oklch(0.69 0.14 160.23)", {0, 0.4043, 0.2493}, {0.1937, 0.7109, 0.4908}},
    {Role::successForeground, "--success-foreground", "oklch(1 0 0)", "oklch(0.15 0.02 160.23)", {1, 1, 1}, {0.0172, 0.0539, 0.0326}},
    {Role::chart3, "--chart-3", "oklch(0.52 0.2 11.5)", "oklch(0.45 0.11 160.23)", {0.7511, 0.0697, 0.2922}, {0, 0.4043, 0.2493}},
    {Role::chart4, "--chart-4", "oklch(0.77 0.13 223.19)", "oklch(0.4 0.15 11.5)", {0.2197, 0.7749, 0.9429}, {0.5207, 0.0552, 0.1974}},
    {Role::chart5, "--chart-5", "oklch(0.45 0.11 160.23)", "oklch(0.8 0.15 82.64)", {0, 0.4043, 0.2493}, {0.928, 0.7029, 0.1997}},
    {Role::border, "--border", "oklch(0.91 0 0)", "oklch(0.3 0.01 268.37)", {0.8827, 0.8827, 0.8827}, {0.1709, 0.1792, 0.2}},
    {Role::input, "--input", "oklch(0.91 0 0)", "oklch(0.3 0.01 268.37)", {0.8827, 0.8827, 0.8827}, {0.1709, 0.1792, 0.2}},
    {Role::ring, "--ring", "oklch(0.37 0.14 323.23)", "oklch(0.85 0.08 327.21)", {0.3791, 0.1082, 0.4117}, {0.92, 0.7367, 0.9145}},
};
// clang-format on

std::unordered_map<TidewellColorRole, TidewellSemanticColorToken> buildTable() {
    // The token id comes from rawValue of the role, while the CSS name is copied from the row as
    // written.
    std::unordered_map<TidewellColorRole, TidewellSemanticColorToken> table;
    // Rows are inserted in listed order; emplace leaves an existing entry in place and reports
    // false, which is how a repeated role is caught.
    for (const auto& row : rows) {
        const bool inserted =
            table
                .emplace(row.role,
                         TidewellSemanticColorToken{std::string(rawValue(row.role)), row.cssName, row.lightSource,
                                                    row.darkSource, row.lightRGB, row.darkRGB})
                .second;
        // A role listed twice is a broken table.
        if (!inserted) std::abort();
    }
    // Returned by value into the static in byRole, so the map is built exactly once.
    return table;
}

}  // namespace

const std::unordered_map<TidewellColorRole, TidewellSemanticColorToken>& TidewellSemanticColorToken::byRole() {
    // The static is initialised on the first call, and the language makes concurrent first calls
    // wait for it; an abort for a duplicate role therefore happens on the first lookup of any
    // colour.
    static const auto table = buildTable();
    return table;
}

const TidewellSemanticColorToken& TidewellSemanticColorToken::of(TidewellColorRole role) {
    const auto& table = byRole();
    const auto token = table.find(role);
    // Every role has a token; a missing one is a broken invariant, with no fallback colour.
    if (token == table.end()) std::abort();
    // The reference points into the static map, which is never modified after it is built, so the
    // reference stays valid for the life of the program.
    return token->second;
}

}  // namespace tidewell
