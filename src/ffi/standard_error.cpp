#include "ffi/standard_error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

#include "base/unique_fd.h"

namespace kelmora {
namespace {

/// Where the host has closed standard error, its number may have gone to one of our sockets, and
/// the line would land in a stream of frames. All of ours are closed on exec, but so may a host's
/// log be: a file, pipe or terminal that is open for writing, as none of ours is.
bool is_still_stderr(mode_t mode) {
    if ((::fcntl(STDERR_FILENO, F_GETFL) & O_ACCMODE) == O_RDONLY) return false;
    return S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode) ||
           (::fcntl(STDERR_FILENO, F_GETFD) & FD_CLOEXEC) == 0;
}

// O_NONBLOCK is not ours to set on standard error: it would change the stream for the host too.
// Each of these is a way around that, and false where it does not apply.

/// For a socket, and on newer kernels for a pipe.
bool write_without_waiting(std::string_view line) {
    const iovec piece{const_cast<char*>(line.data()), line.size()};
    return ::pwritev2(STDERR_FILENO, &piece, 1, -1, RWF_NOWAIT) >= 0 || errno == EAGAIN;
}

/// For a terminal, which says that it has room even when that is less than a line.
bool write_reopened(std::string_view line) {
    const UniqueFd own(::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return own && (::write(own.get(), line.data(), line.size()) >= 0 || errno == EAGAIN);
}

bool has_room() {
    pollfd room{STDERR_FILENO, POLLOUT, 0};
    return ::poll(&room, 1, 0) == 1 && room.revents == POLLOUT;
}

}  // namespace

void try_write_stderr(std::string_view line) {
    struct stat status{};
    if (::fstat(STDERR_FILENO, &status) != 0 || !is_still_stderr(status.st_mode)) return;
    if (!S_ISREG(status.st_mode)) {
        if (write_without_waiting(line) || write_reopened(line) || !has_room()) return;
    }
    std::ignore = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kelmora
