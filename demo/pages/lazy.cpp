// Lazy loading: a page that starts without a chart and adds charts by callback, loading the chart's
// files only then.
// Documented in docs/components/rerender.md.
// - "Add chart" makes a chart in the handler and sends it with the lazy
//   method: the client loader fetches the stylesheets and scripts the page
//   does not have yet, then inserts the chart and runs the after-load script;
// - a second chart finds the files in the page and loads nothing.
#include <string>

#include "components/chart/chart.h"
#include "demoform.h"
#include "foundation/format.h"
#include "framework/rerender.h"
#include "framework/scriptcontainer.h"

namespace zqdemo {

using namespace zq;

namespace {

class TLazyPage : public TDemoPage {
 public:
  static constexpr int kMaxCharts = 4;

  int Build(TDemoForm& AForm, int ATop) override {
    form_ = &AForm;
    DemoLabel(AForm, "LblLazyTitle", "Lazy loading", 16, ATop, 300);
    DemoButton(AForm, "BtnLazyAdd", "Add chart", 16, ATop + 30, 110, [this] { AddChart(); });
    status_ = DemoLabel(AForm, "LblLazyStatus", "no chart", 140, ATop + 34, 400);
    host_ = Create<TIWZQJSContainer>(&AForm);
    host_->SetName("LazyHost");
    host_->SetParent(&AForm);
    host_->SetBounds(16, ATop + 66, 860, 250);
    return 330;
  }

 private:
  void AddChart() {
    if (charts_ == kMaxCharts) {
      status_->SetCaption("that is enough charts");
      return;
    }
    ++charts_;
    auto* c = Create<TIWZQJQPlot>(form_);
    c->SetName(Format("LazyChart%d", charts_));
    c->SetParent(host_);
    c->SetBounds(8 + (charts_ - 1) * 210, 8, 200, 220);
    c->SetJQPlotData(Format("[[[1,%d],[2,%d],[3,%d]]]", charts_, charts_ * 3, charts_ * 2));
    c->GetJQPlotOptions()->GetTitle()->SetText(Format("Chart %d", charts_));
    // The after-load script runs in the browser once the chart is in place.
    RenderRegionAsync(c, rramLazyLoadMethod, true,
                      "window.ZQLazyCharts = (window.ZQLazyCharts || 0) + 1;", "");
    status_->SetCaption(Format("%d chart(s)", charts_));
  }

  TDemoForm* form_ = nullptr;
  TIWZQJSContainer* host_ = nullptr;
  TIWLabel* status_ = nullptr;
  int charts_ = 0;
};

}  // namespace

ZQDEMO_PAGE(TLazyPage, "lazy", 96);

}  // namespace zqdemo
