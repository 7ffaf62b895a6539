#include "ffi/standard_error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <tuple>

namespace kelmora {
namespace {

/// Where the host has closed standard error, its number may have gone to one of our sockets, and
/// the line would land in a stream of frames. All of ours are closed on exec; a real one is not.
bool is_still_stderr() {
    const int flags = ::fcntl(STDERR_FILENO, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

bool is_regular_file() {
    struct stat status{};
    return ::fstat(STDERR_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void try_write_stderr(std::string_view line) {
    if (!is_still_stderr()) return;

    // O_NONBLOCK is not ours to set: it would change the stream for the host too.
    if (!is_regular_file()) {
        const iovec piece{const_cast<char*>(line.data()), line.size()};
        if (::pwritev2(STDERR_FILENO, &piece, 1, -1, RWF_NOWAIT) >= 0 || errno == EAGAIN) return;

        // A terminal, or a pipe on an older kernel: all we can do is ask first.
        pollfd room{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&room, 1, 0) != 1 || room.revents != POLLOUT) return;
    }
    std::ignore = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kelmora
