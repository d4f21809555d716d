// The data-access layer: fields, datasets, data sources and the runtime data
// link that the data-aware controls observe.
//
// A dataset holds the rows it read (text values, null as no value), a current
// row and a state (inactive, browse, edit, insert). Editing works on a copy
// of the current row: Post hands the copy and the row as it was read to the
// backend (InternalPost), which writes it or raises; on any error the dataset
// stays in its editing state with the user's values kept. Each change is told
// to the data sources, which pass it to their links (data events), unless the
// controls are disabled (then one data-set change is sent when they are
// enabled again).
//
// Pointers between the layers are all free-notified: a data source forgets a
// freed dataset, a link forgets a freed data source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/classinfo.h"
#include "foundation/component.h"
#include "foundation/delegate.h"
#include "foundation/exception.h"

namespace zq {

class TDataSet;
class TDataSource;
class TDataLink;

// Every error of the data layer (database errors, invalid values, changed rows).
class EDatabaseError : public Exception {
  using Exception::Exception;
};
// The row was changed or deleted by another session or process since it was read.
class EUpdateConflict : public EDatabaseError {
  using EDatabaseError::EDatabaseError;
};

enum TFieldType {
  ftUnknown,
  ftString,
  ftInteger,
  ftFloat,
  ftFMTBcd,
  ftBoolean,
  ftDateTime,
  ftMemo,
  ftBlob
};
ZQ_ENUM_NAMES(TFieldType, "ftUnknown", "ftString", "ftInteger", "ftFloat", "ftFMTBcd", "ftBoolean",
              "ftDateTime", "ftMemo", "ftBlob")

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };
ZQ_ENUM_NAMES(TDataSetState, "dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey")

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  deFocusControl,
  deFieldListChange,
};

using TFieldValue = std::optional<std::string>;  // no value = null
using TRecord = std::vector<TFieldValue>;

// One column of a dataset. Values are read from and written to the dataset's
// current row (its edit copy while editing).
class TField : public TObject {
  ZQ_CLASS(TField, TObject)

  TField(TDataSet* ADataSet, int AIndex, std::string AName, TFieldType AType);

  TDataSet* DataSet() const { return FDataSet; }
  int Index() const { return FIndex; }
  const std::string& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  bool Required() const { return FRequired; }
  void SetRequired(bool v) { FRequired = v; }
  // Whether the field can be changed now: not read-only and the dataset can be modified.
  bool CanModify() const;

  bool IsNull() const { return !Value().has_value(); }
  TFieldValue Value() const;
  std::string AsString() const;
  // Writes a value in the field's type. A number field takes "," or "." as
  // decimal separator; a text that is not a value of the type raises
  // EDatabaseError naming the field and leaves the record as it was.
  void SetValue(const TFieldValue& AValue);
  void SetAsString(const std::string& AValue) { SetValue(AValue); }
  void Clear() { SetValue(std::nullopt); }
  std::string GetEditText() const { return AsString(); }
  // An empty edit text clears a non-text field.
  void SetEditText(const std::string& AText);

 private:
  TFieldValue Normalize(const std::string& AText) const;

  TDataSet* FDataSet;
  int FIndex;
  std::string FFieldName;
  TFieldType FDataType;
  bool FReadOnly = false;
  bool FRequired = false;
};

// A column as the backend describes it.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftString;
  bool ReadOnly = false;
  bool Required = false;
  bool Key = false;
};

class TDataSet : public TComponent {
  ZQ_CLASS(TDataSet, TComponent)

  explicit TDataSet(TComponent* AOwner = nullptr);
  ~TDataSet() override;
  void BeforeDestruction() override;

  // ---- fields
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField* Fields(int AIndex) const;
  // Case-insensitive; null when there is no such field.
  TField* FindField(std::string_view AName) const;
  // Raises EDatabaseError "Field 'NAME' not found" when missing.
  TField* FieldByName(std::string_view AName) const;

  // ---- state
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool AValue);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  bool Modified() const { return FModified; }
  virtual bool CanModify() const { return !FReadOnly; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  // The designer position word; -1 hides the dataset from its links.
  int DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(int v) { FDesignInfo = v; }

  // ---- navigation
  void First();
  void Prior();
  void Next();
  void Last();
  // Moves to the first row whose field holds that value (text comparison);
  // false (and no move) when none does.
  bool Locate(std::string_view AFieldName, const TFieldValue& AValue);
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const { return FRows.empty() && FState != dsInsert; }
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  // 1-based; 0 when empty or inserting.
  int RecNo() const;
  void SetRecNo(int AValue);
  // A row's values without moving (0-based row index, field index).
  const TFieldValue& RowValue(int ARow, int AField) const;

  // ---- editing
  void Edit();
  void Insert();
  void Append() { Insert(); }
  void Post();
  void Cancel();
  void Delete();
  // Reads the rows again, staying on the same row number where possible.
  void Refresh();
  // Asks the links to write their controls' values into the fields.
  void UpdateRecord();
  // Posts when editing (browse mode checked before moving).
  void CheckBrowseMode();

  // ---- controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // Asks the link bound to the field to focus its control.
  void FocusField(TField* AField);

  TNotifyEvent OnAfterPost;
  TNotifyEvent OnAfterScroll;

 protected:
  // Backend: the columns and all rows (Open), writing a row (Post: AOriginal
  // is the row as read, null when inserting; AValues may be completed, e.g.
  // with generated keys and defaults), deleting a row. Each raises
  // EDatabaseError and leaves the database unchanged on failure.
  virtual void InternalOpen(std::vector<TFieldDef>& ADefs, std::vector<TRecord>& ARows) = 0;
  virtual void InternalClose() {}
  virtual void InternalPost(const TRecord* AOriginal, TRecord& AValues) = 0;
  virtual void InternalDelete(const TRecord& AOriginal) = 0;
  virtual void InternalRefresh(std::vector<TRecord>& ARows);

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CheckActive() const;
  void CheckInactive() const;
  const std::vector<TFieldDef>& FieldDefs() const { return FDefs; }

 private:
  friend class TField;
  friend class TDataSource;
  void SetState(TDataSetState AValue);
  void DataEvent(TDataEvent AEvent, std::intptr_t AInfo);
  void Scrolled(int ANewRow);
  const TFieldValue& CurrentValue(int AField) const;
  void SetCurrentValue(int AField, const TFieldValue& AValue);
  void AddDataSource(TDataSource* ASource);
  void RemoveDataSource(TDataSource* ASource);

  std::vector<Owned<TField>> FFields;
  std::vector<TFieldDef> FDefs;
  std::vector<TRecord> FRows;
  TRecord FEditBuffer;
  int FCurrent = -1;  // row index, -1 when empty
  int FInsertAt = 0;
  bool FBof = true;
  bool FEof = true;
  bool FModified = false;
  bool FReadOnly = false;
  int FDesignInfo = 0;
  int FDisableCount = 0;
  bool FDisabledPendingChange = false;
  TDataSetState FState = dsInactive;
  std::vector<TDataSource*> FDataSources;
};

// Between a dataset and its links: passes the dataset's events to every link.
class TDataSource : public TComponent {
  ZQ_CLASS(TDataSource, TComponent)

  explicit TDataSource(TComponent* AOwner = nullptr);
  ~TDataSource() override;
  void BeforeDestruction() override;

  TDataSet* DataSet() const { return FDataSet.Get(); }
  void SetDataSet(TDataSet* AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  TDataSetState State() const;
  int LinkCount() const { return static_cast<int>(FLinks.size()); }

  TNotifyEvent OnStateChange;
  TNotifyEvent OnDataChange;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent AEvent, std::intptr_t AInfo);
  void NotifyLinks(TDataEvent AEvent, std::intptr_t AInfo);
  void AddLink(TDataLink* ALink);
  void RemoveLink(TDataLink* ALink);

  TComponentRef<TDataSet> FDataSet;
  bool FEnabled = true;
  TDataSetState FLastState = dsInactive;
  std::vector<TDataLink*> FLinks;
};

// The runtime data link: a link's view of a data source (active, editing)
// and the hooks a data-aware control's link overrides.
class TDataLink : public TPersistent {
  ZQ_CLASS(TDataLink, TPersistent)

  TDataLink();
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource.Get(); }
  virtual void SetDataSource(TDataSource* AValue);
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnlyLink; }
  void SetReadOnly(bool v);
  // Puts the dataset in edit state; false when that is not possible.
  bool Edit();
  // Asks the control to write its value (UpdateData), unless already doing so.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void RecordChanged(TField* AField) { (void)AField; }
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int ADistance) {
    (void)ADistance;
    DataSetChanged();
  }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void FocusControl(TField** AFieldRef) { (void)AFieldRef; }
  virtual void CheckBrowseMode() {}
  virtual void UpdateData() {}
  virtual void DataEvent(TDataEvent AEvent, std::intptr_t AInfo);
  // The source was freed (the reference is already clear).
  virtual void DataSourceFreed() {}

 private:
  friend class TDataSource;
  void UpdateState();
  void SetActiveState(bool AValue);
  void SetEditingState(bool AValue);

  TComponentRef<TDataSource> FDataSource;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnlyLink = false;
  bool FUpdating = false;
};

}  // namespace zq
