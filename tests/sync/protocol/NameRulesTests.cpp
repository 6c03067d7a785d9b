/*
 * Pins the name rules for identifiers, field names and path components by their exact error texts,
 * including which check wins when a text breaks several rules. Identifier rules are checked
 * through four entry points that must agree: the check function, the boolean predicate,
 * Identifier::from_str and FunctionName::from_str. Identifiers test characters before length,
 * while path components test length first.
 */
#include "sync/protocol/FieldName.h"
#include "sync/protocol/FunctionName.h"
#include "sync/protocol/Identifier.h"
#include "sync/protocol/PathComponent.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::sync {
namespace {

// One table row shared by the three table-driven tests below.
struct RuleCase {
    std::string text;
    std::string error;  // empty when the text is valid
};

template <class T>
std::string error_of(const ProtocolResult<T>& result) {
    // A success becomes an empty string, so a valid case compares equal to the empty error in its
    // row.
    return result ? std::string() : result.error().message;
}

TEST(NameRules, IdentifierChecksInOrderWithExactTexts) {
    // 64 bytes is accepted and 65 refused; non-ASCII letters such as é are refused both as the
    // first character and later, and a name made only of underscores is refused even though each
    // character is allowed.
    const RuleCase cases[] = {
        {"a", ""},
        {"_a1", ""},
        {"A", ""},
        {std::string(64, 'a'), ""},
        {"", "Identifier cannot be empty"},
        {"1x", "Invalid first character '1' in 1x: Identifiers must start with an alphabetic character or underscore"},
        {"éa", "Invalid first character 'é' in éa: Identifiers must start with an alphabetic character or underscore"},
        {"a-b",
         "Identifier a-b has invalid character '-': Identifiers can only contain alphanumeric characters or "
         "underscores"},
        {"aé",
         "Identifier aé has invalid character 'é': Identifiers can only contain alphanumeric characters or "
         "underscores"},
        {std::string(65, 'a'), "Identifier is too long (65 > maximum 64)"},
        // The character checks come before the length.
        {std::string(65, '1'), "Invalid first character '1' in " + std::string(65, '1') +
                                   ": Identifiers must start with an alphabetic character or underscore"},
        {"__", "Identifier __ cannot have exclusively underscores"},
        {"_", "Identifier _ cannot have exclusively underscores"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of(check_valid_identifier(text)), error);
        // The predicate must be true exactly when the check finds no error.
        EXPECT_EQ(is_valid_identifier(text), error.empty());
        EXPECT_EQ(error_of(Identifier::from_str(text)), error);
        EXPECT_EQ(error_of(FunctionName::from_str(text)), error);
    }
    // Identifier::min() must itself satisfy the rules it is built from.
    EXPECT_EQ(Identifier::min().as_str(), "A");
    EXPECT_TRUE(is_valid_identifier(Identifier::min().as_str()));
}

TEST(NameRules, FieldNameChecksInOrderWithExactTexts) {
    // Field names accept the empty string, spaces and punctuation; only a leading '$', control
    // characters, DEL, non-ASCII text and more than 1024 bytes are refused. The é case shows the
    // message quoting the whole two-byte character, not a single byte.
    const RuleCase cases[] = {
        {"", ""},
        {"a b", ""},
        {"~!x", ""},
        {std::string(1024, 'a'), ""},
        {"$id", "Field name $id starts with '$', which is reserved."},
        {"a\tb",
         "Field name a\tb has invalid character '\t': Field names can only contain non-control ASCII "
         "characters"},
        {"caf\xC3\xA9",
         "Field name café has invalid character 'é': Field names can only contain non-control ASCII "
         "characters"},
        {"a\x7F",
         "Field name a\x7F has invalid character '\x7F': Field names can only contain non-control ASCII "
         "characters"},
        {std::string(1025, 'a'), "Field name is too long (1025 > maximum 1024)"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of(check_valid_field_name(text)), error);
        EXPECT_EQ(is_valid_field_name(text), error.empty());
    }
}

TEST(NameRules, PathComponentChecksInOrderWithExactTexts) {
    // Path components allow letters, digits, underscores and periods but need at least one
    // alphanumeric, so the empty string fails that rule rather than a separate emptiness check. A
    // too-long text is quoted as its first 64 bytes followed by "...".
    const RuleCase cases[] = {
        {"a.b_c", ""},
        {"a", ""},
        {std::string(64, 'a'), ""},
        {"...", "Path component ... must have at least one alphanumeric character."},
        {"", "Path component  must have at least one alphanumeric character."},
        {"a:b", "Path component a:b can only contain alphanumeric characters, underscores, or periods."},
        {"a-b", "Path component a-b can only contain alphanumeric characters, underscores, or periods."},
        {std::string(65, 'a'), "Path component is too long (65 > maximum 64): " + std::string(64, 'a') + "..."},
        // Length comes first, even for characters that would fail later.
        {std::string(70, '-'), "Path component is too long (70 > maximum 64): " + std::string(64, '-') + "..."},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error_of(check_valid_path_component(text)), error);
        // PathComponent::from_str must report exactly what the check function reports.
        EXPECT_EQ(error_of(PathComponent::from_str(text)), error);
    }
}

TEST(NameRules, TooLongPathComponentExcerptNeverSplitsACharacter) {
    // 63 ASCII bytes, then a two-byte character straddling the 64-byte cut.
    const std::string text = std::string(63, 'a') + "\xC3\xA9" + "bb";
    const auto result = check_valid_path_component(text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Path component is too long (67 > maximum 64): " + std::string(63, 'a') + "...");
}

TEST(NameRules, FunctionNamesKnowTheDefaultExportAndArePathComponents) {
    // default_export() and is_default_export() both rest on the name "default"; any other valid
    // name is not the default export.
    EXPECT_EQ(FunctionName::default_export().as_str(), "default");
    EXPECT_TRUE(FunctionName::default_export().is_default_export());
    EXPECT_FALSE(FunctionName::from_str("getFocusSession")->is_default_export());
    // Converting a FunctionName to a PathComponent keeps its text unchanged.
    EXPECT_EQ(PathComponent::from(*FunctionName::from_str("getFocusSession")).as_str(), "getFocusSession");
}

}  // namespace
}  // namespace tidewell::sync
