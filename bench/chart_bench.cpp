// Chart data and page: 200,000 [x, y] points served through a chart's GetData
// action of the embedded server (the streamed handler writes them point by
// point) and through a bare cpp-httplib server that writes the same points
// with RapidJSON's Writer, fetched by the same client (cpp-httplib's, which
// counts the bytes and keeps none) on 127.0.0.1, in alternating rounds; then
// the peak memory a 1,000,000-point reply adds to the process; then the page
// of a chart holding the 200,000 points, rendered N times. Prints
//   chart data vs_rapidjson_httplib=<median over the rounds of their time / ours>
//   chart data rss_growth_kib_1m=<peak resident memory added by the reply, KiB>
//   chart page render_ms=<median time of one page>
#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "actionmap/map.h"
#include "bench_timing.h"
#include "components/chart/chart.h"
#include "framework/startup.h"
#include "host/application.h"
#include "host/server/server.h"
#include "host/servercontroller.h"

using namespace zq;

namespace {

constexpr int kPoints = 200000;
constexpr int kMemoryPoints = 1000000;
constexpr int kDataRounds = 11;  // each: ours, then theirs
constexpr int kPageRuns = 9;

// The points the next data reply serves.
std::atomic<int> gPoints{kPoints};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
long StatusKiB(const std::string& AField) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(AField + ":", 0) == 0) return std::stol(line.substr(AField.size() + 1));
  return -1;
}

// Sets the peak (VmHWM) back to the present resident size.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Y(int i) {
  return i * 0.25 + (i % 7) * 0.125;
}

std::string RapidPoints() {
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  w.StartArray();
  w.StartArray();
  for (int i = 0; i < kPoints; ++i) {
    w.StartArray();
    w.Int(i);
    w.Double(Y(i));
    w.EndArray();
  }
  w.EndArray();
  w.EndArray();
  return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace

int main() {
  const std::string pageData = RapidPoints();
  bool remote = true;  // the first form serves remote data, the later ones hold the data
  auto controller = Owned<TIWServerController>(Create<TIWServerController>(nullptr));
  ZQLibraryStartup(*controller);
  controller->SetMainFormFactory([&](TIWApplication& app) -> TIWAppForm* {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    auto* chart = Create<TIWZQJQPlot>(f);
    chart->SetName("Chart1");
    chart->SetParent(f);
    if (remote) {
      chart->SetOnGetJQPlotDataStream(
          TIWZQJQPlotGetDataStreamEvent(chart, [](TObject*, TZQChartDataStream& AData) {
            AData.AddSeries(gPoints.load(), [](std::size_t i, TZQChartDataWriter& w) {
              w.BeginArray();
              w.Integer(static_cast<long long>(i));
              w.Number(Y(static_cast<int>(i)));
              w.EndArray();
            });
          }));
    } else {
      chart->SetJQPlotData(pageData);
    }
    return f;
  });
  TServerOptions options;
  options.Port = 0;
  options.Workers = 2;
  TZQHTTPServer server([&](THTTPRequest& q, THTTPReply& r) { controller->HandleRequest(q, r); },
                       options);
  const int ourPort = server.Start();

  // Theirs: cpp-httplib with RapidJSON's Writer.
  httplib::Server bare;
  bare.Get("/points", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(RapidPoints(), "application/json");
  });
  const int theirPort = bare.bind_to_any_port("127.0.0.1");
  std::thread bareThread([&] { bare.listen_after_bind(); });

  httplib::Client ours("127.0.0.1", ourPort);
  httplib::Client theirs("127.0.0.1", theirPort);
  for (httplib::Client* c : {&ours, &theirs}) {
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
  }
  int rc = 0;
  auto first = ours.Get("/");
  std::smatch m;
  std::string cookie;
  std::string page = first ? first->body : std::string();
  if (first) {
    std::string setCookie = first->get_header_value("Set-Cookie");
    cookie = setCookie.substr(0, setCookie.find(';'));
  }
  if (!first || !std::regex_search(page, m, std::regex("ID([0-9A-F]{32})ActionGetData"))) {
    std::fprintf(stderr, "chart bench: no data URL in the page\n");
    rc = 1;
  } else {
    const std::string url = "/IWZQJQ/ID" + m[1].str() + "ActionGetData";
    const httplib::Headers headers{{"Cookie", cookie}};
    // Each reply is counted as it arrives and kept nowhere.
    auto fetch = [](httplib::Client& c, const std::string& path, const httplib::Headers& h,
                    std::string* head = nullptr) -> std::size_t {
      std::size_t bytes = 0;
      auto r = c.Get(path, h, [&](const char* data, std::size_t n) {
        if (head && head->size() < 64) head->append(data, std::min<std::size_t>(n, 64));
        bytes += n;
        return true;
      });
      return r && r->status == 200 ? bytes : 0;
    };
    std::vector<double> ourTimes, theirTimes, ratios;
    std::size_t ourBytes = 0, theirBytes = 0;
    std::string ourHead;
    for (int round = 0; round < kDataRounds && rc == 0; ++round) {
      auto t0 = benchtiming::Clock::now();
      ourBytes = fetch(ours, url, headers, round == 0 ? &ourHead : nullptr);
      const double ourTime = std::chrono::duration<double>(benchtiming::Clock::now() - t0).count();
      t0 = benchtiming::Clock::now();
      theirBytes = fetch(theirs, "/points", {});
      const double theirTime =
          std::chrono::duration<double>(benchtiming::Clock::now() - t0).count();
      if (ourBytes == 0 || theirBytes == 0) {
        std::fprintf(stderr, "chart bench: a data request failed (%zu, %zu bytes)\n", ourBytes,
                     theirBytes);
        rc = 1;
      }
      ourTimes.push_back(ourTime);
      theirTimes.push_back(theirTime);
      ratios.push_back(theirTime / ourTime);
    }
    if (rc == 0 && ourHead.rfind("[[[0,0],[1,0.375],", 0) != 0) {
      std::fprintf(stderr, "chart bench: unexpected data \"%s\"\n", ourHead.c_str());
      rc = 1;
    }
    if (rc == 0) {
      std::printf(
          "# chart data %d points, %d rounds: ours %.1f ms (%zu bytes), rapidjson+httplib %.1f ms "
          "(%zu bytes), medians\n",
          kPoints, kDataRounds, Median(ourTimes) * 1e3, ourBytes, Median(theirTimes) * 1e3,
          theirBytes);
      std::printf("chart data vs_rapidjson_httplib=%.2f\n", Median(ratios));

      // The peak memory one large reply adds to the process (server and
      // client both live here; the client keeps no byte of the body).
      gPoints = kMemoryPoints;
      const bool reset = ResetPeak();
      const long before = reset ? StatusKiB("VmRSS") : StatusKiB("VmHWM");
      const std::size_t bigBytes = fetch(ours, url, headers);
      const long peak = StatusKiB("VmHWM");
      gPoints = kPoints;
      if (bigBytes == 0 || before < 0 || peak < 0) {
        std::fprintf(stderr, "chart bench: the 1,000,000-point reply failed\n");
        rc = 1;
      } else {
        std::printf("# chart data %d points: %zu bytes, peak resident memory %ld KiB -> %ld KiB\n",
                    kMemoryPoints, bigBytes, before, peak);
        std::printf("chart data rss_growth_kib_1m=%ld\n", std::max(0L, peak - before));
      }
    }

    // The page of a chart that holds the points.
    remote = false;
    std::vector<double> times;
    for (int i = 0; i < kPageRuns; ++i) {
      httplib::Client c("127.0.0.1", ourPort);
      c.set_read_timeout(30);
      const auto t0 = benchtiming::Clock::now();
      auto r = c.Get("/");
      times.push_back(
          std::chrono::duration<double, std::milli>(benchtiming::Clock::now() - t0).count());
      if (!r || r->status != 200 || r->body.size() < pageData.size()) {
        std::fprintf(stderr, "chart bench: the page did not render\n");
        rc = 1;
        break;
      }
    }
    if (rc == 0) {
      std::sort(times.begin(), times.end());
      std::printf("chart page render_ms=%.1f\n", times[times.size() / 2]);
    }
  }
  bare.stop();
  bareThread.join();
  server.Stop();
  controller->EndAllSessions();
  ZQLibraryShutdown();
  return rc;
}
