// The base of every game-server command: command id, serial id, result, answer handler, and the
// virtual steps by which a request builds its envelope element and takes its answer element.
// Commands live in the namespace VastelProtocol, named R_ and the command's name.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class VastelRequest {
 public:
  using CallbackFunc = std::function<void(VastelRequest&)>;

  explicit VastelRequest(CallbackFunc callback = {}) : m_pFunc(std::move(callback)) {}
  virtual ~VastelRequest() = default;
  VastelRequest(const VastelRequest&) = delete;
  VastelRequest& operator=(const VastelRequest&) = delete;

  std::int32_t SerialId = 0;
  std::int32_t CmdId = 0;
  bool CanCombined = true;
  std::int64_t ResultFlag = 0;  // the answer's "r"; 1 when it had none
  bool IsDone = false;          // the answer was handled; the pass drops the request
  CallbackFunc m_pFunc;

  // The envelope element {"o": serial, "c": "<cmd>", "p": params}; hash is 0.
  virtual nlohmann::ordered_json ToDictionary(int& hash);
  // The command's parameters; the base gives an empty map.
  virtual std::optional<nlohmann::ordered_json> MakeRequestParam();
  // Takes one answer element {"o", "r", "d"}.
  virtual void Respond(const nlohmann::json& result);
  // Reads "d" into the answer fields; the base accepts anything.
  virtual bool ParseResponseData(const nlohmann::json& data);
  // Whether a non-zero result still counts as handled; the base says no.
  virtual bool ParseErrorCode();
  // Runs the handler when one is set.
  virtual void SendCallback();
};

// A command whose answer is one "status" (1 for success); the commands add their request
// fields and parameters.
class StatusRequest : public VastelRequest {
 public:
  StatusRequest(std::int32_t cmd, CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = cmd; }
  bool isData = true;
  std::int32_t sstatus = 0;
  bool ParseResponseData(const nlohmann::json& data) override;
};

// Reading answer fields: numbers arrive as JSON strings of decimal digits (a JSON integer is
// taken too); texts are JSON strings. A key that is absent leaves the field as it is; a value
// of the wrong kind reads as 0 or "" with a warning.
namespace AnswerField {
void Read(const nlohmann::json& data, std::string_view key, std::int32_t& field);
void Read(const nlohmann::json& data, std::string_view key, std::int64_t& field);
void Read(const nlohmann::json& data, std::string_view key, std::string& field);
// One value (a list element, a map's value) read as a 32-bit integer field is read.
std::int32_t ToInt32(const nlohmann::json& value, std::string_view what);
// Whether the answer data is a string-keyed map; clears isData when it is not.
bool IsMap(const nlohmann::json& data, bool& isData);
// A whole decimal number within the type's range: digits with an optional "-", nothing else.
std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t min, std::int64_t max);
}  // namespace AnswerField
