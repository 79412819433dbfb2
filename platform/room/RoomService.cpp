// Names of the room service's value types, for log lines and tests.
#include "platform/room/RoomService.h"

namespace plat {

// Turns the room service's enums into text, each function switching over one enum and returning a
// string literal that the caller must not free. TypeOf differs: it reads an argument's type from
// the index of the variant alternative it holds. That works while RoomArgType lists its values in
// the order of the RoomArg alternatives: a std::int16_t is the fifth alternative, index 4, and
// Short is the enum's value 4.
RoomArgType TypeOf(const RoomArg& arg) { return static_cast<RoomArgType>(arg.index()); }

const char* RoomArgTypeName(RoomArgType type) {
    switch (type) {
        case RoomArgType::Double: return "double";
        case RoomArgType::StringArray: return "string[]";
        case RoomArgType::ByteArray: return "byte[]";
        case RoomArgType::String: return "string";
        case RoomArgType::Short: return "short";
        case RoomArgType::Int: return "int";
        case RoomArgType::Float: return "float";
    }
    // Reached by a number cast to the enum that matches no enumerator. The switch has no default,
    // so compilers that warn about unhandled enumerators can report a new one.
    return "unknown";
}

const char* RoomRpcTargetName(RoomRpcTarget target) {
    switch (target) {
        case RoomRpcTarget::AllBufferedViaServer: return "AllBufferedViaServer";
        case RoomRpcTarget::AllViaServer: return "AllViaServer";
        case RoomRpcTarget::AllDirect: return "AllDirect";
        case RoomRpcTarget::Others: return "Others";
    }
    return "unknown";
}

const char* RoomDisconnectCauseName(RoomDisconnectCause cause) {
    switch (cause) {
        case RoomDisconnectCause::None: return "None";
        case RoomDisconnectCause::ClientLogic: return "ClientLogic";
        case RoomDisconnectCause::ServerLogic: return "ServerLogic";
        case RoomDisconnectCause::ConnectionLost: return "ConnectionLost";
        case RoomDisconnectCause::InvalidAuthentication: return "InvalidAuthentication";
    }
    return "unknown";
}

const char* RoomServiceFaultName(RoomServiceFault fault) {
    switch (fault) {
        case RoomServiceFault::CallNotStored: return "CallNotStored";
        case RoomServiceFault::QueueFull: return "QueueFull";
        case RoomServiceFault::CredentialsExpiring: return "CredentialsExpiring";
        case RoomServiceFault::CredentialsExpired: return "CredentialsExpired";
    }
    return "unknown";
}

}  // namespace plat
