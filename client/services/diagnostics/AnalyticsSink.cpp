// The JSON-lines analytics file.
#include "client/services/diagnostics/AnalyticsSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "client/services/utils/Utils.h"
#include "platform/core/Log.h"

// Turns each event into one JSON line and appends it to a file that is opened and closed again for
// that event, so no descriptor is held between calls. The size check runs before the append, so
// the event that finds the file full starts the new one. A failed write loses its event, and only
// the first failure is logged.
JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::filesystem::path file, std::uintmax_t maxBytes)
    : m_File(std::move(file)), m_MaxBytes(maxBytes) {}

std::filesystem::path JsonLinesAnalyticsSink::DefaultFile() { return Utils::UserDataFolder() / "analytics.jsonl"; }

void JsonLinesAnalyticsSink::CustomEvent(const std::string& name, const AnalyticsValues& values) {
  nlohmann::ordered_json line;
  line["event"] = name;
  nlohmann::ordered_json& out = line["values"] = nlohmann::ordered_json::object();
  for (const auto& entry : values) std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
  // Invalid UTF-8 in a value is replaced, where the default handler would throw.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::error_code ec;
  std::filesystem::create_directories(m_File.parent_path(), ec);
  // A missing file sets ec and yields the largest size, so ec must be tested too.
  if (std::filesystem::file_size(m_File, ec) >= m_MaxBytes && !ec) {
    std::filesystem::rename(m_File, m_File.string() + ".old", ec);
  }
  // Appended with one write; a link in the file's place is not followed.
  const int fd = ::open(m_File.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0;
  if (ok) {
    ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first in the condition so that a failed write still releases the descriptor.
    ok = (::close(fd) == 0) && ok;
  }
  if (!ok && !m_Warned) {
    m_Warned = true;  // once: a full disk must not fill the log too
    plat::Log::Warning("Cannot write the analytics file \"" + m_File.string() + "\": " + std::strerror(errno));
  }
}
