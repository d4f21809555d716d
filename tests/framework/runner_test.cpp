// The runner: its settings (file, environment, command line, in that order),
// the messages of bad settings, the web-root check before serving, one set of
// limits for the server and the controller, the log lines of start and stop,
// and a clean stop on SIGTERM and SIGINT.
#include "framework/runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../host/server_client.h"
#include "host/controls.h"
#include "host/log.h"
#include "host/server/server.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

using TEnv = std::map<std::string, std::string>;

// Returns a lookup that captures AEnv by reference, so the map has to outlive every call; a braced
// temporary passed straight into a reading call lasts until the end of that full expression, which
// covers the read.
std::function<const char*(const char*)> EnvOf(const TEnv& AEnv) {
  return [&AEnv](const char* name) -> const char* {
    auto it = AEnv.find(name);
    return it == AEnv.end() ? nullptr : it->second.c_str();
  };
}

// Only EZQRunError is caught and turned into its message; any other exception goes on to the test.
// A normal return gives "(no error)", which never matches an expected message.
std::string ErrorOf(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EZQRunError& e) {
    return e.what();
  }
  return "(no error)";
}

// A scratch folder, removed with the object.
struct TScratch {
  fs::path Dir;
  TScratch() {
    // The process id and the counter keep folders apart, both between scratch objects in one
    // process and between test processes running at the same time.
    Dir = fs::temp_directory_path() / ("zq_runner_test_" + std::to_string(::getpid()) + "_" +
                                       std::to_string(counter++));
    fs::create_directories(Dir);
  }
  ~TScratch() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  // Makes the parent folders first and writes in binary mode, so "\r\n" line ends reach the file
  // as given. Returns the full path for use as a setting value.
  std::string Write(const std::string& ARel, const std::string& AText) const {
    fs::path p = Dir / ARel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << AText;
    return p.string();
  }
  static inline int counter = 0;
};

// A web root with the files the check asks for.
std::string MakeWebRoot(const TScratch& AScratch) {
  // Exactly the three files that ZQCheckWebRoot accepts for a non-debug run with the "base" theme.
  // The debug files and other themes are left out on purpose.
  AScratch.Write("webroot/zq.runtime.min.js", "// runtime\n");
  AScratch.Write("webroot/jq/jquery.min.js", "// jquery\n");
  AScratch.Write("webroot/ui-themes/base/jquery-ui.min.css", "/* theme */\n");
  return (AScratch.Dir / "webroot").string();
}

// Collects every log record while it lives.
struct TLogCapture {
  std::mutex Lock;
  std::vector<TZQLogRecord> Records;
  TZQLogHook Previous;
  TLogCapture() {
    // ZQSetLogHook hands back the hook it replaces, and the destructor puts it back. The lock
    // guards Records, because the hook and Of can run at the same time.
    Previous = ZQSetLogHook([this](const TZQLogRecord& r) {
      std::lock_guard<std::mutex> g(Lock);
      Records.push_back(r);
    });
  }
  ~TLogCapture() { ZQSetLogHook(Previous); }
  // Returns copies of the records whose Where equals AWhere, such as "start" or "stop", in the
  // order they were logged.
  std::vector<TZQLogRecord> Of(const std::string& AWhere) {
    std::lock_guard<std::mutex> g(Lock);
    std::vector<TZQLogRecord> r;
    for (const auto& rec : Records)
      if (rec.Where == AWhere) r.push_back(rec);
    return r;
  }
};

TIWAppForm* PlainForm(TIWApplication& AApp) {
  auto* f = Create<TIWAppForm>(&AApp);
  f->SetName("RunnerForm");
  auto* l = Create<TIWLabel>(f);
  l->SetName("LblRunner");
  l->SetParent(f);
  l->SetCaption("served by the runner");
  return f;
}

std::string Get(int APort, const std::string& APath) {
  testclient::Raw c(APort);
  // An empty string means no connection could be made; the serving test uses this to show that
  // nothing listens after Stop.
  if (!c.Ok()) return {};
  // "Connection: close" asks the server to end the connection after one reply, so the read
  // collects the whole response.
  c.Send("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return c.ReadUntil("\r\n\r\n__never__");
}

// ------------------------------------------------------------- settings

TEST(RunnerSettings, FileThenEnvironmentThenCommandLine) {
  TScratch s;
  const std::string conf = s.Write("app.conf",
                                   "# the application's settings\n"
                                   "port = 9000\n"
                                   "\n"
                                   "  address=0.0.0.0  \n"
                                   "workers = 3\r\n"
                                   "max_upload_size = 200000000\n"
                                   "theme = redmond\n"
                                   "drain_seconds = 3\n");
  // Three layers set the port: the file gives 9000, ZQ_PORT gives 9100 and "--port" gives 9200.
  // The later layer wins, so 9200 is expected.
  TEnv env{{"ZQ_CONFIG", conf}, {"ZQ_PORT", "9100"}, {"ZQ_DEBUG", "yes"}};
  TZQRunOptions o;
  const char* argv[] = {"app", "--port", "9200", "--webroot", "/srv/web"};
  ASSERT_TRUE(ZQReadRunSettings(o, 5, argv, EnvOf(env)));
  EXPECT_EQ(o.Port, 9200);           // command line over environment over file
  EXPECT_EQ(o.Address, "0.0.0.0");   // file, trimmed
  EXPECT_EQ(o.Workers, 3);           // file, "\r\n" line end
  EXPECT_EQ(o.MaxUploadSize, 200000000u);
  EXPECT_EQ(o.Theme, "redmond");
  EXPECT_EQ(o.DrainSeconds, 3);
  EXPECT_TRUE(o.Debug);              // environment
  EXPECT_EQ(o.WebRoot, "/srv/web");  // command line

  // --config on the command line replaces the environment's file.
  const std::string other = s.Write("other.conf", "port = 7000\n");
  TZQRunOptions o2;
  const char* argv2[] = {"app", "--config", other.c_str()};
  // The environment's file would give workers = 3, so the default of 8 shows that only the file
  // named by "--config" was read.
  ASSERT_TRUE(ZQReadRunSettings(o2, 3, argv2, EnvOf({{"ZQ_CONFIG", conf}})));
  EXPECT_EQ(o2.Port, 7000);
  EXPECT_EQ(o2.Workers, 8);  // the other file's settings are not read

  // Defaults given by the application stay where nothing overrides them.
  TZQRunOptions o3;
  // Values set before reading are the application's defaults. With no file, environment or
  // options, they pass through unchanged.
  o3.Port = 4321;
  o3.AppName = "hello";
  const char* argv3[] = {"hello"};
  ASSERT_TRUE(ZQReadRunSettings(o3, 1, argv3, EnvOf({})));
  EXPECT_EQ(o3.Port, 4321);
  EXPECT_EQ(o3.Address, "127.0.0.1");

  std::string usage;
  const char* help[] = {"hello", "--help"};
  // "--help" makes the read return false and fills the usage text; the program name in it comes
  // from argv[0].
  EXPECT_FALSE(ZQReadRunSettings(o3, 2, help, EnvOf({}), &usage));
  EXPECT_NE(usage.find("usage: hello [--port N] [--address ADDRESS]"), std::string::npos);
}

TEST(RunnerSettings, BadLinesAndValuesAreClearErrors) {
  TZQRunOptions o;
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "port = 80\nport 81\n", "app.conf"); }),
            "app.conf:2: expected \"name = value\", found \"port 81\"");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "\n\n# c\nprot = 80\n", "app.conf"); }),
            "app.conf:4: unknown setting \"prot\"");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "port = 80x\n", "a.conf"); }),
            "a.conf:1: port: \"80x\" is not a number from 0 to 65535");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "port = 70000", "a.conf"); }),
            "a.conf:1: port: \"70000\" is not a number from 0 to 65535");
  // A negative value is refused outright rather than wrapped into the range.
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "port = -1", "a.conf"); }),
            "a.conf:1: port: \"-1\" is not a number from 0 to 65535");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, " = 3", "a.conf"); }),
            "a.conf:1: a setting without a name");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "workers = 0", "a.conf"); }),
            "a.conf:1: workers: \"0\" is not a number from 1 to 1024");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "debug = maybe", "a.conf"); }),
            "a.conf:1: debug: \"maybe\" is not true or false");
  // A theme is a folder name of the web root, never a path out of it.
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "theme = ../../etc", "a.conf"); }),
            "a.conf:1: theme: \"../../etc\" is not a theme name");
  EXPECT_EQ(ErrorOf([&] { ZQReadRunConfig(o, "max_upload_size = 0", "a.conf"); }),
            "a.conf:1: max_upload_size: \"0\" is not a number from 1 to 1099511627776");
  // Nothing of a refused line is taken.
  EXPECT_EQ(o.Port, 80);

  // Errors from the environment are prefixed with the variable name, then the setting name.
  EXPECT_EQ(ErrorOf([&] { ZQReadRunEnvironment(o, EnvOf({{"ZQ_PORT", "eighty"}})); }),
            "ZQ_PORT: port: \"eighty\" is not a number from 0 to 65535");
  const char* unknown[] = {"app", "--prot", "80"};
  // Command-line errors carry no file or line prefix; they name the option itself.
  EXPECT_EQ(ErrorOf([&] { ZQReadRunSettings(o, 3, unknown, EnvOf({})); }),
            "unknown option \"--prot\" (--help lists them)");
  const char* missing[] = {"app", "--port"};
  EXPECT_EQ(ErrorOf([&] { ZQReadRunSettings(o, 2, missing, EnvOf({})); }),
            "--port needs a value");
  const char* bad[] = {"app", "--workers", "many"};
  EXPECT_EQ(ErrorOf([&] { ZQReadRunSettings(o, 3, bad, EnvOf({})); }),
            "--workers: \"many\" is not a number from 1 to 1024");
  const char* noFile[] = {"app", "--config", "/nonexistent/zq.conf"};
  EXPECT_EQ(ErrorOf([&] { ZQReadRunSettings(o, 3, noFile, EnvOf({})); }),
            "cannot read the configuration file \"/nonexistent/zq.conf\"");
}

// ------------------------------------------------------------- web root

TEST(RunnerWebRoot, MissingRuntimeIsAnErrorWithTheFixBeforeServing) {
  TScratch s;
  const std::string empty = (s.Dir / "empty").string();
  fs::create_directories(empty);
  // An empty result means the web root is fine. Otherwise the message states what is missing and
  // how to set it up.
  const std::string msg = ZQCheckWebRoot(empty, false);
  EXPECT_NE(msg.find("holds no client runtime (zq.runtime.min.js is missing)"), std::string::npos)
      << msg;
  EXPECT_NE(msg.find("run scripts/setup.sh"), std::string::npos) << msg;
  EXPECT_NE(ZQCheckWebRoot((s.Dir / "none").string(), false).find("is not a folder"),
            std::string::npos);

  const std::string root = MakeWebRoot(s);
  EXPECT_EQ(ZQCheckWebRoot(root, false), "");
  // The third argument names the jQuery UI theme folder to look for; "base" is present in this web
  // root.
  EXPECT_EQ(ZQCheckWebRoot(root, false, "base"), "");
  // Debug serves the plain files, which this web root lacks.
  EXPECT_NE(ZQCheckWebRoot(root, true).find("zq.runtime.js is missing"), std::string::npos);
  EXPECT_NE(ZQCheckWebRoot(root, false, "redmond").find("has no jQuery UI theme \"redmond\""),
            std::string::npos);

  // The runner refuses to start: logged once, nothing listens, nothing stays.
  TLogCapture log;
  TZQRunOptions o;
  o.AppName = "t";
  o.Port = 0;
  o.WebRoot = empty;
  TZQRunner runner(o, &PlainForm);
  // Start throws after the check fails. Exactly one error record is logged, and no global
  // controller is left behind.
  EXPECT_THROW(runner.Start(), EZQRunError);
  EXPECT_FALSE(runner.Running());
  auto start = log.Of("start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_TRUE(start[0].Error);
  EXPECT_NE(start[0].Message.find("t: cannot start: the web root"), std::string::npos);
  EXPECT_EQ(gServerController, nullptr);
}

// ------------------------------------------------------------- serving

TEST(Runner, ServesLogsStartAndStopAndRemovesItsCache) {
  TScratch s;
  TLogCapture log;
  TZQRunOptions o;
  o.AppName = "t";
  o.Port = 0;
  o.Workers = 2;
  o.WebRoot = MakeWebRoot(s);
  std::string cache;
  // Configure is handed the controller before serving, so the test learns the cache folder the
  // runner chose.
  o.Configure = [&](TIWServerController& c) { cache = c.CacheDir; };
  {
    TZQRunner runner(o, &PlainForm);
    const int port = runner.Start();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(fs::path(cache).is_absolute());
    const std::string page = Get(port, "/");
    EXPECT_NE(page.find("HTTP/1.1 200"), std::string::npos) << page;
    EXPECT_NE(page.find("served by the runner"), std::string::npos);
    // A subfolder means the cache removal at destruction has to be recursive.
    fs::create_directories(cache + "/upload");  // as an upload makes it
    runner.Stop();
    // The second Stop neither logs a second "stop" record nor fails.
    runner.Stop();  // twice is harmless
    EXPECT_TRUE(Get(port, "/").empty());  // nothing listens any more
  }
  EXPECT_FALSE(fs::exists(cache));
  auto start = log.Of("start");
  auto stop = log.Of("stop");
  ASSERT_EQ(start.size(), 1u);
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_FALSE(start[0].Error);
  EXPECT_EQ(start[0].Message.rfind("t: serving http://127.0.0.1:", 0), 0u) << start[0].Message;
  // One request: the GET before Stop. The GET after Stop never connects, so it is not counted.
  EXPECT_EQ(stop[0].Message, "t: stopped after 1 requests");
  // The formatted line has 24 characters before the level field, and then the fixed session, path
  // and where fields.
  EXPECT_EQ(ZQFormatLogRecord(stop[0]).find(" zq info session=- path=- where=stop t: stopped"),
            24u)
      << ZQFormatLogRecord(stop[0]);
}

TEST(Runner, OneSetOfLimitsForServerAndController) {
  TScratch s;
  TZQRunOptions o;
  o.AppName = "t";
  o.Port = 0;
  o.Workers = 2;
  o.WebRoot = MakeWebRoot(s);
  // The request size given in the options reaches both the controller and the server options.
  o.MaxRequestSize = 4000;
  // Raising the controller's upload limit raises the server's cap with it.
  o.Configure = [](TIWServerController& c) {
    // Limits set in Configure are copied into the server options once Start is called.
    c.MaxUploadSize = 300u * 1024 * 1024;
    c.MaxFields = 77;
  };
  TZQRunner runner(o, &PlainForm);
  const int port = runner.Start();
  EXPECT_EQ(runner.Controller().MaxRequestSize, 4000u);
  EXPECT_EQ(runner.ServerOptions().MaxRequestBytes, 4000u);
  EXPECT_EQ(runner.ServerOptions().MaxUploadBytes, 300u * 1024 * 1024);
  EXPECT_EQ(runner.ServerOptions().MaxFields, 77u);
  EXPECT_EQ(runner.ServerOptions().SpoolDirectory, runner.Controller().CacheDir + "/spool");
  // The server itself refuses a page body over the controller's limit.
  testclient::Raw c(port);
  ASSERT_TRUE(c.Ok());
  // A 5000-byte form body exceeds the 4000-byte request limit, so the server answers 413.
  c.Send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 5000\r\n\r\n" +
         std::string(5000, 'a'));
  EXPECT_NE(c.ReadUntil("\r\n").find("413"), std::string::npos);
}

TEST(Runner, PortInUseIsAnErrorAndLeavesNothingStarted) {
  TScratch s;
  TLogCapture log;
  TZQRunOptions o;
  o.AppName = "t";
  o.Port = 0;
  o.Workers = 1;
  o.WebRoot = MakeWebRoot(s);
  TZQRunner first(o, &PlainForm);
  // Port 0 lets the first runner pick a free port. Giving that port to the second runner makes its
  // bind fail.
  o.Port = first.Start();
  TZQRunner second(o, &PlainForm);
  EXPECT_THROW(second.Start(), EZQRunError);
  EXPECT_FALSE(second.Running());
  // Both starts log one "start" record each; only the second is an error.
  ASSERT_EQ(log.Of("start").size(), 2u);
  EXPECT_TRUE(log.Of("start")[1].Error);
  // The first still serves.
  EXPECT_NE(Get(o.Port, "/").find("served by the runner"), std::string::npos);
}

// ZQRun in a child process: it serves until the signal, then stops cleanly.
TEST(Runner, StopsCleanlyOnSigtermAndSigint) {
  TScratch s;
  const std::string root = MakeWebRoot(s);
  for (int sig : {SIGTERM, SIGINT}) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(out[0]);
      const int fd = out[1];
      // In the child, each log record goes through the pipe as "where message", one line per
      // record, so the parent can read them.
      ZQSetLogHook([fd](const TZQLogRecord& r) {
        const std::string line = r.Where + " " + r.Message + "\n";
        (void)!::write(fd, line.data(), line.size());
      });
      std::string rootArg = root;
      // Seven entries; the count passed to ZQRun below must match.
      const char* argv[] = {"child", "--port", "0", "--webroot", rootArg.c_str(), "--workers", "1"};
      TZQRunOptions o;
      o.AppName = "child";
      ::_exit(ZQRun(7, const_cast<char**>(argv), o, &PlainForm));
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    // Reads until the marker shows up or the pipe returns end of file or an error. "__end__" is
    // never written, so the later call reads until the child's end of the pipe closes.
    auto readUntil = [&](const std::string& marker) {
      while (text.find(marker) == std::string::npos) {
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
      }
    };
    readUntil("\n");
    ASSERT_NE(text.find("start child: serving http://127.0.0.1:"), std::string::npos) << text;
    const int port = std::atoi(text.c_str() + text.find("127.0.0.1:") + 10);
    EXPECT_NE(Get(port, "/").find("served by the runner"), std::string::npos);
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child has exited and the parent closed its write end earlier, so this read ends at end
    // of file with all the stop lines in hand.
    readUntil("__end__");
    ::close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(text.find(sig == SIGTERM ? "stop child: terminated, stopping"
                                       : "stop child: interrupted, stopping"),
              std::string::npos)
        << text;
    // One request: the GET made before the signal.
    EXPECT_NE(text.find("stop child: stopped after 1 requests"), std::string::npos) << text;
  }
}

TEST(Runner, BadSettingExitsWithTwoAndOneLogLine) {
  TLogCapture log;
  const char* argv[] = {"app", "--port", "http"};
  TZQRunOptions o;
  o.AppName = "app";
  // A bad setting makes ZQRun return 2 without serving. Its single "start" record carries the app
  // name before the message.
  EXPECT_EQ(ZQRun(3, const_cast<char**>(argv), o, &PlainForm), 2);
  auto start = log.Of("start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].Message, "app: --port: \"http\" is not a number from 0 to 65535");
  EXPECT_TRUE(start[0].Error);
}

}  // namespace
}  // namespace zq
