#include "platform/appkit/LinuxWorkspace.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <algorithm>
#include <cctype>
#include <string>

extern char** environ;

namespace tidewell::platform {

namespace {

// A scheme first ("https:", "file:"), so the text can never read as an option of the opener.
bool isAbsolute(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    return std::isalpha(static_cast<unsigned char>(url.front())) &&
           std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char letter) {
               return std::isalnum(static_cast<unsigned char>(letter)) || letter == '+' || letter == '-' ||
                      letter == '.';
           });
}

// Waits for the opener to exit without blocking the main actor, so it leaves no zombie behind.
void collectWhenDone(MainActor& mainActor, pid_t child) {
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (descriptor < 0) {
        waitpid(child, nullptr, WNOHANG);
        return;
    }
    auto exit = std::make_shared<boost::asio::posix::stream_descriptor>(mainActor.context(), descriptor);
    exit->async_wait(boost::asio::posix::stream_descriptor::wait_read,
                     [exit, child](const boost::system::error_code&) { waitpid(child, nullptr, 0); });
}

}  // namespace

std::vector<std::shared_ptr<RunningApplication>> LinuxWorkspace::runningApplications() {
    return {};
}

WorkspaceObserverToken LinuxWorkspace::addDidActivateApplicationObserver(std::function<void()>) {
    return nextToken_++;
}

void LinuxWorkspace::removeObserver(WorkspaceObserverToken) {}

bool LinuxWorkspace::open(const URL& url) {
    const std::string& text = url.absoluteString();
    if (!isAbsolute(text)) return false;
    std::string program = "xdg-open";
    std::string argument = text;
    char* const arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;
    collectWhenDone(mainActor_, child);
    return true;
}

}  // namespace tidewell::platform
