#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/socket_addr.h"
#include "runtime/alarm.h"
#include "runtime/blocking_pool.h"

namespace kelmora {

/// The addresses in the resolver's order, or the text of its error.
using Lookup = std::expected<std::vector<SocketAddr>, std::string>;

/// Resolves "host:port", where an IPv6 literal stands in brackets. A literal is answered at once,
/// a name by the system's resolver on the pool. None if the deadline comes first.
Task<std::optional<Lookup>> lookup_host(BlockingPool& pool, std::string host_and_port,
                                        Deadline deadline);

}  // namespace kelmora
