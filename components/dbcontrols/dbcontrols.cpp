/*
 * Renders two data-aware web controls, a navigator bar and a paged grid, over the dataset reached
 * through their shared data link. Each render goes through BeginRender, which builds the outer div
 * carrying the callback name in a data attribute, registers that callback with the application and
 * queues the delegated click script for the page. A browser click comes back through the
 * registered handler to DoCallback and the subclass's HandleCallback, which checks the request
 * against the dataset's current state before acting. Dataset actions run inside Guarded, so an
 * EDatabaseError becomes the control's message, shown by AddErrorTag, and data events from the
 * link call Invalidate to ask for a new render.
 */
#include "components/dbcontrols/dbcontrols.h"

#include <algorithm>

#include "foundation/html.h"
#include "foundation/paramlist.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/callback.h"
#include "host/context.h"
#include "host/http.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWZQDBControlLink) {}
ZQ_IMPLEMENT_CLASS(TIWZQCustomDBControl) {}
// The navigator exposes OnClick through its class registration and the grid exposes OnSelect; the
// link and the base control register nothing.
ZQ_IMPLEMENT_CLASS(TIWZQDBNavigator) { c.Prop("OnClick", &TIWZQDBNavigator::OnClick); }
ZQ_IMPLEMENT_CLASS(TIWZQDBGrid) { c.Prop("OnSelect", &TIWZQDBGrid::OnSelect); }

namespace {

// Button identifiers sent as the btn parameter, indexed by TIWZQNavigateBtn, so their order must
// match the enum from nbFirst to nbRefresh; HandleCallback maps a received name back to its index
// through this array.
const char* const kBtnNames[] = {"first", "prior", "next",   "last",   "insert",
                                 "delete", "edit",  "post",   "cancel", "refresh"};
// Default captions in the same enum order, returned by Caption while no caption of the button's
// own is set.
const char* const kBtnCaptions[] = {"First",  "Prior", "Next", "Last",   "Insert",
                                    "Delete", "Edit",  "Post", "Cancel", "Refresh"};

}  // namespace

// One listener on the document for every navigator and grid, present and
// future (a re-rendered control keeps working). The callback name comes from
// the control's data attribute, the button or row from the clicked element.
std::string ZQDBControlsScript() {
  // The ZQDBControlsBound flag keeps the handlers from being bound twice when the script is added
  // again on later renders. A navigator click sends "&btn=<name>"; a grid click sends
  // "&row=<index>" when the element has data-row, otherwise "&page=<number>" from a pager button.
  // Disabled elements are skipped in the browser, and the server checks again.
  return "if(!window.ZQDBControlsBound){window.ZQDBControlsBound=true;"
         "jQuery(document).on(\"click\",\"[data-zq-dbnav] button[data-btn]\",function(e){"
         "e.preventDefault();if(this.disabled)return;"
         "var cb=jQuery(this).closest(\"[data-zq-dbnav]\").attr(\"data-zq-dbnav\");"
         "executeAjaxEvent(\"&btn=\"+encodeURIComponent(jQuery(this).attr(\"data-btn\")),null,cb,true,null,true);});"
         "jQuery(document).on(\"click\",\"[data-zq-dbgrid] [data-row],[data-zq-dbgrid] button[data-page]\","
         "function(e){e.preventDefault();if(this.disabled)return;"
         "var cb=jQuery(this).closest(\"[data-zq-dbgrid]\").attr(\"data-zq-dbgrid\");"
         "var r=jQuery(this).attr(\"data-row\");"
         "var q=r!=null?\"&row=\"+encodeURIComponent(r):\"&page=\"+encodeURIComponent(jQuery(this).attr(\"data-page\"));"
         "executeAjaxEvent(q,null,cb,true,null,true);});}";
}

// ---------------------------------------------------------------- link

void TIWZQDBControlLink::DataEvent(TDataEvent AEvent, std::intptr_t AInfo) {
  // The base class handles the event first; then every event, whatever its kind, marks the control
  // for re-rendering.
  TDataLink::DataEvent(AEvent, AInfo);
  if (FControl) FControl->Invalidate();
}

void TIWZQDBControlLink::DataSourceFreed() {
  // A freed data source also re-renders the control.
  if (FControl) FControl->Invalidate();
}

// ---------------------------------------------------------------- common

TIWZQCustomDBControl::TIWZQCustomDBControl(TComponent* AOwner) : TIWBaseControl(AOwner), FLink(this) {}

TIWZQCustomDBControl::~TIWZQCustomDBControl() = default;

// A re-render follows because the navigator's button states and the grid's rows both depend on
// which dataset is linked.
void TIWZQCustomDBControl::SetDataSource(TDataSource* AValue) {
  FLink.SetDataSource(AValue);
  Invalidate();
}

// For example, a navigator whose HTML name is NAV1 gets "NAV1.DoNavClick", and a grid uses the
// DoGridClick suffix.
std::string TIWZQCustomDBControl::CallbackName() const { return HTMLName() + "." + CallbackSuffix(); }

// Entry point for the registered browser callback and for direct calls; the Enabled check is made
// in the registered lambda, not here.
void TIWZQCustomDBControl::DoCallback(TStringList& AParams) { HandleCallback(AParams); }

void TIWZQCustomDBControl::SetError(std::string AValue) {
  // Comparing first means that a repeated identical message, or a success after a success, causes
  // no re-render.
  if (AValue == FError) return;
  FError = std::move(AValue);
  Invalidate();
}

template <class F>
void TIWZQCustomDBControl::Guarded(F&& AAction) {
  // The message is cleared only when the action returns normally. Only EDatabaseError is caught:
  // any other exception goes on to the caller and leaves the previous message in place.
  try {
    AAction();
    SetError({});
  } catch (const EDatabaseError& e) {
    SetError(e.what());
  }
}

std::unique_ptr<TIWHTMLTag> TIWZQCustomDBControl::BeginRender(TIWCompContext& AContext, const char* AClass,
                                                             const char* AAttr) {
  auto tag = std::make_unique<TIWHTMLTag>("div");
  tag->AddStringParam("id", HTMLName());
  tag->AddClassParam(AClass);
  // AAttr is the data attribute the delegated script looks for; its value is the callback name
  // that closest(...) reads back in the browser.
  tag->AddStringParam(AAttr, CallbackName());
  if (!Hint.empty()) tag->AddStringParam("title", Hint);
  // Without an application no callback is registered, and FCallbackApp keeps its earlier value.
  if (TIWApplication* app = AContext.WebApplication()) {
    // Registering again replaces the handler.
    TIWCallback* entry = app->CallBacks().Register(CallbackName(), [this](TStringList& AParams) {
      // Enabled is read when the request arrives, not at render time, so a control disabled after
      // rendering ignores clicks.
      if (Enabled) DoCallback(AParams);
    });
    FCallbackApp = app;
    // The name the registry stored is kept so that BeforeDestruction can find the entry again.
    FCallbackName = entry->Name();
  }
  // The script is added only when rendering into a page context; AddToJavaScriptOnce keeps several
  // controls on one page from adding it more than once.
  if (AContext.PageContext()) AContext.AddToJavaScriptOnce(ZQDBControlsScript());
  return tag;
}

void TIWZQCustomDBControl::AddErrorTag(TIWHTMLTag& ATag) const {
  // Nothing is added while there is no error, so a successful action removes the alert on the next
  // render.
  if (FError.empty()) return;
  TIWHTMLTag* msg = ATag.AddTag("div");
  msg->AddClassParam("zq-dbcontrol-error");
  msg->AddStringParam("role", "alert");
  msg->AddText(FError);
}

void TIWZQCustomDBControl::BeforeDestruction() {
  // The entry is not removed but given a handler that does nothing, so a request arriving after
  // destruction finds the name and never reaches this control.
  if (FCallbackApp)
    if (TIWCallback* cb = FCallbackApp->CallBacks().Find(FCallbackName)) cb->SetHandler([](TStringList&) {});
  FCallbackApp = nullptr;
  // Detaching the link stops data events from calling Invalidate on a control that is being
  // destroyed.
  FLink.SetDataSource(nullptr);
  TIWBaseControl::BeforeDestruction();
}

// ---------------------------------------------------------------- navigator

bool TIWZQDBNavigator::ButtonEnabled(TIWZQNavigateBtn ABtn) const {
  TDataSet* ds = DataSet();
  // Every button is off for a disabled control, a missing or closed dataset, or a hidden button;
  // because BtnClick checks this, hidden buttons also refuse callbacks.
  if (!Enabled || !ds || !ds->Active() || !FVisible[ABtn]) return false;
  const bool browsing = ds->State() == dsBrowse;
  const bool editing = ds->State() == dsEdit || ds->State() == dsInsert;
  // ReadOnly on the link blocks insert, delete and edit even when the dataset itself allows
  // changes.
  const bool canModify = ds->CanModify() && !FLink.ReadOnly();
  switch (ABtn) {
    case nbFirst:
    case nbPrior:
      // RecNo is 1-based. Example: at RecNo 3 of RecordCount 3, first and prior are enabled while
      // next and last are not.
      return browsing && !ds->IsEmpty() && ds->RecNo() > 1;
    case nbNext:
    case nbLast:
      return browsing && !ds->IsEmpty() && ds->RecNo() < ds->RecordCount();
    case nbInsert:
      return browsing && canModify;
    case nbDelete:
    case nbEdit:
      return browsing && canModify && !ds->IsEmpty();
    case nbPost:
    case nbCancel:
      return editing;
    case nbRefresh:
      return browsing;
  }
  // Reached only for a value outside the enum.
  return false;
}

void TIWZQDBNavigator::BtnClick(TIWZQNavigateBtn ABtn) {
  // The render-time rule is applied again on the server, so a request from a stale page for a
  // button in the wrong state does nothing.
  if (!ButtonEnabled(ABtn)) return;
  TDataSet* ds = DataSet();
  Guarded([&] {
    switch (ABtn) {
      case nbFirst: ds->First(); break;
      case nbPrior: ds->Prior(); break;
      case nbNext: ds->Next(); break;
      case nbLast: ds->Last(); break;
      case nbInsert: ds->Insert(); break;
      case nbDelete: ds->Delete(); break;
      case nbEdit: ds->Edit(); break;
      case nbPost: ds->Post(); break;
      case nbCancel: ds->Cancel(); break;
      case nbRefresh: ds->Refresh(); break;
    }
  });
  // Invalidate runs even when the action failed, so the new message and button states are
  // rendered; OnClick also fires after a failure, since Guarded caught the error.
  Invalidate();
  if (OnClick) OnClick(this);
}

void TIWZQDBNavigator::SetButtonVisible(TIWZQNavigateBtn ABtn, bool AValue) {
  // Setting the value it already has skips the re-render.
  if (FVisible[ABtn] == AValue) return;
  FVisible[ABtn] = AValue;
  Invalidate();
}

void TIWZQDBNavigator::SetCaption(TIWZQNavigateBtn ABtn, const std::string& AValue) {
  // An empty caption brings back the default, because Caption falls back to kBtnCaptions whenever
  // the stored string is empty.
  FCaptions[ABtn] = AValue;
  Invalidate();
}

const std::string& TIWZQDBNavigator::Caption(TIWZQNavigateBtn ABtn) const {
  // Static strings, so that a reference can be returned for the default captions as well.
  static const std::string defaults[] = {kBtnCaptions[0], kBtnCaptions[1], kBtnCaptions[2], kBtnCaptions[3],
                                         kBtnCaptions[4], kBtnCaptions[5], kBtnCaptions[6], kBtnCaptions[7],
                                         kBtnCaptions[8], kBtnCaptions[9]};
  return FCaptions[ABtn].empty() ? defaults[ABtn] : FCaptions[ABtn];
}

void TIWZQDBNavigator::HandleCallback(TStringList& AParams) {
  // An unknown or missing name matches no entry in kBtnNames, and the request is ignored.
  const std::string btn = AParams.Values("btn");
  for (int i = nbFirst; i <= nbRefresh; ++i)
    if (btn == kBtnNames[i]) return BtnClick(static_cast<TIWZQNavigateBtn>(i));
}

std::unique_ptr<TIWHTMLTag> TIWZQDBNavigator::RenderHTML(TIWCompContext& AContext) {
  auto tag = BeginRender(AContext, "zq-dbnav", "data-zq-dbnav");
  tag->AddStringParam("role", "toolbar");
  for (int i = nbFirst; i <= nbRefresh; ++i) {
    const auto b = static_cast<TIWZQNavigateBtn>(i);
    // Hidden buttons are not rendered at all; disabled ones carry the disabled attribute that the
    // script checks before sending.
    if (!FVisible[b]) continue;
    TIWHTMLTag* btn = tag->AddTag("button");
    btn->AddStringParam("type", "button");
    btn->AddStringParam("data-btn", kBtnNames[i]);
    if (!ButtonEnabled(b)) btn->AddBoolParam("disabled");
    btn->AddText(Caption(b));
  }
  AddErrorTag(*tag);
  return tag;
}

// ---------------------------------------------------------------- grid

void TIWZQDBGrid::SetPageSize(int AValue) {
  // Values below 1 become 1, which keeps the divisions in PageCount and Page from dividing by
  // zero. Resetting FFollowRecNo makes the next Page() call recompute the page of the current row
  // with the new size.
  FPageSize = std::max(1, AValue);
  FFollowRecNo = -1;
  Invalidate();
}

int TIWZQDBGrid::PageCount() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return 0;
  // Ceiling division with at least one page: 25 records at 10 per page give (25+9)/10 = 3 pages,
  // and an empty active dataset still has 1.
  return std::max(1, (ds->RecordCount() + FPageSize - 1) / FPageSize);
}

int TIWZQDBGrid::Page() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return 0;
  // The page follows the current row whenever that row changed.
  if (ds->RecNo() != FFollowRecNo) {
    FFollowRecNo = ds->RecNo();
    if (FFollowRecNo > 0) FPage = (FFollowRecNo - 1) / FPageSize;
  }
  // Clamped because records may have been deleted since FPage was set.
  return std::clamp(FPage, 0, PageCount() - 1);
}

void TIWZQDBGrid::SetPage(int AValue) {
  // Otherwise a row change not yet taken up would make a later Page() call overwrite the page
  // chosen here.
  Page();  // take up a row change first
  const int count = PageCount();
  FPage = count == 0 ? 0 : std::clamp(AValue, 0, count - 1);
  Invalidate();
}

void TIWZQDBGrid::SetColumns(const std::string& AValue) {
  FColumns = AValue;
  Invalidate();
}

std::vector<TField*> TIWZQDBGrid::VisibleFields() const {
  std::vector<TField*> out;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return out;
  if (FColumns.empty()) {
    for (int i = 0; i < ds->FieldCount(); ++i) out.push_back(ds->Fields(i));
    return out;
  }
  size_t start = 0;
  // Looping while start <= size handles the text after the last comma and a trailing comma.
  // Example: "Name, ,Age" yields "Name", "" (skipped) and "Age".
  while (start <= FColumns.size()) {
    size_t end = FColumns.find(',', start);
    if (end == std::string::npos) end = FColumns.size();
    std::string name = FColumns.substr(start, end - start);
    // An all-blank name becomes empty: find_first_not_of returns npos, and erase(0, npos) clears
    // the string.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    // Names the dataset does not know are dropped silently, and a name listed twice gives its
    // field twice.
    if (TField* f = name.empty() ? nullptr : ds->FindField(name)) out.push_back(f);
    start = end + 1;
  }
  return out;
}

bool TIWZQDBGrid::SelectRow(int ARow) {
  TDataSet* ds = DataSet();
  // ARow is 0-based while RecNo is 1-based; rows outside 0..RecordCount-1 and a disabled control
  // are refused before anything changes.
  if (!Enabled || !ds || !ds->Active() || ARow < 0 || ARow >= ds->RecordCount()) return false;
  bool moved = false;
  Guarded([&] {
    ds->SetRecNo(ARow + 1);
    // The move is confirmed by reading RecNo back, since the dataset may stay where it was.
    moved = ds->RecNo() == ARow + 1;
  });
  Invalidate();
  // Invalidate runs on every attempt, but OnSelect fires only when the dataset really moved.
  if (moved && OnSelect) OnSelect(this);
  return moved;
}

void TIWZQDBGrid::HandleCallback(TStringList& AParams) {
  std::int32_t n = 0;
  // A row key takes precedence over page; a row value that does not parse as an integer does
  // nothing, even when a page is also given.
  if (AParams.IndexOfName("row") >= 0) {
    if (ZQTryParamToInt(AParams.Values("row"), n)) SelectRow(n);
  } else if (ZQTryParamToInt(AParams.Values("page"), n)) {
    SetPage(n);
  }
}

std::unique_ptr<TIWHTMLTag> TIWZQDBGrid::RenderHTML(TIWCompContext& AContext) {
  auto tag = BeginRender(AContext, "zq-dbgrid", "data-zq-dbgrid");
  TDataSet* ds = DataSet();
  const std::vector<TField*> fields = VisibleFields();
  TIWHTMLTag* table = tag->AddTag("table");
  TIWHTMLTag* head = table->AddTag("thead")->AddTag("tr");
  for (TField* f : fields) head->AddTag("th")->AddText(f->FieldName());
  TIWHTMLTag* body = table->AddTag("tbody");
  // Page() both returns and updates the followed page, so after a scroll the rendered page
  // contains the current row.
  const int page = Page();
  if (ds && ds->Active()) {
    const int first = page * FPageSize;
    // Example: page 2 at 10 per page with 25 records shows rows 20 to 24.
    const int last = std::min(ds->RecordCount(), first + FPageSize);
    // While inserting, no row is marked as current.
    const int current = ds->State() == dsInsert ? -1 : ds->RecNo() - 1;
    for (int r = first; r < last; ++r) {
      TIWHTMLTag* tr = body->AddTag("tr");
      tr->AddIntegerParam("data-row", r);
      if (r == current) {
        tr->AddClassParam("zq-dbgrid-selected");
        tr->AddStringParam("aria-selected", "true");
      }
      for (TField* f : fields) {
        // Editing shows the row's own values; the edit copy shows in the detail.
        const TFieldValue& v = ds->RowValue(r, f->Index());
        // A value without content renders as empty text.
        tr->AddTag("td")->AddText(v.value_or(std::string()));
      }
    }
  }
  const int count = PageCount();
  TIWHTMLTag* pager = tag->AddTag("div");
  pager->AddClassParam("zq-dbgrid-pager");
  TIWHTMLTag* prev = pager->AddTag("button");
  prev->AddStringParam("type", "button");
  // The button carries page-1 even on page 0, where it is disabled; SetPage clamps any value sent.
  prev->AddIntegerParam("data-page", page - 1);
  if (page <= 0) prev->AddBoolParam("disabled");
  prev->AddText("\u2039");
  TIWHTMLTag* info = pager->AddTag("span");
  info->AddClassParam("zq-dbgrid-pageinfo");
  // Shows "Page 0 of 0" without an active dataset, otherwise a 1-based count such as "Page 3 of
  // 3".
  info->AddText("Page " + std::to_string(count == 0 ? 0 : page + 1) + " of " + std::to_string(count));
  TIWHTMLTag* next = pager->AddTag("button");
  next->AddStringParam("type", "button");
  next->AddIntegerParam("data-page", page + 1);
  if (page + 1 >= count) next->AddBoolParam("disabled");
  next->AddText("\u203a");
  AddErrorTag(*tag);
  return tag;
}

}  // namespace zq
