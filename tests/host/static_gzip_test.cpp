// Static files with a precompressed copy beside them (NAME.gz, made by the
// web root's set-up): sent to browsers that take gzip, never when stale,
// linked, or asked for a range; Vary and a variant ETag either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/server/compress.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
namespace fs = std::filesystem;

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

struct Root {
  fs::path dir = fs::temp_directory_path() / ("zq_gz_root_" + std::to_string(::getpid()));
  std::string text;
  Root() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (int i = 0; i < 300; ++i) text += "var line" + std::to_string(i) + " = 1;\n";
    Write("app.js", text);
    Write("app.js.gz", GzipBytes(text));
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

TEST(StaticGzip, ThePrecompressedCopyGoesToBrowsersThatTakeIt) {
  Root root;
  THostFixture host(PlainForm,
                    [&](TIWServerController& sc) { sc.ContentPath = root.dir.string(); });
  THTTPReply gz = Ask(host, "gzip, deflate, br");
  EXPECT_EQ(gz.Code(), 200);
  EXPECT_EQ(gz.GetHeader("Content-Encoding"), "gzip");
  EXPECT_EQ(gz.GetHeader("Vary"), "Accept-Encoding");
  EXPECT_NE(gz.ContentType().find("javascript"), std::string::npos) << gz.ContentType();
  EXPECT_TRUE(gz.Body() == GzipBytes(root.text));
  THTTPReply plain = Ask(host, "");
  EXPECT_EQ(plain.GetHeader("Content-Encoding"), "");
  EXPECT_EQ(plain.GetHeader("Vary"), "Accept-Encoding");
  EXPECT_TRUE(plain.Body() == root.text);
  EXPECT_NE(gz.GetHeader("ETag"), plain.GetHeader("ETag"));  // caches keep both apart
  EXPECT_EQ(Ask(host, "gzip;q=0").GetHeader("Content-Encoding"), "");
  // A range is of the file itself.
  THTTPReply part = Ask(host, "gzip", "bytes=0-9");
  EXPECT_EQ(part.Code(), 206);
  EXPECT_EQ(part.GetHeader("Content-Encoding"), "");
  EXPECT_EQ(part.Body(), root.text.substr(0, 10));
}

TEST(StaticGzip, AStaleOrLinkedCopyIsNeverSent) {
  Root root;
  THostFixture host(PlainForm,
                    [&](TIWServerController& sc) { sc.ContentPath = root.dir.string(); });
  // The file changed after its copy was made (an upgrade without the set-up).
  fs::last_write_time(root.dir / "app.js.gz",
                      fs::last_write_time(root.dir / "app.js") - std::chrono::hours(1));
  THTTPReply stale = Ask(host, "gzip");
  EXPECT_EQ(stale.GetHeader("Content-Encoding"), "");
  EXPECT_TRUE(stale.Body() == root.text);
  // A link in the copy's place (it could lead out of the web root).
  fs::remove(root.dir / "app.js.gz");
  const fs::path outside = root.dir.string() + "_outside.gz";
  std::ofstream(outside) << "secret";
  fs::create_symlink(outside, root.dir / "app.js.gz");
  THTTPReply linked = Ask(host, "gzip");
  EXPECT_EQ(linked.GetHeader("Content-Encoding"), "");
  EXPECT_TRUE(linked.Body() == root.text);
  fs::remove(outside);
}

}  // namespace
}  // namespace zq
