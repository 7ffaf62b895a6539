#pragma once

#include <span>

#include "net/local_addrs.h"

namespace kelmora {

/// `getifaddrs` lists an IPv4 address under its label, which may be "eth0:1" or any other text.
/// This asks the kernel for the device that holds each address, and puts its name there instead.
OsResult<void> replace_labels(std::span<LocalAddr> addrs);

}  // namespace kelmora
