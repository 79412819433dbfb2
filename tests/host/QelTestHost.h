// A headless host for tests: log sinks that record lines, an event hub attachment that records
// events, fired steps and agent requests, and step texts and table bytes served from memory.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"

enum class QelLogLevel { Log, Warning, Error, GameResult, Console };

struct QelLogLine {
    QelLogLevel level;
    std::string text;
};

struct QelRecordedEvent {
    QelBrainData* brain;
    QelDelegateCenter::Event event;
    std::any object;
    int64_t a;
    int64_t b;
    int64_t c;
};

struct QelRecordedStep {
    QelAIStateStep* step;
    QelBrainData* brain;
};

class QelTestHost {
public:
    using TableBytes = std::optional<std::vector<uint8_t>>;
    using TableBytesHandler = std::function<TableBytes(const std::string& tableName)>;

    // Installs the process-wide log hooks (all five), the configuration library's three log hooks
    // (recorded at Log, Warning and Error) and the step-text loader; the destructor empties them
    // again. One host at a time.
    QelTestHost();
    ~QelTestHost();
    QelTestHost(const QelTestHost&) = delete;
    QelTestHost& operator=(const QelTestHost&) = delete;

    // Log sinks.
    void Record(QelLogLevel level, const std::string& text);
    QelDebug::DebugLogHandler Sink(QelLogLevel level);  // for other libraries' log registries
    const std::vector<QelLogLine>& Lines() const { return m_Lines; }
    std::vector<std::string> Lines(QelLogLevel level) const;
    void ClearLines() { m_Lines.clear(); }

    // Step texts by script name. "none" (any case) is the empty text; a missing name logs
    // "Failed to LoadConfigFile = " + name at the error level and gives no text.
    void SetStepText(const std::string& name, std::string text);
    std::string LoadStepText(const std::string& name);
    // Every "<name><extension>" file of a folder, read into memory under <name>.
    void LoadStepTexts(const std::string& directory, const std::string& extension = ".txt");

    // Table bytes by table name; a missing one logs "Failed to load dat/" + name at the error
    // level and gives no bytes.
    void SetTableBytes(const std::string& name, std::vector<uint8_t> bytes);
    TableBytes ReadTableBytes(const std::string& name);
    TableBytesHandler TableBytesCallback();
    // Every file of a folder, read into memory under its file name.
    void LoadTableFiles(const std::string& directory);
    int TableReads() const { return m_TableReads; }

    // Installs on a context's hub an agent factory (agents are the numbers 1, 2, ...) and delegates
    // that record every fired step and every event.
    void Attach(QelDelegateCenter& center);
    const std::vector<QelRecordedEvent>& Events() const { return m_Events; }
    std::vector<QelRecordedEvent> Events(QelDelegateCenter::Event event) const;
    const std::vector<QelRecordedStep>& Steps() const { return m_Steps; }
    int AgentsCreated() const { return m_AgentsCreated; }
    void ClearRecords();

private:
    std::vector<QelLogLine> m_Lines;
    std::map<std::string, std::string> m_StepTexts;
    std::map<std::string, std::vector<uint8_t>> m_Tables;
    std::vector<QelRecordedEvent> m_Events;
    std::vector<QelRecordedStep> m_Steps;
    int m_AgentsCreated = 0;
    int m_TableReads = 0;
};
