// HTTP routes of the game server on libmicrohttpd.
#include "gameserver/HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>

// Made once the headers pass, then passed as a raw pointer from polling thread to worker, perhaps
// to the timer, and back. One thread at a time works on it: while the connection is suspended
// libmicrohttpd leaves it alone. Forget frees it.
struct HttpFront::Request {
  enum class Route { Account, Logic, Control } m_Route = Route::Logic;
  std::string m_Control;  // the word after /control/
  std::string m_Peer;
  std::string m_Body;
  std::size_t m_Counted = 0;  // of the body, in HttpFront::m_Buffered
  bool m_TooLarge = false;
  bool m_Busy = false;       // the bodies of all posts together were past their bound
  bool m_Working = false;  // handed to a worker; the connection is suspended
  bool m_Done = false;     // the answer is ready
  MHD_Connection* m_Connection = nullptr;
  GatewayAnswer m_Answer;
};

namespace {
// A steady clock, so that a change of the system's time neither hurries nor stalls held answers.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

MHD_Result Queue(MHD_Connection* connection, int status, const std::string& text, const char* type = "text/plain") {
  // The text is copied because libmicrohttpd sends it after this function returns, when the
  // caller's string may be gone.
  MHD_Response* response = MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(status), response);
  // Gives up this function's reference only; a queued response lives on until it is sent.
  MHD_destroy_response(response);
  return result;
}

// Headers that promise a body that never comes: the connection closes half-way.
ssize_t BrokenBody(void*, uint64_t, char*, size_t) { return MHD_CONTENT_READER_END_WITH_ERROR; }

MHD_Result QueueAnswer(MHD_Connection* connection, const GatewayAnswer& answer) {
  if (answer.m_Drop) {
    // The declared length is the body's size plus 64, so it is above zero even for an empty body:
    // 100 bytes are announced as 164. The first read then fails and the connection is cut.
    MHD_Response* response = MHD_create_response_from_callback(answer.m_Body.size() + 64, 4096, BrokenBody, nullptr, nullptr);
    if (!response) return MHD_NO;
    const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(answer.m_Status), response);
    MHD_destroy_response(response);
    return result;
  }
  return Queue(connection, answer.m_Status, answer.m_Body, answer.m_ContentType.c_str());
}

// The client's address as text, without the port; empty when it is unknown or of another family.
std::string PeerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

void NoDelay(void*, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
  // The callback also runs when a connection closes; the option belongs to the socket, so setting
  // it once at the start covers every request on it.
  if (code != MHD_CONNECTION_NOTIFY_STARTED) return;
  if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
    const int one = 1;
    setsockopt(info->connect_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
}

void Completed(void* front, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  // This also runs for requests refused at their headers, whose state is still null, and for
  // clients that break off; Forget takes both.
  static_cast<HttpFront*>(front)->Forget(static_cast<HttpFront::Request*>(*state));
  *state = nullptr;
}

MHD_Result OnRequestThunk(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                          const char* uploadData, size_t* uploadSize, void** state);

// What the process may have open, less a margin for the store and the standard files.
unsigned OpenFileRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  // A limit of 1024 gives 960; 128 or less gives 64. The call above that fails or finds no limit
  // gives 1048576.
  return limit.rlim_cur > 128 ? static_cast<unsigned>(limit.rlim_cur - 64) : 64u;
}
}  // namespace

HttpFront::HttpFront(GameServer& server, bool testHooks, HttpLimits limits)
    : m_Server(server), m_TestHooks(testHooks), m_Limits(limits) {
  m_Limits.m_PollThreads = std::max(1u, m_Limits.m_PollThreads);
  // With no worker a queued post would never be answered.
  m_Limits.m_Workers = std::max(1u, m_Limits.m_Workers);
  // libmicrohttpd shares the connection limit out among its polling threads, hence the lower bound
  // of one each. The default 4096 under an open-file limit of 1024 becomes 960.
  m_Limits.m_MaxConnections = std::clamp(m_Limits.m_MaxConnections, m_Limits.m_PollThreads, OpenFileRoom());
}

HttpFront::~HttpFront() { Stop(); }

int HttpFront::Bind(int port) {
  // Non-blocking because several polling threads wait on this one socket: a thread that finds the
  // connection already taken by another must not hang in accept.
  m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_Listen < 0) return -1;
  const int one = 1;
  // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
  setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_Listen, 1024) != 0 ||
      getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(m_Listen);
    m_Listen = -1;
    return -1;
  }
  // Read back from the socket, since port 0 lets the system choose. The logic URL contains the
  // port, so it can be handed to the server only now.
  m_Port = ntohs(address.sin_port);
  m_Server.SetLogicUrl(LogicUrl());
  return m_Port;
}

bool HttpFront::Start() {
  // Needs a successful Bind first. A repeated call starts nothing and gives true while the daemon
  // runs.
  if (m_Listen < 0 || m_Daemon) return m_Daemon != nullptr;
  // The port argument is 0 because the bound socket is passed instead. Suspending connections
  // works only with MHD_ALLOW_SUSPEND_RESUME. The 64 KiB of memory per connection also hold its
  // headers, so larger bodies reach OnRequest in pieces.
  m_Daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &OnRequestThunk, this,
      MHD_OPTION_LISTEN_SOCKET, m_Listen,
      MHD_OPTION_THREAD_POOL_SIZE, m_Limits.m_PollThreads,
      MHD_OPTION_CONNECTION_LIMIT, m_Limits.m_MaxConnections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_Limits.m_MaxPerAddress,
      MHD_OPTION_CONNECTION_TIMEOUT, m_Limits.m_IdleSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(64u << 10),
      MHD_OPTION_NOTIFY_COMPLETED, &Completed, this,
      MHD_OPTION_NOTIFY_CONNECTION, &NoDelay, nullptr,
      MHD_OPTION_END);
  if (!m_Daemon) return false;
  m_Listen = -1;  // the daemon closes it
  // Posts may arrive before the workers exist; they wait in m_Queue, which a worker checks before
  // it sleeps.
  for (unsigned i = 0; i < m_Limits.m_Workers; ++i) m_Workers.emplace_back([this] { Work(); });
  m_Timer = std::thread([this] {
    std::unique_lock lock(m_Mutex);
    for (;;) {
      // Stop sets the flag under the same mutex, which is released only while waiting, so no
      // wake-up is lost between this read and the wait.
      const bool stopping = m_Stopping;
      // The map is ordered by due time, so only its front needs a look. When stopping, every held
      // answer goes at once, due or not.
      while (!m_Delayed.empty() && (stopping || m_Delayed.begin()->first <= NowMs())) {
        Request* request = m_Delayed.begin()->second;
        m_Delayed.erase(m_Delayed.begin());
        Resume(request);
      }
      if (stopping) return;
      // With an answer due at 5000 and the clock at 4800 the timer sleeps 200 ms, or less if a new
      // answer is held meanwhile. A wake-up without cause merely runs the loop again.
      if (m_Delayed.empty()) m_TimerMoved.wait(lock);
      else m_TimerMoved.wait_for(lock, std::chrono::milliseconds(m_Delayed.begin()->first - NowMs()));
    }
  });
  return true;
}

void HttpFront::Resume(Request* request) {
  // Set before the resume, because a polling thread may call OnRequest right after it and must
  // find the answer ready.
  request->m_Done = true;
  MHD_resume_connection(request->m_Connection);
}

void HttpFront::Work() {
  std::unique_lock lock(m_Mutex);
  for (;;) {
    m_WorkQueued.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
    // The queue is tested rather than the flag, so posts accepted before Stop are still answered.
    if (m_Queue.empty()) return;  // stopping, and nothing left to answer
    Request* request = m_Queue.front();
    m_Queue.erase(m_Queue.begin());
    // The command runs without the mutex; otherwise the workers would take turns and the polling
    // threads would wait for the store.
    lock.unlock();
    GatewayAnswer answer;
    try {
      if (request->m_Route == Request::Route::Control) {
        const auto [status, text] = m_Server.Control(request->m_Control, request->m_Body);
        answer.m_Status = status;
        answer.m_Body = text;
        answer.m_ContentType = "text/plain";
      } else {
        answer = m_Server.Handle(request->m_Route == Request::Route::Account ? Gateway::Account : Gateway::Logic,
                                 request->m_Body, request->m_Peer);
      }
    } catch (const std::exception&) {
      // An exception leaving a thread's function would end the whole process, so the client gets a
      // 500 instead.
      answer = GatewayAnswer{500, "server failure", "text/plain"};
    }
    // The swap frees the memory itself, where clear() would keep the capacity while the answer
    // waits or is sent.
    std::string().swap(request->m_Body);
    m_Buffered -= request->m_Counted;
    // Zeroed so that Forget does not subtract the same bytes again.
    request->m_Counted = 0;
    request->m_Answer = std::move(answer);
    lock.lock();
    // Once stopping, the timer may already have ended, so an answer held now would never leave; it
    // is resumed here instead.
    if (request->m_Answer.m_DelayMs > 0 && !m_Stopping) {
      m_Delayed.emplace(NowMs() + request->m_Answer.m_DelayMs, request);
      m_TimerMoved.notify_one();
    } else {
      Resume(request);
    }
  }
}

int HttpFront::OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                         std::size_t* uploadSize, void** state) {
  auto* request = static_cast<Request*>(*state);
  // libmicrohttpd calls first with the headers alone, then for each piece of body, then with size
  // 0 at the end, and again after a resume. A refusal here leaves the state null, and the
  // unique_ptr frees the request.
  if (!request) {
    // The headers are in: refuse at once what no gateway takes.
    const std::string path = url ? url : "";
    const bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    auto fresh = std::make_unique<Request>();
    if (path == kAccountPath || path == kLogicPath) {
      if (!post) return Queue(connection, 405, "the gateways take posts only");
      fresh->m_Route = path == kAccountPath ? Request::Route::Account : Request::Route::Logic;
    } else if (m_TestHooks && path.rfind("/control/", 0) == 0 && (post || get)) {
      fresh->m_Route = Request::Route::Control;
      // "/control/" has nine characters, so "/control/abc" gives "abc".
      fresh->m_Control = path.substr(9);
    } else {
      return Queue(connection, 404, "no such gateway");
    }
    // The protocol deflates inside the form; a request content encoding would have to be
    // inflated before any bound could apply, so none is taken.
    if (const char* encoding = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_ENCODING);
        encoding && strcasecmp(encoding, "identity") != 0)
      return Queue(connection, 415, "request content encodings are not accepted");
    if (const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(length, &end, 10);
      // An empty value, trailing characters as in "12x" and a number too large to parse, which
      // strtoull caps at its maximum, are all refused like an oversized body.
      if (end == length || *end != '\0' || n > m_Limits.m_MaxBodyBytes) return Queue(connection, 413, "request too large");
    }
    fresh->m_Peer = PeerOf(connection);
    fresh->m_Connection = connection;
    *state = fresh.release();
    return MHD_YES;
  }
  if (request->m_Done) return QueueAnswer(connection, request->m_Answer);
  if (*uploadSize > 0) {
    // A body sent in chunks has no length to refuse it by: what passes the bound is dropped.
    const std::size_t n = *uploadSize;
    if (request->m_TooLarge || request->m_Busy || request->m_Body.size() + n > m_Limits.m_MaxBodyBytes) {
      // Keeps to one reason for refusal: a post already marked busy stays busy, and otherwise it
      // is too large.
      request->m_TooLarge = !request->m_Busy;
    } else if (m_Buffered.fetch_add(n) + n > m_Limits.m_MaxBufferedBytes) {
      m_Buffered -= n;
      request->m_Busy = true;
    } else {
      request->m_Body.append(uploadData, n);
      request->m_Counted += n;
    }
    *uploadSize = 0;
    // Size 0 tells libmicrohttpd the chunk was consumed. Refused bodies are swallowed too, and
    // their answer waits for the end of the upload.
    return MHD_YES;
  }
  if (request->m_Working) return MHD_YES;
  if (request->m_TooLarge) return Queue(connection, 413, "request too large");
  if (request->m_Busy) return Queue(connection, 503, "too many posts arriving at once");
  std::lock_guard lock(m_Mutex);
  // Checked under the mutex: a post is either queued before the flag is set, and so still
  // answered, or turned away here. It can't be left suspended with no worker.
  if (m_Stopping) return Queue(connection, 503, "the server is stopping");
  request->m_Working = true;
  // Suspended before it is queued, and with the mutex held, so no worker can resume the connection
  // before it is suspended.
  MHD_suspend_connection(connection);
  m_Queue.push_back(request);
  m_WorkQueued.notify_one();
  return MHD_YES;
}

namespace {
MHD_Result OnRequestThunk(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                          const char* uploadData, size_t* uploadSize, void** state) {
  return static_cast<HttpFront*>(self)->OnRequest(connection, url, method, uploadData, uploadSize, state) == MHD_YES ? MHD_YES
                                                                                                                     : MHD_NO;
}
}  // namespace

void HttpFront::Forget(Request* request) {
  if (!request) return;
  // Gives back what a post cut off before reaching a worker still held; after a worker it is 0.
  m_Buffered -= request->m_Counted;
  delete request;
}

void HttpFront::Serve() {
  if (!Start()) return;
  std::unique_lock lock(m_Mutex);
  // The condition also catches a Stop that came before this wait. Serve may return while Stop is
  // still joining threads.
  m_ServeEnds.wait(lock, [this] { return m_Stopping; });
}

bool HttpFront::ServeInBackground() { return Start(); }

void HttpFront::Stop() {
  {
    std::lock_guard lock(m_Mutex);
    // A second call, such as the destructor's after an explicit Stop, does nothing. Stop must not
    // run on a worker, which would then join itself.
    if (m_Stopped) return;
    m_Stopping = true;
    m_Stopped = true;
  }
  m_WorkQueued.notify_all();
  m_TimerMoved.notify_all();
  m_ServeEnds.notify_all();
  // Workers answer what they hold and what waits, the timer lets every held answer go; only
  // then may the daemon stop, with no connection left suspended.
  for (auto& worker : m_Workers) worker.join();
  if (m_Timer.joinable()) m_Timer.join();
  // Requests still open are completed during this call and reach Forget, so the object must still
  // be whole.
  if (m_Daemon) MHD_stop_daemon(m_Daemon);
  m_Daemon = nullptr;
  // Only a socket that was bound but never handed to the daemon is left to close.
  if (m_Listen >= 0) close(m_Listen);
  m_Listen = -1;
}

std::string HttpFront::AccountUrl() const { return "http://127.0.0.1:" + std::to_string(m_Port) + kAccountPath; }
std::string HttpFront::LogicUrl() const { return "http://127.0.0.1:" + std::to_string(m_Port) + kLogicPath; }
