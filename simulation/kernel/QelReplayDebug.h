// Two placeholders of the context: LEManager, an object without state created on request, and
// QelReplayDebug, whose replay-debugging operations do nothing.
#pragma once

#include <string>

class LEManager {
public:
    LEManager() = default;
};

class QelReplayDebug {
public:
    static void SetContext(const void* /*context*/) {}
    static void OutputMapInfo() {}
    static void OutputMonsterInfo() {}
    static void AppendInfo(const std::string& /*head*/, const std::string& /*info*/) {}
    static void AppendInfo(const std::string& /*info*/) {}
    static void Update() {}
    static void WriteFile() {}
};
