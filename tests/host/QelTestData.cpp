// Loading the data folder's tables, step scripts and table key into a test host and the
// configuration library.
#include "tests/host/QelTestData.h"

#include <cstdlib>

#include "config/ConfigLibInterface.h"
#include "config/TEA.h"
#include "platform/core/FileRead.h"

namespace {

std::string DataDir() {
    const char* dir = std::getenv("QEL_DATA_DIR");
    return dir != nullptr ? dir : "";
}

// The key file within the tools' cap; empty (and so refused by the key parser) when unreadable.
std::string ReadText(const std::string& path, std::string& error) {
    std::string text;
    if (const plat::FileReadResult read = plat::ReadWholeFile(path, 4 * 1024, text); !read) error = read.m_Message;
    return text;
}

}  // namespace

bool QelInstallTestData(QelTestHost& host, std::string& error) {
    const std::string dir = DataDir();
    if (dir.empty()) {
        error = "QEL_DATA_DIR is not set";
        return false;
    }
    host.LoadTableFiles(dir + "/tables");
    host.LoadStepTexts(dir + "/steps");
    TableKey key{};
    const std::string keyText = ReadText(dir + "/table.key", error);
    if (!error.empty() || !TEA::ParseKeyText(keyText, key, error)) return false;
    ConfigLibInterface::Reset();
    ConfigLibInterface::Instance().SetTableKey(key);
    ConfigLibInterface::Instance().SetBytesHandler(host.TableBytesCallback());
    return true;
}
