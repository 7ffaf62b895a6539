#include "net/udp_binding.h"

#include "base/log.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::udp"};

}  // namespace

void UdpBinding::cancel() const {
    logger.trace("Cancel UDP binding");
    cancellation_token.cancel();
}

std::string to_string(const UdpBinding& binding) {
    return fmt::format(
        "UdpBinding {{ cancellation_token: {}, socket: {}, local_addr: {}, reader_task_died: {} }}",
        binding.cancellation_token.cancelled() ? "cancelled" : "live", binding.socket->fd(),
        binding.local_addr, binding.reader_task_died.load());
}

UdpSocketPtr udp_socket_for(const UdpBindings& bindings, const SocketAddr& local_addr) {
    for (const auto& binding : bindings) {
        if (binding->local_addr == local_addr) return binding->socket;
    }
    return nullptr;
}

}  // namespace kelmora
