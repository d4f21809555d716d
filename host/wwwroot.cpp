// The web-root check and the small HTTP client that fetches a remote version
// file (host/zqhelpers.h).
#include "host/zqhelpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "host/servercontroller.h"

namespace zq {

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// ---------------------------------------------------------------- web root

std::chrono::milliseconds ZQWwwRootFetchTimeout{3000};
std::chrono::seconds ZQWwwRootRetryDelay{60};

namespace {

// GET of an http:// URL with a deadline for the whole exchange. Returns the
// body of a 200 answer; nullopt on any failure. AStatus gets the answer's
// status, 0 when no answer came.
std::optional<std::string> HttpGet(const std::string& url, std::chrono::milliseconds timeout, int& AStatus) {
  AStatus = 0;
  if (!StartsWith(LowerAscii(url), "http://")) return std::nullopt;
  std::string rest = url.substr(7);
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
  std::string host = hostPort, port = "80";
  if (!hostPort.empty() && hostPort[0] == '[') {
    size_t close = hostPort.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = hostPort.substr(1, close - 1);
    if (close + 1 < hostPort.size() && hostPort[close + 1] == ':') port = hostPort.substr(close + 2);
  } else if (size_t colon = hostPort.rfind(':'); colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto remaining = [&]() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
  };
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0 || !res) return std::nullopt;
  int fd = -1;
  for (addrinfo* ai = res; ai && fd < 0; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      bool ok = false;
      if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, remaining()) == 1) {
          int err = 0;
          socklen_t len = sizeof err;
          ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
      }
      if (!ok) {
        close(fd);
        fd = -1;
      }
    }
  }
  freeaddrinfo(res);
  if (fd < 0) return std::nullopt;
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + hostPort + "\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  std::string answer;
  bool failed = false;
  while (sent < request.size() && !failed) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, remaining()) != 1) {
      failed = true;
      break;
    }
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) failed = true;
    else sent += static_cast<size_t>(n);
  }
  constexpr size_t kMaxAnswer = 64 * 1024;  // a version file is a few bytes
  while (!failed) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, remaining()) != 1) {
      failed = true;
      break;
    }
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) failed = true;
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    if (answer.size() > kMaxAnswer) failed = true;
  }
  close(fd);
  if (failed) return std::nullopt;
  size_t headerEnd = answer.find("\r\n\r\n");
  if (headerEnd == std::string::npos) return std::nullopt;
  std::string status = answer.substr(0, answer.find("\r\n"));
  size_t sp = status.find(' ');
  if (sp == std::string::npos || !StartsWith(status, "HTTP/")) return std::nullopt;
  int code = 0;
  auto [end, ec] = std::from_chars(status.data() + sp + 1, status.data() + status.size(), code);
  if (ec != std::errc() || end != status.data() + sp + 4) return std::nullopt;
  AStatus = code;
  if (code != 200) return std::nullopt;
  return answer.substr(headerEnd + 4);
}

enum class TWwwRootState { Unknown, Current, Outdated };

// What one check looks at, taken from the settings on the calling thread.
struct TWwwRootTarget {
  bool remote = false;
  std::string location;  // the version file's URL or path
  std::string version;
  std::chrono::milliseconds timeout{};
};

TWwwRootTarget CurrentTarget() {
  TWwwRootTarget t;
  t.version = ZQGetLibraryVersion();
  t.timeout = ZQWwwRootFetchTimeout;
  if (ZQIsHttpLink(ZQJsUrlBase)) {
    std::string base = ZQJsUrlBase;
    if (base.back() != '/') base += '/';
    t.remote = true;
    t.location = base + "ZQVersion.txt";
    return t;
  }
  std::string folder = gServerController->ContentPath;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string base = ZQJsUrlBase;
  std::replace(base.begin(), base.end(), '\\', '/');
  if (!base.empty() && base.back() != '/') base += '/';
  t.location = folder + base + "ZQVersion.txt";
  return t;
}

// Runs one check; holds no lock. A remote file that cannot be fetched (no
// answer, or an https link: this build has no TLS client) gives Unknown;
// a missing file or another version gives Outdated.
TWwwRootState Evaluate(const TWwwRootTarget& t) {
  if (t.remote) {
    if (!StartsWith(LowerAscii(t.location), "http://")) return TWwwRootState::Unknown;
    int status = 0;
    auto body = HttpGet(t.location, t.timeout, status);
    if (status == 0) return TWwwRootState::Unknown;
    return body && *body == t.version ? TWwwRootState::Current : TWwwRootState::Outdated;
  }
  std::ifstream f(t.location, std::ios::binary);
  if (!f) return TWwwRootState::Outdated;
  std::string line;
  std::getline(f, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
  return line == t.version ? TWwwRootState::Current : TWwwRootState::Outdated;
}

// The cached answer. The lock guards these fields only and is never held
// during a check. Never freed: a background check may still run at exit.
struct TWwwRootCache {
  std::mutex lock;
  std::condition_variable done;
  bool checked = false;  // a result is stored
  TWwwRootState state = TWwwRootState::Unknown;
  std::chrono::steady_clock::time_point retryAt{};
  bool running = false;       // a background check is on its way
  std::uint64_t generation = 0;  // bumped by a reset: older checks store nothing
};
TWwwRootCache& Cache() {
  static TWwwRootCache* c = new TWwwRootCache;
  return *c;
}

void Store(TWwwRootCache& c, std::uint64_t generation, TWwwRootState state) {
  if (generation != c.generation) return;
  c.checked = true;
  c.state = state;
  c.retryAt = std::chrono::steady_clock::now() + ZQWwwRootRetryDelay;
}

bool Answer(TWwwRootState state) { return state != TWwwRootState::Outdated; }

TWwwRootState Run(const TWwwRootTarget& t) {
  try {
    return Evaluate(t);
  } catch (...) {
    return TWwwRootState::Unknown;  // never passed to the caller
  }
}

}  // namespace

bool ZQCheckWwwRoot() {
  if (!gServerController) return true;
  TWwwRootCache& c = Cache();
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> g(c.lock);
    bool fresh = c.checked && (c.state == TWwwRootState::Current || std::chrono::steady_clock::now() < c.retryAt);
    if (fresh || c.running) return c.checked ? Answer(c.state) : true;
    generation = c.generation;
  }
  TWwwRootTarget t = CurrentTarget();
  if (!t.remote) {
    // A local file is read at once: no network, no lock held meanwhile.
    TWwwRootState state = Run(t);
    std::lock_guard<std::mutex> g(c.lock);
    Store(c, generation, state);
    return Answer(state);
  }
  // A remote file is fetched in the background; until it is known the
  // previous answer stands (none yet: not reported as outdated).
  bool answer;
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (c.running) return c.checked ? Answer(c.state) : true;
    c.running = true;
    answer = c.checked ? Answer(c.state) : true;
  }
  try {
    std::thread([t, generation] {
      TWwwRootState state = Run(t);
      TWwwRootCache& cache = Cache();
      std::lock_guard<std::mutex> g(cache.lock);
      if (generation == cache.generation) cache.running = false;
      Store(cache, generation, state);
      cache.done.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard<std::mutex> g(c.lock);
    c.running = false;
  }
  return answer;
}

bool ZQCheckWwwRootNow() {
  if (!gServerController) return true;
  TWwwRootCache& c = Cache();
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> g(c.lock);
    generation = c.generation;
  }
  TWwwRootState state = Run(CurrentTarget());
  std::lock_guard<std::mutex> g(c.lock);
  Store(c, generation, state);
  return Answer(state);
}

bool ZQWaitWwwRootCheck(std::chrono::milliseconds timeout) {
  TWwwRootCache& c = Cache();
  std::unique_lock<std::mutex> g(c.lock);
  return c.done.wait_for(g, timeout, [&] { return !c.running; });
}

void ZQResetWwwRootCheck() {
  TWwwRootCache& c = Cache();
  std::lock_guard<std::mutex> g(c.lock);
  ++c.generation;
  c.checked = false;
  c.state = TWwwRootState::Unknown;
  c.retryAt = {};
  c.running = false;
  c.done.notify_all();
}

}  // namespace zq
