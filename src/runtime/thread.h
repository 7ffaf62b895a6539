#pragma once

#include <functional>
#include <string>
#include <thread>

namespace kelmora {

/// Starts a thread that has a name and never takes one of the host's signals.
/// Throws `std::system_error` when there is no thread to be had.
std::thread start_thread(const std::string& name, std::function<void()> body);

/// The processors that this process may run on; at least 1.
unsigned available_processors();

}  // namespace kelmora
