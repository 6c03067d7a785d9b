#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tidewell::app {
namespace {

// The folders of a user's own that the program may write to, inside `folder`.
void makeFoldersWithin(const testing::TemporaryFolder& folder) {
    for (const char* sub : {"bin", "home", "config", "data", "cache", "tmp"})
        std::filesystem::create_directory(folder / sub);
}

// The test's environment without its desktop session (no runtime folder, no
// session bus), with a home and XDG folders inside `folder` and its `bin`
// first in the path.
std::vector<std::string> environmentWithin(const testing::TemporaryFolder& folder) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name != "XDG_RUNTIME_DIR" && name != "TMPDIR" && name != "PATH" && name != "HOME" &&
            !name.starts_with("XDG_") && !name.starts_with("DBUS_"))
            variables.emplace_back(entry);
    }
    const char* path = std::getenv("PATH");
    variables.push_back("PATH=" + (folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    variables.push_back("HOME=" + (folder / "home").string());
    variables.push_back("TMPDIR=" + (folder / "tmp").string());
    variables.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
    variables.push_back("XDG_DATA_HOME=" + (folder / "data").string());
    variables.push_back("XDG_CACHE_HOME=" + (folder / "cache").string());
    return variables;
}

// Without a desktop session there is no XDG_RUNTIME_DIR, no keyring and often
// no browser: the program still starts, signed out, and asks for its page.
TEST(ProgramStart, StartsWithoutARuntimeDirectoryAndKeepsItsSocketsInAPrivateFolder) {
    testing::TemporaryFolder folder;
    makeFoldersWithin(folder);
    // The desktop's URL opener: the test is the browser, told through a pipe.
    const auto pipe = folder / "opened";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(folder / "bin" / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << pipe.string() << "'\n";
    std::filesystem::permissions(folder / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    // Opened for writing too, so that reading never sees an end before the program writes.
    const int opened = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(opened, 0);

    std::vector<std::string> variables = environmentWithin(folder);
    std::vector<char*> block;
    for (std::string& variable : variables) block.push_back(variable.data());
    block.push_back(nullptr);
    std::string program = TIDEWELL_PROGRAM;
    char* arguments[] = {program.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, block.data()), 0);

    pollfd waiting{.fd = opened, .events = POLLIN, .revents = 0};
    const bool asked = ::poll(&waiting, 1, 60'000) == 1;
    std::string line(4096, '\0');
    const auto length = asked ? ::read(opened, line.data(), line.size()) : 0;
    line.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    ::close(opened);

    const auto runtime = folder / "tmp" / ("tidewell-" + std::to_string(::geteuid()));
    struct stat status {};
    const bool private_ = ::lstat(runtime.c_str(), &status) == 0 && (status.st_mode & 077) == 0;
    ::kill(child, SIGTERM);
    int exitStatus = 0;
    ::waitpid(child, &exitStatus, 0);

    ASSERT_TRUE(asked) << "the program never asked for its page";
    EXPECT_EQ(line, "file://" + (runtime / "tidewell.html").string() + "\n");
    EXPECT_TRUE(private_);
}

// Every path inside `folder`.
std::set<std::filesystem::path> contents(const testing::TemporaryFolder& folder) {
    std::set<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        found.insert(std::filesystem::relative(entry.path(), folder.path()));
    return found;
}

struct Ended {
    int exitStatus = -1;
    std::string output;
    std::string error;
};

// Runs the program with `argument` until it ends, reading what it prints; a
// program still running after half a minute (a fault) is killed, with exit status -1.
Ended runToTheEnd(const std::string& argument, std::vector<std::string> variables) {
    int output[2];
    int error[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    std::vector<char*> block;
    for (std::string& variable : variables) block.push_back(variable.data());
    block.push_back(nullptr);
    std::string program = TIDEWELL_PROGRAM;
    std::string given = argument;
    char* arguments[] = {program.data(), given.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, block.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(error[1]);
    Ended ended;
    std::array<pollfd, 2> reading{pollfd{.fd = output[0], .events = POLLIN, .revents = 0},
                                  pollfd{.fd = error[0], .events = POLLIN, .revents = 0}};
    std::array<std::string*, 2> into{&ended.output, &ended.error};
    bool stillRunning = false;
    while (spawned == 0 && (reading[0].fd >= 0 || reading[1].fd >= 0)) {
        if (::poll(reading.data(), reading.size(), 30'000) <= 0) {
            stillRunning = true;
            break;
        }
        for (std::size_t index = 0; index < reading.size(); ++index) {
            if (reading[index].revents == 0) continue;
            std::array<char, 4096> chunk{};
            const auto count = ::read(reading[index].fd, chunk.data(), chunk.size());
            if (count > 0) {
                into[index]->append(chunk.data(), static_cast<std::size_t>(count));
            } else {
                reading[index].fd = -1;
            }
        }
    }
    ::close(output[0]);
    ::close(error[0]);
    if (spawned != 0) return ended;
    if (stillRunning) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!stillRunning && WIFEXITED(status)) ended.exitStatus = WEXITSTATUS(status);
    return ended;
}

// Asked for its help or version, or given a stray word, the program answers
// and ends: it starts no instance, reaches no session bus (so no keyring) and
// writes no file, not even its autostart entry.
TEST(ProgramStart, AnswersItsOptionsAndAStrayWordWithoutStartingAnything) {
    struct Case {
        std::string argument;
        int exitStatus;
        std::string output;
        std::string error;
    };
    const Case cases[] = {
        {"--help", 0, "Usage: tidewell [tidewell://… callback URL]", ""},
        {"--version", 0, "Tidewell ", ""},
        {"bogus", 2, "", "tidewell: unknown argument \"bogus\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.argument);
        testing::TemporaryFolder folder;
        makeFoldersWithin(folder);
        std::filesystem::create_directory(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        // A browser that leaves a mark when it is asked to open anything.
        std::ofstream(folder / "bin" / "xdg-open") << "#!/bin/sh\ntouch '" << (folder / "opened").string() << "'\n";
        std::filesystem::permissions(folder / "bin" / "xdg-open", std::filesystem::perms::owner_all);
        // A session bus that hears whoever comes, as the keyring would be reached.
        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto busPath = (folder / "bus").string();
        busPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(bus, 8), 0);
        const auto before = contents(folder);

        auto variables = environmentWithin(folder);
        variables.push_back("XDG_RUNTIME_DIR=" + (folder / "runtime").string());
        variables.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath);
        const auto ended = runToTheEnd(test.argument, variables);

        EXPECT_EQ(ended.exitStatus, test.exitStatus) << "it ended by itself only with an exit status";
        if (test.output.empty()) {
            EXPECT_EQ(ended.output, "");
        } else {
            EXPECT_THAT(ended.output, ::testing::HasSubstr(test.output));
        }
        if (test.error.empty()) {
            EXPECT_EQ(ended.error, "");
        } else {
            EXPECT_THAT(ended.error, ::testing::HasSubstr(test.error));
        }
        EXPECT_EQ(contents(folder), before) << "it wrote files";
        EXPECT_LT(::accept(bus, nullptr, nullptr), 0) << "it reached the session bus";
        ::close(bus);
    }
}

}  // namespace
}  // namespace tidewell::app
