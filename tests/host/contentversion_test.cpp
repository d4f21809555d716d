// The "?v=" of the files the host links follows the file's bytes: a changed
// file gets a new one (an npm upgrade reaches browsers that cached the old
// file for a year), unchanged bytes keep theirs, and a path that is not a
// file of the web root gets the fallback without leaving the root.
#include "host/contentversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/servercontroller.h"
#include "host/testing.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

struct Root {
  fs::path dir = fs::temp_directory_path() / ("zq_cv_root_" + std::to_string(::getpid()));
  Root() {
    fs::remove_all(dir);
    fs::create_directories(dir / "jq");
  }
  ~Root() { fs::remove_all(dir); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
  }
};

bool IsHex12(const std::string& v) {
  return v.size() == 12 && v.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(ContentVersion, FollowsTheFilesBytes) {
  Root root;
  root.Write("jq/plugin.min.js", "var a = 1;");
  const std::string first = ZQContentVersion(root.dir.string(), "jq/plugin.min.js", "1.0");
  EXPECT_TRUE(IsHex12(first)) << first;
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "/jq/plugin.min.js", "1.0"), first);
  // An upgrade of the same size: only the bytes differ.
  root.Write("jq/plugin.min.js", "var a = 2;");
  const std::string second = ZQContentVersion(root.dir.string(), "jq/plugin.min.js", "1.0");
  EXPECT_TRUE(IsHex12(second));
  EXPECT_NE(second, first);
  // The same bytes again: the same URL, still in the browsers' caches.
  root.Write("jq/plugin.min.js", "var a = 1;");
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq/plugin.min.js", "1.0"), first);
  // Another file with the same bytes has the same version; one with others not.
  root.Write("jq/other.js", "var a = 1;");
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq/other.js", "1.0"), first);
}

TEST(ContentVersion, WhatIsNotAFileOfTheRootGetsTheFallback) {
  Root root;
  root.Write("jq/.hidden.js", "x");
  std::ofstream(root.dir.string() + "_outside.js") << "secret";
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq/missing.js", "1.0"), "1.0");
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq/.hidden.js", "1.0"), "1.0");
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq", "1.0"), "1.0");  // a folder
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "../" + root.dir.filename().string() + "_outside.js",
                             "1.0"),
            "1.0");
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq/../../x.js", "1.0"), "1.0");
  EXPECT_EQ(ZQContentVersion("", "jq/a.js", "1.0"), "1.0");
  // A FIFO in the web root neither hangs the page nor gets a hash.
  ASSERT_EQ(::mkfifo((root.dir / "jq" / "pipe.js").c_str(), 0600), 0);
  EXPECT_EQ(ZQContentVersion(root.dir.string(), "jq/pipe.js", "1.0"), "1.0");
  fs::remove(root.dir.string() + "_outside.js");
}

TEST(ContentVersion, TheCacheIsBounded) {
  Root root;
  for (size_t i = 0; i <= kMaxContentVersions; ++i) {
    root.Write("f" + std::to_string(i) + ".js", std::to_string(i));
    EXPECT_TRUE(IsHex12(ZQContentVersion(root.dir.string(), "f" + std::to_string(i) + ".js", "")));
  }
  EXPECT_LE(ZQContentVersionsKept(), kMaxContentVersions);
  EXPECT_GE(ZQContentVersionsKept(), 1u);
}

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

TEST(ContentVersion, TheHostsLinksCarryIt) {
  Root root;
  root.Write("zq.runtime.min.js", "/* runtime */ var zq = {};");
  hosttest::THostFixture host(PlainForm, [&](TIWServerController& sc) {
    sc.ContentPath = root.dir.string();
    sc.FileVersion = "9.9";
  });
  const std::string v = ZQContentVersion(root.dir.string(), "zq.runtime.min.js", "");
  ASSERT_TRUE(IsHex12(v));
  EXPECT_EQ(gServerController->FileURL("zq.runtime.min.js"), "/zq.runtime.min.js?v=" + v);
  const std::string page = host.FirstPage().Body();
  EXPECT_NE(page.find("/zq.runtime.min.js?v=" + v + "\""), std::string::npos);
  // Files the root does not have keep the release's number.
  EXPECT_EQ(gServerController->FileURL("jq/jquery.min.js"), "/jq/jquery.min.js?v=9.9");
  // A new runtime, and the next page links the new bytes.
  root.Write("zq.runtime.min.js", "/* runtime 2 */ var zq = {};");
  const std::string page2 = host.Get("/").Body();
  ASSERT_NE(page2.find("<!DOCTYPE html>"), std::string::npos);
  EXPECT_EQ(page2.find("/zq.runtime.min.js?v=" + v + "\""), std::string::npos);
  EXPECT_NE(page2.find("/zq.runtime.min.js?v=" +
                       ZQContentVersion(root.dir.string(), "zq.runtime.min.js", "") + "\""),
            std::string::npos);
}

}  // namespace
}  // namespace zq
