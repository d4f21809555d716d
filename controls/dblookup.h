// The lookup select: a data-aware select whose list comes from a second
// dataset (ListSource: the key field ListSelectFieldName, the shown fields
// ListFieldNames), with a search box above it that narrows the list as the
// user types.
//
// Typing sends the term by callback (HTMLName + ".DoLookupFilter", a quarter
// second after the last key); the server narrows the list dataset with the
// link's filter (ListFilterOperation / ListFilterFormat as a bound condition,
// or the OnFilterDataSet handler) and sends back at most MaxItems rows, which
// the browser puts in the select as plain text. A term is matched literally
// (%, _, quotes, ";", "--" are characters like any other); a term holding a
// NUL, or longer than MaxTermLength bytes, matches nothing. A database error
// is logged on the server; the browser is only told the list is unavailable.
//
// The chosen key is checked on the server: a key that is not a row of the
// list dataset is refused and the field keeps its value.
#pragma once

#include <string>
#include <vector>

#include "controls/dbinputs.h"

namespace zq {

// One entry of a lookup list.
struct TIWZQLookupItem {
  std::string Key;
  std::string Text;
  bool operator==(const TIWZQLookupItem&) const = default;
};

// The select and its search box; the list is given by the derived class.
class TIWZQLookupSelectBase : public TIWZQValueInput<std::string> {
 public:
  using TIWZQValueInput::TIWZQValueInput;
  // The first entry (posting no value).
  std::string NoSelectionText = "(none)";
  std::string SearchPlaceholder = "Type to filter";
  // Entries sent to the browser at most; a note says there are more.
  int MaxItems = 50;
  // Longer terms match nothing (bytes).
  size_t MaxTermLength = 100;
  const std::string& GetKey() const { return GetValue(); }

  // The list as the browser gets it (at most MaxItems); AMore tells whether
  // rows were left out.
  virtual std::vector<TIWZQLookupItem> ListItems(bool* AMore = nullptr) const = 0;
  // Whether the key is a row of the list.
  virtual bool InList(const std::string& AKey) const = 0;
  std::string FilterCallbackName() const { return HTMLName() + ".DoLookupFilter"; }
  std::string SearchID() const { return HTMLName() + "_SEARCH"; }

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
};

class TIWZQDBLookupSelect : public TIWZQDBInput<TIWZQLookupSelectBase, TIWZQLookupFieldDataLink> {
  ZQ_CLASS(TIWZQDBLookupSelect, TIWZQCustomInput)
 public:
  explicit TIWZQDBLookupSelect(TComponent* AOwner);
  void BeforeDestruction() override;

  TDataSource* GetListSource() const { return FDataLink->GetListDataSource(); }
  void SetListSource(TDataSource* AValue);
  std::string GetListFieldNames() const { return FDataLink->GetListFieldNames(); }
  void SetListFieldNames(const std::string& AValue);
  const std::string& GetListSelectFieldName() const { return FDataLink->GetListSelectFieldName(); }
  void SetListSelectFieldName(const std::string& AValue);

  std::vector<TIWZQLookupItem> ListItems(bool* AMore = nullptr) const override;
  bool InList(const std::string& AKey) const override;
  // Narrows the list to the term, as typing does; false when the list could
  // not be read (the error is logged).
  bool Filter(const std::string& ATerm);
  // The script that puts the list into the browser's select.
  std::string FillScript() const;

  void RenderScripts(TIWCompContext& AContext) override;

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  void ValueFromField(const TField* AField) override { SetCurrentValue(AField->AsString()); }
  std::string FieldTextOf(const std::string& AValue) const override { return AValue; }

 private:
  void HandleFilter(TStringList& AParams);
  TDataSet* ListDataSet() const;
  std::string KeyFieldName() const;

  bool FListFailed = false;
  bool FImpossibleTerm = false;
  TIWApplication* FFilterApp = nullptr;
  std::string FFilterName;
};

// The page's listener for the search boxes and the fill function (installed once).
std::string ZQDBLookupScript();

}  // namespace zq
