/*
 * Implements the lookup select: a search box and a select whose options come from the rows of a
 * list dataset, with one key field as the option value and the shown fields joined as the option
 * text. Typing in the box calls a named callback after a short pause. Its handler filters the list
 * through the data link and answers with a script that refills the options in place. A posted key
 * must be empty, the row's current key or a key in the list dataset. The callback is registered at
 * every script render, and its handler is emptied before destruction because it calls back into
 * this control.
 */
#include "controls/dblookup.h"

#include <algorithm>

#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/callback.h"
#include "host/context.h"
#include "host/log.h"

namespace zq {

// These three properties are published for the class; the list source and list field names are set
// through the setters below.
ZQ_IMPLEMENT_CLASS(TIWZQDBLookupSelect) {
  c.Prop("NoSelectionText", &TIWZQDBLookupSelect::NoSelectionText);
  c.Prop("SearchPlaceholder", &TIWZQDBLookupSelect::SearchPlaceholder);
  c.Prop("MaxItems", &TIWZQDBLookupSelect::MaxItems);
}

namespace {

const char* const kMoreText = "More rows: type to narrow the list";
const char* const kFailedText = "The list is not available";

}  // namespace

// One listener on the document for every search box: the term goes a
// quarter second after the last key (the callbacks run one after the other,
// so the last answer is the last term's). The fill function writes the
// entries as option texts, never as markup, and keeps the chosen entry.
std::string ZQDBLookupScript() {
  // The script guards itself with a window flag, so it binds one document listener and defines the
  // fill function once per page however many lookups there are. The fill function keeps the empty
  // first option, re-adds the current choice as its own option when the new entries lack it, and
  // restores the select's value.
  return "if(!window.ZQDBLookupBound){window.ZQDBLookupBound=true;var zqLookupTimers={};"
         "jQuery(document).on(\"input\",\"input[data-zq-lookup]\",function(){var el=this;"
         "clearTimeout(zqLookupTimers[el.id]);zqLookupTimers[el.id]=setTimeout(function(){"
         "executeAjaxEvent(\"&term=\"+encodeURIComponent(el.value),null,el.getAttribute(\"data-zq-lookup\"),"
         "true,null,true);},250);});"
         "window.ZQDBLookupFill=function(id,items,note){var s=document.getElementById(id);if(!s)return;"
         "var cur=s.value,curText=s.selectedIndex>=0?s.options[s.selectedIndex].text:\"\",found=false,i;"
         "while(s.options.length>1)s.remove(1);"
         "for(i=0;i<items.length;i++)if(items[i][0]===cur)found=true;"
         "if(cur!==\"\"&&!found)s.add(new Option(curText,cur,true,true));"
         "for(i=0;i<items.length;i++)s.add(new Option(items[i][1],items[i][0],false,items[i][0]===cur));"
         "if(note){var m=new Option(note,\"\");m.disabled=true;m.setAttribute(\"data-zq-note\",\"1\");s.add(m);}"
         "s.value=cur;s.setAttribute(\"data-zq-count\",String(items.length));};}";
}

// ---------------------------------------------------------------- the select

void TIWZQLookupSelectBase::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  TIWHTMLTag* search = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  search->AddStringParam("type", "search");
  search->AddStringParam("id", SearchID());
  search->AddClassParam("zq-dblookup-search");
  search->AddStringParam("autocomplete", "off");
  search->AddStringParam("placeholder", SearchPlaceholder);
  // The label falls back to "List" when there is no caption, giving for example "List: filter".
  search->AddStringParam("aria-label", (Caption.empty() ? std::string("List") : Caption) + ": filter");
  search->AddStringParam("aria-controls", InputID());
  // The same limit is applied on the server in Filter, which treats a longer term as matching
  // nothing.
  search->AddIntegerParam("maxlength", static_cast<long long>(MaxTermLength));
  search->AddStringParam("data-zq-lookup", FilterCallbackName());
  if (!Enabled) search->AddBoolParam("disabled");

  TIWHTMLTag* select = AWrapper.AddTag("select");
  AddCommonAttributes(*select);
  select->AddStringParam("name", HTMLName());
  MarkInput(*select, "select");
  TIWHTMLTag* none = select->AddTag("option");
  none->AddStringParam("value", "");
  none->AddText(NoSelectionText);
  bool more = false;
  const std::vector<TIWZQLookupItem> items = ListItems(&more);
  const std::string& key = GetKey();
  const bool listed =
      std::any_of(items.begin(), items.end(), [&](const TIWZQLookupItem& i) { return i.Key == key; });
  // Without this option, a row whose key is outside the narrowed list would show no selection and
  // would post an empty key.
  if (!key.empty() && !listed) {  // the row's value, outside the narrowed list
    TIWHTMLTag* o = select->AddTag("option");
    o->AddStringParam("value", key);
    o->AddBoolParam("selected");
    o->AddText(key);
  }
  for (const TIWZQLookupItem& i : items) {
    TIWHTMLTag* o = select->AddTag("option");
    o->AddStringParam("value", i.Key);
    if (!key.empty() && i.Key == key) o->AddBoolParam("selected");
    o->AddText(i.Text);
  }
  if (more) {
    TIWHTMLTag* o = select->AddTag("option");
    o->AddStringParam("value", "");
    o->AddBoolParam("disabled");
    o->AddStringParam("data-zq-note", "1");
    o->AddText(kMoreText);
  }
  // The count covers only the listed entries, not the no-selection, current-key or note options.
  select->AddIntegerParam("data-zq-count", static_cast<long long>(items.size()));
}

bool TIWZQLookupSelectBase::ParsePosted(std::string_view AText, std::string& AMessage) {
  std::string key(AText);
  // The current key is accepted even when the filter has hidden it, so an unchanged post never
  // fails.
  if (!key.empty() && key != GetKey() && !InList(key)) {
    AMessage = "Please choose one of the listed values.";
    return false;
  }
  pending_ = std::move(key);
  return true;
}

// ---------------------------------------------------------------- data-aware

TIWZQDBLookupSelect::TIWZQDBLookupSelect(TComponent* AOwner) : TIWZQDBInput(AOwner) {}

void TIWZQDBLookupSelect::BeforeDestruction() {
  if (FFilterApp)
    if (TIWCallback* cb = FFilterApp->CallBacks().Find(FFilterName)) cb->SetHandler([](TStringList&) {});
  FFilterApp = nullptr;
  FDataLink->SetListDataSource(nullptr);
  TIWZQDBInput::BeforeDestruction();
}

void TIWZQDBLookupSelect::SetListSource(TDataSource* AValue) {
  FDataLink->SetListDataSource(AValue);
  Invalidate();
}

void TIWZQDBLookupSelect::SetListFieldNames(const std::string& AValue) {
  FDataLink->SetListFieldNames(AValue);
  Invalidate();
}

void TIWZQDBLookupSelect::SetListSelectFieldName(const std::string& AValue) {
  FDataLink->SetListSelectFieldName(AValue);
  Invalidate();
}

TDataSet* TIWZQDBLookupSelect::ListDataSet() const {
  TDataSource* src = FDataLink->GetListDataSource();
  TDataSet* ds = src ? src->DataSet() : nullptr;
  // An inactive list dataset counts as none, so ListItems and InList return nothing.
  return ds && ds->Active() ? ds : nullptr;
}

std::string TIWZQDBLookupSelect::KeyFieldName() const {
  // The select field name wins; without it the first list field is the key, and with neither the
  // name is empty and no field is found.
  if (!FDataLink->GetListSelectFieldName().empty()) return FDataLink->GetListSelectFieldName();
  const auto& names = FDataLink->ListFieldNameList();
  return names.empty() ? std::string() : names.front();
}

std::vector<TIWZQLookupItem> TIWZQDBLookupSelect::ListItems(bool* AMore) const {
  std::vector<TIWZQLookupItem> out;
  if (AMore) *AMore = false;
  // After a failed filter or an impossible term the list is empty, and the more flag stays false.
  if (FListFailed || FImpossibleTerm) return out;
  TDataSet* ds = ListDataSet();
  TField* key = ds ? ds->FindField(KeyFieldName()) : nullptr;
  if (!key) return out;
  std::vector<int> shown;
  for (const std::string& n : FDataLink->ListFieldNameList())
    if (TField* f = ds->FindField(n)) shown.push_back(f->Index());
  // With no listed field found, the option text is the key itself.
  if (shown.empty()) shown.push_back(key->Index());
  const int rows = ds->RecordCount();
  const int limit = std::max(0, MaxItems);
  // MaxItems below zero gives a limit of 0: no entries, and more is reported when the dataset has
  // any rows.
  for (int r = 0; r < rows && static_cast<int>(out.size()) < limit; ++r) {
    const TFieldValue& k = ds->RowValue(r, key->Index());
    // Rows with a null key are skipped but still count as rows for the more flag.
    if (!k) continue;
    TIWZQLookupItem item{*k, {}};
    for (size_t i = 0; i < shown.size(); ++i) {
      const TFieldValue& v = ds->RowValue(r, shown[i]);
      // A null field after the first is left out, so a key 7 with fields "Ada" and null gives the
      // text "Ada"; a null first field adds empty text.
      if (i > 0 && !v) continue;
      item.Text += (i > 0 ? " \u00b7 " : "") + v.value_or(std::string());
    }
    out.push_back(std::move(item));
  }
  if (AMore) *AMore = rows > limit;
  return out;
}

bool TIWZQDBLookupSelect::InList(const std::string& AKey) const {
  TDataSet* ds = ListDataSet();
  TField* key = ds ? ds->FindField(KeyFieldName()) : nullptr;
  if (!key) return false;
  // Every record is scanned, not only the first MaxItems, so a key beyond the shown limit is still
  // accepted.
  for (int r = 0; r < ds->RecordCount(); ++r)
    if (ds->RowValue(r, key->Index()) == AKey) return true;
  return false;
}

bool TIWZQDBLookupSelect::Filter(const std::string& ATerm) {
  FListFailed = false;
  // A NUL cannot be part of any entry (and PostgreSQL cannot take one): the
  // term matches nothing. So does a term longer than any entry may be.
  FImpossibleTerm = ATerm.find('\0') != std::string::npos || ATerm.size() > MaxTermLength;
  if (FImpossibleTerm) return true;
  try {
    FDataLink->FilterList(ATerm);
  } catch (const EDatabaseError&) {
    // A database error is logged and remembered, and the fill script then shows the failure note
    // instead of entries.
    ZQLogCurrentException(WebApplication(), nullptr, "callback");
    FListFailed = true;
  }
  return !FListFailed;
}

std::string TIWZQDBLookupSelect::FillScript() const {
  std::string items;
  bool more = false;
  for (const TIWZQLookupItem& i : ListItems(&more))
      items += (items.empty() ? "[" : ",[") + ZQJsEscape(i.Key) + "," + ZQJsEscape(i.Text) + "]";
  // The failure note takes precedence over the more note; with neither, the script passes null and
  // the fill function adds no note.
  const std::string note = FListFailed ? ZQJsEscape(kFailedText) : more ? ZQJsEscape(kMoreText) : "null";
  return "if(window.ZQDBLookupFill)ZQDBLookupFill(" + ZQJsEscape(InputID()) + ",[" + items + "]," + note + ");";
}

void TIWZQDBLookupSelect::HandleFilter(TStringList& AParams) {
  // A control that is disabled or hidden ignores the request and sends no refill.
  if (!Enabled || !GetVisible()) return;
  Filter(AParams.Values("term"));
  SendScript(FillScript());
}

void TIWZQDBLookupSelect::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) {
  TIWZQDBInput::RenderInput(AWrapper, AContext);
  AWrapper.AddClassParam("zq-dblookup");
  for (TIWHTMLTag* t : AWrapper.ChildTags())
    if (t->GetParam("id") == SearchID()) AddStateAttributes(*t);
  // The shared script is added only when rendering a whole page, and only once however many
  // lookups it holds.
  if (AContext.PageContext()) AContext.AddToJavaScriptOnce(ZQDBLookupScript());
}

void TIWZQDBLookupSelect::RenderScripts(TIWCompContext& AContext) {
  TIWZQDBInput::RenderScripts(AContext);
  if (TIWApplication* app = AContext.WebApplication()) {
    TIWCallback* entry =
        app->CallBacks().Register(FilterCallbackName(), [this](TStringList& AParams) { HandleFilter(AParams); });
    FFilterApp = app;
    // The application and the registered name are kept for BeforeDestruction, which empties this
    // handler.
    FFilterName = entry->Name();
  }
}

}  // namespace zq
