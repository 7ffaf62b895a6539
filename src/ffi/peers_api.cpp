#include <algorithm>

#include "ffi/boundary.h"
#include "ffi/handles.h"

using namespace kelmora;

namespace {

int32_t flag_at(const KelmoraPeersSnapshot& snapshot, size_t index, bool PeerInfo::* flag) {
    if (index >= snapshot.peers.size()) return KELMORA_ERR_INDEX;
    return snapshot.peers[index].*flag ? 1 : 0;
}

}  // namespace

int32_t kelmora_node_peers_list(const KelmoraBoundNode* node, KelmoraPeersList** out_list) {
    *out_list = &node->peers_list;
    return KELMORA_OK;
}

int32_t kelmora_peers_list_peers(const KelmoraPeersList* list,
                                 KelmoraPeersSnapshot** out_snapshot) {
    return guarded([&] {
        *out_snapshot = new KelmoraPeersSnapshot{list->node->peers(NodeTime::wall_clock())};
        return KELMORA_OK;
    });
}

size_t kelmora_peers_list_peers_len(const KelmoraPeersSnapshot* snapshot) {
    return snapshot->peers.size();
}

int32_t kelmora_peers_list_peer_pk(const KelmoraPeersSnapshot* snapshot, size_t index,
                                   uint8_t out_pk[KELMORA_PUBLIC_KEY_LEN]) {
    if (index >= snapshot->peers.size()) return KELMORA_ERR_INDEX;
    std::ranges::copy(snapshot->peers[index].public_key.bytes, out_pk);
    return KELMORA_OK;
}

int32_t kelmora_peers_list_peer_reachable(const KelmoraPeersSnapshot* snapshot, size_t index) {
    return flag_at(*snapshot, index, &PeerInfo::reachable);
}

int32_t kelmora_peers_list_peer_super_peer(const KelmoraPeersSnapshot* snapshot, size_t index) {
    return flag_at(*snapshot, index, &PeerInfo::super_peer);
}

int32_t kelmora_peers_list_peers_free(KelmoraPeersSnapshot* snapshot) {
    return free_handle(snapshot);
}
