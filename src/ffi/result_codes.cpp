#include "ffi/result_codes.h"

#include <kelmora.h>

#include <utility>

namespace kelmora {

std::int32_t code_of(NodeError error) {
    using enum NodeError;
    switch (error) {
        case SendVia: return KELMORA_ERR_SEND_VIA;
        case Message: return KELMORA_ERR_MESSAGE;
        case Peer: return KELMORA_ERR_PEER;
        case Crypto: return KELMORA_ERR_CRYPTO;
        case BindParse: return KELMORA_ERR_BIND_PARSE;
        case Bind: return KELMORA_ERR_BIND;
        case OtherNetwork: return KELMORA_ERR_OTHER_NETWORK;
        case InconsistentNetworkIds: return KELMORA_ERR_INCONSISTENT_NETWORK_IDS;
        case InvalidPow: return KELMORA_ERR_INVALID_POW;
        case UnarmedWhereArmedExpected: return KELMORA_ERR_UNARMED_WHERE_ARMED_EXPECTED;
        case ArmedWhereUnarmedExpected: return KELMORA_ERR_ARMED_WHERE_UNARMED_EXPECTED;
        case UnexpectedMessageType: return KELMORA_ERR_UNEXPECTED_MESSAGE_TYPE;
        case NoSuperPeers: return KELMORA_ERR_NO_SUPER_PEERS;
        case InvalidRecipient: return KELMORA_ERR_INVALID_RECIPIENT;
        case HelloTooOld: return KELMORA_ERR_HELLO_TOO_OLD;
        case AckInFuture: return KELMORA_ERR_ACK_IN_FUTURE;
        case AckTooOld: return KELMORA_ERR_ACK_TOO_OLD;
        case RecvBufClosed: return KELMORA_ERR_NODE_RECV_BUF_CLOSED;
        case InvalidMessageType: return KELMORA_ERR_INVALID_MESSAGE_TYPE;
        case GetAddrs: return KELMORA_ERR_GET_ADDRS;
        case SendDirect: return KELMORA_ERR_SEND_DIRECT;
        case RelayFailed: return KELMORA_ERR_RELAY_FAILED;
        case UdpLocalAddr: return KELMORA_ERR_UDP_LOCAL_ADDR;
        case PeerNotPresent: return KELMORA_ERR_PEER_NOT_PRESENT;
        case TcpShutdown: return KELMORA_ERR_TCP_SHUTDOWN;
        case Housekeeping: return KELMORA_ERR_HOUSEKEEPING;
        case InvalidHelloEndpoint: return KELMORA_ERR_INVALID_HELLO_ENDPOINT;
        case InvalidHelloAddress: return KELMORA_ERR_INVALID_HELLO_ADDRESS;
        case AppLargerThanMtu: return KELMORA_ERR_APP_LARGER_THAN_MTU;
        case PeersListCapacityExceeded: return KELMORA_ERR_PEERS_LIST_CAPACITY_EXCEEDED;
        case NoUsableSuperPeerAddress: return KELMORA_ERR_NO_USABLE_SUPER_PEER_ADDRESS;
        case SendHandleExists: return KELMORA_ERR_SEND_HANDLE_EXISTS;
        case ShortIdAfterPeerRemoval: return KELMORA_ERR_SHORT_ID_AFTER_PEER_REMOVAL;
        case SendHandleClosed: return KELMORA_ERR_SEND_HANDLE_CLOSED;
        case SendHandleForSuperPeer: return KELMORA_ERR_SEND_HANDLE_FOR_SUPER_PEER;
        case SendToSelf: return KELMORA_ERR_SEND_TO_SELF;
    }
    std::unreachable();
}

std::int32_t code_of(NodeOptsBuildError error) {
    using enum NodeOptsBuildError;
    switch (error) {
        case MissingField: return KELMORA_ERR_OPTS_MISSING_FIELD;
        case Invalid: return KELMORA_ERR_OPTS_INVALID;
    }
    std::unreachable();
}

std::int32_t code_of(SuperPeerUrlError error) {
    using enum SuperPeerUrlError;
    switch (error) {
        case NoPublicKey: return KELMORA_ERR_URL_NO_PUBLIC_KEY;
        case NoAddr: return KELMORA_ERR_URL_NO_ADDR;
        case InvalidUrl: return KELMORA_ERR_URL_INVALID;
        case InvalidPubKey: return KELMORA_ERR_URL_INVALID_PUBLIC_KEY;
    }
    std::unreachable();
}

}  // namespace kelmora
