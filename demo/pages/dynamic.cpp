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
#include "host/controls.h"
#include "host/flow.h"
#include "host/flowcontrols.h"

namespace zqdemo {

using namespace zq;
namespace fs = std::filesystem;

namespace {

class TDynamicPage : public TDemoPage {
 public:
  // The parts flow: the panel buttons and their results, the container the
  // panels go into, then the edits, their buttons and the values received.
  int Build(TDemoForm& AForm, int) override {
    form_ = &AForm;
    ZQFlowLabel(form_, "LblDynTitle", "Dynamic", &AForm);
    auto* buttons = ZQFlowRow(form_, "DynButtons", &AForm);
    ZQFlowButton(form_, "BtnDynAdd", "Add panel", buttons, 110, [this] { AddPanel(); });
    ZQFlowButton(form_, "BtnDynReplace", "Replace chart", buttons, 120, [this] { ReplaceChart(); });
    ZQFlowButton(form_, "BtnDynRemove", "Remove panel", buttons, 120, [this] { RemovePanel(); });
    status_ = ZQFlowLabel(form_, "LblDynStatus", "no panel", buttons);
    auto* results = ZQFlowRow(form_, "DynResults", &AForm);
    results->Flow.Gap = 24;
    clicked_ = ZQFlowLabel(form_, "LblDynClick", "no point clicked", results);
    menuResult_ = ZQFlowLabel(form_, "LblDynMenu", "no menu command", results);

    // The panels go into this container.
    host_ = Create<TIWZQJSContainer>(&AForm);
    host_->SetName("DynHost");
    host_->SetParent(&AForm);
    host_->Flow.Kind = TZQFlowLayout::TKind::Column;
    host_->SetBounds(0, 0, 860, 330);

    // Edit boxes whose region is sent again with values set on the server.
    auto* row = ZQFlowRow(form_, "DynEditRow", &AForm);
    edits_ = Create<TIWZQJSContainer>(&AForm);
    edits_->SetName("DynEdits");
    edits_->SetParent(row);
    edits_->Flow.Kind = TZQFlowLayout::TKind::Row;
    edits_->Flow.Gap = 12;
    for (int i = 0; i < 2; ++i) {
      auto* e = Create<TIWEdit>(&AForm);
      e->SetName(Format("DynEdit%d", i + 1));
      e->SetParent(edits_);
      e->SetBounds(0, 0, 180, 24);
      e->SetText(Format("first %d", i + 1));
      edit_[i] = e;
    }
    ZQFlowButton(form_, "BtnDynEdits", "Replace edits", row, 120, [this] {
      ++round_;
      for (int i = 0; i < 2; ++i) edit_[i]->SetText(Format("server %d.%d", round_, i + 1));
      RenderRegionAsync(edits_, false, false, true);
    });
    ZQFlowButton(form_, "BtnDynValues", "Send values", row, 110, [this] {
      values_->SetCaption(Format("received %s | %s", edit_[0]->GetText(), edit_[1]->GetText()));
    });
    values_ = ZQFlowLabel(form_, "LblDynValues", "nothing received", &AForm);
    return 0;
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
    panel_->SetBounds(0, 0, 860, 310);
    // The caption above, the chart and the upload side by side (one below
    // the other on a phone).
    panel_->Flow.Kind = TZQFlowLayout::TKind::Row;
    panel_->Flow.Gap = 12;
    panel_->Flow.Padding = 8;
    panel_->Flow.AlignItems = "flex-start";
    auto* caption = Create<TIWLabel>(panel_);
    caption->SetName("DynPanelCaption");
    caption->SetParent(panel_);
    caption->SetBounds(0, 0, 840, 0);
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
    upload_->SetBounds(0, 0, 200, 28);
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
    c->SetBounds(0, 0, 420, 270);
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
