/*
 * Splits test tables into rows of strings, from which a named identity is rebuilt by decoding its
 * hex seed.
 */
#include "support/vectors.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "base/hex.h"

namespace kelmora::test {

std::vector<VectorRow> read_vectors(std::string_view file_name) {
    const std::string path = fmt::format("{}/{}", KELMORA_TEST_DATA_DIR, file_name);
    std::ifstream file(path);
    std::vector<VectorRow> rows;
    for (std::string line; std::getline(file, line);) {
        // A '#' starts a comment only as the line's first character.
        if (line.empty() || line.starts_with('#')) continue;
        std::istringstream columns(line);
        rows.emplace_back(std::istream_iterator<std::string>(columns),
                          std::istream_iterator<std::string>());
    }
    // A file that fails to open yields no lines, so it ends here too.
    if (rows.empty()) throw std::runtime_error("no vectors in " + path);
    return rows;
}

Bytes unhex(std::string_view text) {
    // Splitting on blanks cannot yield an empty column, hence the mark.
    if (text == "-") return {};
    auto bytes = hex_decode(text);
    if (!bytes) throw std::runtime_error(fmt::format("not hex: {}", text));
    return *bytes;
}

Identity known_identity(std::string_view name) {
    for (const VectorRow& row : read_vectors("identities.txt")) {
        if (row[0] != name) continue;
        const Bytes seed = unhex(row[1]);
        // Needs six columns and a seed of at least 32 bytes.
        return Identity::from_seed(std::span(seed).first<32>(), {std::stoi(row[5])});
    }
    throw std::runtime_error(fmt::format("no identity named {}", name));
}

}  // namespace kelmora::test
