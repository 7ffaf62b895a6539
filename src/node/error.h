#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace kelmora {

/// Each member has a code in the C interface, so those that nothing raises keep their places.
enum class NodeError : std::uint8_t {
    SendVia,
    Message,
    Peer,
    Crypto,
    BindParse,
    Bind,
    OtherNetwork,
    InconsistentNetworkIds,
    InvalidPow,
    UnarmedWhereArmedExpected,
    ArmedWhereUnarmedExpected,
    UnexpectedMessageType,
    NoSuperPeers,
    InvalidRecipient,
    HelloTooOld,
    AckInFuture,
    AckTooOld,
    RecvBufClosed,
    InvalidMessageType,
    GetAddrs,
    SendDirect,
    RelayFailed,
    UdpLocalAddr,
    PeerNotPresent,
    TcpShutdown,
    Housekeeping,
    InvalidHelloEndpoint,
    InvalidHelloAddress,
    AppLargerThanMtu,
    PeersListCapacityExceeded,
    NoUsableSuperPeerAddress,
    SendHandleExists,
    ShortIdAfterPeerRemoval,
    SendHandleClosed,
    SendHandleForSuperPeer,
    SendToSelf,
};

std::string_view error_text(NodeError error);

template <class T = void>
using NodeResult = Result<T, NodeError>;

/// The kind of path that `NodeError::SendVia` names.
enum class Transport : std::uint8_t { tcp, udp };

std::string_view to_string(Transport transport);

}  // namespace kelmora
