/*
 * Implements TSQLDataSet over any TDBConnection, plus the SQL text helpers it shares. InternalOpen
 * reads a table's schema once (columns, key positions, whether the database rewrites rows, field
 * types), then selects rows with the filter, an ordering and a row limit; a query source is run as
 * given and yields read-only fields. Each write builds its statement from that cached schema.
 * RowCondition matches the row as it was read, update and delete require exactly one affected row,
 * and RaiseConflict tells a changed row from a deleted one. Inserts and some updates take values
 * back through RETURNING or ReadRow.
 */
#include "data/sqldataset.h"

#include <algorithm>

#include "foundation/asciicase.h"
#include "foundation/properties.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TSQLDataSet) {}

// Each embedded double quote is doubled and the whole name is wrapped: my"t becomes "my""t".
std::string QuoteIdentifier(const std::string& AName) {
  std::string out = "\"";
  for (char c : AName) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

TFieldType FieldTypeOfDeclared(const std::string& ADeclared) {
  // Substrings are tested in order on the lowered text, and the first match wins. Examples:
  // "bigint" is integer, "double precision" is float, "numeric(10,2)" is FMTBcd, and a type
  // containing both "text" and "char" is a string rather than a memo.
  std::string d = LowerAscii(ADeclared);
  auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
  if (has("bool")) return ftBoolean;
  if (has("int") || has("serial")) return ftInteger;
  if (has("numeric") || has("decimal") || has("money")) return ftFMTBcd;
  if (has("real") || has("double") || has("float")) return ftFloat;
  if (has("timestamp") || has("date") || has("time")) return ftDateTime;
  if (has("blob") || has("bytea")) return ftBlob;
  if (has("text") || has("clob")) return has("char") ? ftString : ftMemo;
  return ftString;
}

std::string EscapeLike(const std::string& AText) {
  std::string out;
  for (char c : AText) {
    // Escaping the backslash too keeps the text literal under ESCAPE '\': 50%_a becomes 50\%\_a.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

TSQLDataSet::TSQLDataSet(TComponent* AOwner) : TDataSet(AOwner) {}
TSQLDataSet::~TSQLDataSet() = default;

void TSQLDataSet::SetConnection(TDBConnection* AConnection) {
  CheckInactive();
  FConnection = AConnection;
}

void TSQLDataSet::SetTableName(const std::string& AName) {
  CheckInactive();
  // Table and query are exclusive sources: setting one clears the other, so InternalOpen sees at
  // most one.
  FTableName = AName;
  FSQL.clear();
  FSQLParams.clear();
}

void TSQLDataSet::SetSQL(const std::string& ASql, std::vector<TFieldValue> AParams) {
  CheckInactive();
  FSQL = ASql;
  FSQLParams = std::move(AParams);
  FTableName.clear();
}

void TSQLDataSet::SetFilter(const std::string& ACondition, std::vector<TFieldValue> AParams) {
  FFilter = ACondition;
  FFilterParams = std::move(AParams);
  // Allowed while open, unlike the source setters; an open dataset is refreshed at once, and only
  // the table path applies the filter.
  if (Active()) Refresh();
}

void TSQLDataSet::SetOrderBy(const std::string& AColumn) {
  FOrderBy = AColumn;
  if (Active()) Refresh();
}

bool TSQLDataSet::CanModify() const {
  // Editing needs a table source with at least one primary-key column, because every write locates
  // its row by key.
  return TDataSet::CanModify() && !FTableName.empty() && !FKeyColumns.empty();
}

std::string TSQLDataSet::CheckedColumn(const std::string& AName) const {
  for (auto& c : FColumns)
    if (SameTextAscii(c.Name, AName)) return c.Name;
  throw EDatabaseError("Field '" + AName + "' not found");
}

std::string TSQLDataSet::SelectList() const {
  std::string s;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (i) s += ", ";
    s += QuoteIdentifier(FColumns[i].Name);
  }
  return s;
}

void TSQLDataSet::CheckRowCount(size_t ACount) const {
  if (ACount > FMaxRows)
    throw EDatabaseError("The dataset would hold more than " + std::to_string(FMaxRows) + " rows");
}

void TSQLDataSet::InternalOpen(std::vector<TFieldDef>& ADefs, std::vector<TRecord>& ARows) {
  if (!FConnection) throw EDatabaseError("Dataset has no connection");
  if (!FTableName.empty()) {
    // On a refresh the columns are known already; on open they are read.
    if (!Active()) {
      FColumns = FConnection->Columns(FTableName);
      if (FColumns.empty()) throw EDatabaseError("Table '" + FTableName + "' not found");
      FKeyColumns.clear();
      for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].PrimaryKey) FKeyColumns.push_back(static_cast<int>(i));
      FRewrites = FConnection->RewritesRows(FTableName);
      FTypes.clear();
      for (auto& c : FColumns) FTypes.push_back(FieldTypeOfDeclared(c.DeclaredType));
    }
    std::string sql = "SELECT " + SelectList() + " FROM " + QuoteIdentifier(FTableName);
    if (!FFilter.empty()) sql += " WHERE " + FFilter;
    sql += " ORDER BY ";
    if (!FOrderBy.empty()) {
      sql += QuoteIdentifier(CheckedColumn(FOrderBy));
      // The key columns follow the chosen column, so rows holding equal values still come back in
      // one fixed order.
      for (int k : FKeyColumns)
        sql += ", " + QuoteIdentifier(FColumns[static_cast<size_t>(k)].Name);
    } else if (!FKeyColumns.empty()) {
      for (size_t i = 0; i < FKeyColumns.size(); ++i)
        sql +=
            (i ? ", " : "") + QuoteIdentifier(FColumns[static_cast<size_t>(FKeyColumns[i])].Name);
    } else {
      // Without a key, the rows are ordered by the first selected column.
      sql += "1";
    }
    // One row past the limit is requested so CheckRowCount can tell an exact fit from overflow:
    // with FMaxRows 100000 the LIMIT is 100001, and 100001 rows throw.
    sql += " LIMIT " + std::to_string(FMaxRows + 1);
    TQueryResult r = FConnection->Query(sql, FFilterParams);
    CheckRowCount(r.Rows.size());
    ARows = std::move(r.Rows);
    for (auto& c : FColumns) {
      TFieldDef d;
      d.Name = c.Name;
      d.DataType = FieldTypeOfDeclared(c.DeclaredType);
      // A NOT NULL column with a default or identity is not required, since the database fills it.
      d.Required = c.NotNull && !c.HasDefault;
      d.Key = c.PrimaryKey;
      ADefs.push_back(d);
    }
    return;
  }
  if (FSQL.empty()) throw EDatabaseError("Dataset has no table or query");
  // FKeyColumns cleared here keeps CanModify false, and FColumns gets an empty declared type
  // wherever the result did not report one.
  FColumns.clear();
  FKeyColumns.clear();
  TQueryResult r = FConnection->Query(FSQL, FSQLParams);
  CheckRowCount(r.Rows.size());
  for (size_t i = 0; i < r.Columns.size(); ++i) {
    TFieldDef d;
    d.Name = r.Columns[i];
    d.DataType = i < r.DeclaredTypes.size() ? FieldTypeOfDeclared(r.DeclaredTypes[i]) : ftString;
    d.ReadOnly = true;
    ADefs.push_back(d);
    FColumns.push_back(
        {r.Columns[i], i < r.DeclaredTypes.size() ? r.DeclaredTypes[i] : "", false, false, false});
  }
  ARows = std::move(r.Rows);
}

namespace {

// A whole number as the database writes one (no sign "+", no leading zero,
// at most 18 digits).
bool CanonicalInteger(const TFieldValue& AValue) {
  if (!AValue || AValue->empty()) return false;
  const std::string& v = *AValue;
  size_t i = v[0] == '-' ? 1 : 0;
  // Accepts "42" and "-7"; rejects "", "-", "+5", "007" and more than 18 digits, so every accepted
  // value fits in a BIGINT.
  if (i == v.size() || v.size() - i > 18 || (v[i] == '0' && v.size() - i > 1)) return false;
  for (; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

}  // namespace

// "key = ?" for a key column: a whole-number key is compared as a number,
// which lets SQLite seek its row id at once (a text parameter for an
// INTEGER PRIMARY KEY costs a scan of the table).
std::string TSQLDataSet::KeyEquals(size_t AColumn, const TFieldValue& AValue) const {
  const std::string name = QuoteIdentifier(FColumns[AColumn].Name);
  // The cast applies only to an integer column holding a canonical value; anything else is
  // compared as bound text.
  if (FTypes[AColumn] == ftInteger && CanonicalInteger(AValue))
    return name + " = CAST(? AS BIGINT)";
  return name + " = ?";
}

// Key columns first (so the database can use their index), then every other
// column as it was read: a row that changed since does not match.
std::string TSQLDataSet::RowCondition(const TRecord& AOriginal,
                                      std::vector<TFieldValue>& AParams) const {
  std::string w;
  for (int k : FKeyColumns) {
    if (!w.empty()) w += " AND ";
    // AParams may already hold SET values; they come before the WHERE clause, so appending keeps
    // placeholders and values in step.
    w += KeyEquals(static_cast<size_t>(k), AOriginal[static_cast<size_t>(k)]);
    AParams.push_back(AOriginal[static_cast<size_t>(k)]);
  }
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (std::find(FKeyColumns.begin(), FKeyColumns.end(), static_cast<int>(i)) != FKeyColumns.end())
      continue;
    // Blob columns are left out of the comparison, so a blob change by another session is not
    // detected.
    if (FTypes[i] == ftBlob) continue;
    // IS NOT DISTINCT FROM makes NULL match NULL, which a plain equals would not.
    w += " AND " + QuoteIdentifier(FColumns[i].Name) + " IS NOT DISTINCT FROM ?";
    AParams.push_back(AOriginal[i]);
  }
  return w;
}

TRecord TSQLDataSet::ReadRow(const std::vector<TFieldValue>& AKey) const {
  std::string sql = "SELECT " + SelectList() + " FROM " + QuoteIdentifier(FTableName) + " WHERE ";
  for (size_t i = 0; i < FKeyColumns.size(); ++i)
    sql += (i ? " AND " : "") + KeyEquals(static_cast<size_t>(FKeyColumns[i]), AKey[i]);
  TQueryResult r = FConnection->Query(sql, AKey);
  if (r.Rows.size() != 1) throw EDatabaseError("The row written cannot be read back");
  return r.Rows[0];
}

void TSQLDataSet::RaiseConflict(const TRecord& AOriginal) {
  std::vector<TFieldValue> key;
  for (int k : FKeyColumns) key.push_back(AOriginal[static_cast<size_t>(k)]);
  std::string sql = "SELECT 1 FROM " + QuoteIdentifier(FTableName) + " WHERE ";
  for (size_t i = 0; i < FKeyColumns.size(); ++i)
    sql += (i ? " AND " : "") + KeyEquals(static_cast<size_t>(FKeyColumns[i]), key[i]);
  // The row is looked up again by key only: a hit means another session changed it, none means it
  // was deleted. Either way the call throws.
  bool exists = !FConnection->Query(sql, key).Rows.empty();
  throw EUpdateConflict(exists ? "The record was changed by another user since it was read"
                               : "The record was deleted by another user since it was read");
}

namespace {

// Whether the database stores a text for a column of this declared type as
// written (text types; in SQLite the types with text affinity). Numbers,
// dates and the like may come back in another form ("12.5" as "12.50").
bool StoredAsWritten(const std::string& ADeclared) {
  std::string d = LowerAscii(ADeclared);
  auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
  // "int" is tested first, so no integer type counts as stored as written.
  if (has("int")) return false;
  // Example: "character varying(20)" is kept as written through "varying", while "numeric(10,2)"
  // is not, so a new "12.5" is read back in the database's own form.
  return has("text") || has("clob") || has("varchar") || has("varying");
}

}  // namespace

// One statement both checks and writes: the changed columns are set where
// the key and every other column still hold what was read. Nothing else is
// read unless the database may have changed the row itself.
void TSQLDataSet::PostUpdate(const TRecord& AOriginal, TRecord& AValues) {
  std::vector<TFieldValue> params;
  std::string set, returning;
  std::vector<size_t> readBack;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    // Unchanged columns are neither set nor read back; if nothing changed, no statement runs at
    // all.
    if (AValues[i] == AOriginal[i]) continue;
    const std::string name = QuoteIdentifier(FColumns[i].Name);
    set += (set.empty() ? "" : ", ") + name + " = ?";
    params.push_back(AValues[i]);
    // A column is read back only when the database does not rewrite rows, the new value is
    // non-null and its type may store another form.
    if (!FRewrites && AValues[i] && !StoredAsWritten(FColumns[i].DeclaredType)) {
      returning += (returning.empty() ? "" : ", ") + name;
      readBack.push_back(i);
    }
  }
  if (set.empty()) return;
  std::string sql = "UPDATE " + QuoteIdentifier(FTableName) + " SET " + set + " WHERE " +
                    RowCondition(AOriginal, params);
  if (FRewrites) {
    // Any count other than 1 means the row no longer matched as read.
    if (FConnection->Execute(sql, params) != 1) RaiseConflict(AOriginal);
    std::vector<TFieldValue> key;
    // The key is taken from the new values, since the update may itself have changed the key.
    for (int k : FKeyColumns) key.push_back(AValues[static_cast<size_t>(k)]);
    AValues = ReadRow(key);
  } else if (readBack.empty()) {
    if (FConnection->Execute(sql, params) != 1) RaiseConflict(AOriginal);
  } else {
    TQueryResult r = FConnection->Query(sql + " RETURNING " + returning, params);
    if (r.Rows.size() != 1) RaiseConflict(AOriginal);
    // RETURNING lists the columns in readBack order, so result column j belongs to column
    // readBack[j].
    for (size_t j = 0; j < readBack.size(); ++j) AValues[readBack[j]] = std::move(r.Rows[0][j]);
  }
}

void TSQLDataSet::InternalPost(const TRecord* AOriginal, TRecord& AValues) {
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // A null original means a new row; otherwise the row is updated.
  if (AOriginal) return PostUpdate(*AOriginal, AValues);
  std::vector<TFieldValue> params;
  std::string cols, marks;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    // Null values are left out so that column defaults and identities apply.
    if (!AValues[i]) continue;
    cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(FColumns[i].Name);
    marks += marks.empty() ? "?" : ", ?";
    params.push_back(AValues[i]);
  }
  std::string sql =
      "INSERT INTO " + QuoteIdentifier(FTableName) +
      (cols.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")") +
      " RETURNING " + SelectList();
  TQueryResult r = FConnection->Query(sql, params);
  if (r.Rows.size() != 1) throw EDatabaseError("The row written cannot be read back");
  AValues = std::move(r.Rows[0]);
}

void TSQLDataSet::InternalDelete(const TRecord& AOriginal) {
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  std::vector<TFieldValue> params;
  std::string sql =
      "DELETE FROM " + QuoteIdentifier(FTableName) + " WHERE " + RowCondition(AOriginal, params);
  // Uses the same full-row match as an update, so a row that another session changed or deleted is
  // reported instead of removed.
  if (FConnection->Execute(sql, params) != 1) RaiseConflict(AOriginal);
}

}  // namespace zq
