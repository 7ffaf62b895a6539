#pragma once

#include <kelmora.h>
#include <pthread.h>

#include <memory>
#include <type_traits>

#include "base/scope_exit.h"

namespace kelmora {

/// Runs the body of an exported function that could throw or wait. What it throws says that the
/// system is out of something, and becomes `KELMORA_ERR_RUNTIME`, or null in place of a handle.
template <class Body>
auto guarded(Body body) noexcept -> std::invoke_result_t<Body> {
    // Cancelling a thread unwinds its stack, and from within a destructor that is an abort.
    int hosts_state = 0;
    ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &hosts_state);
    const ScopeExit restore([&] { ::pthread_setcancelstate(hosts_state, nullptr); });
    try {
        return body();
    } catch (...) {
        if constexpr (std::is_pointer_v<std::invoke_result_t<Body>>) {
            return nullptr;
        } else {
            return KELMORA_ERR_RUNTIME;
        }
    }
}

/// Takes a handle back from the host.
template <class Handle>
std::unique_ptr<Handle> consume(Handle* handle) {
    return std::unique_ptr<Handle>(handle);
}

template <class Handle>
std::int32_t free_handle(Handle* handle) {
    return guarded([&] {
        consume(handle);
        return KELMORA_OK;
    });
}

}  // namespace kelmora
