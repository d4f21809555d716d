// Dynamic: parts of a page created, replaced and removed by the server during a callback.
// Documented in docs/components/rerender.md.
// - "Add panel" makes a panel holding a chart, a context menu and an upload
//   button in the handler and sends it to the page (RenderRegionAsync);
// - "Replace chart" frees the panel's chart and sends a chart of another type
//   in its place; "Remove panel" frees the panel, which takes its plug-ins
//   out of the page;
// - "Replace edits" gives the edit boxes new values on the server and sends
//   their region again: the new inputs replace the old ones, and the next
//   callback carries each value once.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "components/chart/chart.h"
#include "components/contextmenu/contextmenu.h"
#include "components/upload/upload.h"
#include "demoform.h"
#include "events/browserparams.h"
#include "foundation/format.h"
#include "foundation/stringlist.h"
#include "framework/rerender.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"

namespace zqdemo {

using namespace zq;
namespace fs = std::filesystem;

namespace {

class TDynamicPage : public TDemoPage {
 public:
  int Build(TDemoForm& AForm, int ATop) override {
    form_ = &AForm;
    DemoLabel(AForm, "LblDynTitle", "Dynamic", 16, ATop, 300);
    DemoButton(AForm, "BtnDynAdd", "Add panel", 16, ATop + 30, 110, [this] { AddPanel(); });
    DemoButton(AForm, "BtnDynReplace", "Replace chart", 134, ATop + 30, 120,
               [this] { ReplaceChart(); });
    DemoButton(AForm, "BtnDynRemove", "Remove panel", 262, ATop + 30, 120,
               [this] { RemovePanel(); });
    status_ = DemoLabel(AForm, "LblDynStatus", "no panel", 400, ATop + 34, 420);
    clicked_ = DemoLabel(AForm, "LblDynClick", "no point clicked", 16, ATop + 64, 400);
    menuResult_ = DemoLabel(AForm, "LblDynMenu", "no menu command", 430, ATop + 64, 400);

    // The panels go into this container.
    host_ = Create<TIWZQJSContainer>(&AForm);
    host_->SetName("DynHost");
    host_->SetParent(&AForm);
    host_->SetBounds(16, ATop + 96, 860, 330);

    // Edit boxes whose region is sent again with values set on the server.
    const int top = ATop + 440;
    edits_ = Create<TIWZQJSContainer>(&AForm);
    edits_->SetName("DynEdits");
    edits_->SetParent(&AForm);
    edits_->SetBounds(16, top, 420, 40);
    for (int i = 0; i < 2; ++i) {
      auto* e = Create<TIWEdit>(&AForm);
      e->SetName(Format("DynEdit%d", i + 1));
      e->SetParent(edits_);
      e->SetBounds(8 + i * 200, 6, 180, 24);
      e->SetText(Format("first %d", i + 1));
      edit_[i] = e;
    }
    DemoButton(AForm, "BtnDynEdits", "Replace edits", 450, top + 6, 120, [this] {
      ++round_;
      for (int i = 0; i < 2; ++i) edit_[i]->SetText(Format("server %d.%d", round_, i + 1));
      RenderRegionAsync(edits_, false, false, true);
    });
    DemoButton(AForm, "BtnDynValues", "Send values", 580, top + 6, 110, [this] {
      values_->SetCaption(Format("received %s | %s", edit_[0]->GetText(), edit_[1]->GetText()));
    });
    values_ = DemoLabel(AForm, "LblDynValues", "nothing received", 16, top + 48, 600);
    return top + 80 - ATop;
  }

 private:
  void AddPanel() {
    if (panel_) {
      status_->SetCaption("the panel is already there");
      return;
    }
    ++panels_;
    panel_ = Create<TIWZQJSContainer>(form_);
    panel_->SetName("DynPanel");
    panel_->SetParent(host_);
    panel_->SetBounds(8, 8, 840, 310);
    auto* caption = Create<TIWLabel>(panel_);
    caption->SetName("DynPanelCaption");
    caption->SetParent(panel_);
    caption->SetBounds(8, 4, 400, 20);
    caption->SetCaption(Format("Panel %d: right-click here for its menu", panels_));

    chart_ = MakeChart(false);

    menu_ = Create<TIWZQJQContextMenu>(panel_);
    menu_->SetName("DynMenu");
    TIWZQJQContextMenuItem* item = menu_->GetJQContextMenuOptions()->GetItems()->Add();
    item->SetCaption("Ping the server");
    item->SetIcon("edit");
    item->OnCallback([this](const TContextMenuEvent& e) {
      menuResult_->SetCaption("menu " + e.Key + " on panel " + std::to_string(panels_));
    });
    panel_->SetContextMenu(menu_);

    upload_ = Create<TIWZQJQFileUpload>(panel_);
    upload_->SetName("DynUpload");
    upload_->SetParent(panel_);
    upload_->SetBounds(460, 30, 200, 28);
    upload_->GetJQFileUploadOptions()->SetUploadButtonText("Upload a file");
    upload_->GetJQFileUploadOptions()->SetUploadPath(UploadPath());
    upload_->OnUploadComplete(
        [this](const TUploadCompleteEvent&) { status_->SetCaption(Received()); });

    RenderRegionAsync(panel_, false);
    status_->SetCaption(Format("panel %d added", panels_));
  }

  void ReplaceChart() {
    if (!panel_) {
      status_->SetCaption("no panel");
      return;
    }
    const bool bars = !chartBars_;
    Free(chart_);
    chart_ = MakeChart(bars);
    RenderRegionAsync(chart_, false);
    status_->SetCaption(bars ? "bar chart" : "line chart");
  }

  void RemovePanel() {
    if (!panel_) {
      status_->SetCaption("no panel");
      return;
    }
    // The menu goes first, while the panel still names it: its plug-in is
    // destroyed for the panel's selector.
    Free(menu_);
    Free(panel_);  // sends the removal of the panel and of its plug-ins
    panel_ = nullptr;
    chart_ = nullptr;
    menu_ = nullptr;
    upload_ = nullptr;
    status_->SetCaption("no panel");
  }

  TIWZQJQPlot* MakeChart(bool ABars) {
    chartBars_ = ABars;
    auto* c = Create<TIWZQJQPlot>(panel_);
    c->SetName(ABars ? "DynBars" : "DynLine");
    c->SetParent(panel_);
    c->SetBounds(8, 30, 420, 270);
    c->SetJQPlotData(ABars ? "[[[1,4],[2,7],[3,2],[4,9]]]" : "[[[1,2],[2,5],[3,3],[4,8]]]");
    TIWZQJQPlotOptions* o = c->GetJQPlotOptions();
    o->GetTitle()->SetText(ABars ? "Bars" : "Line");
    if (ABars) o->GetSeriesDefaults()->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
    c->OnDataClick([this, ABars](const TChartClickEvent& e) {
      clicked_->SetCaption(
          Format("%s point %d, value %g", ABars ? "bar" : "line", e.PointIndex, e.Value));
    });
    return c;
  }

  static std::string UploadPath() {
    static const fs::path dir = [] {
      fs::path d = fs::temp_directory_path() / ("zq_demo_dynamic_" + std::to_string(::getpid()));
      fs::create_directories(d);
      return d;
    }();
    return dir.string();
  }
  // "received NAME (N bytes)" for every file that arrived, by name.
  static std::string Received() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(UploadPath()))
      if (e.is_regular_file() && e.path().filename().string().rfind(".upload-", 0) != 0)
        names.push_back(Format("%s (%u bytes)", e.path().filename().string(),
                               static_cast<unsigned long long>(e.file_size())));
    std::sort(names.begin(), names.end());
    std::string r = "received";
    for (const std::string& n : names) r += " " + n;
    return r;
  }

  TDemoForm* form_ = nullptr;
  TIWZQJSContainer* host_ = nullptr;
  TIWZQJSContainer* panel_ = nullptr;
  TIWZQJQPlot* chart_ = nullptr;
  TIWZQJQContextMenu* menu_ = nullptr;
  TIWZQJQFileUpload* upload_ = nullptr;
  TIWZQJSContainer* edits_ = nullptr;
  TIWEdit* edit_[2] = {};
  TIWLabel* status_ = nullptr;
  TIWLabel* clicked_ = nullptr;
  TIWLabel* menuResult_ = nullptr;
  TIWLabel* values_ = nullptr;
  bool chartBars_ = false;
  int panels_ = 0;
  int round_ = 0;
};

}  // namespace

ZQDEMO_PAGE(TDynamicPage, "dynamic", 95);

}  // namespace zqdemo
