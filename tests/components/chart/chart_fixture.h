// The chart tests' host: a form with a chart and an image control, script
// debugging on demand, callbacks and the chart's plug-in links.
#pragma once

#include <gtest/gtest.h>

#include "components/chart/chart.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "actionmap/map.h"
#include "error_message.h"
#include "events/browserparams.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/imageinterface.h"
#include "host/application.h"
#include "host/http.h"
#include "host/log.h"
#include "host/testing.h"

namespace zq {

// An image control as the chart sees one.
class TTestChartImage : public TIWZQJSContainer, public IIWZQJQCustomImageInterface {
  ZQ_CLASS(TTestChartImage, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
  std::string Source;
  std::string GetImageSource() const override { return Source; }
  void SetImageSource(const std::string& ASource) override { Source = ASource; }
  std::string GetIDJQuery() override { return "$(\"#" + GetHTMLName() + "_IMG\")"; }
};

// One fixture for every chart test file (gtest wants one class per suite):
// in zq, not in an unnamed namespace.
using hosttest::THostFixture;
using test::Message;

// The options a chart writes with nothing set: the default tick formatter as
// the function value it names, the series' empty renderer options.
inline const std::string kDefaultOptions =
    "{axesDefaults:{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}},"
    "seriesDefaults:{rendererOptions:{}}}";

inline std::vector<std::string> gLog;
inline void CaptureLog(const std::string& AMessage) {
  gLog.push_back(AMessage);
}

class Chart : public ::testing::Test {
 protected:
  Chart()
      : host(
            [this](TIWApplication& app) {
              auto* f = Create<TIWAppForm>(&app);
              f->SetName("MainForm");
              chart = Create<TIWZQJQPlot>(f);
              chart->SetName("Chart1");
              chart->SetParent(f);
              image = Create<TTestChartImage>(f);
              image->SetName("Img1");
              image->SetParent(f);
              return f;
            },
            [](TIWServerController& c) { ZQActionMapStartup(&c); }),
        sw(&host.Session()) {}
  void TearDown() override {
    ZQSetChartLog(nullptr);
    ZQActionMapShutdown();
  }
  void Debug(bool AOn) { host.Controller().JavaScriptDebug = AOn; }
  std::vector<std::string> InCallback(const std::function<void()>& AFn) {
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    return host.Callback("Probe").Scripts;
  }
  std::vector<std::string> Links() {
    TStringList l;
    chart->GetScriptLinks(l);
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i)
      if (l.Strings(i).rfind("jqPlot/", 0) == 0) out.push_back(l.Strings(i));
    return out;
  }
  // Set by the form factory while host is built, so declared before it.
  TIWZQJQPlot* chart = nullptr;
  TTestChartImage* image = nullptr;
  THostFixture host;
  TIWThreadSessionSwitch sw;
};

}  // namespace zq
