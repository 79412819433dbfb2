// Number arguments and quoted outside text of the match tools.
#include "tools/qelsim/QelSimArgs.h"

#include <charconv>
#include <system_error>

// Turns command-line words into bounded integers and makes outside text fit to print; QelSimNumber
// passes a refused text through QelSimShown when it builds its error message.
int64_t QelSimNumber(const std::string& text, const std::string& what, int64_t min, int64_t max) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use, so "12x" is caught only by comparing
    // end with the text's end.
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) {
        throw QelSimBadArgs{what + ": " + QelSimShown(text) + " is not a number in " + std::to_string(min) + ".." +
                            std::to_string(max)};
    }
    return v;
}

std::string QelSimShown(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}
