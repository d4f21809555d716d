/*
 * Implements the data layer declared in dataset.h: field value parsing, the dataset's row and
 * state machine, and the relay of events from a dataset through its data sources to their links.
 * Editing copies the current row into an edit buffer. TField::SetValue normalises text and writes
 * it there. Post first sends deUpdateRecord so links push their controls' values, then hands the
 * buffer to InternalPost. Every change becomes a TDataEvent. TDataSet::DataEvent fans it out to
 * each source, TDataSource::NotifyLinks to each link, and TDataLink::DataEvent dispatches it to
 * the virtual hooks. Free-notification callbacks detach a source from a freed dataset and a link
 * from a freed source.
 */
#include "data/dataset.h"

#include <algorithm>
#include <charconv>

#include "foundation/asciicase.h"
#include "foundation/properties.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TField) {}
ZQ_IMPLEMENT_CLASS(TDataSet) {
  c.Prop("ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly);
}
ZQ_IMPLEMENT_CLASS(TDataSource) {
  c.Prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
  c.Prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled);
}
ZQ_IMPLEMENT_CLASS(TDataLink) {}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// [sign] digits [sep digits] [e [sign] digits]; "," or "." as separator.
// Gives the text with "." as separator, or nothing.
std::optional<std::string> DecimalText(std::string_view s, bool allowExponent) {
  std::string out;
  size_t i = 0;
  // The sign is copied unchanged; digits before and after the separator together must number at
  // least one, so ".5" passes and "-" alone fails.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) out += s[i++];
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) out += s[i++], ++digits;
  // Either separator becomes "."; a separator with no digits after it fails, so "5," gives nothing
  // while "5,0" gives "5.0".
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    out += '.';
    ++i;
    size_t frac = 0;
    while (i < s.size() && IsDigit(s[i])) out += s[i++], ++frac;
    if (frac == 0) return std::nullopt;
    digits += frac;
  }
  if (digits == 0) return std::nullopt;
  // Only float allows an exponent; for an ftFMTBcd text such as "1e5" the 'e' stays unread and the
  // end check below rejects it.
  if (allowExponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) out += s[i++];
    size_t exp = 0;
    while (i < s.size() && IsDigit(s[i])) out += s[i++], ++exp;
    if (exp == 0) return std::nullopt;
  }
  // Any leftover character fails the whole text, e.g. "1,5x".
  if (i != s.size()) return std::nullopt;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet* ADataSet, int AIndex, std::string AName, TFieldType AType)
    : FDataSet(ADataSet), FIndex(AIndex), FFieldName(std::move(AName)), FDataType(AType) {}

// A field with no dataset is never modifiable.
bool TField::CanModify() const {
  return !FReadOnly && FDataSet && FDataSet->CanModify();
}

// CurrentValue serves the edit buffer while editing, so a field shows its unposted value.
TFieldValue TField::Value() const {
  return FDataSet->CurrentValue(FIndex);
}

// One copy of the text (not one of the value and another of its text).
std::string TField::AsString() const {
  const TFieldValue& v = FDataSet->CurrentValue(FIndex);
  return v ? *v : std::string();
}

// Turns user text into the stored form for the field's type, raising EDatabaseError with the field
// name when it does not parse. Examples: integer "+007" gives "7"; float "1,5e3" gives "1.5e3";
// boolean "T" gives "1". Types without a case, such as strings and dates, are stored as given.
TFieldValue TField::Normalize(const std::string& AText) const {
  auto invalid = [&](const char* what) {
    return EDatabaseError("'" + AText + "' is not a valid " + what + " for field '" + FFieldName +
                          "'");
  };
  switch (FDataType) {
    case ftInteger: {
      std::string_view s = AText;
      // from_chars rejects a leading '+', so it is stripped first; a value outside int64 range
      // fails with result_out_of_range.
      if (!s.empty() && s[0] == '+') s.remove_prefix(1);
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The empty check also catches "+" alone, which is empty after stripping.
      if (s.empty() || ec != std::errc() || p != s.data() + s.size()) throw invalid("integer");
      return std::to_string(v);
    }
    case ftFloat:
    case ftFMTBcd: {
      auto t = DecimalText(AText, FDataType == ftFloat);
      if (!t) throw invalid("number");
      return *t;
    }
    case ftBoolean: {
      if (SameTextAscii(AText, "true") || AText == "1" || SameTextAscii(AText, "t"))
        return std::string("1");
      if (SameTextAscii(AText, "false") || AText == "0" || SameTextAscii(AText, "f"))
        return std::string("0");
      throw invalid("boolean");
    }
    default:
      return AText;
  }
}

// The state and read-only checks and Normalize all run before SetCurrentValue, so any failure
// leaves the edit buffer untouched. A null value skips Normalize.
void TField::SetValue(const TFieldValue& AValue) {
  if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  if (FReadOnly) throw EDatabaseError("Field '" + FFieldName + "' cannot be modified");
  TFieldValue v = AValue ? Normalize(*AValue) : std::nullopt;
  FDataSet->SetCurrentValue(FIndex, v);
  // The info carries the field pointer, which TDataLink::DataEvent casts back to pass to
  // RecordChanged.
  FDataSet->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(this));
}

void TField::SetEditText(const std::string& AText) {
  // String and memo fields keep an empty text as an empty value; other types turn it into null.
  if (AText.empty() && FDataType != ftString && FDataType != ftMemo)
    SetValue(std::nullopt);
  else
    SetValue(AText);
}

// ---------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Free notification while the object is still whole: a plain delete would
// otherwise reach it from TComponent's destructor, after this class's members
// (the lists the watchers leave) are gone.
TDataSet::~TDataSet() { BeforeDestruction(); }

void TDataSet::BeforeDestruction() {
  // Every data source lets go of the dataset before it goes (free notification).
  TComponent::BeforeDestruction();
}

TField* TDataSet::Fields(int AIndex) const {
  if (AIndex < 0 || AIndex >= FieldCount())
    throw EListError("List index out of bounds (" + std::to_string(AIndex) + ")");
  return FFields[static_cast<size_t>(AIndex)].get();
}

TField* TDataSet::FindField(std::string_view AName) const {
  for (auto& f : FFields)
    if (SameTextAscii(f->FieldName(), AName)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view AName) const {
  TField* f = FindField(AName);
  if (!f) throw EDatabaseError("Field '" + std::string(AName) + "' not found");
  return f;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}
void TDataSet::CheckInactive() const {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

// Opening reads definitions and rows into locals first, so a throwing InternalOpen leaves the
// dataset closed with its members untouched. Fields are rebuilt from the definitions on every
// open. Links see the state change, then the field list, then the data.
void TDataSet::SetActive(bool AValue) {
  if (AValue == Active()) return;
  if (AValue) {
    std::vector<TFieldDef> defs;
    std::vector<TRecord> rows;
    InternalOpen(defs, rows);
    FDefs = std::move(defs);
    FFields.clear();
    for (size_t i = 0; i < FDefs.size(); ++i) {
      auto f = CreateOwned<TField>(this, static_cast<int>(i), FDefs[i].Name, FDefs[i].DataType);
      f->SetReadOnly(FDefs[i].ReadOnly);
      f->SetRequired(FDefs[i].Required);
      FFields.push_back(std::move(f));
    }
    FRows = std::move(rows);
    // With no rows the cursor is -1 and both Bof and Eof are true.
    FCurrent = FRows.empty() ? -1 : 0;
    FBof = true;
    FEof = FRows.empty();
    FModified = false;
    SetState(dsBrowse);
    DataEvent(deFieldListChange, 1);
    DataEvent(deDataSetChange, 0);
  } else {
    // The state goes to inactive before rows and fields are cleared, so links learn of the close
    // first.
    SetState(dsInactive);
    DataEvent(deFieldListChange, 0);
    InternalClose();
    FRows.clear();
    FEditBuffer.clear();
    FCurrent = -1;
    FBof = FEof = true;
    FFields.clear();
    FDefs.clear();
  }
}

// Any state change clears FModified. deUpdateState is one of the events that passes through even
// while controls are disabled.
void TDataSet::SetState(TDataSetState AValue) {
  if (FState == AValue) return;
  FState = AValue;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// The static null gives callers a reference to return on an empty dataset.
const TFieldValue& TDataSet::CurrentValue(int AField) const {
  static const TFieldValue kNull;
  if (FState == dsEdit || FState == dsInsert) return FEditBuffer[static_cast<size_t>(AField)];
  if (FCurrent < 0) return kNull;
  return FRows[static_cast<size_t>(FCurrent)][static_cast<size_t>(AField)];
}

// This does no bounds check and relies on the edit buffer being sized, which holds only in edit or
// insert state; SetValue checks that state.
void TDataSet::SetCurrentValue(int AField, const TFieldValue& AValue) {
  FEditBuffer[static_cast<size_t>(AField)] = AValue;
  FModified = true;
}

const TFieldValue& TDataSet::RowValue(int ARow, int AField) const {
  if (ARow < 0 || ARow >= RecordCount() || AField < 0 || AField >= FieldCount())
    throw EListError("List index out of bounds (" + std::to_string(ARow) + ")");
  return FRows[static_cast<size_t>(ARow)][static_cast<size_t>(AField)];
}

// E.g. the third row gives 3; an empty dataset or one inserting gives 0.
int TDataSet::RecNo() const {
  if (FState == dsInsert || FCurrent < 0) return 0;
  return FCurrent + 1;
}

// Links get deCheckBrowseMode first; then UpdateRecord pulls the controls' values, and a modified
// buffer is posted, otherwise cancelled. A failing Post propagates, so the navigation that called
// this does not happen.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert) {
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  }
}

// The distance is signed, e.g. moving from row 4 to row 0 sends -4.
void TDataSet::Scrolled(int ANewRow) {
  int distance = ANewRow - FCurrent;
  FCurrent = ANewRow;
  DataEvent(deDataSetScroll, distance);
  if (OnAfterScroll) OnAfterScroll(this);
}

// On an empty dataset there is no scroll event and Bof and Eof both stay true.
void TDataSet::First() {
  CheckBrowseMode();
  FBof = true;
  FEof = FRows.empty();
  if (!FRows.empty()) Scrolled(0);
}

void TDataSet::Last() {
  CheckBrowseMode();
  FEof = true;
  FBof = FRows.empty();
  if (!FRows.empty()) Scrolled(RecordCount() - 1);
}

// At the last row only Eof is set; the cursor does not move and no event is sent.
void TDataSet::Next() {
  CheckBrowseMode();
  FBof = false;
  if (FCurrent + 1 >= RecordCount()) {
    FEof = true;
    return;
  }
  FEof = false;
  Scrolled(FCurrent + 1);
}

void TDataSet::Prior() {
  CheckBrowseMode();
  FEof = false;
  if (FCurrent <= 0) {
    FBof = true;
    return;
  }
  FBof = false;
  Scrolled(FCurrent - 1);
}

// Out-of-range numbers are ignored silently, but a pending edit has already been posted.
void TDataSet::SetRecNo(int AValue) {
  CheckBrowseMode();
  if (AValue < 1 || AValue > RecordCount()) return;
  FBof = FEof = false;
  if (AValue - 1 != FCurrent) Scrolled(AValue - 1);
}

// Compares stored values exactly: case-sensitive, unnormalised ("+5" does not match "5"), with
// null matching null. An unknown field raises only after browse mode was checked.
bool TDataSet::Locate(std::string_view AFieldName, const TFieldValue& AValue) {
  CheckBrowseMode();
  int idx = FieldByName(AFieldName)->Index();
  for (int r = 0; r < RecordCount(); ++r) {
    if (FRows[static_cast<size_t>(r)][static_cast<size_t>(idx)] == AValue) {
      FBof = FEof = false;
      if (r != FCurrent) Scrolled(r);
      return true;
    }
  }
  return false;
}

// A second Edit while editing is a no-op; on an empty dataset it starts an insert instead.
void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckActive();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  if (FCurrent < 0) {
    Insert();
    return;
  }
  // The buffer is filled before the state changes, because links reacting to deUpdateState read
  // through CurrentValue, which then uses the buffer.
  FEditBuffer = FRows[static_cast<size_t>(FCurrent)];
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
}

// The new row goes before the current row, or at 0 when empty; Post places it there.
void TDataSet::Insert() {
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  FEditBuffer.assign(FFields.size(), std::nullopt);
  FInsertAt = FCurrent < 0 ? 0 : FCurrent;
  SetState(dsInsert);
  DataEvent(deDataSetChange, 0);
}

// Controls write their values first, so the required check sees them. Key fields are exempt
// because the backend may fill them. The buffer is copied, so a throwing InternalPost leaves state
// and buffer as they were for another try.
void TDataSet::Post() {
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  for (auto& f : FFields)
    if (f->Required() && !FEditBuffer[static_cast<size_t>(f->Index())] &&
        !FDefs[static_cast<size_t>(f->Index())].Key)
      throw EDatabaseError("Field '" + f->FieldName() + "' must have a value");
  TRecord values = FEditBuffer;
  if (FState == dsEdit) {
    InternalPost(&FRows[static_cast<size_t>(FCurrent)], values);  // raises: state and values kept
    FRows[static_cast<size_t>(FCurrent)] = std::move(values);
  } else {
    InternalPost(nullptr, values);
    // The position is clamped to the row count.
    size_t at = std::min(static_cast<size_t>(FInsertAt), FRows.size());
    FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(at), std::move(values));
    FCurrent = static_cast<int>(at);
    FBof = FEof = false;
  }
  FEditBuffer.clear();
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
  if (OnAfterPost) OnAfterPost(this);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  FEditBuffer.clear();
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
}

// Deleting during an insert only drops the pending row. InternalDelete runs before the erase, so a
// backend failure keeps the row.
void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FCurrent < 0) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  InternalDelete(FRows[static_cast<size_t>(FCurrent)]);
  FEditBuffer.clear();
  FRows.erase(FRows.begin() + FCurrent);
  // E.g. deleting row index 2 of 3 moves the cursor to 1; deleting the only row leaves -1.
  if (FCurrent >= RecordCount()) FCurrent = RecordCount() - 1;
  FEof = FRows.empty();
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
}

// The default refresh reopens the backend and discards the new definitions, so the field list
// stays as it was.
void TDataSet::InternalRefresh(std::vector<TRecord>& ARows) {
  std::vector<TFieldDef> defs;
  InternalClose();
  InternalOpen(defs, ARows);
}

// The cursor keeps its index where possible: at index 9 of 10 rows, a refresh returning 4 rows
// moves it to 3. Bof is not reset.
void TDataSet::Refresh() {
  CheckBrowseMode();
  std::vector<TRecord> rows;
  InternalRefresh(rows);
  FRows = std::move(rows);
  if (FCurrent >= RecordCount()) FCurrent = RecordCount() - 1;
  if (FCurrent < 0 && !FRows.empty()) FCurrent = 0;
  FEof = FRows.empty();
  DataEvent(deDataSetChange, 0);
}

// Outside edit or insert state no link is asked for values.
void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deUpdateRecord, 0);
}

// Links receive the address of a local copy of the field pointer.
void TDataSet::FocusField(TField* AField) {
  TField* ref = AField;
  DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&ref));
}

void TDataSet::DisableControls() {
  ++FDisableCount;
}

// Extra calls at zero are ignored. All changes swallowed while disabled become one deDataSetChange
// when the count returns to zero.
void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0 && FDisabledPendingChange) {
    FDisabledPendingChange = false;
    DataEvent(deDataSetChange, 0);
  }
}

void TDataSet::DataEvent(TDataEvent AEvent, std::intptr_t AInfo) {
  // State, update-record, browse-mode and field-list events bypass disabling, so posting and state
  // tracking keep working; any other event only marks a change as pending.
  if (FDisableCount > 0 && AEvent != deUpdateState && AEvent != deUpdateRecord &&
      AEvent != deCheckBrowseMode && AEvent != deFieldListChange) {
    FDisabledPendingChange = true;
    return;
  }
  // A copy: a handler may remove a source.
  std::vector<TDataSource*> sources = FDataSources;
  // Each source is checked against the live list, so one removed by an earlier handler is skipped.
  for (TDataSource* s : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end())
      s->DataEvent(AEvent, AInfo);
}

void TDataSet::AddDataSource(TDataSource* ASource) {
  FDataSources.push_back(ASource);
}

// Removes every occurrence; SetDataSet's equality guard keeps a source from being added twice.
void TDataSet::RemoveDataSource(TDataSource* ASource) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), ASource),
                     FDataSources.end());
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {
  // When the dataset is freed, the source leaves its list, forces its remembered state to
  // inactive, and notifies links directly, bypassing DataEvent's unchanged-state filter.
  FDataSet.SetOnFreed([this](TComponent* AFreed) {
    static_cast<TDataSet*>(AFreed)->RemoveDataSource(this);
    FLastState = dsInactive;
    NotifyLinks(deUpdateState, 0);
  });
}

// Free notification while the object is still whole: a plain delete would
// otherwise reach it from TComponent's destructor, after this class's members
// (the lists the watchers leave) are gone.
TDataSource::~TDataSource() { BeforeDestruction(); }

// Detaching here keeps the dataset from holding a pointer to a source being destroyed.
void TDataSource::BeforeDestruction() {
  SetDataSet(nullptr);
  TComponent::BeforeDestruction();
}

// Links are always notified; each recomputes its state and reacts only to a real change.
void TDataSource::SetDataSet(TDataSet* AValue) {
  if (AValue == FDataSet.Get()) return;
  if (FDataSet) FDataSet->RemoveDataSource(this);
  FDataSet = AValue;
  if (AValue) AValue->AddDataSource(this);
  FLastState = State();
  NotifyLinks(deUpdateState, 0);
}

void TDataSource::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  FLastState = State();
  NotifyLinks(deUpdateState, 0);
}

// A disabled source reports inactive even when its dataset is open.
TDataSetState TDataSource::State() const {
  return (FDataSet && FEnabled) ? FDataSet->State() : dsInactive;
}

void TDataSource::NotifyLinks(TDataEvent AEvent, std::intptr_t AInfo) {
  std::vector<TDataLink*> links = FLinks;
  for (TDataLink* l : links)
    if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->DataEvent(AEvent, AInfo);
}

// State events are forwarded only when the source's effective state changed. While the source is
// disabled the dataset's browse-to-edit switch is invisible, and every other event is dropped.
// Field, record, data-set and scroll events also raise OnDataChange.
void TDataSource::DataEvent(TDataEvent AEvent, std::intptr_t AInfo) {
  if (AEvent == deUpdateState) {
    TDataSetState s = State();
    if (s == FLastState) return;
    FLastState = s;
    NotifyLinks(AEvent, AInfo);
    if (OnStateChange) OnStateChange(this);
    return;
  }
  if (!FEnabled) return;
  NotifyLinks(AEvent, AInfo);
  if ((AEvent == deFieldChange || AEvent == deRecordChange || AEvent == deDataSetChange ||
       AEvent == deDataSetScroll) &&
      OnDataChange)
    OnDataChange(this);
}

void TDataSource::AddLink(TDataLink* ALink) {
  FLinks.push_back(ALink);
}

void TDataSource::RemoveLink(TDataLink* ALink) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), ALink), FLinks.end());
}

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::TDataLink() {
  // When the source is freed, the link leaves its link list, runs the DataSourceFreed hook, and
  // recomputes its state, which is now inactive.
  FDataSource.SetOnFreed([this](TComponent* AFreed) {
    static_cast<TDataSource*>(AFreed)->RemoveLink(this);
    DataSourceFreed();
    UpdateState();
  });
}

TDataLink::~TDataLink() {
  if (FDataSource) FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* AValue) {
  if (AValue == FDataSource.Get()) return;
  if (FDataSource) FDataSource->RemoveLink(this);
  FDataSource = AValue;
  if (AValue) AValue->AddLink(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool v) {
  if (FReadOnlyLink == v) return;
  FReadOnlyLink = v;
  UpdateState();
}

// Editing is not set directly; the dataset's Edit sends deUpdateState, which updates FEditing
// through UpdateState before the return.
bool TDataLink::Edit() {
  if (!FReadOnlyLink && FDataSource && FDataSource->Enabled() && DataSet() && DataSet()->Active() &&
      DataSet()->CanModify())
    DataSet()->Edit();
  return FEditing;
}

// The flag stops re-entry while the control writes its value and is cleared even when UpdateData
// throws.
void TDataLink::UpdateRecord() {
  if (FUpdating) return;
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

// Active is updated before editing, so ActiveChanged runs first. A read-only link never reports
// editing.
void TDataLink::UpdateState() {
  TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
  SetActiveState(s != dsInactive);
  SetEditingState((s == dsEdit || s == dsInsert || s == dsSetKey) && !FReadOnlyLink);
}

void TDataLink::SetActiveState(bool AValue) {
  if (FActive == AValue) return;
  FActive = AValue;
  ActiveChanged();
}

void TDataLink::SetEditingState(bool AValue) {
  if (FEditing == AValue) return;
  FEditing = AValue;
  EditingChanged();
}

void TDataLink::DataEvent(TDataEvent AEvent, std::intptr_t AInfo) {
  switch (AEvent) {
    case deUpdateState:
      UpdateState();
      break;
    case deFieldChange:
    case deRecordChange:
      // While this link is writing its own value, change events are not echoed back to it;
      // deRecordChange carries 0, so RecordChanged gets null.
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(AInfo));
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<int>(AInfo));
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(AInfo));
      break;
    case deFieldListChange:
      break;
  }
}

}  // namespace zq
