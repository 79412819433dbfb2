// Test helper: collects the simulation's error log lines while it lives.
#pragma once

#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"

class QelInputTestLog {
public:
    std::vector<std::string> m_Errors;

    QelInputTestLog() {
        QelDebug::LogErrorHandler([this](const std::string& message) { m_Errors.push_back(message); });
    }
    ~QelInputTestLog() { QelDebug::LogErrorHandler(nullptr); }
    QelInputTestLog(const QelInputTestLog&) = delete;
    QelInputTestLog& operator=(const QelInputTestLog&) = delete;
};
