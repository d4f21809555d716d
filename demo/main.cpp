// zq_demo: the demo application. Serves the demo pages (demoform.h) through
// the embedded HTTP server on 127.0.0.1 until SIGINT or SIGTERM: every page at
// "/", each page alone at "/demo/<name>". The runner (framework/runner.h)
// reads the settings:
//
//   zq_demo [--port N] [--address ADDRESS] [--webroot DIR] [--config FILE] [--workers N] [--debug]
#include "demoform.h"
#include "framework/runner.h"

int main(int argc, char** argv) {
  zq::TZQRunOptions options;
  options.AppName = "zq_demo";  // log lines, and the cache folder /tmp/zq_demo_cache_<pid>
  options.Workers = 32;
  // The page router and the lock indicator of every page, once the library
  // has started (the indicator is made of option objects).
  options.Install = [](zq::TIWServerController& controller) {
    zqdemo::InstallDemoPages(controller);
  };
  return zq::ZQRun(argc, argv, options, nullptr);
}
