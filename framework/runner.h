// The runner: what an application's main does, in its order.
//
//   int main(int argc, char** argv) {
//     return zq::ZQRun(argc, argv, {.AppName = "hello"}, [](zq::TIWApplication& app) {
//       return zq::Create<THelloForm>(&app);
//     });
//   }
//
// ZQRun reads the settings (the options given, then a key = value file, then
// the environment, then the command line; a later one wins), checks the web
// root before anything is served, makes the server controller and applies the
// settings, starts the library, starts the embedded HTTP server with the
// controller's own request limits (one set of limits: raising MaxUploadSize
// raises the server's cap), logs one line through the logging hook
// (host/log.h), serves until SIGINT or SIGTERM, then stops the server, ends
// every session, shuts the library down, removes the cache folder it made and
// logs one line more. A setting it refuses, a web root without the client
// runtime or a port it cannot bind is one error line and a non-zero exit code.
//
// Command line, configuration file and environment:
//
//   --port N          port           ZQ_PORT       (0 picks a free one)
//   --address A       address        ZQ_ADDRESS    (default 127.0.0.1)
//   --webroot DIR     webroot        ZQ_WEBROOT
//   --config FILE                    ZQ_CONFIG     (key = value lines, "#" comments)
//   --workers N       workers        ZQ_WORKERS
//   --debug           debug          ZQ_DEBUG      (plain client files, multi-line scripts)
//                     cache_dir      ZQ_CACHE_DIR
//   --shared-folder D shared_folder  ZQ_SHARED_FOLDER (the cache folder of several processes)
//   --url-base P      url_base       ZQ_URL_BASE   (the application under a path, "/app")
//                     theme          ZQ_THEME      (a jQuery UI theme of the web root)
//                     max_request_size / max_upload_size (bytes), session_timeout (seconds)
//
// TZQRunner is the same sequence without the signals, for an application that
// runs its own loop (and for tests): Start, then Stop.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/exception.h"
#include "host/servercontroller.h"

namespace zq {

struct TServerOptions;
class TZQHTTPServer;

struct TZQRunOptions {
  // Names the log lines and the default cache folder.
  std::string AppName = "app";
  std::string Address = "127.0.0.1";
  int Port = 8080;
  // The folder of the client files (an installed package's share/zqjq/webroot).
  std::string WebRoot = "webroot";
  // The image and upload cache; empty: a folder of this run in the system's
  // temporary folder, removed at stop.
  std::string CacheDir;
  // The folder several processes of the application share (behind a proxy
  // that spreads the browsers over them): uploads, files offered for
  // download and the image cache live under it, as under CacheDir, but it is
  // made when missing and never removed at stop, and each process spools
  // upload bodies in a private folder of its own. Empty: CacheDir as above.
  // Not together with CacheDir.
  std::string SharedFolder;
  // The path the application is served under ("/app": pages at "/app/",
  // callbacks, the action map and files below it); empty: the root.
  std::string URLBase;
  int Workers = 8;
  bool Debug = false;
  // The jQuery UI theme every page links (a folder of the web root's theme
  // folder); empty keeps the controller's default.
  std::string Theme;
  // Limits of request bodies; 0 keeps the controller's default. The server
  // takes the controller's values, whatever set them.
  size_t MaxRequestSize = 0;
  size_t MaxUploadSize = 0;
  // Seconds; 0 keeps the controller's default.
  int SessionTimeout = 0;
  // Seconds a stop (SIGTERM, SIGINT) gives the requests in flight to finish
  // before their connections are closed; new connections are refused
  // meanwhile, then every session ends with its hooks.
  int DrainSeconds = 10;
  // Called with the controller before the library starts: further settings.
  std::function<void(TIWServerController&)> Configure;
  // Called after the library started, before the first request: content
  // handlers, components the controller owns.
  std::function<void(TIWServerController&)> Install;
};

using TZQFormFactory = TIWServerController::TMainFormFactory;

// A setting the runner refuses, or a start it cannot make; the message says
// what and how to fix it.
class EZQRunError : public Exception {
  using Exception::Exception;
};

// Reads one setting by its configuration name ("port", "max_upload_size").
// Raises EZQRunError for an unknown name or a value out of range.
void ZQApplyRunSetting(TZQRunOptions& AOptions, std::string_view AKey, std::string_view AValue);
// Reads a configuration text: "key = value" lines, blank lines and "#"
// comments. ASource names it in messages ("app.conf" gives "app.conf:3: ...").
void ZQReadRunConfig(TZQRunOptions& AOptions, std::string_view AText, std::string_view ASource);
// Reads the ZQ_* variables through AGetEnv (getenv's contract: null when unset).
void ZQReadRunEnvironment(TZQRunOptions& AOptions,
                          const std::function<const char*(const char*)>& AGetEnv);
// The whole order: the configuration file (ZQ_CONFIG or --config), the
// environment, the command line. Returns false when the command line asked
// for the usage text (--help), which is then in AUsage.
bool ZQReadRunSettings(TZQRunOptions& AOptions, int argc, const char* const* argv,
                       const std::function<const char*(const char*)>& AGetEnv,
                       std::string* AUsage = nullptr);
// The usage text of the command line.
std::string ZQRunUsage(std::string_view AProgram);

// The web root's check: "" when it serves the client runtime (and the theme
// asked for, if any), otherwise the message with the fix.
std::string ZQCheckWebRoot(const std::string& AWebRoot, bool ADebug, const std::string& ATheme = {});

// The server's options for a controller: address, port and workers from the
// run options, every body and field limit from the controller.
// The folder of upload bodies of this process when its cache is a shared
// folder (in the system's temporary folder, named by the process; removed at
// stop).
std::string ZQPrivateSpoolFolder(const TZQRunOptions& AOptions);

TServerOptions ZQServerOptionsFor(const TIWServerController& AController,
                                  const TZQRunOptions& AOptions);

class TZQRunner {
 public:
  TZQRunner(TZQRunOptions AOptions, TZQFormFactory AFactory);
  ~TZQRunner();  // stops
  TZQRunner(const TZQRunner&) = delete;
  TZQRunner& operator=(const TZQRunner&) = delete;

  // Checks the web root, makes and sets up the controller, starts the
  // library and the server, logs the start. Returns the port it listens on.
  // Raises EZQRunError (after logging it) when it cannot start; nothing is
  // left running then.
  int Start();
  // Stops the server, ends the sessions, shuts the library down, removes the
  // cache folder it made, logs the stop. Safe to call more than once.
  void Stop();
  bool Running() const { return running_; }

  // The controller (after Start) and the server's options (after Start).
  TIWServerController& Controller() { return *controller_; }
  const TServerOptions& ServerOptions() const;
  const TZQRunOptions& Options() const { return options_; }

 private:
  TZQRunOptions options_;
  TZQFormFactory factory_;
  Owned<TIWServerController> controller_;
  std::unique_ptr<TZQHTTPServer> server_;
  std::unique_ptr<TServerOptions> serverOptions_;
  bool running_ = false;
  bool libraryStarted_ = false;
  bool ownCacheDir_ = false;
  std::string ownSpoolDir_;
};

// Reads the settings from argc/argv and the environment over ADefaults, runs
// the application until SIGINT or SIGTERM. Returns the process's exit code:
// 0 after a clean stop (or --help), 1 when it could not start, 2 for a bad
// setting.
int ZQRun(int argc, char** argv, TZQRunOptions ADefaults, TZQFormFactory AFactory);

}  // namespace zq
