#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

// What a "stat" file shows of the program a process runs: its command name
// and where its code, stack, arguments and environment were laid out. An
// exec renames the command to the new program's and lays out a fresh stack
// and argument area, at addresses the kernel draws afresh while it randomises
// them; so while the mark stays the same the process still runs the program,
// arguments and sandbox it was read with. Not trusted on a machine that does
// not randomise addresses, where an exec of the same program with arguments
// of the same length could leave the same mark (which a process started with
// randomisation off for itself alone, "setarch -R", still could).
struct ProgramMark {
    using Layout = std::array<std::uint64_t, 7>;
    std::string command;
    Layout layout{};
    bool operator==(const ProgramMark&) const = default;
};

// The fields of a process's "stat" file that the table uses.
struct ProcessStat {
    // The kernel's name for the program, at most 15 bytes of its file name;
    // readable even where the program's link is not.
    std::string command;
    std::uint64_t startTime = 0;
    bool kernelThread = false;
    // Another thread of a process, whose id names no process of its own: its
    // exit signal is -1, which no process's is.
    bool thread = false;
    // None where the kernel hides the layout (for a process that is not
    // dumpable) or shows too few fields.
    std::optional<ProgramMark> program;

    // Nothing when the text is not a "stat" file's.
    static std::optional<ProcessStat> parse(std::string_view stat);
};

// A tree laid out like /proc, held open, and the files of its processes
// read as the kernel writes them: whole, in one read where they fit.
class ProcFolder final {
public:
    explicit ProcFolder(std::filesystem::path root);
    ~ProcFolder();
    ProcFolder(const ProcFolder&) = delete;
    ProcFolder& operator=(const ProcFolder&) = delete;

    bool isOpen() const { return listing_ != nullptr; }
    const std::filesystem::path& root() const { return root_; }

    // Calls `visit(pid, entry)` for each process folder of a fresh listing.
    template <class Visit>
    void list(Visit&& visit) {
        if (!listing_) return;
        ::rewinddir(listing_);
        while (const auto* entry = ::readdir(listing_))
            if (const auto pid = processId(entry->d_name)) visit(*pid, entry->d_ino);
    }

    // A process's folder, by its owner (the process's effective user) and its
    // entry number; nothing when it has gone. A thread has one too, though
    // the listing leaves it out.
    struct Entry {
        uid_t owner = 0;
        ino_t entry = 0;
    };
    std::optional<Entry> entryOf(pid_t pid) const;
    std::optional<ProcessStat> statOf(pid_t pid, std::string& text) const;
    // Its program's path; a program deleted since it started keeps the path
    // it had, without the kernel's " (deleted)". Empty when it cannot be
    // read, as for a process that is not dumpable.
    std::filesystem::path executableOf(pid_t pid) const;
    // Its working folder, kept as `executableOf` keeps a deleted program's
    // path; empty when it cannot be read.
    std::filesystem::path workingFolderOf(pid_t pid) const;
    // Whether its program's path is `program`, as `executableOf` would show it;
    // read without building a path, as a check of every process does.
    bool runsProgramAt(pid_t pid, const std::filesystem::path& program) const;
    // Its control group on the unified hierarchy, else the one systemd keeps
    // on a legacy system.
    std::optional<std::string> controlGroupOf(pid_t pid, std::string& text) const;
    std::optional<std::vector<std::string>> argumentsOf(pid_t pid, std::string& text) const;
    std::optional<std::string> flatpakApplicationOf(pid_t pid, std::string& text) const;
    // A link of the tree ("self", "self/ns/pid"); nothing when there is none.
    std::optional<std::string> link(const std::string& path) const;

    // Who wrote a file decides how it is read.
    enum class Writer { kernel, process };
    // False when the file cannot be read. `path` is relative to the tree.
    bool readFile(const std::string& path, Writer writer, std::string& text) const;
    // The tree's file held open, for reads with `readAgain`; -1 when it cannot be opened.
    int open(const std::string& path) const;
    // A held file's text from its start; false when it cannot be read.
    static bool readAgain(int file, std::string& text);

    template <class Number>
    static std::optional<Number> number(std::string_view text) {
        Number value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
        return value;
    }

private:
    static std::optional<pid_t> processId(std::string_view name) {
        const auto pid = number<pid_t>(name);
        return pid && *pid > 0 ? pid : std::nullopt;
    }
    bool readFile(pid_t pid, const char* name, Writer writer, std::string& text) const;
    // Its program's path in `target`; empty when it cannot be read.
    std::string_view programLink(pid_t pid, std::span<char, PATH_MAX> target) const {
        return processLink(pid, "exe", target);
    }
    // The path its link `name` names, in `target`, without the kernel's
    // " (deleted)"; empty when it cannot be read.
    std::string_view processLink(pid_t pid, const char* name, std::span<char, PATH_MAX> target) const;
    // The path a link of the tree names, in `target`; empty when there is none.
    std::string_view readLink(const std::string& path, std::span<char, PATH_MAX> target) const;

    const std::filesystem::path root_;
    DIR* listing_ = nullptr;
    int folder_ = -1;
};

}  // namespace tidewell::platform
