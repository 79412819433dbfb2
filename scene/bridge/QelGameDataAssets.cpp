// Registering the data folder's tables and step scripts as resources, and reading the key.
#include "scene/bridge/QelGameDataAssets.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr std::uintmax_t kMaxKeyFileBytes = 4096;

// Failure is told only through error, which success leaves untouched, so the caller must pass it
// in empty. Subfolders are not entered, and an empty folder is a success with an empty list.
std::vector<std::filesystem::path> RegularFiles(const std::filesystem::path& dir, std::string& error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "no folder " + dir.string();
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    }
    if (ec) error = "cannot list " + dir.string() + ": " + ec.message();
    // Directory iteration has no specified order; sorting makes the registration order the same on
    // every run.
    std::sort(files.begin(), files.end());
    return files;
}

bool ReadKey(const std::filesystem::path& file, TableKey& key, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no key file " + file.string();
        return false;
    }
    // On failure file_size answers the largest uintmax_t, so a size that cannot be read is refused
    // here too. A file of exactly 4096 bytes still passes.
    if (std::filesystem::file_size(file, ec) > kMaxKeyFileBytes) {
        error = "key file " + file.string() + " is too large";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves the stream failed without end-of-file, which is the
    // case caught here.
    if (!in && !in.eof()) {
        error = "cannot read " + file.string();
        return false;
    }
    if (!TEA::ParseKeyText(text.str(), key, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

std::string QelConfigAssetPath(const std::string& fileName) { return "Config/" + fileName; }

bool QelRegisterGameDataAssets(plat::Resources& resources, const std::filesystem::path& dataDir, TableKey& key,
                               std::string& error) {
    // A message left from an earlier call would otherwise read as a failed folder listing below.
    error.clear();
    const std::vector<std::filesystem::path> tables = RegularFiles(dataDir / "tables", error);
    if (!error.empty()) return false;
    const std::vector<std::filesystem::path> steps = RegularFiles(dataDir / "steps", error);
    if (!error.empty()) return false;
    for (const auto& file : tables) {
        // Tables keep their whole file name, extension included, as the resource name.
        if (!resources.AddTextFile(file.filename().string(), file)) {
            error = "cannot register " + file.string();
            return false;
        }
    }
    for (const auto& file : steps) {
        if (file.extension() != ".txt") continue;
        // The stem drops the extension, so steps/abc.txt becomes "Config/abc"; files with another
        // extension are skipped without an error.
        if (!resources.AddTextFile(QelConfigAssetPath(file.stem().string()), file)) {
            error = "cannot register " + file.string();
            return false;
        }
    }
    // The bots' display names, one a line; a data folder without them leaves the bots a
    // fallback name (the session says so when it looks for them).
    const std::filesystem::path names = dataDir / "nicknames" / "nicknames.txt";
    std::error_code namesError;
    if (std::filesystem::is_regular_file(names, namesError) && !resources.AddTextFile("Nicknames/nicknames", names)) {
        error = "cannot register " + names.string();
        return false;
    }
    if (!resources.AddTextFile("bundle", dataDir / "bundle.json")) {
        error = "cannot register the bundle table " + (dataDir / "bundle.json").string();
        return false;
    }
    // The key is read last, so a failure here returns false with the assets above already
    // registered; nothing is rolled back.
    return ReadKey(dataDir / "table.key", key, error);
}
