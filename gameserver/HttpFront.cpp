// HTTP routes of the game server.
#include "gameserver/HttpFront.h"

#include <httplib.h>

#include <chrono>

namespace {
void Send(httplib::Response& res, const GatewayAnswer& answer) {
  if (answer.m_DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.m_DelayMs));
  res.status = answer.m_Status;
  if (answer.m_Drop) {
    // Headers promise a body that never comes; the connection closes half-way.
    res.set_content_provider(
        answer.m_Body.size() + 64, "application/octet-stream",
        [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }
  res.set_content(answer.m_Body, answer.m_ContentType.c_str());
}
}  // namespace

HttpFront::HttpFront(GameServer& server, bool testHooks) : m_Server(server), m_Http(std::make_unique<httplib::Server>()) {
  m_Http->set_payload_max_length(2u << 20);
  m_Http->set_keep_alive_max_count(100);
  m_Http->Post(kAccountPath, [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, m_Server.Handle(Gateway::Account, req.body));
  });
  m_Http->Post(kLogicPath, [this](const httplib::Request& req, httplib::Response& res) {
    Send(res, m_Server.Handle(Gateway::Logic, req.body));
  });
  if (testHooks) {
    auto control = [this](const httplib::Request& req, httplib::Response& res) {
      const auto [status, text] = m_Server.Control(req.matches[1].str(), req.body);
      res.status = status;
      res.set_content(text, "text/plain");
    };
    m_Http->Post(R"(/control/(\w+))", control);
    m_Http->Get(R"(/control/(\w+))", control);
  }
  m_Http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("server failure", "text/plain");
  });
}

HttpFront::~HttpFront() {
  Stop();
  if (m_Thread.joinable()) m_Thread.join();
}

int HttpFront::Bind(int port) {
  m_Port = port == 0 ? m_Http->bind_to_any_port("127.0.0.1") : (m_Http->bind_to_port("127.0.0.1", port) ? port : -1);
  if (m_Port > 0) m_Server.SetLogicUrl(LogicUrl());
  return m_Port;
}

void HttpFront::Serve() { m_Http->listen_after_bind(); }

void HttpFront::ServeInBackground() {
  m_Thread = std::thread([this] { Serve(); });
  // Stop only takes effect on a running server, so wait until it runs.
  for (int i = 0; i < 5000 && !m_Http->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpFront::Stop() { m_Http->stop(); }

std::string HttpFront::AccountUrl() const { return "http://127.0.0.1:" + std::to_string(m_Port) + kAccountPath; }
std::string HttpFront::LogicUrl() const { return "http://127.0.0.1:" + std::to_string(m_Port) + kLogicPath; }
