// Small shared helpers: the device id, MD5 and hexadecimal forms, number grouping and the
// user data folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

class Utils {
 public:
  // The device's unique identifier, the credential of the device login. On a desktop it is a
  // random id (32 hexadecimal digits) made the first time it is asked for and kept in the
  // settings store; never a hardware id. It is registered with the report redaction.
  static std::string GetUniqueIdentifier();

  // The bytes as lower-case hexadecimal, two digits per byte.
  static std::string GetString(std::span<const std::uint8_t> bytes);
  // MD5 of the bytes, or of the text's UTF-8 bytes, as 32 lower-case hexadecimal digits.
  static std::string GetMd5Hash(std::span<const std::uint8_t> bytes);
  static std::string GetMd5Hash(std::string_view text);

  // "0" for 0 or less; otherwise the digits in groups of three from the right, separated by
  // single blanks ("1 234 567").
  static std::string GetFormatStringFromInt(int val);

  // The folder for the client's own files (settings, analytics, logs): the user data folder of
  // the app unless another one was set.
  static std::filesystem::path UserDataFolder();
  static void SetUserDataFolder(std::filesystem::path folder);
};
