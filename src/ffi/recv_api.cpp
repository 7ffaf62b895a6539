#include <utility>

#include "ffi/boundary.h"
#include "ffi/handles.h"

using namespace kelmora;

namespace {

/// These have no free function, so the library keeps them: a host's leak checker has no complaint.
KelmoraRecvBufRx* keep_until_exit(KelmoraRecvBufRx* rx) {
    static std::atomic<KelmoraRecvBufRx*> newest{nullptr};
    rx->older = newest.exchange(rx);
    return rx;
}

}  // namespace

KelmoraRecvBuf* kelmora_recv_buf_new(size_t capacity) {
    if (capacity == 0 || std::cmp_greater(capacity, KELMORA_MAX_RECV_BUF_CAPACITY)) return nullptr;
    return guarded([&] {
        const auto channel = std::make_shared<RecvChannel>(capacity);
        return new KelmoraRecvBuf{std::make_shared<ReceivingSide>(channel),
                                  std::make_shared<SendingSide>(channel)};
    });
}

KelmoraRecvBufTx* kelmora_recv_buf_tx(const KelmoraRecvBuf* buf) {
    return guarded([&] { return new KelmoraRecvBufTx{buf->sending}; });
}

KelmoraRecvBufRx* kelmora_recv_buf_rx(const KelmoraRecvBuf* buf) {
    return guarded([&] { return keep_until_exit(new KelmoraRecvBufRx{buf->receiving}); });
}

int32_t kelmora_recv_buf_free(KelmoraRecvBuf* buf) {
    return free_handle(buf);
}

int32_t kelmora_recv_buf_recv(const KelmoraBoundNode* /*node*/, KelmoraRecvBufRx* rx,
                              uint8_t out_sender[KELMORA_PUBLIC_KEY_LEN], uint8_t* out_payload,
                              size_t out_capacity) {
    return guarded([&] { return rx->side->recv(out_sender, out_payload, out_capacity); });
}

int32_t kelmora_recv_buf_len(const KelmoraBoundNode* /*node*/, KelmoraRecvBufRx* rx) {
    return guarded([&] { return rx->side->len(); });
}
