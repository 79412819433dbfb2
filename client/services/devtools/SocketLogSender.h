// Developer tools: send a text, or the running simulation's replay and hash texts, to a log
// receiver on the local network, or write them to a new file in the user data folder. Linked
// into a client only when it is built with QEL_DEV_TOOLS; the receiver host is a setting and
// nothing is sent while it is empty.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class SocketLogSender {
 public:
  static constexpr std::string_view HOST_KEY = "dev_log_host";
  static constexpr std::string_view PORT_KEY = "dev_log_port";
  static constexpr int kDefaultPort = 8885;

  // The replay text and the hash text of the running simulation ("" when none runs).
  struct ReplayTexts {
    std::string m_Replay;
    std::string m_Hash;
  };
  static void SetReplaySource(std::function<ReplayTexts()> source);

  // Connects to the receiver (host and port from the settings), sends the content and then
  // "\r\n$$$", as ASCII ("?" for anything else). False when nothing could be sent.
  static bool Send(std::string_view content);
  // The same with the replay text, then the hash text.
  static bool Send();
  // A new file "log_<local ticks>.txt" in the user data folder with the replay and hash texts
  // as two lines; never overwrites. The path written, or empty on failure.
  static std::filesystem::path WriteFile();

  static std::string ToAscii(std::string_view text);
};
