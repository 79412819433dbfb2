// Loading the data folder's tables, step scripts and table key into a test host and the
// configuration library.
#include "tests/host/QelTestData.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/ConfigLibInterface.h"
#include "config/TEA.h"

namespace {

std::string DataDir() {
    const char* dir = std::getenv("QEL_DATA_DIR");
    return dir != nullptr ? dir : "";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
    if (!TEA::ParseKeyText(ReadText(dir + "/table.key"), key, error)) return false;
    ConfigLibInterface::Reset();
    ConfigLibInterface::Instance().SetTableKey(key);
    ConfigLibInterface::Instance().SetBytesHandler(host.TableBytesCallback());
    return true;
}
