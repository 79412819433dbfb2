// Bundle file requests over the web or from disk, with their checks.
#include "scene/assets/QelBundleRequest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/net/WebRequests.h"
#include "platform/scene/Engine.h"

namespace {

// Turns an address into a checked, parsed bundle over repeated calls to Update. The constructor
// picks the route from the address prefix: web addresses start a download at once, file addresses
// wait for the first Update, and others fail on the spot. Both routes end in Finish, which checks
// the bytes before parsing them. Finish and Fail are where the done flag is set, after which
// Update does nothing.
constexpr std::string_view kFileScheme = "file://";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string Hex32(uint32_t v) {
    // Room for "0x", eight hexadecimal digits and the closing zero: 2 + 8 + 1 = 11.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(v));
    return text;
}

}  // namespace

QelBundleRequest::QelBundleRequest(plat::Engine& engine, std::string url, Expected expected)
    : m_Engine(&engine), m_Url(std::move(url)), m_Expected(expected) {
    if (StartsWith(m_Url, kFileScheme)) return;  // read at the first update
    if (StartsWith(m_Url, "http://") || StartsWith(m_Url, "https://")) {
        m_Web = engine.Service<plat::WebRequests>().Get(m_Url);
        return;
    }
    Fail("Unsupported bundle address " + m_Url);
}

// Defined here because the unique_ptr member needs the complete WebRequest type to delete it, and
// the header only declares that type.
QelBundleRequest::~QelBundleRequest() = default;

float QelBundleRequest::Progress() const {
    if (m_Done) return m_Error.empty() ? 1.0f : 0.0f;
    return m_Web ? m_Web->Progress() : 0.0f;
}

void QelBundleRequest::Update() {
    if (m_Done) return;
    // With unsupported addresses already failed in the constructor, a pending request without a
    // web request is a file address, read whole within this one call.
    if (!m_Web) {
        ReadFile();
        return;
    }
    if (!m_Web->IsDone()) return;
    if (!m_Web->Error().empty()) {
        Fail("Failed to download " + m_Url + ": " + m_Web->Error());
        return;
    }
    // The bytes are held in a local string so that they outlive the web request released on the
    // next line.
    const std::string bytes = m_Web->Bytes();
    m_Web.reset();
    Finish(bytes);
}

void QelBundleRequest::ReadFile() {
    const std::filesystem::path path(m_Url.substr(kFileScheme.size()));
    std::error_code ec;
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) {
        Fail("No bundle file at " + m_Url);
        return;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > static_cast<std::uintmax_t>(kMaxFileBytes)) {
        Fail("Bundle file " + m_Url + " is too large");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read: a file that shrank since its size was taken must not pass on
    // trailing zero bytes.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (!in && !in.eof()) {
        Fail("Cannot read bundle file " + m_Url);
        return;
    }
    Finish(bytes);
}

void QelBundleRequest::Finish(const std::string& bytes) {
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (m_Expected.m_Size > 0 && static_cast<int64_t>(data.size()) != m_Expected.m_Size) {
        Fail("Bundle file " + m_Url + " has " + std::to_string(data.size()) + " bytes instead of " +
             std::to_string(m_Expected.m_Size));
        return;
    }
    // Unlike size and digest, the CRC has no "not given" value: an expected 0 is compared like any
    // other.
    const uint32_t crc = QelCrc32(data);
    if (crc != m_Expected.m_Crc) {
        Fail("CRC mismatch for bundle file " + m_Url + ": expected " + Hex32(m_Expected.m_Crc) + ", got " + Hex32(crc));
        return;
    }
    if (m_Expected.m_Digest && QelDigest128(data) != *m_Expected.m_Digest) {
        Fail("Digest mismatch for bundle file " + m_Url);
        return;
    }
    std::string error;
    m_Bundle = QelBundleFile::Parse(*m_Engine, data, error);
    if (!m_Bundle) {
        Fail("Bad bundle file " + m_Url + ": " + error);
        return;
    }
    m_Done = true;
}

void QelBundleRequest::Fail(std::string error) {
    m_Web.reset();
    m_Bundle.reset();
    m_Error = std::move(error);
    m_Done = true;
}
