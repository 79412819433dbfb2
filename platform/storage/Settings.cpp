// The settings store, its JSON file and atomic file writing.
#include "platform/storage/Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace plat {

// Looks settings up by key in a map of typed values and moves that map to and from a JSON file.
// FileSettings loads once, when it is made; after that the setters change memory alone until Save
// builds a document and hands its text to WriteFileAtomically. The sections "ints", "floats" and
// "strings" carry each value's kind through the file, so a float 1.0 comes back as a float. The
// functions at the end choose the data folder and write files through WriteAll, which leaves its
// failure in errno for SystemError to turn into text.
int SettingsStore::GetInt(std::string_view key, int fallback) const {
  auto it = m_Values.find(key);
  if (it == m_Values.end()) return fallback;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : fallback;
}

float SettingsStore::GetFloat(std::string_view key, float fallback) const {
  auto it = m_Values.find(key);
  if (it == m_Values.end()) return fallback;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

// Returns a copy, so the result stays valid after the key is changed or deleted.
std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = m_Values.find(key);
  if (it == m_Values.end()) return std::string(fallback);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(fallback);
}

// Erases by iterator because std::map::erase takes a string_view key only from C++23 on. An absent
// key changes nothing.
void SettingsStore::DeleteKey(std::string_view key) {
  auto it = m_Values.find(key);
  if (it != m_Values.end()) m_Values.erase(it);
}

// [SECTION] File

namespace {
using Json = nlohmann::json;

// write may take fewer bytes than it was given, so the rest is offered again: of 10 bytes with 4
// taken, data moves on by 4 and size drops to 6. A size of 0 succeeds without a call.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // EINTR means a signal came before any byte was taken, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string SystemError() { return std::strerror(errno); }
}  // namespace

FileSettings::FileSettings(std::filesystem::path file) : m_File(std::move(file)) { Load(); }

void FileSettings::Load() {
  std::string text;
  if (const FileReadResult read = ReadWholeFile(m_File, kMaxFileBytes, text); !read) {
    // No file yet: no settings. Anything else is logged and read as empty, like a damaged file.
    if (read.m_Error != FileReadError::Missing) Log::Error("Settings file " + read.m_Message + "; starting empty");
    return;
  }
  try {
    const Json doc = Json::parse(text);
    // Text such as [1, 2] is valid JSON but has no sections. The throw joins parse errors in the
    // one catch below.
    if (!doc.is_object()) throw std::runtime_error("not a JSON object");
    auto section = [&](const char* name, auto&& add) {
      // A missing section counts as empty, while one of the wrong type rejects the whole file.
      if (!doc.contains(name)) return;
      const Json& s = doc.at(name);
      if (!s.is_object()) throw std::runtime_error(std::string("\"") + name + "\" is not an object");
      for (auto it = s.begin(); it != s.end(); ++it) add(it.key(), it.value());
    };
    // Filled aside and moved into m_Values after all three sections have passed, so an error in
    // "strings" does not leave the ints half loaded.
    std::map<std::string, Value, std::less<>> values;
    section("ints", [&](const std::string& k, const Json& v) {
      // Even 1.0 is refused here, because the parser keeps it as a floating-point number.
      if (!v.is_number_integer()) throw std::runtime_error("int \"" + k + "\" is not an integer");
      values[k] = v.get<int>();
    });
    section("floats", [&](const std::string& k, const Json& v) {
      // Whole numbers pass too, so 1 in this section reads as 1.0f.
      if (!v.is_number()) throw std::runtime_error("float \"" + k + "\" is not a number");
      values[k] = v.get<float>();
    });
    section("strings", [&](const std::string& k, const Json& v) {
      if (!v.is_string()) throw std::runtime_error("string \"" + k + "\" is not a string");
      // A key present in several sections keeps the value read last: strings win over floats, and
      // floats over ints.
      values[k] = v.get<std::string>();
    });
    m_Values = std::move(values);
  } catch (const std::exception& e) {
    Log::Error("Settings file \"" + m_File.string() + "\" is damaged and was not read: " + e.what());
  }
}

bool FileSettings::Save() {
  Json doc = {{"ints", Json::object()}, {"floats", Json::object()}, {"strings", Json::object()}};
  for (const auto& [key, value] : m_Values) {
    if (const int* i = std::get_if<int>(&value)) doc["ints"][key] = *i;
    if (const float* f = std::get_if<float>(&value)) {
      // JSON has no NaN or infinity, and the library would write null. Load would then refuse that
      // entry and, with it, the whole file.
      if (std::isfinite(*f))
        doc["floats"][key] = *f;
      else
        Log::Warning("Setting \"" + key + "\" is not a finite number and is not saved");
    }
    if (const std::string* s = std::get_if<std::string>(&value)) doc["strings"][key] = *s;
  }
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw out of Save.
  const std::string text = doc.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
  return WriteFileAtomically(m_File, text, m_InterruptHook);
}

std::filesystem::path UserDataFolder(std::string_view app) {
  const std::string name(app);
  // A slash or ".." would lead out of the data folder, so such a name gives an empty path whatever
  // the environment holds.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    Log::Error("Bad app name \"" + name + "\" for the data folder");
    return {};
  }
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg) / name;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::filesystem::temp_directory_path() / name;
  return std::filesystem::path(home) / ".local" / "share" / name;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const std::function<void()>& interruptHook) {
  // A bare file name has no parent path, and the folder is needed below both for creating it and
  // for its fsync.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  // An error here is not tested: if the folder is still missing, the open below fails and logs it.
  std::filesystem::create_directories(folder, ec);
  // The same folder means the same file system, which rename needs.
  const std::filesystem::path temp = file.string() + ".tmp";
  // O_TRUNC clears what an interrupted save left behind, and O_NOFOLLOW refuses a link under the
  // temporary name. The mode 0600 passes to the final file with the rename.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Log::Error("Cannot write \"" + temp.string() + "\": " + SystemError());
    return false;
  }
  const std::size_t half = bytes.size() / 2;
  bool ok = WriteAll(fd, bytes.data(), half);
  if (ok && interruptHook) interruptHook();
  ok = ok && WriteAll(fd, bytes.data() + half, bytes.size() - half);
  // Must come before the rename, or a crash could leave the real name pointing at data that never
  // reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // Taken before close, which may change errno. It stays empty when close or rename is what fails.
  const std::string error = ok ? "" : SystemError();
  // close stands first in the condition so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) {
    Log::Error("Cannot save \"" + file.string() + "\": " + (error.empty() ? SystemError() : error));
    ::unlink(temp.c_str());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // makes the rename itself durable
    ::close(dir);
  }
  return true;
}

bool WriteNewTextFile(const std::filesystem::path& file, std::string_view text) {
  // O_EXCL checks for the name and creates it in one step, so no other process can slip a file in
  // between.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    Log::Error("Cannot create \"" + file.string() + "\": " + SystemError());
    return false;
  }
  const bool ok = WriteAll(fd, text.data(), text.size());
  ::close(fd);
  if (!ok) Log::Error("Cannot write \"" + file.string() + "\": " + SystemError());
  return ok;
}

}  // namespace plat
