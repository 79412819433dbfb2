// Fuzz target of the settings file: any bytes on disk load without a crash (a damaged file reads
// as empty), and what is loaded saves to a file that loads and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace {

// One folder per process, in memory when the machine has /dev/shm (saves sync their files).
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "qel_fuzz_settings_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        plat::Log::SetEchoToStderr(false);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::string Saved(const std::filesystem::path& file) {
    std::string text;
    if (!plat::ReadWholeFile(file, plat::FileSettings::kMaxFileBytes, text)) __builtin_trap();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = Folder() / "settings.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    plat::FileSettings first(file);
    if (!first.Save()) __builtin_trap();
    const std::string once = Saved(file);
    plat::FileSettings second(file);
    if (!second.Save()) __builtin_trap();
    if (Saved(file) != once) __builtin_trap();
    return 0;
}
