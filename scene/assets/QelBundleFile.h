// Bundle files: data only, never code. A file is an index of named, typed blobs (texts, sampled
// clips, object templates in the engine's asset-data form), read with bounds and size checks
// into a registry of its own. Also the checks a downloaded file passes before use: its CRC-32
// and, where the bundle table gives one, its 128-bit digest (the first half of its SHA-256).
//
// Layout, little-endian:
//   "QELBNDL1"  u32 entry count
//   per entry:  u8 kind (1 text, 2 clip, 3 template)  u16 name length  name  u32 size  payload
//   clip payload: u32 sample rate, then mono 16-bit samples
//   template payload: one object of the asset-data form (name, components, children)
// Names are registry keys (letters, digits, "_", "-", ".", "/" between steps); nothing may
// follow the last entry.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Resources.h"

namespace plat {
class Engine;
}

using QelHash128 = std::array<uint8_t, 16>;

// 32 hexadecimal digits (either case) into 128 bits; none for anything else.
std::optional<QelHash128> QelParseHash128(std::string_view hex);
std::string QelHash128ToHex(const QelHash128& hash);
// The first 16 bytes of the SHA-256 of the bytes.
QelHash128 QelDigest128(std::span<const uint8_t> bytes);
uint32_t QelCrc32(std::span<const uint8_t> bytes);

// A plain relative name: registry-key steps of letters, digits, "_", "-" and "." (no "..", no
// absolute path, no scheme, no escapes).
bool QelIsPlainRelativeName(std::string_view name);

class QelBundleFile {
public:
    enum class Kind : uint8_t { Text = 1, Clip = 2, Template = 3 };
    struct Entry {
        Kind m_Kind = Kind::Text;
        std::string m_Name;
        std::vector<uint8_t> m_Bytes;  // text bytes, template JSON, or clip samples (16-bit LE)
        uint32_t m_SampleRate = 0;     // clips only
    };

    static constexpr std::string_view kMagic = "QELBNDL1";
    static constexpr uint32_t kMaxEntries = 65536;
    static constexpr std::size_t kMaxNameLength = 255;

    // The file's bytes for these entries (tools and tests write bundle files with it).
    static std::vector<uint8_t> Write(const std::vector<Entry>& entries);
    // Reads a whole file; none with the reason in error when anything is out of bounds,
    // unknown, duplicated or left over.
    static std::shared_ptr<QelBundleFile> Parse(plat::Engine& engine, std::span<const uint8_t> bytes,
                                                std::string& error);

    explicit QelBundleFile(plat::Engine& engine) : m_Assets(engine) {}

    // The asset of that name and kind, or none (also once unloaded).
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        if (m_Unloaded || !m_Assets.Contains(name)) return nullptr;
        return m_Assets.Load<T>(name);
    }
    const std::vector<std::string>& Names() const { return m_Names; }
    // Drops every asset of the file; objects already copied from its templates stay. Also done
    // when the engine the file was read in is destroyed.
    void Unload();
    bool Unloaded() const { return m_Unloaded; }

private:
    plat::Resources m_Assets;
    std::vector<std::string> m_Names;
    bool m_Unloaded = false;
};
