// The key-value settings store: ints, floats and strings by key, saved explicitly. A value is
// read back only as the kind it was stored as; any other kind answers the default.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace plat {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  bool HasKey(std::string_view key) const { return m_Values.find(key) != m_Values.end(); }
  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  void SetInt(std::string_view key, int value) { m_Values[std::string(key)] = value; }
  void SetFloat(std::string_view key, float value) { m_Values[std::string(key)] = value; }
  void SetString(std::string_view key, std::string_view value) { m_Values[std::string(key)] = std::string(value); }
  void DeleteKey(std::string_view key);
  void DeleteAll() { m_Values.clear(); }
  // Writes the values out; true on success.
  virtual bool Save() = 0;

 protected:
  using Value = std::variant<int, float, std::string>;
  std::map<std::string, Value, std::less<>> m_Values;
};

// Kept in memory only, for tests.
class MemorySettings final : public SettingsStore {
 public:
  bool Save() override {
    ++m_Saves;
    return true;
  }
  int SaveCount() const { return m_Saves; }

 private:
  int m_Saves = 0;
};

// A JSON file, read when made and written by Save through a temporary file, fsync and rename,
// so that a crash at any moment leaves either the old file or the new one, whole.
class FileSettings final : public SettingsStore {
 public:
  // Reads the file if there is one (at most kMaxFileBytes); a folder, an unreadable or over-large
  // file is logged and read as empty, like a damaged one.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;
  explicit FileSettings(std::filesystem::path file);
  bool Save() override;
  const std::filesystem::path& File() const { return m_File; }
  // Called half-way through writing the temporary file; tests stop the process there.
  void SetInterruptHook(std::function<void()> hook) { m_InterruptHook = std::move(hook); }

 private:
  void Load();
  std::filesystem::path m_File;
  std::function<void()> m_InterruptHook;
};

// The user's data folder for the app: $XDG_DATA_HOME/<app> when that is an absolute path,
// else $HOME/.local/share/<app>. The app name must be a plain name.
std::filesystem::path UserDataFolder(std::string_view app);

// Writes `bytes` to `file` atomically (temporary file in the same folder, fsync, rename,
// fsync of the folder). The folder is made when missing.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         const std::function<void()>& interruptHook = {});
// Creates a new file and writes `text`; fails when the name exists (never overwrites, never
// follows a link).
bool WriteNewTextFile(const std::filesystem::path& file, std::string_view text);

}  // namespace plat
