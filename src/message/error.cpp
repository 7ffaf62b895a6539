#include "message/error.h"

#include <utility>

namespace kelmora {

std::string_view error_text(MessageError error) {
    using enum MessageError;
    switch (error) {
        case AppTooShort: return "Packet too short to contain an APP: {}";
        case HelloTooShort: return "Packet too short to contain a HELLO: {}";
        case UniteTooShort: return "Packet too short to contain a UNITE: {}";
        case ArmedTooShort: return "Packet too short to contain an armed message";
        case InvalidMagicNumber: return "Invalid magic number: {}";
        case InvalidMessageType: return "Invalid message type: {}";
        case DisarmBodyTooShort: return "Disarming failed: body too short ({} < {} bytes)";
        case TimeDiffTooLarge: return "Time diff too large: {} ms";
        case ArmBodyTooShort: return "Arming failed: body too short ({} < {} bytes)";
        case ArmedLengthInvalid: return "Armed length invalid";
        case AgreementKeyConversion: return "Agreement key conversion failed";
        case InvalidEndpoint: return "Invalid endpoint: {}";
        case InvalidEndpointPort: return "Invalid endpoint port";
        case InvalidEndpointAddr: return "Invalid endpoint addr: {}";
        case PublicHeaderConversion: return "Public header conversion failed: {}";
        case ShortHeaderConversion: return "Short header conversion failed: {}";
        case BuildAck: return "Build ACK message failed: {}";
        case BuildLongHeader: return "Build long header failed: {}";
        case BuildUnite: return "Build UNITE message failed: {}";
        case WriteApp: return "Write APP message failed: {}";
        case RxKeyNotPresent: return "Rx key for disarming not present";
        case TxKeyNotPresent: return "Tx key for arming not present";
        case BuildAuthTag: return "Build auth tag failed: {}";
        case AckConversion: return "ACK message conversion failed: {}";
        case HelloConversion: return "HELLO message conversion failed: {}";
        case BuildHelloSuperPeer: return "Build HELLO_SUPER_PEER message failed";
        case WriteHelloNodePeer: return "Write HELLO_NODE_PEER message failed: {}";
        case EndpointPortConversion: return "Endpoint port conversion failed: {}";
        case EndpointAddrConversion: return "Endpoint addr conversion failed: {}";
        case EndpointAddrTryFromSlice: return "Endpoint addr try from slice failed: {}";
        case Decrypt: return "Decrypt failed: {}";
        case Encrypt: return "Encrypt failed: {}";
        case InvalidChildTime: return "Invalid child time in hello message";
        case InvalidHelloEndpoints: return "Invalid endpoints in hello message";
        case AEGISConversionError: return "AEGISConversionError";
        case InvalidShortId: return "Invalid short id";
    }
    std::unreachable();
}

}  // namespace kelmora
