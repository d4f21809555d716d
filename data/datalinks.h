// The links of data-aware controls: TIWZQDataLink (a control on a data
// source), TIWZQFieldDataLink (on one field of it) and
// TIWZQLookupFieldDataLink (with a second dataset that lists the values to
// choose from). The control owns its link and implements IIWZQDBContainer;
// the link calls back into it when the dataset opens or closes, starts or
// ends editing, or its data changes, and when the field must receive the
// control's value.
#pragma once

#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/sqlfilter.h"

namespace zq {

class IIWZQDBContainer {
 public:
  virtual ~IIWZQDBContainer() = default;
  virtual TComponent* GetImplComponent() = 0;
  virtual void DataLinkActiveChange() = 0;
  virtual void DataLinkEditingChange() = 0;
  virtual void DataLinkDataChange() = 0;
  virtual void DataLinkUpdateData() = 0;
  virtual void SetFocus() = 0;
};

class TIWZQDataLink : public TDataLink {
  ZQ_CLASS(TIWZQDataLink, TDataLink)

  // AOwner must implement IIWZQDBContainer (EInvalidCast otherwise).
  explicit TIWZQDataLink(TComponent* AOwner);
  ~TIWZQDataLink() override;

  TComponent* Owner() const { return FOwner; }
  IIWZQDBContainer* Container() const { return FContainer; }
  void SetDataSource(TDataSource* AValue) override;
  // Clears the source when that component is being removed.
  virtual void CheckRemove(TComponent* AComponent);
  // A source with a dataset whose controls are not disabled, and the control
  // designing or the dataset's design-info word not -1.
  bool GetControlsEnabled() const;
  // From another data link: every published property, events included.
  void Assign(const TPersistent* Source) override;

 protected:
  bool OwnerDestroying() const { return FOwner->HasState(csDestroying); }
  void DataSourceFreed() override;

  TComponent* FOwner;
  IIWZQDBContainer* FContainer;
};

enum TIWZQFieldDataLinkStateChangeOperation { scoEnable, scoReadOnly, scoNone };
ZQ_ENUM_NAMES(TIWZQFieldDataLinkStateChangeOperation, "scoEnable", "scoReadOnly", "scoNone")

class TIWZQFieldDataLink : public TIWZQDataLink {
  ZQ_CLASS(TIWZQFieldDataLink, TIWZQDataLink)

  explicit TIWZQFieldDataLink(TComponent* AOwner);

  const std::string& GetFieldName() const { return FFieldName; }
  void SetFieldName(const std::string& AValue);
  TIWZQFieldDataLinkStateChangeOperation GetStateChangeOperation() const {
    return FStateChangeOperation;
  }
  void SetStateChangeOperation(TIWZQFieldDataLinkStateChangeOperation v) {
    FStateChangeOperation = v;
  }
  const std::string& GetStateEditCss() const { return FStateEditCss; }
  void SetStateEditCss(const std::string& v) { FStateEditCss = v; }
  bool IsStateEditCssStored() const { return FStateEditCss != "zq-datalink-editing"; }
  TNotifyEvent GetOnUpdateControl() const { return FOnUpdateControl; }
  void SetOnUpdateControl(TNotifyEvent v) { FOnUpdateControl = v; }
  TNotifyEvent GetOnUpdateField() const { return FOnUpdateField; }
  void SetOnUpdateField(TNotifyEvent v) { FOnUpdateField = v; }

  TField* Field() const { return FField; }
  bool Editing() const { return FEditing; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  bool GetCanModify() const;
  // The field's edit text; "0" appended first to a decimal (formatted-BCD)
  // text ending in "," or ".". A text that is not a value of the field's
  // type raises EDatabaseError naming the field; the record is unchanged.
  void SetFieldText(const std::string& AText);
  // UpdateRecord of the field's dataset while it is editing.
  void Update();

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;
  void FocusControl(TField** AFieldRef) override;
  void LayoutChanged() override;
  void DataEvent(TDataEvent AEvent, std::intptr_t AInfo) override;
  virtual void UpdateField();
  void SetField(TField* AValue);
  void SetEditing(bool AValue);

  TField* FField = nullptr;
  bool FEditing = false;
  bool FReadOnly = false;

 private:
  std::string FFieldName;
  TIWZQFieldDataLinkStateChangeOperation FStateChangeOperation = scoEnable;
  std::string FStateEditCss = "zq-datalink-editing";
  TNotifyEvent FOnUpdateControl;
  TNotifyEvent FOnUpdateField;
};

enum TIWZQLookupDataLinkFilterOperation {
  lfoContains,
  lfoBeginsWith,
  lfoGrEqualThan,
  lfoCustom,
  lfoNone
};
ZQ_ENUM_NAMES(TIWZQLookupDataLinkFilterOperation, "lfoContains", "lfoBeginsWith", "lfoGrEqualThan",
              "lfoCustom", "lfoNone")

using TIWZQLookupFilterEvent =
    Delegate<void(TObject* Sender, TDataSet* ADataSet, const std::string& ATerm)>;

class TIWZQLookupFieldDataLink : public TIWZQFieldDataLink {
  ZQ_CLASS(TIWZQLookupFieldDataLink, TIWZQFieldDataLink)

  explicit TIWZQLookupFieldDataLink(TComponent* AOwner);

  TDataSource* GetListDataSource() const { return FListDataSource.Get(); }
  void SetListDataSource(TDataSource* AValue);
  std::string GetListFieldNames() const;
  void SetListFieldNames(const std::string& AValue);
  const std::vector<std::string>& ListFieldNameList() const { return FListFieldNames; }
  const std::string& GetListSelectFieldName() const { return FListSelectFieldName; }
  void SetListSelectFieldName(const std::string& AValue);
  TIWZQLookupDataLinkFilterOperation GetListFilterOperation() const { return FListFilterOperation; }
  void SetListFilterOperation(TIWZQLookupDataLinkFilterOperation AValue);
  const std::string& GetListFilterFormat() const { return FListFilterFormat; }
  void SetListFilterFormat(const std::string& AValue);
  bool IsListFilterFormatStored() const { return FListFilterOperation == lfoCustom; }
  TIWZQLookupFilterEvent GetOnFilterDataSet() const { return FOnFilterDataSet; }
  void SetOnFilterDataSet(TIWZQLookupFilterEvent v) { FOnFilterDataSet = v; }

  void CheckRemove(TComponent* AComponent) override;

  // Narrows the list dataset to the rows matching what the user typed: the
  // OnFilterDataSet handler when there is one, else the filter format as a
  // parameterised condition on the first list field (an empty term, or
  // lfoNone, shows every row). The list dataset must be a SQL dataset.
  void FilterList(const std::string& ATerm);

 protected:
  // The list settings changed (a hook for descendants).
  virtual void ListValuesChanged() {}

 private:
  TComponentRef<TDataSource> FListDataSource;
  std::vector<std::string> FListFieldNames;
  std::string FListSelectFieldName;
  TIWZQLookupDataLinkFilterOperation FListFilterOperation = lfoNone;
  std::string FListFilterFormat;
  TIWZQLookupFilterEvent FOnFilterDataSet;
};

}  // namespace zq
