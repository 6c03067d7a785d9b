#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tidewell::app {
namespace {

// Without a desktop session there is no XDG_RUNTIME_DIR, no keyring and often
// no browser: the program still starts, signed out, and asks for its page.
TEST(ProgramStart, StartsWithoutARuntimeDirectoryAndKeepsItsSocketsInAPrivateFolder) {
    testing::TemporaryFolder folder;
    for (const char* sub : {"bin", "home", "config", "data", "cache", "tmp"})
        std::filesystem::create_directory(folder / sub);
    // The desktop's URL opener: the test is the browser, told through a pipe.
    const auto pipe = folder / "opened";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(folder / "bin" / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << pipe.string() << "'\n";
    std::filesystem::permissions(folder / "bin" / "xdg-open", std::filesystem::perms::owner_all);
    // Opened for writing too, so that reading never sees an end before the program writes.
    const int opened = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(opened, 0);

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

}  // namespace
}  // namespace tidewell::app
