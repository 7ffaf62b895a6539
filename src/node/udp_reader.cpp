#include "node/udp_reader.h"

#include <thread>

#include "net/datagram_batch.h"
#include "node/dispatch.h"
#include "runtime/readiness.h"

namespace kelmora {
namespace {

constexpr Logger logger{"kelmora_p2p::node::udp"};
constexpr Logger housekeeping_logger{"kelmora_p2p::node::housekeeping"};

/// Tells the upkeep of the bindings that this one has lost its reader.
struct UdpBindingGuard {
    UdpBindingGuard(NodePtr owner, std::shared_ptr<UdpBinding> served)
        : node(std::move(owner)), binding(std::move(served)) {}
    UdpBindingGuard(const UdpBindingGuard&) = delete;
    UdpBindingGuard& operator=(const UdpBindingGuard&) = delete;
    ~UdpBindingGuard() {
        housekeeping_logger.trace("UdpBindingGuard dropped. Mark binding for {} as died",
                                  binding->local_addr);
        binding->reader_task_died.store(true, std::memory_order_release);
    }

    const NodePtr node;
    const std::shared_ptr<UdpBinding> binding;
};

struct Reader {
    Reader(NodePtr node, std::shared_ptr<UdpBinding> binding)
        : guard(std::move(node), std::move(binding)),
          watch(std::move(guard.binding->watch)),
          batch(guard.node->opts.buffer_size()),
          scratch(guard.node->opts.buffer_size()) {}

    UdpBindingGuard guard;
    std::unique_ptr<ReadWatch> watch;
    DatagramBatch batch;
    Bytes scratch;
};

Replies process_datagram(Reader& reader, const Datagram& datagram) {
    NodeInner& node = *reader.guard.node;
    if (datagram.truncated()) {
        logger.warn("Drop datagram of {} bytes, which is larger than MTU {}", datagram.length,
                    node.opts.mtu, field("src", datagram.src));
        return {};
    }

    const Arrival arrival{
        .src = datagram.src, .binding = reader.guard.binding.get(), .scratch = reader.scratch};
    auto replies = process_packet(node, datagram.bytes, arrival);
    if (replies) return std::move(*replies);
    logger.warn("Error processing packet: {}", replies.error());
    return {};
}

Task<> read_until_cancelled(Reader& reader) {
    const UdpBinding& binding = *reader.guard.binding;
    while (co_await reader.watch->readable()) {
        const auto datagrams = reader.batch.receive(*binding.socket);
        if (!datagrams) {
            logger.error("Error receiving datagram: {}", datagrams.error());
            continue;
        }
        for (const Datagram& datagram : *datagrams) {
            if (binding.cancellation_token.cancelled()) break;
            Replies replies = process_datagram(reader, datagram);
            if (!replies.empty()) co_await send_replies(std::move(replies), logger);
        }
    }
}

Task<> udp_reader(std::unique_ptr<Reader> reader) {
    const UdpBinding& binding = *reader->guard.binding;
    while (!binding.cancellation_token.cancelled()) {
        try {
            co_await read_until_cancelled(*reader);
        } catch (const std::bad_alloc& error) {
            // Costs a batch. Ending here would cost a configured address for good.
            logger.warn("Error processing packet: {}", error.what());
            // Even a proper wait takes memory, and so would the worker's other tasks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    logger.trace("UDP binding cancelled: {}\n", binding.local_addr);
}

}  // namespace

void spawn_udp_reader(NodePtr node, std::shared_ptr<UdpBinding> binding) {
    Worker& worker = binding->watch->worker();
    worker.spawn(udp_reader(std::make_unique<Reader>(std::move(node), std::move(binding))));
}

}  // namespace kelmora
