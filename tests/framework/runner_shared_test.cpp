// The runner's settings for several processes behind a proxy: the shared
// folder (the cache of all processes, kept at stop; upload bodies spooled in
// a folder of the process) and the URL base (the application under a path).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "../host/server_client.h"
#include "framework/runner.h"
#include "host/controls.h"
#include "host/server/server.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

std::string ErrorOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EZQRunError& e) {
    return e.what();
  }
  return "(no error)";
}

struct TFolder {
  fs::path Dir = fs::temp_directory_path() /
                 ("zq_runner_shared_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  TFolder() { fs::create_directories(Dir); }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::string WebRoot() const {
    for (const char* f : {"zq.runtime.min.js", "jq/jquery.min.js", "ui-themes/base/jquery-ui.min.css"}) {
      fs::create_directories((Dir / "webroot" / f).parent_path());
      std::ofstream(Dir / "webroot" / f) << "/* file */\n";
    }
    return (Dir / "webroot").string();
  }
  static inline int n = 0;
};

TIWAppForm* PlainForm(TIWApplication& AApp) {
  auto* f = Create<TIWAppForm>(&AApp);
  f->SetName("SharedForm");
  auto* l = Create<TIWLabel>(f);
  l->SetName("LblShared");
  l->SetParent(f);
  l->SetCaption("served under a base");
  return f;
}

std::string Get(int APort, const std::string& APath) {
  testclient::Raw c(APort);
  if (!c.Ok()) return {};
  c.Send("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return c.ReadUntil("\r\n\r\n__never__");
}

TEST(RunnerSharedSettings, SharedFolderAndUrlBaseFromEveryPlaceAndBadValues) {
  TZQRunOptions o;
  const std::map<std::string, std::string> env{{"ZQ_SHARED_FOLDER", "/srv/shared"},
                                               {"ZQ_URL_BASE", "/env/"}};
  const char* argv[] = {"app", "--url-base", "app/"};
  ASSERT_TRUE(ZQReadRunSettings(o, 3, argv, [&](const char* n) -> const char* {
    auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  }));
  EXPECT_EQ(o.SharedFolder, "/srv/shared");
  EXPECT_EQ(o.URLBase, "/app");  // command line; one leading slash, none at the end

  ZQApplyRunSetting(o, "url_base", "/");
  EXPECT_EQ(o.URLBase, "");  // the root
  ZQApplyRunSetting(o, "url_base", "/shop/v1.2_x~y-z");
  EXPECT_EQ(o.URLBase, "/shop/v1.2_x~y-z");
  // The base goes into every URL and script the pages write: nothing that
  // leaves the path, starts a query or breaks out of an attribute.
  for (const char* bad : {"/../etc", "/a/./b", "/a//b", "/a b", "/a?x=1", "/a#f", "/a\"b",
                          "/<script>", "/a%2e", "/a\\b"})
    EXPECT_NE(ErrorOf([&] { ZQApplyRunSetting(o, "url_base", bad); }).find("is not a path"),
              std::string::npos)
        << bad;
  EXPECT_EQ(o.URLBase, "/shop/v1.2_x~y-z");  // refused values change nothing
  EXPECT_EQ(ErrorOf([&] { ZQApplyRunSetting(o, "shared_folder", " "); }), "shared_folder: empty");
}

TEST(RunnerShared, SharedFolderIsTheCacheKeptAtStopWithAPrivateSpool) {
  TFolder f;
  const std::string shared = (f.Dir / "shared" / "made").string();  // made when missing
  TZQRunOptions o;
  o.AppName = "sharedtest";
  o.Port = 0;
  o.Workers = 2;
  o.WebRoot = f.WebRoot();
  o.SharedFolder = shared;
  std::string spool;
  {
    TZQRunner runner(o, &PlainForm);
    ASSERT_GT(runner.Start(), 0);
    EXPECT_EQ(fs::path(runner.Controller().CacheDir), fs::absolute(shared));
    spool = runner.ServerOptions().SpoolDirectory;
    // Not under the shared folder: a process never touches another's bodies.
    EXPECT_EQ(spool.find(shared), std::string::npos) << spool;
    EXPECT_NE(spool.find(std::to_string(::getpid())), std::string::npos) << spool;
    fs::create_directories(spool);
    std::ofstream(fs::path(shared) / "kept.txt") << "another process's file\n";
    runner.Stop();
  }
  EXPECT_TRUE(fs::exists(fs::path(shared) / "kept.txt"));  // the folder outlives the process
  EXPECT_FALSE(fs::exists(spool));

  // One folder, two names for it: refused before anything starts.
  o.CacheDir = (f.Dir / "cache").string();
  TZQRunner both(o, &PlainForm);
  EXPECT_NE(ErrorOf([&] { both.Start(); }).find("give one of them"), std::string::npos);
  EXPECT_FALSE(both.Running());
}

TEST(RunnerShared, UrlBaseServesThePageAndFilesUnderThePath) {
  TFolder f;
  TZQRunOptions o;
  o.AppName = "basetest";
  o.Port = 0;
  o.Workers = 2;
  o.WebRoot = f.WebRoot();
  o.URLBase = "/app";
  TZQRunner runner(o, &PlainForm);
  const int port = runner.Start();
  ASSERT_GT(port, 0);
  const std::string page = Get(port, "/app/");
  ASSERT_NE(page.find("HTTP/1.1 200"), std::string::npos) << page.substr(0, 300);
  EXPECT_NE(page.find("served under a base"), std::string::npos);
  // The page's own URLs are under the base: the runtime and the callbacks.
  EXPECT_NE(page.find("\"/app/zq.runtime.min.js?v="), std::string::npos);
  EXPECT_EQ(page.find("\"/zq.runtime.min.js"), std::string::npos);
  EXPECT_NE(page.find("/app/$/callback"), std::string::npos);
  EXPECT_NE(Get(port, "/app/zq.runtime.min.js").find("HTTP/1.1 200"), std::string::npos);
  runner.Stop();
}

}  // namespace
}  // namespace zq
