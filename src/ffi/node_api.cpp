#include "ffi/boundary.h"
#include "ffi/handles.h"
#include "ffi/result_codes.h"
#include "node/bind.h"

using namespace kelmora;

namespace {

/// Far beyond what any transport carries: such a length is a caller's mistake, such as -1, and is
/// refused even where `mtu` would let it through.
constexpr std::size_t kEnormousLength = std::size_t{1} << 20;

}  // namespace

int32_t kelmora_node_bind(KelmoraNodeOpts* opts, KelmoraBoundNode** out_node) {
    return guarded([&] {
        auto checked = CheckedOpts::check(std::move(*consume(opts)));
        if (!checked) return code_of(checked.error().kind());

        auto runtime = std::make_unique<Runtime>();
        auto node = bind(*runtime, std::move(*checked));
        if (!node) return code_of(node.error().kind());
        *out_node = new KelmoraBoundNode{std::move(runtime), std::move(*node)};
        return KELMORA_OK;
    });
}

int32_t kelmora_node_bind_free(KelmoraBoundNode* node) {
    return free_handle(node);
}

int32_t kelmora_node_send_to(const KelmoraBoundNode* node,
                             const uint8_t recipient[KELMORA_PUBLIC_KEY_LEN], const uint8_t* data,
                             size_t len) {
    if (len > kEnormousLength) return KELMORA_ERR_APP_LARGER_THAN_MTU;
    return guarded([&] {
        const std::span<const uint8_t, PublicKey::kSize> key(recipient, PublicKey::kSize);
        const auto sent = node->node.send_to(PublicKey::from(key), {data, len});
        return sent ? KELMORA_OK : code_of(sent.error().kind());
    });
}

uint16_t kelmora_node_udp_port(const KelmoraBoundNode* node) {
    return node->node.inner()->udp_port;
}
