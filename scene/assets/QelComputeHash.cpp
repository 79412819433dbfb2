// The ×31 sequence hash over bytes and over UTF-16 code units.
#include "scene/assets/QelComputeHash.h"

#include <vector>

namespace {

// The code points of a UTF-8 text; a malformed or truncated sequence gives U+FFFD per byte.
std::vector<uint16_t> Utf16Units(std::string_view text) {
    std::vector<uint16_t> units;
    // The byte count is enough room: one to three bytes give one unit, and four bytes give two.
    units.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            units.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the text: a three-byte lead at index 0 of a
        // two-byte text fails, as 0 + 2 is not below 2.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Smallest code point allowed per count of continuation bytes. It rejects overlong forms:
        // C0 80 decodes to 0, below 0x80.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            units.push_back(0xFFFD);
            // Step over the lead byte only, so the bytes after it are read afresh: E2 41 gives
            // U+FFFD, then "A".
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D
            // and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return units;
}

// Unsigned arithmetic makes the wrap well defined. Bytes {1, 2} give 2, then 2 * 31 + 1 = 63; an
// empty sequence gives 0.
template <class Sequence>
uint32_t Fold(const Sequence& seq) {
    uint32_t hash = 0;
    for (auto it = seq.rbegin(); it != seq.rend(); ++it) hash = hash * 31u + static_cast<uint32_t>(*it);
    return hash;
}

}  // namespace

uint32_t QelComputeHash::ComputeHash(std::span<const uint8_t> bytes) { return Fold(bytes); }

uint32_t QelComputeHash::ComputeHash(std::string_view text) { return Fold(Utf16Units(text)); }
