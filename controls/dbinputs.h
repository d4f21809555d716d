// Data-aware input controls: the edit, memo, check box, select, date and
// number inputs of controls/inputs.h bound to a field of a dataset, and a
// lookup select whose list comes from a second dataset and narrows as the
// user types.
//
// Each control owns a field data link (DataSource, DataField) and shows the
// field's value of the current row; a scroll, a cancel or a post shows the
// row's value again. The control follows the dataset:
//   - not editable (no active dataset, no such field, a read-only field or
//     dataset, a read-only link): the input is disabled (StateChangeOperation
//     scoEnable, the default) or read-only (scoReadOnly; a check box and a
//     select, which have no read-only state, are disabled) or left as it is
//     (scoNone); the server refuses a posted value all the same;
//   - while the dataset edits the row, the wrapper carries StateEditCss
//     ("zq-datalink-editing" by default).
// A value the user changes is sent at once and written into the field; the
// dataset is put in edit state first when it allows it. A value the field
// refuses (text in a number field, a key not in the lookup's list) makes the
// control invalid: the field keeps its value and the message is shown in
// the control (.zq-dbinput-error). An OnServerCheck that refuses a value
// takes the field's value back too.
//
// Every pointer to a data source, dataset or field is free-notified: a
// deleted source or dataset leaves the control unbound, never dangling.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "controls/inputs.h"
#include "data/datalinks.h"

namespace zq {

class TStringList;

// What every data-aware input shares; TBase is the input control it makes
// data-aware, TLink the link it owns.
template <class TBase, class TLink = TIWZQFieldDataLink>
class TIWZQDBInput : public TBase, public IIWZQDBContainer {
 public:
  using TValue = std::remove_cvref_t<decltype(std::declval<const TBase&>().GetValue())>;

  explicit TIWZQDBInput(TComponent* AOwner);
  ~TIWZQDBInput() override;
  void BeforeDestruction() override;

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* AValue) { FDataLink->SetDataSource(AValue); }
  const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
  void SetDataField(const std::string& AValue) { FDataLink->SetFieldName(AValue); }
  TLink* DataLink() const { return FDataLink.get(); }
  TField* Field() const { return FDataLink->Field(); }
  // Whether the user can change the field now (the server's rule too).
  bool FieldEditable() const { return FDataLink->Active() && FDataLink->GetCanModify(); }

  // ---- IIWZQDBContainer
  TComponent* GetImplComponent() override { return this; }
  void DataLinkActiveChange() override;
  void DataLinkEditingChange() override;
  void DataLinkDataChange() override;
  void DataLinkUpdateData() override;
  void SetFocus() override;

 protected:
  // The field's text as the control's value, and back.
  virtual void ValueFromField(const TField* AField) = 0;
  virtual std::string FieldTextOf(const TValue& AValue) const = 0;
  // The element that takes the state attributes (id InputID()).
  TIWHTMLTag* StateElement(TIWHTMLTag& AWrapper) const;
  // The state attributes on an element: disabled or read-only when the
  // field cannot be changed now.
  void AddStateAttributes(TIWHTMLTag& AElement) const;
  // Where the state attributes and the field error go (after the base's input).
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
  void CommitParsed() override;
  void ClearValue() override;
  bool HasChangeHandler() const override { return true; }
  // Writes the text into the field (starting the edit); false with the
  // field's message when the field refuses it.
  bool WriteField(const std::string& AText, std::string& AMessage);
  void LoadFromField();
  void SendScript(const std::string& AScript);

  Owned<TLink> FDataLink;

 private:
  bool FWriting = false;
  // The field's value before the last write, until the value is committed.
  std::optional<TFieldValue> FRestore;
  bool FStartedEdit = false;
  bool FShowedError = false;
};

// Whether a field's text means "true": "1", "t", "true", "y", "yes" (any case).
bool ZQFieldTextIsTrue(std::string_view AText);

class TIWZQDBEdit : public TIWZQDBInput<TIWZQEdit> {
  ZQ_CLASS(TIWZQDBEdit, TIWZQEdit)
 public:
  using TIWZQDBInput::TIWZQDBInput;

 protected:
  void ValueFromField(const TField* AField) override;
  std::string FieldTextOf(const std::string& AValue) const override { return AValue; }
};

class TIWZQDBMemo : public TIWZQDBInput<TIWZQMemo> {
  ZQ_CLASS(TIWZQDBMemo, TIWZQMemo)
 public:
  using TIWZQDBInput::TIWZQDBInput;

 protected:
  void ValueFromField(const TField* AField) override;
  std::string FieldTextOf(const std::string& AValue) const override { return AValue; }
};

// Checked for "1", "t", "true", "y", "yes"; writes "1" or "0" (a boolean or
// an integer column).
class TIWZQDBCheckBox : public TIWZQDBInput<TIWZQCheckBox> {
  ZQ_CLASS(TIWZQDBCheckBox, TIWZQCheckBox)
 public:
  using TIWZQDBInput::TIWZQDBInput;

 protected:
  void ValueFromField(const TField* AField) override;
  std::string FieldTextOf(const bool& AValue) const override { return AValue ? "1" : "0"; }
};

// A single select of fixed texts: the field holds the chosen item's text (or
// its entry in Values, when given, item for item; "" for no selection). A
// field text that is not an item shows no selection.
class TIWZQDBSelect : public TIWZQDBInput<TIWZQSelect> {
  ZQ_CLASS(TIWZQDBSelect, TIWZQSelect)
 public:
  using TIWZQDBInput::TIWZQDBInput;
  std::vector<std::string> Values;

 protected:
  void ValueFromField(const TField* AField) override;
  std::string FieldTextOf(const std::vector<int>& AValue) const override;

 private:
  const std::string& ItemValue(size_t AIndex) const;
};

// The field holds the date as "yyyy-mm-dd" (a date or timestamp column);
// DateFormat is only how the user sees and types it.
class TIWZQDBDateInput : public TIWZQDBInput<TIWZQDateInput> {
  ZQ_CLASS(TIWZQDBDateInput, TIWZQDateInput)
 public:
  using TIWZQDBInput::TIWZQDBInput;

 protected:
  void ValueFromField(const TField* AField) override;
  std::string FieldTextOf(const std::optional<TDateTime>& AValue) const override;
};

class TIWZQDBNumberInput : public TIWZQDBInput<TIWZQNumberInput> {
  ZQ_CLASS(TIWZQDBNumberInput, TIWZQNumberInput)
 public:
  using TIWZQDBInput::TIWZQDBInput;

 protected:
  void ValueFromField(const TField* AField) override;
  std::string FieldTextOf(const std::optional<double>& AValue) const override;
};

}  // namespace zq
