#include "node/error.h"

#include <utility>

namespace kelmora {

std::string_view error_text(NodeError error) {
    using enum NodeError;
    switch (error) {
        case SendVia: return "Send via {} failed: {}";
        case Message: return "Message error: {}";
        case Peer: return "Peer error: {}";
        case Crypto: return "Crypto error: {}";
        case BindParse: return "Bind parse error: {}";
        case Bind: return "Bind error for {}: {}";
        case OtherNetwork: return "Message from other network: {}";
        case InconsistentNetworkIds:
            return "Super peers have inconsistent network IDs: expected {}, but found {}";
        case InvalidPow: return "Invalid proof of work";
        case UnarmedWhereArmedExpected:
            return "Received an unarmed message where an armed message was expected";
        case ArmedWhereUnarmedExpected:
            return "Received an armed message where an unarmed message was expected";
        case UnexpectedMessageType: return "Unexpected message type {}";
        case NoSuperPeers: return "No super peers";
        case InvalidRecipient: return "Message invalid recipient";
        case HelloTooOld: return "HELLO time too old: {} ms";
        case AckInFuture: return "ACK time is in the future";
        case AckTooOld: return "ACK time too old: {} ms";
        case RecvBufClosed: return "Recv buf is closed";
        case InvalidMessageType: return "Message type invalid";
        case GetAddrs: return "Get addrs failed: {}";
        case SendDirect: return "Sending direct to {} error: {}";
        case RelayFailed: return "Failed to relay message for {} via {}";
        case UdpLocalAddr: return "UDP local_addr error: {}";
        case PeerNotPresent: return "Peer not present";
        case TcpShutdown: return "TCP shutdown error: {}";
        case Housekeeping: return "Housekeeping failed: {}";
        case InvalidHelloEndpoint: return "Invalid HELLO endpoint: {}";
        case InvalidHelloAddress: return "Invalid HELLO address: {}";
        case AppLargerThanMtu: return "APP len {} is larger than MTU {}";
        case PeersListCapacityExceeded: return "Peers list capacity ({}) exceeded";
        case NoUsableSuperPeerAddress:
            return "Super peer host lookup returned no usable address matching node's listen addr";
        case SendHandleExists: return "Send handle for peer already exist";
        case ShortIdAfterPeerRemoval: return "Short id received after peer removal";
        case SendHandleClosed: return "Send handle is closed due to node drop";
        case SendHandleForSuperPeer: return "Cannot create send handle for super peer {}";
        case SendToSelf: return "Cannot send message to yourself";
    }
    std::unreachable();
}

std::string_view to_string(Transport transport) {
    return transport == Transport::tcp ? "tcp" : "udp";
}

}  // namespace kelmora
