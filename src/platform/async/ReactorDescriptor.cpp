#include "platform/async/ReactorDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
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

// Whether the epoll instance behind `epoll` watches the file `watched` was
// registered as: the kernel lists each watched descriptor in its fdinfo as
// "tfd: <number> ... ino:<inode in hex> ...".
bool watches(int epoll, int watched, ino_t inode) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(epoll));
    for (std::string line; std::getline(info, line);) {
        constexpr std::string_view tfd = "tfd:";
        constexpr std::string_view ino = " ino:";
        if (!line.starts_with(tfd)) continue;
        const auto start = line.find_first_not_of(' ', tfd.size());
        const auto inodeAt = line.find(ino);
        if (start == std::string::npos || inodeAt == std::string::npos) continue;
        int number = -1;
        unsigned long long listedInode = 0;
        std::from_chars(line.data() + start, line.data() + line.size(), number);
        std::from_chars(line.data() + inodeAt + ino.size(), line.data() + line.size(), listedInode, 16);
        if (number == watched && listedInode == inode) return true;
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
    struct stat markerStatus {};
    if (::fstat(markerDescriptor, &markerStatus) != 0) throwSystemError(errno, "fstat");

    const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir("/proc/self/fd"), ::closedir);
    if (!descriptors) throwSystemError(errno, "opendir /proc/self/fd");
    while (const dirent* entry = ::readdir(descriptors.get())) {
        int candidate = -1;
        const std::string_view name(entry->d_name);
        if (std::from_chars(name.data(), name.data() + name.size(), candidate).ec != std::errc{}) continue;
        if (!isEpoll(candidate) || !watches(candidate, markerDescriptor, markerStatus.st_ino)) continue;
        // Checked again through the copy, in case the number was closed and
        // reused in between.
        const int duplicate = ::fcntl(candidate, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0) continue;
        if (watches(duplicate, markerDescriptor, markerStatus.st_ino)) return duplicate;
        ::close(duplicate);
    }
    throwSystemError(ENOENT, "no epoll instance watches the reactor's marker");
}

}  // namespace tidewell::platform
