/*
 * Reads run settings from a "name = value" file, the environment and the command line, checks the
 * web root, then runs an HTTP server over a server controller until SIGINT or SIGTERM. Every
 * setting passes through ZQApplyRunSetting, which checks the value and throws EZQRunError naming
 * the key; the file, environment and command-line readers each put their own location in front of
 * that message. Sources are applied file first, then environment, then flags, so later ones
 * overwrite earlier ones. TZQRunner::Start builds the controller, starts the library and the
 * server and undoes that work on failure; Stop takes them down in reverse order and deletes the
 * folders it made itself.
 */
#include "framework/runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/jqcommon.h"
#include "foundation/object.h"
#include "framework/startup.h"
#include "host/log.h"
#include "host/server/server.h"

namespace zq {

namespace {

// Only spaces, tabs, CR and LF are stripped; an all-whitespace input gives an empty string.
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// The whole trimmed text must parse: " 8080 " gives 8080, "80x" fails because end stops before the
// 'x', and "70000" for a port fails the AHigh check. For unsigned T a leading '-' does not parse.
template <class T>
T Number(std::string_view AKey, std::string_view AValue, T ALow, T AHigh) {
  T v{};
  const std::string text = Trim(AValue);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < ALow ||
      v > AHigh)
    throw EZQRunError(std::string(AKey) + ": \"" + text + "\" is not a number from " +
                      std::to_string(ALow) + " to " + std::to_string(AHigh));
  return v;
}

// Only these exact lowercase words are accepted; "True" or "Y" throws.
bool Boolean(std::string_view AKey, std::string_view AValue) {
  const std::string v = Trim(AValue);
  if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  throw EZQRunError(std::string(AKey) + ": \"" + v + "\" is not true or false");
}

// False for directories and missing paths as well as for stat failures.
bool IsFile(const std::string& APath) {
  struct stat st {};
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The environment's names of the settings.
struct TEnvName {
  const char* Env;
  const char* Key;
};
// ZQ_CONFIG is absent because ZQReadRunSettings reads it itself, to find the file before the
// environment is applied.
constexpr TEnvName kEnvNames[] = {
    {"ZQ_PORT", "port"},
    {"ZQ_ADDRESS", "address"},
    {"ZQ_WEBROOT", "webroot"},
    {"ZQ_WORKERS", "workers"},
    {"ZQ_DEBUG", "debug"},
    {"ZQ_CACHE_DIR", "cache_dir"},
    {"ZQ_SHARED_FOLDER", "shared_folder"},
    {"ZQ_URL_BASE", "url_base"},
    {"ZQ_THEME", "theme"},
    {"ZQ_MAX_REQUEST_SIZE", "max_request_size"},
    {"ZQ_MAX_UPLOAD_SIZE", "max_upload_size"},
    {"ZQ_SESSION_TIMEOUT", "session_timeout"},
    {"ZQ_DRAIN_SECONDS", "drain_seconds"},
};

// "/app", "/app/" and "app" give "/app"; "" and "/" the root. Letters,
// digits and "-._~" in segments, none of them "." or "..": the text goes
// into every URL the application writes.
std::string URLBaseSetting(const std::string& AValue) {
  // Trailing slashes go first, so "/app//" becomes "/app" and "/" becomes empty, which stands for
  // the root.
  std::string v = AValue;
  while (!v.empty() && v.back() == '/') v.pop_back();
  if (v.empty()) return {};
  if (v[0] != '/') v.insert(v.begin(), '/');
  size_t start = 1;
  // Walks the segments between slashes; "<=" lets the last segment be read. For "/app/x" (size 6):
  // "app" spans 1..4, "x" spans 5..6, then start becomes 7 and the loop ends. An empty segment, as
  // in "/a//b", fails the check.
  while (start <= v.size()) {
    size_t end = v.find('/', start);
    if (end == std::string::npos) end = v.size();
    const std::string_view seg = std::string_view(v).substr(start, end - start);
    bool plain = !seg.empty() && seg != "." && seg != "..";
    for (char ch : seg)
      if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.' ||
            ch == '_' || ch == '~'))
        plain = false;
    if (!plain)
      throw EZQRunError("url_base: \"" + AValue +
                        "\" is not a path such as /app (letters, digits, -._~ between slashes)");
    start = end + 1;
  }
  return v;
}

void ReadConfigFile(TZQRunOptions& AOptions, const std::string& APath) {
  // Binary mode keeps the bytes as they are; CR is removed later by Trim, line by line.
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw EZQRunError("cannot read the configuration file \"" + APath + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  // The path serves as the source name in error messages.
  ZQReadRunConfig(AOptions, text.str(), APath);
}

}  // namespace

void ZQApplyRunSetting(TZQRunOptions& AOptions, std::string_view AKey, std::string_view AValue) {
  // A ceiling of 2^40 bytes (1 TiB) for both size limits.
  constexpr size_t kMaxBytes = size_t{1} << 40;
  // Every key sees the trimmed value, whichever reader supplied it.
  const std::string value = Trim(AValue);
  if (AKey == "port") {
    AOptions.Port = Number<int>(AKey, value, 0, 65535);
  } else if (AKey == "address") {
    if (value.empty()) throw EZQRunError("address: empty");
    AOptions.Address = value;
  } else if (AKey == "webroot") {
    if (value.empty()) throw EZQRunError("webroot: empty");
    AOptions.WebRoot = value;
  } else if (AKey == "workers") {
    AOptions.Workers = Number<int>(AKey, value, 1, 1024);
  } else if (AKey == "drain_seconds") {
    AOptions.DrainSeconds = Number<int>(AKey, value, 0, 3600);
  } else if (AKey == "debug") {
    AOptions.Debug = Boolean(AKey, value);
  } else if (AKey == "cache_dir") {
    // Empty is allowed here: an empty cache_dir, with no shared folder, makes Start use a folder
    // of its own in the temp directory.
    AOptions.CacheDir = value;
  } else if (AKey == "shared_folder") {
    if (value.empty()) throw EZQRunError("shared_folder: empty");
    AOptions.SharedFolder = value;
  } else if (AKey == "url_base") {
    AOptions.URLBase = URLBaseSetting(value);
  } else if (AKey == "theme") {
    // A folder name of the web root's theme folder, never a path.
    if (value.empty() || value.find_first_of("/\\") != std::string::npos || value[0] == '.')
      throw EZQRunError("theme: \"" + value + "\" is not a theme name");
    // Rejecting a leading '.' also keeps out "." and "..".
    AOptions.Theme = value;
  } else if (AKey == "max_request_size") {
    AOptions.MaxRequestSize = Number<size_t>(AKey, value, 1, kMaxBytes);
  } else if (AKey == "max_upload_size") {
    AOptions.MaxUploadSize = Number<size_t>(AKey, value, 1, kMaxBytes);
  } else if (AKey == "session_timeout") {
    // From 1 second to one week (604800 seconds).
    AOptions.SessionTimeout = Number<int>(AKey, value, 1, 7 * 24 * 3600);
  } else {
    // Keys are case-sensitive; "Port" lands here.
    throw EZQRunError("unknown setting \"" + std::string(AKey) + "\"");
  }
}

void ZQReadRunConfig(TZQRunOptions& AOptions, std::string_view AText, std::string_view ASource) {
  size_t pos = 0;
  int number = 0;
  // "<=" reads a last line with no newline; text ending in '\n' yields one more empty line, which
  // is skipped.
  while (pos <= AText.size()) {
    size_t end = AText.find('\n', pos);
    if (end == std::string_view::npos) end = AText.size();
    // Trim removes a CR left by CRLF line ends, and leading spaces before '#'.
    const std::string line = Trim(AText.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::string(ASource) + ":" + std::to_string(number) + ": ";
    // Only the first '=' splits, so a value may itself hold '='.
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      throw EZQRunError(where + "expected \"name = value\", found \"" + line + "\"");
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    if (key.empty()) throw EZQRunError(where + "a setting without a name");
    try {
      ZQApplyRunSetting(AOptions, key, std::string_view(line).substr(eq + 1));
    } catch (const EZQRunError& e) {
      // A file error reads, for example, "app.conf:3: port: \"x\" is not a number from 0 to
      // 65535".
      throw EZQRunError(where + e.what());
    }
  }
}

// AGetEnv is passed in so the lookup can be replaced; null means unset. A variable set to an empty
// string is applied, so ZQ_ADDRESS="" throws "ZQ_ADDRESS: address: empty".
void ZQReadRunEnvironment(TZQRunOptions& AOptions,
                          const std::function<const char*(const char*)>& AGetEnv) {
  for (const TEnvName& n : kEnvNames) {
    const char* v = AGetEnv(n.Env);
    if (!v) continue;
    try {
      ZQApplyRunSetting(AOptions, n.Key, v);
    } catch (const EZQRunError& e) {
      throw EZQRunError(std::string(n.Env) + ": " + e.what());
    }
  }
}

// Text returned for --help by ZQReadRunSettings.
std::string ZQRunUsage(std::string_view AProgram) {
  return "usage: " + std::string(AProgram) +
         " [--port N] [--address ADDRESS] [--webroot DIR] [--config FILE] [--workers N] "
         "[--debug] [--shared-folder DIR] [--url-base PATH]\n"
         "  --port N           port to listen on (0 picks a free one)\n"
         "  --address ADDRESS  address to listen on (default 127.0.0.1)\n"
         "  --webroot DIR      folder of the client files\n"
         "  --config FILE      settings, one \"name = value\" a line\n"
         "  --workers N        worker threads\n"
         "  --debug            plain (not minified) client files and multi-line scripts\n"
         "  --shared-folder DIR  the folder the application's processes share (uploads,\n"
         "                     downloads, image cache)\n"
         "  --url-base PATH    serve the application under PATH (e.g. /app)\n"
         "Settings of the file and the environment (ZQ_<NAME>): port, address, webroot,\n"
         "workers, debug, cache_dir, shared_folder, url_base, theme, max_request_size,\n"
         "max_upload_size, session_timeout, drain_seconds; the command line wins over the environment,\n"
         "which wins over the file.\n";
}

// Two passes over argv: the first only looks for --help and --config, so the file can be read
// before the environment and the flags override it. Returns false, with the usage text in AUsage
// when that is non-null, if help was asked for; nothing has been read at that point.
bool ZQReadRunSettings(TZQRunOptions& AOptions, int argc, const char* const* argv,
                       const std::function<const char*(const char*)>& AGetEnv,
                       std::string* AUsage) {
  // The configuration file first (the command line's, else the environment's).
  std::string config;
  // A --config flag overrides ZQ_CONFIG, and of several --config flags the last one wins.
  if (const char* c = AGetEnv("ZQ_CONFIG")) config = c;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      if (AUsage) *AUsage = ZQRunUsage(argc > 0 ? argv[0] : "app");
      return false;
    }
    if (a == "--config") {
      if (i + 1 >= argc) throw EZQRunError("--config needs a value");
      config = argv[++i];
    }
  }
  if (!config.empty()) ReadConfigFile(AOptions, config);
  ZQReadRunEnvironment(AOptions, AGetEnv);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--debug") {
      AOptions.Debug = true;
      continue;
    }
    // "--bind" is another name for address; --config has a null key so its value is skipped in
    // this pass.
    static constexpr std::pair<const char*, const char*> kValued[] = {
        {"--port", "port"},       {"--address", "address"}, {"--bind", "address"},
        {"--webroot", "webroot"}, {"--workers", "workers"}, {"--config", nullptr},
        {"--shared-folder", "shared_folder"}, {"--url-base", "url_base"}};
    const char* key = nullptr;
    bool known = false;
    for (const auto& [flag, k] : kValued)
      if (a == flag) {
        known = true;
        key = k;
      }
    if (!known) throw EZQRunError("unknown option \"" + a + "\" (--help lists them)");
    // The next argument is always taken as the value, even when it starts with "--".
    if (i + 1 >= argc) throw EZQRunError(a + " needs a value");
    const std::string value = argv[++i];
    if (!key) continue;  // --config, read above
    try {
      ZQApplyRunSetting(AOptions, key, value);
    } catch (const EZQRunError& e) {
      // "port: ..." is said as "--port: ...".
      std::string_view m = e.what();
      const std::string prefix = std::string(key) + ": ";
      if (m.substr(0, prefix.size()) == prefix) m.remove_prefix(prefix.size());
      throw EZQRunError(a + ": " + std::string(m));
    }
  }
  return true;
}

// Returns an empty string when the web root is usable, else a message with advice. The runtime and
// jQuery file names follow ADebug: plain files when true, minified when false.
std::string ZQCheckWebRoot(const std::string& AWebRoot, bool ADebug, const std::string& ATheme) {
  const char* runtime = ADebug ? "zq.runtime.js" : "zq.runtime.min.js";
  const char* jquery = ADebug ? "jq/jquery.js" : "jq/jquery.min.js";
  const std::string fix =
      "; run scripts/setup.sh in the library's source tree, or pass --webroot with the "
      "installed package's share/zqjq/webroot";
  if (!std::filesystem::is_directory(AWebRoot))
    return "the web root \"" + AWebRoot + "\" is not a folder" + fix;
  for (const char* f : {runtime, jquery})
    if (!IsFile(AWebRoot + "/" + f))
      return "the web root \"" + AWebRoot + "\" holds no client runtime (" + f + " is missing)" +
             fix;
  // A theme is checked only when one is named; it must hold jquery-ui.min.css under the theme
  // folder.
  if (!ATheme.empty() && !IsFile(AWebRoot + "/" + ZQThemeUrlBase + ATheme + "/jquery-ui.min.css"))
    return "the web root \"" + AWebRoot + "\" has no jQuery UI theme \"" + ATheme +
           "\" (no " + ZQThemeUrlBase + ATheme + "/jquery-ui.min.css); name one of its " +
           ZQThemeUrlBase + " folders";
  return {};
}

TServerOptions ZQServerOptionsFor(const TIWServerController& AController,
                                  const TZQRunOptions& AOptions) {
  TServerOptions s;
  s.BindAddress = AOptions.Address;
  s.Port = AOptions.Port;
  s.Workers = AOptions.Workers;
  // Limits come from the controller, not the options, so values changed by the Configure and
  // Install hooks are the ones the server enforces.
  s.MaxRequestBytes = AController.MaxRequestSize;
  s.MaxUploadBytes = AController.MaxUploadSize;
  s.MaxFields = AController.MaxFields;
  s.ScriptName = AController.ScriptName;
  // Large upload bodies are spooled beside the controller's cache; with a
  // shared folder in a folder of this process only.
  s.SpoolDirectory = AOptions.SharedFolder.empty() ? AController.CacheDir + "/spool"
                                                   : ZQPrivateSpoolFolder(AOptions);
  return s;
}

std::string ZQPrivateSpoolFolder(const TZQRunOptions& AOptions) {
  // Named by app name and process ID, so processes sharing a folder each spool into a folder of
  // their own.
  return (std::filesystem::temp_directory_path() /
          (AOptions.AppName + "_spool_" + std::to_string(::getpid())))
      .string();
}

// ---------------------------------------------------------------- runner

TZQRunner::TZQRunner(TZQRunOptions AOptions, TZQFormFactory AFactory)
    : options_(std::move(AOptions)), factory_(std::move(AFactory)) {}

// Stops a running server when the runner goes out of scope; after an explicit Stop this does
// nothing.
TZQRunner::~TZQRunner() { Stop(); }

const TServerOptions& TZQRunner::ServerOptions() const {
  // Before Start this returns default-constructed options.
  static const TServerOptions none;
  return serverOptions_ ? *serverOptions_ : none;
}

int TZQRunner::Start() {
  // Calling Start again returns the port already bound. Port 0 asks for a free port, and the port
  // returned is the bound one.
  if (running_) return server_->Port();
  const std::string app = options_.AppName;
  try {
    const std::string problem = ZQCheckWebRoot(options_.WebRoot, options_.Debug, options_.Theme);
    if (!problem.empty()) throw EZQRunError(problem);
    controller_ = Owned<TIWServerController>(Create<TIWServerController>(nullptr));
    TIWServerController& c = *controller_;
    c.ContentPath = options_.WebRoot;
    c.JavaScriptDebug = options_.Debug;
    // Thrown after the controller exists; the catch below releases it.
    if (!options_.SharedFolder.empty() && !options_.CacheDir.empty())
      throw EZQRunError("cache_dir and shared_folder name the same folder: give one of them");
    // Only a cache folder this process invented is deleted by Stop.
    ownCacheDir_ = options_.CacheDir.empty() && options_.SharedFolder.empty();
    if (!options_.SharedFolder.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(options_.SharedFolder, ec);
      if (!std::filesystem::is_directory(options_.SharedFolder))
        throw EZQRunError("shared_folder: cannot make the folder \"" + options_.SharedFolder +
                          "\"" + (ec ? ": " + ec.message() : std::string()));
      // Absolute: the components' paths must not change with the working folder.
      c.CacheDir = std::filesystem::absolute(options_.SharedFolder).lexically_normal().string();
      // Recorded so Stop removes it.
      ownSpoolDir_ = ZQPrivateSpoolFolder(options_);
    } else {
      c.CacheDir = ownCacheDir_ ? (std::filesystem::temp_directory_path() /
                                   (app + "_cache_" + std::to_string(::getpid())))
                                      .string()
                                : options_.CacheDir;
    }
    c.URLBase = options_.URLBase;
    if (!options_.Theme.empty()) c.Theme = options_.Theme;
    // A zero setting leaves the controller's own default.
    if (options_.MaxRequestSize) c.MaxRequestSize = options_.MaxRequestSize;
    if (options_.MaxUploadSize) c.MaxUploadSize = options_.MaxUploadSize;
    if (options_.SessionTimeout) c.SessionTimeout = std::chrono::seconds(options_.SessionTimeout);
    if (factory_) c.SetMainFormFactory(factory_);
    // Configure runs before ZQLibraryStartup and Install after it; the server options are built
    // only after both.
    if (options_.Configure) options_.Configure(c);
    ZQLibraryStartup(c);
    libraryStarted_ = true;
    if (options_.Install) options_.Install(c);
    serverOptions_ = std::make_unique<TServerOptions>(ZQServerOptionsFor(c, options_));
    // The handler holds the controller by reference, so controller_ must outlive server_; Stop and
    // the catch below release server_ first.
    server_ = std::make_unique<TZQHTTPServer>(
        [&c](THTTPRequest& req, THTTPReply& reply) { c.HandleRequest(req, reply); },
        *serverOptions_);
    const int port = server_->Start();
    running_ = true;
    ZQLogEvent("start", app + ": serving http://" + options_.Address + ":" + std::to_string(port) +
                            options_.URLBase + "/ (web root \"" + options_.WebRoot + "\")");
    return port;
  } catch (const std::exception& e) {
    ZQLogEvent("start", app + ": cannot start: " + e.what(), true);
    server_.reset();
    // The library is shut down only if its startup completed.
    if (libraryStarted_) {
      controller_->EndAllSessions();
      ZQLibraryShutdown();
      libraryStarted_ = false;
    }
    controller_.reset();
    if (dynamic_cast<const EZQRunError*>(&e)) throw;
    // Other exceptions are rethrown as EZQRunError, so callers catch a single type.
    throw EZQRunError(e.what());
  }
}

void TZQRunner::Stop() {
  // Clearing running_ first makes a second Stop, such as the one from the destructor, a no-op.
  if (!running_) return;
  running_ = false;
  // Requests in flight finish (within the bound) before anything ends.
  server_->Drain(std::chrono::seconds(options_.DrainSeconds));
  server_->Stop();
  // Logged while the library's hook is still in place.
  ZQLogEvent("stop", options_.AppName + ": stopped after " +
                         std::to_string(server_->RequestsServed()) + " requests");
  // Sessions end before the library shuts down, and both happen before the folders are deleted.
  controller_->EndAllSessions();
  ZQLibraryShutdown();
  libraryStarted_ = false;
  if (ownCacheDir_) {
    std::error_code ec;
    // The error_code form keeps a failed delete from throwing, which matters when Stop runs from
    // the destructor.
    std::filesystem::remove_all(controller_->CacheDir, ec);
  }
  if (!ownSpoolDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(ownSpoolDir_, ec);
    ownSpoolDir_.clear();
  }
  server_.reset();
  controller_.reset();
}

// Exit codes: 0 after --help or a signal-driven stop, 2 for a settings error, 1 when Start fails.
// Settings come from the process environment through std::getenv.
int ZQRun(int argc, char** argv, TZQRunOptions ADefaults, TZQFormFactory AFactory) {
  const std::string program = argc > 0 ? argv[0] : "app";
  std::string usage;
  try {
    if (!ZQReadRunSettings(ADefaults, argc, argv, [](const char* n) { return std::getenv(n); },
                           &usage)) {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
  } catch (const EZQRunError& e) {
    ZQLogEvent("start", ADefaults.AppName + ": " + e.what(), true);
    return 2;
  }

  // SIGINT and SIGTERM are taken by sigwait below, on this thread only:
  // blocked before any other thread starts, so the workers inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigset_t previous;
  // The old mask is saved so every exit path below restores it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);

  TZQRunner runner(std::move(ADefaults), std::move(AFactory));
  try {
    runner.Start();
  } catch (const EZQRunError&) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return 1;  // logged by Start
  }
  int sig = 0;
  // The main thread blocks here until SIGINT or SIGTERM arrives.
  sigwait(&stopSignals, &sig);
  ZQLogEvent("stop", runner.Options().AppName + ": " +
                         (sig == SIGINT ? "interrupted" : "terminated") + ", stopping");
  // The runner's destructor then finds it stopped and does nothing.
  runner.Stop();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return 0;
}

}  // namespace zq
