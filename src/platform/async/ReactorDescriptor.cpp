#include "platform/async/ReactorDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

// Asio's reactor on Linux is an epoll instance per io_context.
#if !defined(BOOST_ASIO_HAS_EPOLL) || defined(BOOST_ASIO_HAS_IO_URING_AS_DEFAULT)
#error "a runtime's loop is watched through its reactor's epoll descriptor"
#endif

namespace tidewell::platform {

namespace {

[[noreturn]] void throwSystemError(int error, const char* what) {
    throw boost::system::system_error(error, boost::system::system_category(), what);
}

// Whether the epoll instance behind `epoll` watches the descriptor numbered
// `watched`: the kernel lists each as "tfd: <number> ...". The number says
// which instance it is (the file's inode cannot: every eventfd and epoll
// shares the kernel's one anonymous inode). The marker took a number no
// descriptor held, and Asio removes a descriptor from its epoll before
// closing it, so no other instance lists that number.
bool watches(int epoll, int watched) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(epoll));
    for (std::string line; std::getline(info, line);) {
        constexpr std::string_view tfd = "tfd:";
        if (!line.starts_with(tfd)) continue;
        const auto start = line.find_first_not_of(' ', tfd.size());
        if (start == std::string::npos) continue;
        int number = -1;
        std::from_chars(line.data() + start, line.data() + line.size(), number);
        if (number == watched) return true;
    }
    return false;
}

bool isEpoll(int descriptor) {
    char target[64];
    const auto path = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == "anon_inode:[eventpoll]";
}

}  // namespace

// Asio keeps the descriptor to itself. A descriptor of ours that the reactor
// is given to watch marks the epoll instance that is its; the kernel tells
// which one lists it.
int duplicateReactorDescriptor(boost::asio::io_context& context) {
    const int markerDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (markerDescriptor < 0) throwSystemError(errno, "eventfd");
    boost::asio::posix::stream_descriptor marker(context, markerDescriptor);

    const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir("/proc/self/fd"), ::closedir);
    if (!descriptors) throwSystemError(errno, "opendir /proc/self/fd");
    while (const dirent* entry = ::readdir(descriptors.get())) {
        int candidate = -1;
        const std::string_view name(entry->d_name);
        if (std::from_chars(name.data(), name.data() + name.size(), candidate).ec != std::errc{}) continue;
        if (!isEpoll(candidate) || !watches(candidate, markerDescriptor)) continue;
        // Checked again through the copy, in case the number was closed and
        // reused in between.
        const int duplicate = ::fcntl(candidate, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0) continue;
        if (watches(duplicate, markerDescriptor)) return duplicate;
        ::close(duplicate);
    }
    throwSystemError(ENOENT, "no epoll instance watches the reactor's marker");
}

}  // namespace tidewell::platform
