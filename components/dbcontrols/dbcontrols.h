// Data-aware browsing controls: a navigator (first, prior, next, last,
// insert, delete, edit, post, cancel, refresh) whose buttons follow the
// dataset's state, and a simple grid (a table of the dataset's rows, a page
// at a time, with the current row selected) so a list and its detail can sit
// side by side.
//
// Both watch their data source through a data link and re-render when the
// dataset changes. Neither writes inline event attributes: each renders data
// attributes (data-zq-dbnav, data-zq-dbgrid naming its callback) that one
// delegated listener on the document turns into callbacks. The server checks
// every request again: a disabled button or a row outside the dataset does
// nothing. A database error (a failed post, a row changed by another
// session) is shown in the control and leaves the dataset as it was.
#pragma once

#include <string>
#include <vector>

#include "data/dataset.h"
#include "host/controls.h"

namespace zq {

class TIWApplication;
class TStringList;

enum TIWZQNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
ZQ_ENUM_NAMES(TIWZQNavigateBtn, "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit",
              "nbPost", "nbCancel", "nbRefresh")

// The delegated listener both controls rely on (installed once per page).
std::string ZQDBControlsScript();

// A data-aware control's link: any data event re-renders the control.
class TIWZQDBControlLink : public TDataLink {
  ZQ_CLASS(TIWZQDBControlLink, TDataLink)
 public:
  explicit TIWZQDBControlLink(TIWBaseHTML40Component* AControl = nullptr) : FControl(AControl) {}

 protected:
  void DataEvent(TDataEvent AEvent, std::intptr_t AInfo) override;
  void DataSourceFreed() override;

 private:
  TIWBaseHTML40Component* FControl;
};

// What the two controls share: the data source, the callback, the message.
class TIWZQCustomDBControl : public TIWBaseControl {
  ZQ_CLASS(TIWZQCustomDBControl, TIWBaseControl)
 public:
  explicit TIWZQCustomDBControl(TComponent* AOwner = nullptr);
  ~TIWZQCustomDBControl() override;

  TDataSource* GetDataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* AValue);
  TDataSet* DataSet() const { return FLink.DataSet(); }
  // The last database error's message; empty after a successful action.
  const std::string& ErrorMessage() const { return FError; }

  // The callback (HTML name + "." + CallbackSuffix()), as a browser would call it.
  void DoCallback(TStringList& AParams);
  std::string CallbackName() const;
  void BeforeDestruction() override;

 protected:
  virtual const char* CallbackSuffix() const { return "DoDBClick"; }
  virtual void HandleCallback(TStringList& AParams) { (void)AParams; }
  // Runs a dataset action, keeping its error message for the control.
  template <class F>
  void Guarded(F&& AAction);
  // Registers the callback and the listener; gives the outer tag.
  std::unique_ptr<TIWHTMLTag> BeginRender(TIWCompContext& AContext, const char* AClass, const char* AAttr);
  void SetError(std::string AValue);
  void AddErrorTag(TIWHTMLTag& ATag) const;

  TIWZQDBControlLink FLink;

 private:
  std::string FError;
  TIWApplication* FCallbackApp = nullptr;
  std::string FCallbackName;
};

class TIWZQDBNavigator : public TIWZQCustomDBControl {
  ZQ_CLASS(TIWZQDBNavigator, TIWZQCustomDBControl)
 public:
  using TIWZQCustomDBControl::TIWZQCustomDBControl;

  // Whether the button can act now: first/prior away from the first row,
  // next/last away from the last, insert with a modifiable dataset, edit and
  // delete on a row of one, post and cancel only while editing, navigation
  // and refresh only while browsing. Nothing without an active dataset.
  bool ButtonEnabled(TIWZQNavigateBtn ABtn) const;
  // Does what the button says when it is enabled (else nothing); database
  // errors become the control's message.
  void BtnClick(TIWZQNavigateBtn ABtn);
  // Buttons left out of the bar (all are shown by default).
  void SetButtonVisible(TIWZQNavigateBtn ABtn, bool AValue);
  bool ButtonVisible(TIWZQNavigateBtn ABtn) const { return FVisible[ABtn]; }
  // The button's caption (its name without "nb" by default).
  void SetCaption(TIWZQNavigateBtn ABtn, const std::string& AValue);
  const std::string& Caption(TIWZQNavigateBtn ABtn) const;

  TNotifyEvent OnClick;  // after each action that ran

  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) override;

 protected:
  const char* CallbackSuffix() const override { return "DoNavClick"; }
  void HandleCallback(TStringList& AParams) override;

 private:
  bool FVisible[nbRefresh + 1] = {true, true, true, true, true, true, true, true, true, true};
  std::string FCaptions[nbRefresh + 1];
};

class TIWZQDBGrid : public TIWZQCustomDBControl {
  ZQ_CLASS(TIWZQDBGrid, TIWZQCustomDBControl)
 public:
  using TIWZQCustomDBControl::TIWZQCustomDBControl;

  // Rows per page (at least 1).
  int PageSize() const { return FPageSize; }
  void SetPageSize(int AValue);
  // The shown page (0-based): follows the current row when the dataset
  // scrolls; paging moves it without moving the dataset.
  int Page() const;
  int PageCount() const;
  // Clamped to the pages there are.
  void SetPage(int AValue);
  // The columns shown: field names separated by ","; all fields when empty.
  // Names that are not fields of the dataset are left out.
  void SetColumns(const std::string& AValue);
  std::vector<TField*> VisibleFields() const;
  // Moves the dataset to the row (0-based index); false (no move) when
  // outside the rows or the move failed.
  bool SelectRow(int ARow);

  TNotifyEvent OnSelect;  // after the dataset moved to a clicked row

  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) override;

 protected:
  const char* CallbackSuffix() const override { return "DoGridClick"; }
  void HandleCallback(TStringList& AParams) override;

 private:
  int FPageSize = 10;
  mutable int FPage = 0;
  mutable int FFollowRecNo = -1;  // the RecNo the page last followed
  std::string FColumns;
};

}  // namespace zq
