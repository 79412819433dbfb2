// Small shared helpers: the device id, MD5 and hexadecimal forms, number grouping, the user
// data folder and the save folder, the device helpers, object-tree helpers and duration texts.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace plat {
class GameObject;
class Transform;
}  // namespace plat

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
  // The save folder: the user data folder and "Saves", made when missing, as a text ending in
  // "/"; computed on the first call and kept.
  static const std::string& SAVE_PATH();

  // "android" for every type.
  static std::string GetDeviceNameByDeviceType(int type);
  // Whether the device model is one of the nine Amazon tablet models.
  static bool IsKindleDevice();

  // The first descendant of t named `name`, depth first in child order (a child before its own
  // children); t itself is not tested. None when there is none.
  static plat::Transform* FindChildRecursion(plat::Transform* t, std::string_view name);
  // Sets the render layer of obj and of every descendant.
  static void SetLayerRecursively(plat::GameObject* obj, int layer);

  // A short duration: "0s" for 0; with days "<d>d" and the hours; with hours "<h>h" and the
  // minutes; else minutes and seconds ("1m" "5s"); hours, minutes and seconds below 10 get one
  // leading blank. A negative time reads as 0.
  static std::string SecondToString(int second);
  // A full duration: days and hours when there are any, always minutes and seconds, each two
  // digits and its unit and a blank ("01m 05s "); a negative time gets a leading "-".
  static std::string SecondToString2(int second);
};
