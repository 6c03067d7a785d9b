#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tidewell {

// What an interpreter, runtime or launcher runs, read from its command line:
// the file its first operand names ("node --import ./pre.js ./app.js" runs
// app.js), a module named on it ("python3 -m tool"), or code given on it
// ("node -e …", "python3 -c …"), which runs no file of an app. The options of
// the known families that take a separate value ("--import ./pre.js",
// "-W ignore") are skipped with their value; "--option=value" is one argument.
// The one reading for the app picker, the chosen applications and the matcher.
struct RuntimeInvocation {
    // The first operand, as written: relative to the folder the command runs
    // in where it is not absolute.
    std::optional<std::string> file;
    // The module a Python interpreter runs as its program.
    std::optional<std::string> module;
    // The name a node process gives itself ("--title myapp"); its command
    // line then shows that name alone, in place of its arguments.
    std::optional<std::string> title;
    // Code given on the command line: no file of an app runs.
    bool runsCode = false;

    // `program` is the file name of the program that runs; `arguments` its
    // command line from the program's own name on.
    static RuntimeInvocation of(std::string_view program, std::span<const std::string> arguments);

    bool operator==(const RuntimeInvocation&) const = default;
};

// A program's family: versioned names ("python3.11", "electron25") belong to theirs.
std::string_view programFamily(std::string_view name);

}  // namespace tidewell
