// The one written form (the current-task record) and the refusals of the others.
#include "simulation/state/QelBrainSerializer.h"

#include <stdexcept>

#include "simulation/state/QelByteStream.h"

namespace {
// Writes the three fields of the current-task record straight to the stream's primitives, with no
// tag or length around them, so their order and widths are the whole format. The other operations
// end in this one throwing helper before they touch the stream or the record.
[[noreturn]] void NotImplemented(const char* what) {
    throw std::logic_error(std::string("QelBrainSerializer: ") + what + " is not implemented");
}
}  // namespace

void QelBrainSerializer::WriteInfoStruct(QelWriteStream& w, const QelInfoStruct& info) {
    w.WriteInt(static_cast<int32_t>(info.m_StateName));
    // Narrowed to the low eight bits, unlike the state name above, which keeps 32.
    w.WriteByte(static_cast<uint8_t>(info.m_PreviousState));
    w.WriteBool(info.m_EndTaskFlag);
}

// Needs no return statement because the helper is marked noreturn.
QelInfoStruct QelBrainSerializer::ReadInfoStruct(QelReadStream&) { NotImplemented("ReadInfoStruct"); }
void QelBrainSerializer::WriteTaskStruct(QelWriteStream&, const QelTaskStruct&) { NotImplemented("WriteTaskStruct"); }
QelTaskStruct QelBrainSerializer::ReadTaskStruct(QelReadStream&) { NotImplemented("ReadTaskStruct"); }
void QelBrainSerializer::WriteStateStruct(QelWriteStream&, const QelStateStruct&) { NotImplemented("WriteStateStruct"); }
QelStateStruct QelBrainSerializer::ReadStateStruct(QelReadStream&) { NotImplemented("ReadStateStruct"); }
void QelBrainSerializer::WriteBrain(QelWriteStream&, const QelBrainData&) { NotImplemented("WriteBrain"); }
void QelBrainSerializer::ReadBrain(QelReadStream&, QelBrainData&) { NotImplemented("ReadBrain"); }
