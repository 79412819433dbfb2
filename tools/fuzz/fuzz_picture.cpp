// Fuzz target of the decoding of downloaded pictures: any bytes either give a picture of at most
// the largest side or nothing, within the fuzzer's memory limit (the declared size is checked
// before decoding).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/ui/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        plat::Log::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    constexpr int kSide = 1024;
    const auto tex = plat::DecodeImage("fuzz", std::string_view(reinterpret_cast<const char*>(data), size), kSide);
    if (tex && (tex->Width() <= 0 || tex->Height() <= 0 || tex->Width() > kSide || tex->Height() > kSide)) __builtin_trap();
    return 0;
}
