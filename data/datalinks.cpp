/*
 * Implements data links that tie an owner implementing IIWZQDBContainer to a data source and call
 * that container back on changes. The base link reports data-source changes and gates controls on
 * the dataset's state. The field link resolves its field by name whenever the link becomes active
 * or the field list or layout changes. It also forwards editing, record and update events to the
 * container and to optional handlers. The lookup link adds a list data source whose dataset is
 * filtered by a search term, either through a handler or by building an SQL condition. Most
 * container callbacks are skipped while the owner is being destroyed.
 */
#include "data/datalinks.h"

#include "data/sqldataset.h"
#include "foundation/exception.h"
#include "foundation/properties.h"
#include "foundation/proppath.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWZQDataLink) {
  c.Factory<TIWZQDataLink, TComponent*>();
  c.Prop("DataSource", &TIWZQDataLink::DataSource, &TIWZQDataLink::SetDataSource);
}
ZQ_IMPLEMENT_CLASS(TIWZQFieldDataLink) {
  c.Factory<TIWZQDataLink, TComponent*>();
  c.Prop("FieldName", &TIWZQFieldDataLink::GetFieldName, &TIWZQFieldDataLink::SetFieldName);
  c.Prop("StateChangeOperation", &TIWZQFieldDataLink::GetStateChangeOperation,
         &TIWZQFieldDataLink::SetStateChangeOperation);
  c.Prop("StateEditCss", &TIWZQFieldDataLink::GetStateEditCss, &TIWZQFieldDataLink::SetStateEditCss)
      .Stored(&TIWZQFieldDataLink::IsStateEditCssStored);
  c.Prop("OnUpdateControl", &TIWZQFieldDataLink::GetOnUpdateControl,
         &TIWZQFieldDataLink::SetOnUpdateControl);
  c.Prop("OnUpdateField", &TIWZQFieldDataLink::GetOnUpdateField,
         &TIWZQFieldDataLink::SetOnUpdateField);
}
ZQ_IMPLEMENT_CLASS(TIWZQLookupFieldDataLink) {
  c.Factory<TIWZQDataLink, TComponent*>();
  c.Prop("ListDataSource", &TIWZQLookupFieldDataLink::GetListDataSource,
         &TIWZQLookupFieldDataLink::SetListDataSource);
  c.Prop("ListFieldNames", &TIWZQLookupFieldDataLink::GetListFieldNames,
         &TIWZQLookupFieldDataLink::SetListFieldNames);
  c.Prop("ListSelectFieldName", &TIWZQLookupFieldDataLink::GetListSelectFieldName,
         &TIWZQLookupFieldDataLink::SetListSelectFieldName);
  c.Prop("ListFilterOperation", &TIWZQLookupFieldDataLink::GetListFilterOperation,
         &TIWZQLookupFieldDataLink::SetListFilterOperation);
  c.Prop("ListFilterFormat", &TIWZQLookupFieldDataLink::GetListFilterFormat,
         &TIWZQLookupFieldDataLink::SetListFilterFormat)
      .Stored(&TIWZQLookupFieldDataLink::IsListFilterFormatStored);
  c.Prop("OnFilterDataSet", &TIWZQLookupFieldDataLink::GetOnFilterDataSet,
         &TIWZQLookupFieldDataLink::SetOnFilterDataSet);
}

// ---------------------------------------------------------------------------
// TIWZQDataLink

TIWZQDataLink::TIWZQDataLink(TComponent* AOwner)
    : FOwner(AOwner), FContainer(dynamic_cast<IIWZQDBContainer*>(AOwner)) {
  // A null owner, or one without the interface, is rejected here. This lets every later FContainer
  // call assume a container.
  if (!FOwner || !FContainer)
    throw EInvalidCast("A data link's owner must implement IIWZQDBContainer (" +
                       (AOwner ? AOwner->ClassName() : std::string("nil")) + ")");
}

TIWZQDataLink::~TIWZQDataLink() = default;

void TIWZQDataLink::SetDataSource(TDataSource* AValue) {
  // The same source returns early, so the container is not told of a change that did not happen.
  if (AValue == DataSource()) return;
  TDataLink::SetDataSource(AValue);  // moves the free notification too
  if (!OwnerDestroying()) FContainer->DataLinkActiveChange();
}

// Called with a component that is going away. Only that exact data source is cleared, and null is
// ignored.
void TIWZQDataLink::CheckRemove(TComponent* AComponent) {
  if (AComponent && AComponent == DataSource()) SetDataSource(nullptr);
}

void TIWZQDataLink::DataSourceFreed() {}

bool TIWZQDataLink::GetControlsEnabled() const {
  TDataSet* ds = DataSet();
  // Requires a dataset whose controls are not disabled. It also requires either a designing owner
  // or a DesignInfo other than -1. For example, a running form with DesignInfo -1 gets false.
  return ds && !ds->ControlsDisabled() && (FOwner->HasState(csDesigning) || ds->DesignInfo() != -1);
}

// Published properties are copied only when Source is a TIWZQDataLink and this class is Source's
// class or derives from it. For example, a field link can copy from a plain data link, but a plain
// link assigned from a field link falls back to TDataLink::Assign.
void TIWZQDataLink::Assign(const TPersistent* Source) {
  if (Source && Source->ClassType().InheritsFrom(TIWZQDataLink::StaticClass()) &&
      ClassType().InheritsFrom(Source->ClassType())) {
    ZQCopyPublishedProps(Source, this, {}, true);
    return;
  }
  TDataLink::Assign(Source);
}

// ---------------------------------------------------------------------------
// TIWZQFieldDataLink

TIWZQFieldDataLink::TIWZQFieldDataLink(TComponent* AOwner) : TIWZQDataLink(AOwner) {}

void TIWZQFieldDataLink::SetFieldName(const std::string& AValue) {
  if (AValue == FFieldName) return;
  FFieldName = AValue;
  UpdateField();
}

// There are three cases. Active with a name looks the field up, giving null when there is no
// dataset or no such field. Inactive clears the field. Active with an empty name leaves the
// current field as it is.
void TIWZQFieldDataLink::UpdateField() {
  if (Active() && !FFieldName.empty())
    SetField(DataSet() ? DataSet()->FindField(FFieldName) : nullptr);
  else if (!Active())
    SetField(nullptr);  // the dataset's fields go with it
}

// A new field recomputes editing and then calls RecordChanged(nullptr) so the control shows the
// new field's value.
void TIWZQFieldDataLink::SetField(TField* AValue) {
  if (AValue == FField) return;
  FField = AValue;
  EditingChanged();
  RecordChanged(nullptr);
}

void TIWZQFieldDataLink::ActiveChanged() {
  if (OwnerDestroying()) return;
  UpdateField();
  FContainer->DataLinkActiveChange();
}

void TIWZQFieldDataLink::DataEvent(TDataEvent AEvent, std::intptr_t AInfo) {
  TDataSet* ds = DataSet();
  // Events are dropped when the dataset is not designing and its DesignInfo is -1, the same
  // condition that disables controls.
  if (ds && !ds->HasState(csDesigning) && ds->DesignInfo() == -1) return;
  TIWZQDataLink::DataEvent(AEvent, AInfo);
  // A nonzero info re-resolves the field by name, while zero clears it.
  if (AEvent == deFieldListChange) {
    if (AInfo)
      UpdateField();
    else
      SetField(nullptr);
  }
}

void TIWZQFieldDataLink::EditingChanged() {
  // Editing is true only while the dataset link is editing and the field can be modified.
  SetEditing(TDataLink::Editing() && GetCanModify());
}

void TIWZQFieldDataLink::SetEditing(bool AValue) {
  if (AValue == FEditing) return;
  FEditing = AValue;
  if (!OwnerDestroying()) FContainer->DataLinkEditingChange();
}

void TIWZQFieldDataLink::SetReadOnly(bool AValue) {
  if (AValue == FReadOnly) return;
  FReadOnly = AValue;
  EditingChanged();
}

bool TIWZQFieldDataLink::GetCanModify() const {
  return !FReadOnly && FField && FField->CanModify();
}

// A null field means the whole record changed. A change to any other field is ignored.
// OnUpdateControl still fires while the owner is being destroyed.
void TIWZQFieldDataLink::RecordChanged(TField* AField) {
  if (!AField || AField == FField) {
    if (!OwnerDestroying()) FContainer->DataLinkDataChange();
    if (FOnUpdateControl) FOnUpdateControl(this);
  }
}

// The container writes the control's value first, then OnUpdateField runs. A read-only or absent
// field does neither.
void TIWZQFieldDataLink::UpdateData() {
  if (FField && FField->CanModify()) {
    FContainer->DataLinkUpdateData();
    if (FOnUpdateField) FOnUpdateField(this);
  }
}

// Pending values are posted into the record only on an active dataset in edit, insert or set-key
// state.
void TIWZQFieldDataLink::Update() {
  if (!FField) return;
  TDataSet* ds = FField->DataSet();
  TDataSetState s = ds->State();
  if (ds->Active() && (s == dsEdit || s == dsInsert || s == dsSetKey)) ds->UpdateRecord();
}

// Clearing the caller's pointer marks the request as handled before the owner takes focus.
void TIWZQFieldDataLink::FocusControl(TField** AFieldRef) {
  if (AFieldRef && *AFieldRef && *AFieldRef == FField) {
    *AFieldRef = nullptr;
    FContainer->SetFocus();
  }
}

void TIWZQFieldDataLink::SetFieldText(const std::string& AText) {
  if (!FField) return;
  std::string t = AText;
  // A trailing separator on a BCD field gets a zero, so "12," becomes "12,0" and "3." becomes
  // "3.0". Empty text is left as it is.
  if (FField->DataType() == ftFMTBcd && !t.empty() && (t.back() == ',' || t.back() == '.'))
    t += '0';
  FField->SetEditText(t);
}

void TIWZQFieldDataLink::LayoutChanged() {
  UpdateField();
}

// ---------------------------------------------------------------------------
// TIWZQLookupFieldDataLink

TIWZQLookupFieldDataLink::TIWZQLookupFieldDataLink(TComponent* AOwner)
    : TIWZQFieldDataLink(AOwner) {
  // Going through the setter also fills in the matching filter format.
  SetListFilterOperation(lfoContains);
}

void TIWZQLookupFieldDataLink::SetListDataSource(TDataSource* AValue) {
  FListDataSource = AValue;  // free-notified
  ListValuesChanged();
}

std::string TIWZQLookupFieldDataLink::GetListFieldNames() const {
  std::string s;
  // The names are joined with a bare comma and no spaces, so "a, b" round-trips as "a" and " b"
  // and back to "a, b".
  for (size_t i = 0; i < FListFieldNames.size(); ++i) s += (i ? "," : "") + FListFieldNames[i];
  return s;
}

// Empty pieces are kept. For example, "Name,,Code" gives "Name", "" and "Code", "A," gives "A" and
// "", and an empty string gives no names.
void TIWZQLookupFieldDataLink::SetListFieldNames(const std::string& AValue) {
  FListFieldNames.clear();
  if (!AValue.empty()) {
    // Strict: only "," separates; spaces belong to the names.
    size_t start = 0;
    for (;;) {
      size_t p = AValue.find(',', start);
      FListFieldNames.push_back(
          AValue.substr(start, p == std::string::npos ? std::string::npos : p - start));
      if (p == std::string::npos) break;
      start = p + 1;
    }
  }
  ListValuesChanged();
}

void TIWZQLookupFieldDataLink::SetListSelectFieldName(const std::string& AValue) {
  FListSelectFieldName = AValue;
  ListValuesChanged();
}

void TIWZQLookupFieldDataLink::SetListFilterOperation(TIWZQLookupDataLinkFilterOperation AValue) {
  // Re-selecting the current operation returns early, so a custom format survives. Switching to
  // lfoCustom keeps whatever format was last filled in.
  if (AValue == FListFilterOperation) return;
  FListFilterOperation = AValue;
  switch (AValue) {
    case lfoContains:
      FListFilterFormat = "[<FieldName>] like '%<Term>%'";
      break;
    case lfoBeginsWith:
      FListFilterFormat = "[<FieldName>] like '<Term>%'";
      break;
    case lfoGrEqualThan:
      FListFilterFormat = "[<FieldName>] >= <Term>";
      break;
    case lfoCustom:
      break;
    case lfoNone:
      FListFilterFormat.clear();
      break;
  }
}

void TIWZQLookupFieldDataLink::SetListFilterFormat(const std::string& AValue) {
  // Writes are ignored unless the operation is already lfoCustom, so the operation must be set
  // before the format.
  if (FListFilterOperation == lfoCustom) FListFilterFormat = AValue;
}

void TIWZQLookupFieldDataLink::CheckRemove(TComponent* AComponent) {
  TIWZQFieldDataLink::CheckRemove(AComponent);
  if (AComponent && AComponent == FListDataSource.Get()) SetListDataSource(nullptr);
}

// Without a list dataset, nothing happens. A handler replaces all built-in filtering. Otherwise
// the dataset must be a TSQLDataSet. An empty term, lfoNone or an empty format clears the filter.
void TIWZQLookupFieldDataLink::FilterList(const std::string& ATerm) {
  TDataSet* list = FListDataSource ? FListDataSource->DataSet() : nullptr;
  if (!list) return;
  if (FOnFilterDataSet) {
    FOnFilterDataSet(this, list, ATerm);
    return;
  }
  auto* sql = dynamic_cast<TSQLDataSet*>(list);
  if (!sql)
    throw EDatabaseError("The list dataset cannot be filtered without an OnFilterDataSet handler");
  if (ATerm.empty() || FListFilterOperation == lfoNone || FListFilterFormat.empty()) {
    sql->SetFilter({}, {});
    return;
  }
  // The first list field is used, or the select field when no list fields are set. Column names
  // are checked by the dataset, and the like operator comes from the connection, defaulting to
  // "LIKE".
  std::string field = FListFieldNames.empty() ? FListSelectFieldName : FListFieldNames.front();
  TSQLCondition c = ZQFilterCondition(
      FListFilterFormat, field, ATerm, [&](const std::string& n) { return sql->CheckedColumn(n); },
      sql->Connection() ? sql->Connection()->LikeOperator() : "LIKE");
  sql->SetFilter(c.Sql, std::move(c.Params));
}

}  // namespace zq
