#include "support/failing_calls.h"

#include <ifaddrs.h>

#include <cerrno>

namespace {

bool fails_with(int error) {
    if (error != 0) errno = error;
    return error != 0;
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier, readability-*): the names are the linker's
extern "C" {

int __real_getifaddrs(ifaddrs** list);

int __wrap_getifaddrs(ifaddrs** list) {
    return fails_with(kelmora::test::getifaddrs_error) ? -1 : __real_getifaddrs(list);
}
}
// NOLINTEND(bugprone-reserved-identifier, readability-*)
