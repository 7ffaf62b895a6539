#pragma once

#include <string_view>

namespace kelmora {

/// Writes a short line to standard error if that takes it without waiting, and otherwise loses it.
/// Only for the library's own threads, which have SIGPIPE blocked.
void try_write_stderr(std::string_view line);

}  // namespace kelmora
