#include "support/failing_calls.h"

#include <ifaddrs.h>
#include <sys/epoll.h>

#include <cerrno>

namespace {

bool fails_with(int error) {
    if (error != 0) errno = error;
    return error != 0;
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier, readability-*): the names are the linker's
#pragma GCC visibility push(default)
extern "C" {

int __real_getifaddrs(ifaddrs** list);
int __real_epoll_ctl(int epoll, int operation, int fd, epoll_event* event);

int __wrap_getifaddrs(ifaddrs** list) {
    return fails_with(kelmora::test::getifaddrs_error) ? -1 : __real_getifaddrs(list);
}

/// Only adding fails: a user who has no watches left keeps those that there are.
int __wrap_epoll_ctl(int epoll, int operation, int fd, epoll_event* event) {
    if (operation == EPOLL_CTL_ADD && fails_with(kelmora::test::epoll_ctl_error)) return -1;
    return __real_epoll_ctl(epoll, operation, fd, event);
}
}
#pragma GCC visibility pop
// NOLINTEND(bugprone-reserved-identifier, readability-*)
