// Static files with precompressed copies beside them (NAME.br and NAME.gz,
// made by the web root's set-up): the browser's Accept-Encoding picks one by
// its q-values, brotli first on a tie; a stale copy, a range or a browser
// that takes neither gets the file; Vary and an ETag per coding either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/http.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
namespace fs = std::filesystem;

TEST(AcceptEncoding, QValuesChooseTheCopyAndBrotliWinsTies) {
  // Browsers as they send it.
  EXPECT_EQ(ChooseEncoding("gzip, deflate, br", true, true), "br");
  EXPECT_EQ(ChooseEncoding("gzip, deflate, br, zstd", true, true), "br");
  EXPECT_EQ(ChooseEncoding("gzip, deflate", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("gzip, deflate, br", false, true), "gzip");
  EXPECT_EQ(ChooseEncoding("gzip, deflate, br", true, false), "br");
  EXPECT_EQ(ChooseEncoding("gzip, deflate, br", false, false), "");
  EXPECT_EQ(ChooseEncoding("", true, true), "");
  EXPECT_EQ(ChooseEncoding("identity", true, true), "");
  // q-values: the higher wins, whatever the order; q=0 refuses.
  EXPECT_EQ(ChooseEncoding("br;q=0.5, gzip", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("gzip;q=0.4, br;q=0.41", true, true), "br");
  EXPECT_EQ(ChooseEncoding("gzip;q=1.0, br;q=0.999", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("br;q=0.8, gzip;q=0.8", true, true), "br");
  EXPECT_EQ(ChooseEncoding("br;q=0, gzip;q=0.001", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("br; q=0.000, gzip;q=0", true, true), "");
  EXPECT_EQ(ChooseEncoding("BR;Q=0.9 , GZIP;q=0.5", true, true), "br");
  EXPECT_EQ(ChooseEncoding("x-gzip", true, true), "gzip");
  // "*" stands for what is not named; a coding named with q=0 stays refused.
  EXPECT_EQ(ChooseEncoding("*", true, true), "br");
  EXPECT_EQ(ChooseEncoding("*;q=0.5, gzip", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("br;q=0, *", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("*;q=0, gzip", true, true), "gzip");
  EXPECT_EQ(ChooseEncoding("*;q=0", true, true), "");
  // Hostile or odd text neither crashes nor invents a coding.
  EXPECT_EQ(ChooseEncoding(",,, ;;; q=, br;q=", true, true), "br");
  EXPECT_EQ(ChooseEncoding("brotli, gzipx, b r", true, true), "");
  EXPECT_EQ(ChooseEncoding(std::string(100000, ','), true, true), "");
  EXPECT_EQ(AcceptQuality("gzip;q=0.25, gzip;q=0.5", "gzip"), 500);
  EXPECT_EQ(AcceptQuality("gzip;q=0.0001", "gzip"), 1000);  // not a q: as if absent
  EXPECT_EQ(AcceptQuality("br", "gzip"), 0);
}

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

struct Root {
  fs::path dir = fs::temp_directory_path() / ("zq_br_root_" + std::to_string(::getpid()));
  std::string text = "var x = 1;\n", gz = "gz-bytes", br = "br-bytes";
  Root() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Write("app.js", text);
    Write("app.js.gz", gz);
    Write("app.js.br", br);
  }
  ~Root() { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
};

THTTPReply Ask(THostFixture& host, const std::string& accept, const std::string& range = "") {
  THTTPRequest r = host.MakeRequest("GET", "/app.js");
  if (!accept.empty()) r.SetHeader("Accept-Encoding", accept);
  if (!range.empty()) r.SetHeader("Range", range);
  return host.Send(r);
}

TEST(StaticBrotli, TheBrowsersBestCodingIsSent) {
  Root root;
  THostFixture host(PlainForm, [&](TIWServerController& sc) { sc.ContentPath = root.dir.string(); });
  THTTPReply br = Ask(host, "gzip, deflate, br");
  EXPECT_EQ(br.Code(), 200);
  EXPECT_EQ(br.GetHeader("Content-Encoding"), "br");
  EXPECT_EQ(br.GetHeader("Vary"), "Accept-Encoding");
  EXPECT_NE(br.ContentType().find("javascript"), std::string::npos);
  EXPECT_EQ(br.Body(), root.br);
  THTTPReply gz = Ask(host, "br;q=0.5, gzip");
  EXPECT_EQ(gz.GetHeader("Content-Encoding"), "gzip");
  EXPECT_EQ(gz.Body(), root.gz);
  THTTPReply plain = Ask(host, "identity");
  EXPECT_EQ(plain.GetHeader("Content-Encoding"), "");
  EXPECT_EQ(plain.GetHeader("Vary"), "Accept-Encoding");
  EXPECT_EQ(plain.Body(), root.text);
  // Caches keep the three apart.
  EXPECT_NE(br.GetHeader("ETag"), gz.GetHeader("ETag"));
  EXPECT_NE(br.GetHeader("ETag"), plain.GetHeader("ETag"));
  EXPECT_NE(gz.GetHeader("ETag"), plain.GetHeader("ETag"));
  // A brotli ETag does not make a gzip or plain reply fresh.
  THTTPRequest again = host.MakeRequest("GET", "/app.js");
  again.SetHeader("Accept-Encoding", "gzip");
  again.SetHeader("If-None-Match", br.GetHeader("ETag"));
  EXPECT_EQ(host.Send(again).Code(), 200);
  again.SetHeader("Accept-Encoding", "br");
  EXPECT_EQ(host.Send(again).Code(), 304);
  // A range is of the file itself.
  THTTPReply part = Ask(host, "br", "bytes=0-2");
  EXPECT_EQ(part.Code(), 206);
  EXPECT_EQ(part.GetHeader("Content-Encoding"), "");
  EXPECT_EQ(part.Body(), root.text.substr(0, 3));
}

TEST(StaticBrotli, AStaleOrLinkedCopyIsPassedOver) {
  Root root;
  THostFixture host(PlainForm, [&](TIWServerController& sc) { sc.ContentPath = root.dir.string(); });
  // The file changed after its brotli copy was made: the gzip one is current.
  fs::last_write_time(root.dir / "app.js.br",
                      fs::last_write_time(root.dir / "app.js") - std::chrono::hours(1));
  THTTPReply r = Ask(host, "br, gzip");
  EXPECT_EQ(r.GetHeader("Content-Encoding"), "gzip");
  EXPECT_EQ(r.Body(), root.gz);
  EXPECT_EQ(Ask(host, "br").GetHeader("Content-Encoding"), "");
  // A link in the copy's place (it could lead out of the web root).
  fs::remove(root.dir / "app.js.br");
  const fs::path outside = root.dir.string() + "_outside.br";
  std::ofstream(outside) << "secret";
  fs::create_symlink(outside, root.dir / "app.js.br");
  THTTPReply linked = Ask(host, "br");
  EXPECT_EQ(linked.GetHeader("Content-Encoding"), "");
  EXPECT_EQ(linked.Body(), root.text);
  fs::remove(outside);
}

}  // namespace
}  // namespace zq
