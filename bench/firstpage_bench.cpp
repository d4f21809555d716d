// The bytes of a first visit of the hello page (examples/hello: a button, a
// label and a jqPlot chart): the page and every script and stylesheet it
// links, as they come over the wire (heads and bodies), from the embedded
// server with the project's web root. Fetched twice in the same run, once
// as a browser that takes "gzip, deflate, br" and once as one that takes no
// coding. Prints
//   first_page_bytes vs_uncompressed=<bytes with compression / bytes without>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_http.h"
#include "components/chart/chart.h"
#include "framework/startup.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/server/server.h"
#include "host/servercontroller.h"

namespace {

using namespace zq;

class THelloForm : public TIWAppForm {
  ZQ_CLASS(THelloForm, TIWAppForm)
 public:
  using TIWAppForm::TIWAppForm;
  void AfterConstruction() override {
    TIWAppForm::AfterConstruction();
    SetName("HelloForm");
    Title = "Hello, zqjq";
    Flow.Kind = TZQFlowLayout::TKind::Column;
    Flow.Padding = 16;
    auto* button = Create<TIWButton>(this);
    button->SetName("BtnHello");
    button->SetParent(this);
    button->SetCaption("Say hello");
    auto* label = Create<TIWLabel>(this);
    label->SetName("LblHello");
    label->SetParent(this);
    label->SetCaption("Not clicked yet");
    button->OnAsyncClick = TNotifyEvent(this, [label](TObject*) { label->SetCaption("Hello"); });
    auto* chart = Create<TIWZQJQPlot>(this);
    chart->SetName("ChartHello");
    chart->SetParent(this);
    chart->SetBounds(0, 0, 340, 240);
    chart->SetJQPlotData("[[[1,4],[2,7],[3,2],[4,9]]]");
    chart->GetJQPlotOptions()->GetTitle()->SetText("Orders by quarter");
    chart->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  }
};
ZQ_IMPLEMENT_CLASS(THelloForm) {}

struct TFetch {
  int status = 0;
  std::string head, body;
  size_t wireBytes = 0;  // head and body as they came
};

// One GET with "Connection: close", read to the end.
TFetch Fetch(int port, const std::string& target, const std::string& accept) {
  TFetch r;
  const int s = BenchSendGet(
      port, target, accept.empty() ? std::string() : "Accept-Encoding: " + accept + "\r\n");
  if (s < 0) return r;
  std::string all;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(s, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  ::close(s);
  r.wireBytes = all.size();
  const size_t end = all.find("\r\n\r\n");
  if (end == std::string::npos || all.size() < 12) return r;
  r.status = std::atoi(all.c_str() + 9);
  r.head = all.substr(0, end);
  r.body = all.substr(end + 4);
  return r;
}

std::string Unescape(std::string s) {
  for (size_t p; (p = s.find("&amp;")) != std::string::npos;) s.replace(p, 5, "&");
  return s;
}

// A first visit: the page, then each script and stylesheet it links (each
// once, as a browser's cache would have it). The bytes, or 0 on a failure.
size_t Visit(int port, const std::string& accept, size_t& files) {
  TFetch page = Fetch(port, "/", accept);
  if (page.status != 200) {
    std::fprintf(stderr, "first page bench: the page answered %d\n", page.status);
    return 0;
  }
  std::string html = page.body;
  if (page.head.find("Content-Encoding:") != std::string::npos) {
    // Compressed: the links are read from an uncompressed copy of the same page.
    html = Fetch(port, "/", "").body;
  }
  size_t total = page.wireBytes;
  static const std::regex link(R"re(<(?:script[^>]*\ssrc|link[^>]*\shref)="(/[^"]*)")re");
  std::set<std::string> seen;
  files = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator();
       ++it) {
    const std::string url = Unescape((*it)[1].str());
    if (!seen.insert(url).second) continue;
    TFetch f = Fetch(port, url, accept);
    if (f.status != 200) {
      std::fprintf(stderr, "first page bench: %s answered %d\n", url.c_str(), f.status);
      return 0;
    }
    total += f.wireBytes;
    ++files;
  }
  return total;
}

}  // namespace

int main() {
  auto controller = Owned<TIWServerController>(Create<TIWServerController>(nullptr));
  controller->ContentPath = ZQ_SOURCE_DIR "/webroot";
  ZQLibraryStartup(*controller);
  controller->SetMainFormFactory(
      [](TIWApplication& app) -> TIWAppForm* { return Create<THelloForm>(&app); });
  TServerOptions options;
  options.Port = 0;
  options.Workers = 2;
  int status = 0;
  {
    TZQHTTPServer server([&](THTTPRequest& q, THTTPReply& r) { controller->HandleRequest(q, r); },
                         options);
    const int port = server.Start();
    size_t filesPlain = 0, filesCompressed = 0;
    const size_t plain = Visit(port, "", filesPlain);
    const size_t compressed = Visit(port, "gzip, deflate, br", filesCompressed);
    server.Stop();
    if (plain == 0 || compressed == 0 || filesPlain != filesCompressed || filesPlain == 0) {
      std::fprintf(stderr, "first page bench: incomplete visits (%zu and %zu files)\n", filesPlain,
                   filesCompressed);
      status = 1;
    } else {
      std::printf("# first visit of the hello page, %zu files: %zu bytes compressed, %zu without\n",
                  filesPlain + 1, compressed, plain);
      std::printf("first_page_bytes vs_uncompressed=%.2f\n",
                  static_cast<double>(compressed) / static_cast<double>(plain));
    }
  }
  controller->EndAllSessions();
  ZQLibraryShutdown();
  controller->EndAllSessions();
  return status;
}
