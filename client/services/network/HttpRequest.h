// A plain request of a pass: a form post of text fields signed with an MD5 "verify" field, or a
// get without fields, tried over alternative addresses; its answer may come deflated.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/WebRequest.h"

class NetworkPass;

class HttpRequest {
 public:
  using CallbackFunc = std::function<void(HttpRequest&)>;
  enum class FailOperationType { None = 0, ErrorDialog = 1 };

  HttpRequest(std::vector<std::string> url, std::optional<std::map<std::string, std::string>> hash, std::string key,
              CallbackFunc cb, bool compression, NetworkPass* pass);

  std::int32_t SerialId = 0;

  // The address of this attempt: the entry at the pass's retry count when inside the list,
  // else the first; a missing entry falls back to the first present one; "" for none.
  std::string Url() const;
  // None for a get; otherwise the fields in ascending key order and "verify" = MD5 of
  // "k1=v1&k2=v2..." followed by the key.
  std::optional<plat::WebForm> GetForm() const;
  void Callback();

  bool CanRetryWhenErrorOrTimeout() const { return m_Retryable; }
  void SetRetryWhenErrorOrTimeout(bool on) { m_Retryable = on; }
  bool CanIgnoreWhenErrorOrTimeout() const { return m_Ignorable; }
  void SetIgnoreWhenErrorOrTimeout(bool on) { m_Ignorable = on; }
  bool Compression() const { return m_Compression; }
  const std::string& Result() const { return m_Result; }
  void SetResult(std::string result) { m_Result = std::move(result); }
  FailOperationType FailOperation() const { return m_FailOperation; }
  void SetFailOperation(FailOperationType op) { m_FailOperation = op; }
  NetworkPass* Pass() const { return m_pass; }

 private:
  std::vector<std::string> m_Url;
  std::optional<std::map<std::string, std::string>> m_Hash;
  std::string m_Key;
  bool m_Retryable = false;
  bool m_Ignorable = false;
  bool m_Compression = false;
  std::string m_Result;
  FailOperationType m_FailOperation = FailOperationType::ErrorDialog;
  NetworkPass* m_pass = nullptr;
  CallbackFunc m_pFunc;
};
