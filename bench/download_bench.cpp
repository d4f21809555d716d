// Download throughput: the same 256 MiB file fetched through the download
// component's GetFile action of the embedded server and from nginx (Debian's
// package, started here on 127.0.0.1 with a configuration written here, and
// stopped at the end), with the same client: a plain socket reader that
// discards what it reads. Both servers run side by side; each round fetches
// the file from ours, then from nginx, and the figure is the median over
// kRounds rounds of the round's ratio, so that load from elsewhere on the
// machine, which comes and goes, weighs on both alike. Prints
//   download vs_nginx=<our throughput / nginx's, median of the rounds>
//   download rss_growth_kib=<peak resident size during our downloads - size before>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "actionmap/map.h"
#include "bench/bench_http.h"
#include "components/download/download.h"
#include "framework/startup.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/server/server.h"
#include "host/servercontroller.h"

// posix_spawnp is handed this process's environment, so nginx starts with the same variables, PATH
// among them.
extern char** environ;

namespace {

using namespace zq;
namespace fs = std::filesystem;

// 256 MiB is 268,435,456 bytes, an exact multiple of the 1 MiB block used below, so the file is
// written as 256 whole blocks with no remainder.
constexpr std::uint64_t kFileSize = 256ull << 20;
constexpr int kRounds = 9;  // odd: the median is one round's

// Wall-clock time, not CPU time: a fetch spends most of its time waiting on the socket, and that
// wait is what throughput has to include.
double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy and sorts it. With the nine rounds, index 9 / 2 = 4 is the middle value.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Binding to port 0 makes the kernel choose a free loopback port. The socket is closed again so
// that nginx can bind that number itself.
int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// A status of 0 means no reply could be parsed, whether from a failed connect or a head too short.
struct TFetch {
  int status = 0;
  std::string headers;
  std::uint64_t bodyBytes = 0;
};

// GET with "Connection: close"; the body is read to the end and discarded.
TFetch Fetch(int port, const std::string& target, const std::string& cookie = {}) {
  TFetch r;
  const int s =
      BenchSendGet(port, target, cookie.empty() ? std::string() : "Cookie: " + cookie + "\r\n");
  if (s < 0) return r;
  // A 256 KiB buffer, so a 256 MiB body takes about a thousand reads.
  std::vector<char> buf(1 << 18);
  bool inBody = false;
  for (;;) {
    ssize_t n = ::read(s, buf.data(), buf.size());
    if (n <= 0) break;
    if (inBody) {
      r.bodyBytes += static_cast<std::uint64_t>(n);
      continue;
    }
    // Until the blank line after the head arrives, bytes go into headers. The read that brings it
    // may also carry the start of the body, and those bytes are counted: a 1000-byte read with the
    // head ending at 200 gives 1000 - 200 - 4 = 796 body bytes.
    r.headers.append(buf.data(), static_cast<size_t>(n));
    size_t end = r.headers.find("\r\n\r\n");
    if (end != std::string::npos) {
      r.bodyBytes = r.headers.size() - end - 4;
      r.headers.resize(end);
      inBody = true;
    }
  }
  ::close(s);
  // In "HTTP/1.1 200 OK" the code starts at offset 9. The length check makes sure those characters
  // exist.
  if (r.headers.size() > 12) r.status = std::atoi(r.headers.c_str() + 9);
  return r;
}

// Returns the number after the field name, which /proc reports in kB; atol skips the spaces and
// stops at " kB". Returns -1 if no line starts with the field.
long StatusKiB(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

void ResetPeakRSS() {
  // Writing 5 to clear_refs resets the peak resident size (VmHWM) to the current size. A later
  // VmHWM then covers only what happens after this call.
  std::ofstream("/proc/self/clear_refs") << "5";
}

class TNginx {
 public:
  // nginx runs in the foreground ("daemon off"), so pid_ is its master process and the
  // destructor's SIGTERM stops the whole server. Every temp and log path lies under dir, so no
  // system directory is needed.
  TNginx(const fs::path& dir, const fs::path& root, int port) : dir_(dir) {
    fs::create_directories(dir / "logs");
    fs::path conf = dir / "nginx.conf";
    std::ofstream(conf) << "worker_processes 1;\ndaemon off;\nmaster_process on;\n"
                        << "pid " << (dir / "nginx.pid").string() << ";\n"
                        << "error_log " << (dir / "logs" / "error.log").string() << ";\n"
                        << "events { worker_connections 64; }\n"
                        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
                        << "  client_body_temp_path " << (dir / "body").string() << ";\n"
                        << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
                        << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
                        << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
                        << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
                        << "  server {\n    listen 127.0.0.1:" << port << ";\n    root "
                        << root.string() << ";\n  }\n}\n";
    std::string c = conf.string(), p = dir.string() + "/";
    const char* argv[] = {"nginx", "-c", c.c_str(), "-p", p.c_str(), nullptr};
    // A failed spawn leaves pid_ at -1: Running() reports false and the destructor sends no
    // signal.
    if (posix_spawnp(&pid_, "nginx", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
      pid_ = -1;
    // Polls every 50 ms for up to 100 tries, about 5 s. Any reply, even the 404 for /missing,
    // shows nginx is listening.
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      if (Fetch(port, "/missing").status != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~TNginx() {
    // waitpid reaps the child after SIGTERM, so no zombie outlives the benchmark.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Running() const { return pid_ > 0; }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

}  // namespace

int main() {
  // The process id in the name keeps two runs at once from sharing a directory.
  fs::path dir = fs::temp_directory_path() / ("zq_download_bench_" + std::to_string(::getpid()));
  fs::path root = dir / "root";
  fs::create_directories(root);
  // Read and search rights for group and others let a server process running under another user
  // reach the file.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::path file = root / "big.bin";
  {
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    // Each 1 MiB block is refilled with a pattern that depends on the block's index, so the file
    // is not one block repeated.
    for (std::uint64_t part = 0; part < kFileSize / block.size(); ++part) {
      for (size_t j = 0; j < block.size(); ++j)
        block[j] = static_cast<char>((part * 131 + j * 31) & 0xFF);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }

  // Our server: a form with the download component.
  auto controller = Owned<TIWServerController>(Create<TIWServerController>(nullptr));
  controller->ContentPath = root.string();
  ZQLibraryStartup(*controller);
  // The component is named "DL" because nextUrl looks it up by that name.
  controller->SetMainFormFactory([](TIWApplication& app) -> TIWAppForm* {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    auto* dl = Create<TIWZQJQDownload>(f);
    dl->SetName("DL");
    return f;
  });
  TServerOptions options;
  // Port 0 lets the server pick a port; Start() returns the one it bound.
  options.Port = 0;
  options.Workers = 2;
  int ourPort = 0;
  {
    TZQHTTPServer server([&](THTTPRequest& q, THTTPReply& r) { controller->HandleRequest(q, r); },
                         options);
    ourPort = server.Start();
    // This first page creates a session. Its ZQSESSION cookie is cut from the reply head at the
    // next ';' or CR, keeps its "name=" prefix for the Cookie header, and is stripped of it for
    // FindSession.
    TFetch first = Fetch(ourPort, "/");
    std::string cookie;
    size_t c = first.headers.find("ZQSESSION=");
    if (c != std::string::npos)
      cookie = first.headers.substr(c, first.headers.find_first_of(";\r", c) - c);
    auto session = controller->FindSession(cookie.substr(std::strlen("ZQSESSION=")));
    if (!session) {
      std::fprintf(stderr, "download bench: no session\n");
      return 1;
    }
    // Under the session's lock, and with the thread switched to that session, the component
    // registers the file and returns script text. The 32-character id after "('" becomes the fid
    // of the download URL, and each fetch gets a new one.
    auto nextUrl = [&] {
      session->Lock();
      TIWThreadSessionSwitch sw(session.get());
      auto* dl = static_cast<TIWZQJQDownload*>(session->GetActiveForm()->FindComponent("DL"));
      std::string js = dl->jsDownloadFileName(file.string(), "big.bin");
      std::string fid = js.substr(js.find("('") + 2, 32);
      std::string url = dl->GetMapUrl() + "/?fid=" + fid;
      session->Unlock();
      return url;
    };

    int nginxPort = FreePort();
    TNginx nginx(dir / "nginx", root, nginxPort);
    if (!nginx.Running()) {
      std::fprintf(stderr, "download bench: nginx did not start (scripts/setup.sh installs it)\n");
      return 1;
    }
    // Warm-up (page cache, both servers), then the rounds; the peak resident
    // size is taken over our downloads.
    Fetch(ourPort, nextUrl(), cookie);
    Fetch(nginxPort, "/big.bin");
    // The growth is computed as peak minus the resident size before, and the peak is reset only
    // after that size is read.
    long before = StatusKiB("VmRSS:");
    ResetPeakRSS();
    std::vector<double> ratios, oursTimes, theirTimes;
    for (int round = 0; round < kRounds; ++round) {
      const std::string url = nextUrl();
      TFetch f;
      // The time covers connect, head and the whole body as the client reads it.
      const double ours = Seconds([&] { f = Fetch(ourPort, url, cookie); });
      if (f.status != 200 || f.bodyBytes != kFileSize) {
        std::fprintf(stderr, "download bench: our server sent %llu bytes (status %d)\n",
                     static_cast<unsigned long long>(f.bodyBytes), f.status);
        return 1;
      }
      TFetch g;
      const double theirs = Seconds([&] { g = Fetch(nginxPort, "/big.bin"); });
      if (g.bodyBytes != kFileSize) {
        std::fprintf(stderr, "download bench: nginx sent %llu bytes\n",
                     static_cast<unsigned long long>(g.bodyBytes));
        return 1;
      }
      // Both servers send the same bytes, so nginx's time over ours is our throughput over theirs:
      // 0.4 s for nginx against 0.5 s for ours gives 0.80.
      ratios.push_back(theirs / ours);
      oursTimes.push_back(ours);
      theirTimes.push_back(theirs);
    }
    // Read while the server still runs, so the peak covers only the rounds.
    long peak = StatusKiB("VmHWM:");
    server.Stop();
    const double ours = Median(oursTimes), theirs = Median(theirTimes);
    // Sizes in MiB: 256 divided by the median seconds.
    const double mb = static_cast<double>(kFileSize) / (1 << 20);
    std::printf("# download 256 MiB, median of %d rounds: ours %.0f MB/s, nginx %.0f MB/s\n",
                kRounds, mb / ours, mb / theirs);
    std::printf("download vs_nginx=%.2f\n", Median(ratios));
    std::printf("download rss_growth_kib=%ld\n", peak - before);
  }
  controller->EndAllSessions();
  ZQLibraryShutdown();
  controller->EndAllSessions();
  // The error_code overload reports a failed removal instead of throwing it.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
