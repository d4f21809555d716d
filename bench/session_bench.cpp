// Memory an anonymous visitor makes the server keep: cookieless page loads of
// the showcase's largest page (every demo page on one form, "/"), served in
// process, with the heap in use read before and after. Prints
//
//   anon_session_kib=<n>            kept per cookieless visit
//   anon_session_estimate_kib=<n>   what the server's session budget counts
//   anon_sessions_in_budget=<n>     sessions the default budget holds
//
// and, on stderr, the figures they come from.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demoform.h"
#include "foundation/object.h"
#include "framework/startup.h"
#include "host/http.h"
#include "host/servercontroller.h"
#include "host/sessionmemory.h"

int main() {
  namespace fs = std::filesystem;
  auto controller =
      zq::Owned<zq::TIWServerController>(zq::Create<zq::TIWServerController>(nullptr));
  controller->ContentPath = ZQ_SOURCE_DIR "/webroot";
  controller->CacheDir = (fs::temp_directory_path() /
                          ("zq_session_bench_" + std::to_string(::getpid())))
                             .string();
  zq::ZQLibraryStartup(*controller);
  zqdemo::InstallDemoPages(*controller);

  size_t pageBytes = 0;
  auto visit = [&] {
    zq::THTTPRequest req;
    req.Method = "GET";
    req.URL = "/";
    req.RemoteAddr = "127.0.0.1";
    req.SetHeader("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0 Safari/537.36");
    zq::THTTPReply reply;
    controller->HandleRequest(req, reply);
    if (reply.Code() != 200) {
      std::fprintf(stderr, "session_bench: GET / answered %d\n", reply.Code());
      std::exit(1);
    }
    pageBytes = reply.Body().size();
  };
  // The first visits fill what every later one shares (class tables, caches).
  for (int i = 0; i < 5; ++i) visit();
  const int kVisits = 60;
  const size_t before = zq::ZQHeapInUse();
  const size_t sessionsBefore = controller->SessionCount();
  for (int i = 0; i < kVisits; ++i) visit();
  const size_t after = zq::ZQHeapInUse();
  const size_t made = controller->SessionCount() - sessionsBefore;
  if (before == 0 || made != static_cast<size_t>(kVisits)) {
    std::fprintf(stderr, "session_bench: cannot measure (heap %zu, %zu sessions made)\n", before,
                 made);
    return 1;
  }
  const double kib = after > before ? (after - before) / 1024.0 / kVisits : 0;
  std::printf("anon_session_kib=%.0f\n", kib);
  std::printf("anon_session_estimate_kib=%zu\n", controller->SessionMemory().Estimate() / 1024);
  std::printf("anon_sessions_in_budget=%zu\n", controller->SessionCapacity());
  std::fflush(stdout);
  std::fprintf(stderr,
               "  %d cookieless visits of / (page %zu bytes): heap %zu -> %zu bytes; budget %zu "
               "MiB, anonymous sessions end after %lld s idle\n",
               kVisits, pageBytes, before, after, controller->MaxSessionMemory >> 20,
               static_cast<long long>(controller->AnonymousSessionTimeout.count()));
  controller->EndAllSessions();
  zq::ZQLibraryShutdown();
  std::error_code ec;
  fs::remove_all(controller->CacheDir, ec);
  return 0;
}
