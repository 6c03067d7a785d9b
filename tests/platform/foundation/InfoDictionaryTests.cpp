/*
 * Checks that InfoDictionary::fromJsonFile reads a top-level JSON object and keeps each scalar's
 * type. It gives nothing for a missing file, an array or broken JSON.
 */
#include "platform/foundation/InfoDictionary.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::platform {
namespace {

TEST(InfoDictionary, ReadsAJsonObjectKeepingEachScalarsType) {
    testing::TemporaryFolder folder;
    std::ofstream(folder / "Info.json") << R"({"TWBuildEnvironment":"local","CFBundleVersion":42,"Ratio":1.5,)"
                                           R"("Flag":true,"Huge":18446744073709551615,"List":["a"],"Nothing":null})";

    const auto info = InfoDictionary::fromJsonFile(folder / "Info.json").value();

    EXPECT_EQ(info.string("TWBuildEnvironment"), "local");
    // string() answers only for JSON strings; the number 42 is not turned into text.
    EXPECT_EQ(info.string("CFBundleVersion"), std::nullopt);
    EXPECT_EQ(*info.object("CFBundleVersion"), InfoValue{std::int64_t{42}});
    EXPECT_EQ(*info.object("Ratio"), InfoValue{1.5});
    EXPECT_EQ(*info.object("Flag"), InfoValue{true});
    // 2^64 − 1 does not fit in int64, so it is kept as a double.
    EXPECT_EQ(*info.object("Huge"), InfoValue{18446744073709551615.0});
    // Arrays and null are not scalars, so object() answers nullptr for them, just as for a missing
    // key.
    EXPECT_EQ(info.object("List"), nullptr);
    EXPECT_EQ(info.object("Nothing"), nullptr);
    EXPECT_EQ(info.object("Missing"), nullptr);
}

TEST(InfoDictionary, AFileThatIsMissingOrNoJsonObjectGivesNothing) {
    testing::TemporaryFolder folder;
    std::ofstream(folder / "array.json") << R"(["TWBuildEnvironment"])";
    std::ofstream(folder / "broken.json") << R"({"TWBuildEnvironment":)";

    for (const auto* name : {"missing.json", "array.json", "broken.json"}) {
        EXPECT_FALSE(InfoDictionary::fromJsonFile(folder / name)) << name;
    }
}

}  // namespace
}  // namespace tidewell::platform
