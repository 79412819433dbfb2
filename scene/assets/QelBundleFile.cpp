// Reading and writing bundle files, and the CRC-32, digest and name checks.
#include "scene/assets/QelBundleFile.h"

#include <set>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zlib.h>

#include "platform/assets/AssetData.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Engine.h"

namespace {

// Turns bundle files into assets and back, with the checks that downloads and the table rely on. A
// file is the magic text and a 32-bit count, then per entry a kind byte, a 16-bit name length, the
// name, a 32-bit payload size and the payload, numbers low byte first. Parse walks this through a
// bounds-checked cursor and returns a file only when all of it is valid. It then registers the
// file with its engine, whose teardown unloads it.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : m_Bytes(bytes) {}
    std::size_t Left() const { return m_Bytes.size() - m_At; }
    bool Take(std::size_t n, std::span<const uint8_t>& out) {
        // Compared with the bytes left rather than as m_At + n, which could overflow. A refused
        // read moves nothing and leaves out as it was.
        if (n > Left()) return false;
        out = m_Bytes.subspan(m_At, n);
        m_At += n;
        return true;
    }
    bool U8(uint8_t& v) {
        std::span<const uint8_t> s;
        if (!Take(1, s)) return false;
        v = s[0];
        return true;
    }
    bool U16(uint16_t& v) {
        std::span<const uint8_t> s;
        if (!Take(2, s)) return false;
        // Low byte first: 0x34 0x12 reads as 0x1234.
        v = static_cast<uint16_t>(s[0] | (s[1] << 8));
        return true;
    }
    bool U32(uint32_t& v) {
        std::span<const uint8_t> s;
        if (!Take(4, s)) return false;
        // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        v = static_cast<uint32_t>(s[0]) | (static_cast<uint32_t>(s[1]) << 8) | (static_cast<uint32_t>(s[2]) << 16) |
            (static_cast<uint32_t>(s[3]) << 24);
        return true;
    }

private:
    std::span<const uint8_t> m_Bytes;
    std::size_t m_At = 0;
};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// 1000, or 0x3E8, is written as E8 03 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Dots and slashes pass here; whether they form an acceptable path is left to IsValidPath.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '/';
}

constexpr uint32_t kMinSampleRate = 8000;
constexpr uint32_t kMaxSampleRate = 192000;

// The bundle files read in one engine. Their assets belong to that engine (templates build with
// its component kinds), so they are unloaded when it goes, whoever still holds the files.
class BundleFilesOfEngine {
public:
    explicit BundleFilesOfEngine(plat::Engine&) {}
    ~BundleFilesOfEngine() {
        for (const std::weak_ptr<QelBundleFile>& file : m_Files) {
            // Only files somebody still holds can be locked; the others are already destroyed.
            if (auto held = file.lock()) held->Unload();
        }
    }
    void Add(const std::shared_ptr<QelBundleFile>& file) {
        // Prunes destroyed files on each addition, so repeated loading does not make the list grow
        // without end.
        std::erase_if(m_Files, [](const std::weak_ptr<QelBundleFile>& f) { return f.expired(); });
        m_Files.push_back(file);
    }

private:
    std::vector<std::weak_ptr<QelBundleFile>> m_Files;
};

}  // namespace

std::optional<QelHash128> QelParseHash128(std::string_view hex) {
    if (hex.size() != 32) return std::nullopt;
    QelHash128 hash{};
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = hex[i];
        int v = 0;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // An even position fills the high half of a byte and the next one the low half: "3f" gives
        // 0x30, then 0x3f.
        hash[i / 2] = static_cast<uint8_t>(hash[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
    return hash;
}

// Writes two lower-case digits per byte, keeping leading zeros (5 becomes "05"), so
// QelParseHash128 reads the result back to the same hash.
std::string QelHash128ToHex(const QelHash128& hash) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : hash) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

QelHash128 QelDigest128(std::span<const uint8_t> bytes) {
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), full, &length, EVP_sha256(), nullptr);
    QelHash128 hash{};
    // Keeps the leading bytes of the SHA-256 digest, as many as a QelHash128 holds.
    for (std::size_t i = 0; i < hash.size(); ++i) hash[i] = full[i];
    return hash;
}

uint32_t QelCrc32(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The zlib length parameter is a uInt, which can be narrower than size_t, so large inputs
        // go in pieces of at most 1 GiB. The running value carries over, so 3 GiB takes three
        // rounds and gives the same result as one pass. Empty input gives 0.
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
        at += n;
    }
    return static_cast<uint32_t>(crc);
}

bool QelIsPlainRelativeName(std::string_view name) {
    if (!plat::Resources::IsValidPath(name)) return false;
    for (char c : name) {
        if (!IsNameChar(c)) return false;
    }
    return true;
}

// Checks nothing itself: names must fit the 16-bit length, be unique and meet Parse's rules for
// the result to be readable.
std::vector<uint8_t> QelBundleFile::Write(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        out.push_back(static_cast<uint8_t>(e.m_Kind));
        PutU16(out, static_cast<uint16_t>(e.m_Name.size()));
        out.insert(out.end(), e.m_Name.begin(), e.m_Name.end());
        // The sample rate is part of a clip's payload, so the size includes its 4 bytes: 10
        // samples are 20 bytes and the size written is 24.
        const std::size_t extra = e.m_Kind == Kind::Clip ? 4 : 0;
        PutU32(out, static_cast<uint32_t>(e.m_Bytes.size() + extra));
        if (e.m_Kind == Kind::Clip) PutU32(out, e.m_SampleRate);
        out.insert(out.end(), e.m_Bytes.begin(), e.m_Bytes.end());
    }
    return out;
}

std::shared_ptr<QelBundleFile> QelBundleFile::Parse(plat::Engine& engine, std::span<const uint8_t> bytes,
                                                    std::string& error) {
    error.clear();
    Reader in(bytes);
    std::span<const uint8_t> magic;
    uint32_t count = 0;
    if (!in.Take(kMagic.size(), magic) || std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()) != kMagic) {
        error = "not a bundle file";
        return nullptr;
    }
    if (!in.U32(count) || count > kMaxEntries) {
        error = "bad entry count";
        return nullptr;
    }
    auto file = std::make_shared<QelBundleFile>(engine);
    std::set<std::string, std::less<>> seen;
    std::vector<std::pair<std::string, std::shared_ptr<plat::Asset>>> made;
    nlohmann::json templates = nlohmann::json::object();  // the template entries, as one asset-data document
    for (uint32_t i = 0; i < count; ++i) {
        const std::string where = "entry " + std::to_string(i);
        uint8_t kind = 0;
        uint16_t nameLength = 0;
        std::span<const uint8_t> nameBytes, payload;
        uint32_t size = 0;
        // The order of the tests is the file layout, and each length must be read before the Take
        // that uses it.
        if (!in.U8(kind) || !in.U16(nameLength) || !in.Take(nameLength, nameBytes) || !in.U32(size) ||
            !in.Take(size, payload)) {
            error = where + " runs past the end of the file";
            return nullptr;
        }
        const std::string name(nameBytes.begin(), nameBytes.end());
        if (nameLength > kMaxNameLength || !QelIsPlainRelativeName(name)) {
            error = where + " has a bad name";
            return nullptr;
        }
        // Without this, a second template of the same name would silently overwrite the first in
        // templates.
        if (!seen.insert(name).second) {
            error = "entry \"" + name + "\" appears twice";
            return nullptr;
        }
        switch (static_cast<Kind>(kind)) {
            case Kind::Text:
                made.emplace_back(name, std::make_shared<plat::TextAsset>(
                                            name.substr(name.rfind('/') + 1), std::vector<uint8_t>(payload.begin(), payload.end())));
                break;
            case Kind::Clip: {
                Reader clip(payload);
                uint32_t rate = 0;
                // What follows the rate must be whole 16-bit samples: a payload of 24 bytes leaves
                // 20, which make 10 samples.
                if (!clip.U32(rate) || rate < kMinSampleRate || rate > kMaxSampleRate || clip.Left() % 2 != 0) {
                    error = "clip \"" + name + "\" is malformed";
                    return nullptr;
                }
                std::vector<int16_t> samples(clip.Left() / 2);
                for (int16_t& s : samples) {
                    uint16_t v = 0;
                    // Cannot run short, since the number of samples came from the bytes left.
                    clip.U16(v);
                    s = static_cast<int16_t>(v);
                }
                made.emplace_back(name, std::make_shared<plat::SampledClip>(name.substr(name.rfind('/') + 1),
                                                                             std::move(samples), static_cast<int>(rate)));
                break;
            }
            case Kind::Template: {
                nlohmann::json object = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
                // With exceptions off, broken JSON yields a discarded value, which is not an
                // object either, so one test covers both cases.
                if (!object.is_object()) {
                    error = "template \"" + name + "\" is not a JSON object";
                    return nullptr;
                }
                templates[name] = std::move(object);
                break;
            }
            default:
                error = "entry \"" + name + "\" is of an unknown kind " + std::to_string(kind);
                return nullptr;
        }
        file->m_Names.push_back(name);
    }
    if (in.Left() != 0) {
        error = std::to_string(in.Left()) + " bytes after the last entry";
        return nullptr;
    }
    // Skipped when there are no templates. On failure the local file is released, with whatever
    // was already loaded into it.
    if (!templates.empty() &&
        !plat::LoadAssetText(file->m_Assets, nlohmann::json{{"templates", templates}}.dump(), "bundle file")) {
        error = "a template is malformed";
        return nullptr;
    }
    for (auto& [name, asset] : made) file->m_Assets.Add(name, std::move(asset));
    // Reached only by complete files; a refused one is never registered.
    engine.Service<BundleFilesOfEngine>().Add(file);
    return file;
}

void QelBundleFile::Unload() {
    // m_Names lists the entries of every kind, so templates go as well as texts and clips.
    for (const std::string& name : m_Names) m_Assets.Remove(name);
    m_Unloaded = true;
}
