// Fetching one bundle file: from a web address through the engine's web requests, or from a
// file address on this machine, then checked before use (its size, CRC-32 and, when given, its
// 128-bit digest) and read as a bundle file. Polled once per frame by its owner.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "scene/assets/QelBundleFile.h"

namespace plat {
class Engine;
class WebRequest;
}  // namespace plat

class QelBundleRequest {
public:
    struct Expected {
        uint32_t m_Crc = 0;
        int64_t m_Size = 0;                  // 0: any size
        std::optional<QelHash128> m_Digest;  // none: not checked
    };
    // The largest bundle file read from disk.
    static constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

    QelBundleRequest(plat::Engine& engine, std::string url, Expected expected);
    ~QelBundleRequest();
    QelBundleRequest(const QelBundleRequest&) = delete;
    QelBundleRequest& operator=(const QelBundleRequest&) = delete;

    // Moves the request on; a finished one stays as it is.
    void Update();
    // Finished, with a bundle or an error.
    bool IsDone() const { return m_Done; }
    // Empty unless the request failed.
    const std::string& Error() const { return m_Error; }
    // 0 to 1.
    float Progress() const;
    // The bundle file once done without error.
    const std::shared_ptr<QelBundleFile>& Bundle() const { return m_Bundle; }
    const std::string& Url() const { return m_Url; }

private:
    void Finish(const std::string& bytes);
    void Fail(std::string error);
    void ReadFile();

    plat::Engine* m_Engine;
    std::string m_Url;
    Expected m_Expected;
    std::unique_ptr<plat::WebRequest> m_Web;
    bool m_Done = false;
    std::string m_Error;
    std::shared_ptr<QelBundleFile> m_Bundle;
};
