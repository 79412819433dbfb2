// Stream forms of a brain's AI-state records. Only the current-task record has a written form;
// every other operation reports that it has none. Nothing in the simulation calls these.
#pragma once

#include "simulation/kernel/QelBrainLogicTask.h"
#include "simulation/state/QelBrainData.h"

class QelReadStream;
class QelWriteStream;

struct QelBrainSerializer {
    // State name as signed 32-bit, previous state as one byte, end-task flag as a bool.
    static void WriteInfoStruct(QelWriteStream& w, const QelInfoStruct& info);
    // The remaining forms throw std::logic_error ("not implemented").
    static QelInfoStruct ReadInfoStruct(QelReadStream& r);
    static void WriteTaskStruct(QelWriteStream& w, const QelTaskStruct& task);
    static QelTaskStruct ReadTaskStruct(QelReadStream& r);
    static void WriteStateStruct(QelWriteStream& w, const QelStateStruct& state);
    static QelStateStruct ReadStateStruct(QelReadStream& r);
    static void WriteBrain(QelWriteStream& w, const QelBrainData& brain);
    static void ReadBrain(QelReadStream& r, QelBrainData& brain);
};
