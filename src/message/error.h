#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace kelmora {

/// The numbering is fixed, so members that nothing raises keep their places.
enum class MessageError : std::uint8_t {
    AppTooShort,
    HelloTooShort,
    UniteTooShort,
    ArmedTooShort,
    InvalidMagicNumber,
    InvalidMessageType,
    DisarmBodyTooShort,
    TimeDiffTooLarge,
    ArmBodyTooShort,
    ArmedLengthInvalid,
    AgreementKeyConversion,
    InvalidEndpoint,
    InvalidEndpointPort,
    InvalidEndpointAddr,
    PublicHeaderConversion,
    ShortHeaderConversion,
    BuildAck,
    BuildLongHeader,
    BuildUnite,
    WriteApp,
    RxKeyNotPresent,
    TxKeyNotPresent,
    BuildAuthTag,
    AckConversion,
    HelloConversion,
    BuildHelloSuperPeer,
    WriteHelloNodePeer,
    EndpointPortConversion,
    EndpointAddrConversion,
    EndpointAddrTryFromSlice,
    Decrypt,
    Encrypt,
    InvalidChildTime,
    InvalidHelloEndpoints,
    AEGISConversionError,
    InvalidShortId,
};

std::string_view error_text(MessageError error);

template <class T>
using MessageResult = Result<T, MessageError>;

/// The detail of every error that reports bytes too few for the layout they were to hold.
inline constexpr std::string_view kSizeError =
    "The conversion failed because the source was incorrectly sized to complete the conversion "
    "into the destination type.";

}  // namespace kelmora
