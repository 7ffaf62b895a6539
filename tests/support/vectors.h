#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "identity/identity.h"

/// The known answers in tests/data.
namespace kelmora::test {

using VectorRow = std::vector<std::string>;

/// The blank-separated columns of each line that is no comment. Throws if there are none.
std::vector<VectorRow> read_vectors(std::string_view file_name);

/// "-" is empty. Throws for anything else that is not hex.
Bytes unhex(std::string_view text);

/// "alice", "bob" or "relay", each with a proof of work of `kKnownDifficulty`.
Identity known_identity(std::string_view name);

inline constexpr std::uint8_t kKnownDifficulty = 16;

}  // namespace kelmora::test
