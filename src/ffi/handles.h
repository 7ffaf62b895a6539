#pragma once

#include <kelmora.h>

#include <memory>
#include <vector>

#include "ffi/recv_buf.h"
#include "node/node.h"
#include "node/opts.h"
#include "runtime/runtime.h"

struct KelmoraNodeOptsBuilder : kelmora::NodeOptsBuilder {};

struct KelmoraNodeOpts : kelmora::NodeOpts {};

struct KelmoraRecvBuf {
    std::shared_ptr<kelmora::ReceivingSide> receiving;
    std::shared_ptr<kelmora::SendingSide> sending;
};

struct KelmoraRecvBufTx {
    std::shared_ptr<kelmora::SendingSide> side;
};

struct KelmoraRecvBufRx {
    std::shared_ptr<kelmora::ReceivingSide> side;
    KelmoraRecvBufRx* older = nullptr;
};

struct KelmoraPeersList {
    const kelmora::Node* node;
};

struct KelmoraPeersSnapshot {
    std::vector<kelmora::PeerInfo> peers;
};

struct KelmoraBoundNode {
    std::unique_ptr<kelmora::Runtime> runtime;  // First, so that it is the last to go.
    kelmora::Node node;
    mutable KelmoraPeersList peers_list{&node};
};
