// The project's one reader of whole files: bounded by a size cap, refusing folders, and telling
// a missing, unreadable or over-large file apart with a message that names the path.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace plat {

enum class FileReadError { None, Missing, Folder, Unreadable, TooLarge };

struct FileReadResult {
  FileReadError m_Error = FileReadError::None;
  std::string m_Message;  // "<path>: <what is wrong>"; empty when the read succeeded
  explicit operator bool() const { return m_Error == FileReadError::None; }
};

// Reads the whole file at path into contents (replacing them) when it holds at most maxBytes
// bytes. Regular files are sized before reading; other non-folders (pipes, devices) are read up to
// the cap. Never throws for a file problem; contents are left empty on failure.
FileReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& contents);

// "64 MiB", "4 KiB", "100 bytes": the size as the messages and help texts print it.
std::string ByteSizeText(std::size_t bytes);

}  // namespace plat
