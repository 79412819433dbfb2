// The connection of a pass's plain requests: one at a time, answered in text, optionally
// deflated, removed from the plain queue once handled.
#pragma once
#include <memory>
#include <string>

#include "client/services/network/HttpRequest.h"
#include "platform/net/WebRequest.h"

class CommonHttpConnect {
 public:
  void Initial(std::shared_ptr<HttpRequest> request, NetworkPass* pass);
  // Starts the post (or get); false while one is in flight.
  bool Connect();
  bool IsGotResponse() const;
  // True when the answer was read and handed to the request.
  bool ParseResponse();
  // Runs the request's callback with what it has and drops it from the queue.
  void Ignore();
  void Release();

  bool CanRetryWhenErrorOrTimeout() const { return m_Request && m_Request->CanRetryWhenErrorOrTimeout(); }
  bool CanIgnoreWhenErrorOrTimeout() const { return m_Request && m_Request->CanIgnoreWhenErrorOrTimeout(); }
  HttpRequest::FailOperationType FailOperation() const {
    return m_Request ? m_Request->FailOperation() : HttpRequest::FailOperationType::ErrorDialog;
  }
  std::string Url() const { return m_Request ? m_Request->Url() : std::string(); }

 private:
  void RemoveFromQueue();
  std::unique_ptr<plat::WebRequest> www;
  std::shared_ptr<HttpRequest> m_Request;
  NetworkPass* m_pass = nullptr;
};
