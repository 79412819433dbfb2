// Fuzz target of the localisation formatter: localised formats come from text files, so any
// format with any arguments must give a text (the message or the error text), never a crash or
// a read past a buffer. The input is a format, a zero byte, then arguments: each a kind byte
// (integer, unsigned, float, double, text, truth value) and eight bytes of its value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/framework/StringFormatter.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        plat::Log::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = all.find('\0');
    const std::string_view format = all.substr(0, zero);
    std::vector<FormatArg> args;
    for (std::size_t at = zero == std::string_view::npos ? size : zero + 1; at + 9 <= size && args.size() < 8; at += 9) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data + at + 1, sizeof bits);
        switch (data[at] % 6) {
            case 0: args.emplace_back(static_cast<long long>(bits)); break;
            case 1: args.emplace_back(static_cast<unsigned long long>(bits)); break;
            case 2: {
                float f = 0;
                std::memcpy(&f, &bits, sizeof f);
                args.emplace_back(f);
                break;
            }
            case 3: {
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                args.emplace_back(d);
                break;
            }
            case 4: args.emplace_back(std::string(reinterpret_cast<const char*>(data + at + 1), 8)); break;
            default: args.emplace_back((bits & 1) != 0); break;
        }
    }
    const std::string out = StringFormatter::Format(format, args);
    if (out.size() > 64 * 1024 * 1024) __builtin_trap();
    FormatProvider comma;
    comma.m_DecimalSeparator = ',';
    comma.m_GroupSeparator = '.';
    (void)StringFormatter::Format(comma, format, &args);
    return 0;
}
