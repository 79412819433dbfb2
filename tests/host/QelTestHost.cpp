// Recording log sinks, in-memory step texts and table bytes, and the recording hub hooks of the
// headless test host.
#include "tests/host/QelTestHost.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "config/ConfigLibInterface.h"
#include "platform/core/FileRead.h"

namespace {

// Process-wide hooks are pointed at lambdas holding the host's address; these append log lines or
// look a name up in one of two in-memory maps. The folder loaders fill the same maps as the Set
// methods, so later lookups never touch the disk. Attach puts a second set of recorders on a
// single hub, and that hub must not call them once the host is gone. A failed lookup becomes a
// recorded error line, while a failure to read a folder or file throws.
bool IsNoneName(const std::string& name) {
    static const std::string kNone = "none";
    // The sizes are compared first because std::equal reads as many characters of kNone as name
    // has, and a longer name would run past its end.
    return name.size() == kNone.size() &&
           std::equal(name.begin(), name.end(), kNone.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values, which a plain char can hold, hence
               // the cast.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The data files the host serves: tables and step scripts, each within the tools' caps.
constexpr std::size_t kMaxDataFileBytes = 16 * 1024 * 1024;

// Throws instead of returning an empty text, so an unreadable data file stops the load and isn't
// served as an empty one.
std::string ReadDataFile(const std::filesystem::path& path) {
    std::string text;
    if (const plat::FileReadResult read = plat::ReadWholeFile(path, kMaxDataFileBytes, text); !read) {
        throw std::runtime_error("test host: " + read.m_Message);
    }
    return text;
}

// Subfolders are skipped, not descended into. A missing folder makes directory_iterator throw.
std::vector<std::filesystem::path> RegularFiles(const std::string& directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the load order, and so which bad file throws
    // first, the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

QelTestHost::QelTestHost() {
    QelDebug::LogHandler(Sink(QelLogLevel::Log));
    QelDebug::LogWarningHandler(Sink(QelLogLevel::Warning));
    QelDebug::LogErrorHandler(Sink(QelLogLevel::Error));
    QelDebug::LogGameResultHandler(Sink(QelLogLevel::GameResult));
    QelDebug::ConsoleHandler(Sink(QelLogLevel::Console));
    QelDelegateCenter::m_QelAIStateStepLoadHandler = [this](const std::string& name) { return LoadStepText(name); };
    ConfigLibInterface::Instance().RegisterDebugHandler(Sink(QelLogLevel::Log), Sink(QelLogLevel::Warning),
                                                        Sink(QelLogLevel::Error));
}

// The sinks capture this, so a hook left in place would write into a destroyed host. Hooks are
// emptied, not set back to what they were before the constructor ran.
QelTestHost::~QelTestHost() {
    QelDebug::LogHandler(nullptr);
    QelDebug::LogWarningHandler(nullptr);
    QelDebug::LogErrorHandler(nullptr);
    QelDebug::LogGameResultHandler(nullptr);
    QelDebug::ConsoleHandler(nullptr);
    QelDelegateCenter::m_QelAIStateStepLoadHandler = nullptr;
    ConfigLibInterface::Instance().RegisterDebugHandler(nullptr, nullptr, nullptr);
}

void QelTestHost::Record(QelLogLevel level, const std::string& text) { m_Lines.push_back({level, text}); }

// The returned function holds a raw pointer to the host and must not outlive it.
QelDebug::DebugLogHandler QelTestHost::Sink(QelLogLevel level) {
    return [this, level](const std::string& text) { Record(level, text); };
}

std::vector<std::string> QelTestHost::Lines(QelLogLevel level) const {
    std::vector<std::string> out;
    for (const QelLogLine& line : m_Lines) {
        if (line.level == level) out.push_back(line.text);
    }
    return out;
}

void QelTestHost::SetStepText(const std::string& name, std::string text) { m_StepTexts[name] = std::move(text); }

std::string QelTestHost::LoadStepText(const std::string& name) {
    // Tested before the map, so a text stored under "none" is never served and no error line is
    // recorded.
    if (IsNoneName(name)) return "";
    const auto it = m_StepTexts.find(name);
    if (it == m_StepTexts.end()) {
        Record(QelLogLevel::Error, "Failed to LoadConfigFile = " + name);
        return "";
    }
    return it->second;
}

void QelTestHost::LoadStepTexts(const std::string& directory, const std::string& extension) {
    for (const auto& path : RegularFiles(directory)) {
        // The comparison is case-sensitive and includes the dot: "levelBrain.txt" passes with
        // ".txt" and is stored as "levelBrain".
        if (path.extension().string() != extension) continue;
        SetStepText(path.stem().string(), ReadDataFile(path));
    }
}

void QelTestHost::SetTableBytes(const std::string& name, std::vector<uint8_t> bytes) {
    m_Tables[name] = std::move(bytes);
}

QelTestHost::TableBytes QelTestHost::ReadTableBytes(const std::string& name) {
    // Counted before the lookup, so requests for missing tables count too.
    ++m_TableReads;
    const auto it = m_Tables.find(name);
    if (it == m_Tables.end()) {
        Record(QelLogLevel::Error, "Failed to load dat/" + name);
        // No value means a missing table; a table of zero bytes comes back as an empty vector
        // instead.
        return std::nullopt;
    }
    return it->second;
}

QelTestHost::TableBytesHandler QelTestHost::TableBytesCallback() {
    return [this](const std::string& name) { return ReadTableBytes(name); };
}

void QelTestHost::LoadTableFiles(const std::string& directory) {
    for (const auto& path : RegularFiles(directory)) {
        const std::string bytes = ReadDataFile(path);
        SetTableBytes(path.filename().string(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
}

void QelTestHost::Attach(QelDelegateCenter& center) {
    // The increment comes first, so the first agent is 1. The std::any holds a copy as int, and
    // only any_cast to int gets it back.
    center.m_QelAICreateVornAgentHandler = [this](const QelBrainConstData&) { return std::any(++m_AgentsCreated); };
    // Only the pointers are kept, so a recorded step or brain may be read only while its owner
    // keeps it alive.
    center.m_QelAIStateStepHandler = std::make_shared<QelDelegateCenter::StateStepDelegate>(
        [this](QelAIStateStep* step, QelBrainData* brain) { m_Steps.push_back({step, brain}); });
    center.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [this](QelBrainData* brain, QelDelegateCenter::Event event, std::any object, int64_t a, int64_t b,
               int64_t c) { m_Events.push_back({brain, event, std::move(object), a, b, c}); });
}

std::vector<QelRecordedEvent> QelTestHost::Events(QelDelegateCenter::Event event) const {
    std::vector<QelRecordedEvent> out;
    for (const QelRecordedEvent& e : m_Events) {
        if (e.event == event) out.push_back(e);
    }
    return out;
}

// Agent numbering starts again at 1. Log lines, loaded data and the table read count stay.
void QelTestHost::ClearRecords() {
    m_Events.clear();
    m_Steps.clear();
    m_AgentsCreated = 0;
}
