#pragma once

#include <cstdint>

#include "node/error.h"
#include "node/opts.h"
#include "node/super_peer_url.h"

namespace kelmora {

std::int32_t code_of(NodeError error);
std::int32_t code_of(NodeOptsBuildError error);
std::int32_t code_of(SuperPeerUrlError error);

}  // namespace kelmora
