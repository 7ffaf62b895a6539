#pragma once

#include <algorithm>
#include <vector>

#include "base/cow_map.h"
#include "net/udp_binding.h"
#include "peer/path.h"

namespace kelmora {

/// The UDP paths to one peer.
using PathMap = CowMap<PathKey, PathPtr>;

/// Whether a packet from a new address may still open a path. Anyone can replay one from any number
/// of addresses, and each path makes every later change to the map dearer.
inline bool has_room(const PathMap& paths) {
    constexpr std::size_t kCrowded = 512;
    return paths.snapshot().size() < kCrowded;
}

inline bool any_reachable(const PathMap& paths, NodeTime now, Millis hello_timeout) {
    return std::ranges::any_of(paths.snapshot(), [&](const PathMap::Entry& entry) {
        return entry.second->load().is_reachable(now, hello_timeout);
    });
}

/// Removes the paths that start at an address which no binding has, and returns them.
inline std::vector<PathMap::Entry> remove_unbound_paths(PathMap& paths,
                                                        const UdpBindings& bindings) {
    return paths.erase_if(
        [&](const PathKey& key, const PathPtr&) { return !udp_socket_for(bindings, key.local); });
}

}  // namespace kelmora
