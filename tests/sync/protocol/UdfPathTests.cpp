/*
 * Tests how function paths of the form "module" or "module:function" are parsed.
 * ModulePath::from_str validates the text and keeps it as written. canonicalize appends ".js",
 * CanonicalizedModulePath::from_str parses and canonicalizes in one step, and strip removes the
 * extension again. UdfPath splits off an optional function identifier and parses the module before
 * it. Canonicalizing fills a missing function with default, while assume_canonicalized only checks
 * that the extension and function are already explicit. Every failure case compares the exact
 * message.
 */
#include "sync/protocol/UdfPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::sync {
namespace {

// Copies the components into strings so the whole list compares in one EXPECT_EQ. The a/./b and
// a//b/ rows show that '.' and empty components are not listed.
std::vector<std::string> component_names(const ModulePath& path) {
    const auto components = path.components();
    return {components.begin(), components.end()};
}

// Rows fail at the first check reached, in this order: a filename, a js extension, a relative
// path, no '..' or '.' component, then the characters and length of each component. For example,
// a/.. fails on the filename before its ParentDir is seen. The length is measured after ".js" is
// added, so 62 characters become 65, which exceeds 64, while 61 characters, as in the next test,
// pass.
TEST(ModulePath, ParseErrorsInOrderWithExactTexts) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        // The message has two spaces in a row: the empty path sits between them.
        {"", "Module path  doesn't have a filename."},
        {"/", "Module path / doesn't have a filename."},
        {".", "Module path . doesn't have a filename."},
        {"a/..", "Module path a/.. doesn't have a filename."},
        {"a.ts", "Module path (a.ts) has an extension that isn't 'js'."},
        {"a.", "Module path (a.) has an extension that isn't 'js'."},
        {"a.JS", "Module path (a.JS) has an extension that isn't 'js'."},
        {"/a", "Module paths must be relative (/a is absolute)."},
        {"../a", "Invalid path component ParentDir in ../a."},
        {"a/../b", "Invalid path component ParentDir in a/../b."},
        {"./a", "Invalid path component CurDir in ./a."},
        {"a-b/c", "Path component a-b can only contain alphanumeric characters, underscores, or periods."},
        // The last component is checked with the ".js" it gets.
        {"a:b", "Path component a:b.js can only contain alphanumeric characters, underscores, or periods."},
        {std::string(62, 'm'), "Path component is too long (65 > maximum 64): " + std::string(62, 'm') + ".j..."},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto path = ModulePath::from_str(text);
        // ASSERT_FALSE stops the row before error() would be read from a success.
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().message, error);
    }
}

// as_str returns the text exactly as given. The canonical form appends ".js" to that text, keeping
// '.' and doubled slashes and dropping a trailing slash, unless it already ends in .js. A bare
// ".js" counts as a name, so it becomes ".js.js". The flag rows show that _deps counts at the top
// or directly under actions but not under another directory, and that http and crons count only as
// top-level modules.
TEST(ModulePath, KeepsTheParsedTextAndComputesFlags) {
    const struct {
        std::string text;
        std::vector<std::string> components;
        std::string canonical;
        bool is_system, is_deps, is_http, is_cron;
    } cases[] = {
        {"focus_sessions", {"focus_sessions"}, "focus_sessions.js", false, false, false, false},
        {"a.js", {"a.js"}, "a.js", false, false, false, false},
        {"a/./b", {"a", "b"}, "a/./b.js", false, false, false, false},
        {"a//b/", {"a", "b"}, "a//b.js", false, false, false, false},
        {std::string(61, 'm'), {std::string(61, 'm')}, std::string(61, 'm') + ".js", false, false, false, false},
        {".js", {".js"}, ".js.js", false, false, false, false},
        {"_system/x", {"_system", "x"}, "_system/x.js", true, false, false, false},
        {"_deps/x", {"_deps", "x"}, "_deps/x.js", false, true, false, false},
        {"actions/_deps/x", {"actions", "_deps", "x"}, "actions/_deps/x.js", false, true, false, false},
        {"x/_deps/y", {"x", "_deps", "y"}, "x/_deps/y.js", false, false, false, false},
        {"http", {"http"}, "http.js", false, false, true, false},
        {"http.js", {"http.js"}, "http.js", false, false, true, false},
        {"a/http", {"a", "http"}, "a/http.js", false, false, false, false},
        {"crons", {"crons"}, "crons.js", false, false, false, true},
    };
    for (const auto& [text, components, canonical, is_system, is_deps, is_http, is_cron] : cases) {
        SCOPED_TRACE(text);
        const auto path = ModulePath::from_str(text);
        ASSERT_TRUE(path) << path.error().message;
        EXPECT_EQ(path->as_str(), text);
        EXPECT_EQ(component_names(*path), components);
        EXPECT_EQ(path->canonicalize().as_str(), canonical);
        // Parsing straight into the canonical type must give the same text as parsing and then
        // canonicalizing.
        EXPECT_EQ(CanonicalizedModulePath::from_str(text)->as_str(), canonical);
        EXPECT_EQ(path->is_system(), is_system);
        EXPECT_EQ(path->is_deps(), is_deps);
        EXPECT_EQ(path->is_http(), is_http);
        EXPECT_EQ(path->is_cron(), is_cron);
    }
}

// assume_canonicalized does not add the extension; it refuses a path that lacks one.
TEST(ModulePath, AssumeCanonicalizedRequiresTheJsExtension) {
    EXPECT_EQ(ModulePath::from_str("a.js")->assume_canonicalized()->as_str(), "a.js");
    const auto missing = ModulePath::from_str("dir/a")->assume_canonicalized();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Path \"dir/a\" doesn't have an extension.");
}

// from_str on "dir/a" first canonicalizes to dir/a.js, so strip brings back the bare text. The
// is_http row shows the flags are computed again on the stripped path.
TEST(ModulePath, StripRemovesTheExtension) {
    EXPECT_EQ(CanonicalizedModulePath::from_str("dir/a")->strip().as_str(), "dir/a");
    EXPECT_EQ(CanonicalizedModulePath::from_str("http.js")->strip().as_str(), "http");
    EXPECT_TRUE(CanonicalizedModulePath::from_str("http.js")->strip().is_http());
}

TEST(UdfPath, ParsesModuleAndFunction) {
    const auto path = UdfPath::from_str("focus_sessions:getFocusSession");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->module.as_str(), "focus_sessions");
    EXPECT_EQ(path->function->as_str(), "getFocusSession");
    EXPECT_EQ(path->into_string(), "focus_sessions:getFocusSession");
    // Only the module gains ".js"; the function name is unchanged.
    EXPECT_EQ(path->canonicalize().into_string(), "focus_sessions.js:getFocusSession");
    // strip undoes canonicalize, giving a UdfPath equal to the parsed one.
    EXPECT_EQ(path->canonicalize().strip(), *path);
}

// A missing function becomes an explicit "default" when canonicalized. strip removes it again, so
// the round trip yields no function rather than a function named default.
TEST(UdfPath, WithoutFunctionMeansTheDefaultExport) {
    const auto path = UdfPath::from_str("focus_sessions");
    ASSERT_TRUE(path);
    EXPECT_FALSE(path->function);
    EXPECT_EQ(path->into_string(), "focus_sessions");
    const auto canonical = path->canonicalize();
    EXPECT_EQ(canonical.into_string(), "focus_sessions.js:default");
    EXPECT_EQ(canonical, *CanonicalizedUdfPath::from_str("focus_sessions.js:default"));
    EXPECT_EQ(canonical.strip().into_string(), "focus_sessions");
    EXPECT_FALSE(canonical.strip().function);
}

// "a:b:c" splits at its last ':', so "a:b" is the module and fails the character check. A function
// identifier must be non-empty, start with a letter or underscore, not be all underscores, and
// hold only alphanumerics and underscores.
TEST(UdfPath, ParseErrorsPassThroughUnchanged) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"a:b:c", "Path component a:b.js can only contain alphanumeric characters, underscores, or periods."},
        {"mod:", "Identifier cannot be empty"},
        {"mod:1x",
         "Invalid first character '1' in 1x: Identifiers must start with an alphabetic character or "
         "underscore"},
        {"mod:__", "Identifier __ cannot have exclusively underscores"},
        {"mod:a-b",
         "Identifier a-b has invalid character '-': Identifiers can only contain alphanumeric characters "
         "or underscores"},
        {"", "Module path  doesn't have a filename."},
        // The module is parsed before the function.
        {"/a:1x", "Module paths must be relative (/a is absolute)."},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto path = UdfPath::from_str(text);
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().message, error);
        // The canonicalizing parser reports the same errors without rewording them.
        EXPECT_EQ(CanonicalizedUdfPath::from_str(text).error().message, error);
    }
}

// assume_canonicalized needs both the ".js" extension and an explicit function. The "a.js" row is
// refused rather than given a default function.
TEST(UdfPath, AssumeCanonicalizedChecksInsteadOfCompleting) {
    EXPECT_EQ(UdfPath::from_str("a.js:f")->assume_canonicalized()->into_string(), "a.js:f");
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"a:f", "Path \"a\" doesn't have an extension."},
        {"a.js", "Missing explicit ':default' function"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        // from_str succeeds for both rows, so the failure comes only from assume_canonicalized.
        const auto canonical = UdfPath::from_str(text)->assume_canonicalized();
        ASSERT_FALSE(canonical);
        EXPECT_EQ(canonical.error().message, error);
    }
}

}  // namespace
}  // namespace tidewell::sync
