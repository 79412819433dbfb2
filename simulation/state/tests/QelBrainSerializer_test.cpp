// The brain serializer writes only the current-task record and refuses every other form.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "simulation/state/QelBrainSerializer.h"
#include "simulation/state/QelByteStream.h"

TEST(QelBrainSerializer, WritesTheInfoRecordAndRefusesTheRest) {
    QelInfoStruct info;
    info.m_StateName = eQelAIState::Atk;
    info.m_PreviousState = eQelAIState::Run;
    info.m_EndTaskFlag = true;
    info.m_Priority = 120;  // not part of the form
    QelByteWriteStream w;
    QelBrainSerializer::WriteInfoStruct(w, info);
    EXPECT_EQ(w.Result(), (std::vector<uint8_t>{10, 0, 0, 0, 3, 1}));

    QelByteReadStream r(w.Result());
    EXPECT_THROW(QelBrainSerializer::ReadInfoStruct(r), std::logic_error);
    EXPECT_THROW(QelBrainSerializer::WriteTaskStruct(w, QelTaskStruct{}), std::logic_error);
    EXPECT_THROW(QelBrainSerializer::ReadStateStruct(r), std::logic_error);
}
