#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "identity/pow.h"

namespace kelmora {

/// The lowest value from `first` to `last`, both included, for which `verify_pow` holds. Searches
/// on the calling thread, through about 2^difficulty candidates.
std::optional<ProofOfWork> find_pow(const PublicKey& key, std::uint8_t difficulty,
                                    std::int32_t first = std::numeric_limits<std::int32_t>::min(),
                                    std::int32_t last = std::numeric_limits<std::int32_t>::max() -
                                                        1);

}  // namespace kelmora
