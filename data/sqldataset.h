// A dataset over a SQL database: a table (rows can be edited, inserted and
// deleted when it has a primary key) or a query (read only).
//
// Every value reaches SQL as a bound parameter; table and column names are
// checked against the database's schema and quoted, never taken from the
// caller as SQL text. Writes are optimistic: a row is updated or deleted only
// while every column still holds the value that was read (one statement: the
// key and every column compared, no separate read); when another session or
// process changed or deleted it meanwhile, Post and Delete raise
// EUpdateConflict and the database is left unchanged. After an update the
// dataset keeps the values it wrote; it reads back only the changed columns
// the database may store in another form (numbers, dates: RETURNING), or the
// whole row when the table has triggers or generated columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/dataset.h"

namespace zq {

// A column of a table as the schema reports it.
struct TColumnInfo {
  std::string Name;
  std::string DeclaredType;  // as the schema spells it, lower case
  bool PrimaryKey = false;
  bool NotNull = false;
  bool HasDefault = false;
};

// The result of a statement: column names and rows of text values.
struct TQueryResult {
  std::vector<std::string> Columns;
  std::vector<std::string> DeclaredTypes;  // lower case; empty when unknown
  std::vector<TRecord> Rows;
};

// One database connection. Statements use "?" for parameters (the connection
// translates them for its database); values are bound, never spliced.
class TDBConnection {
 public:
  virtual ~TDBConnection() = default;
  virtual TQueryResult Query(const std::string& ASql, const std::vector<TFieldValue>& AParams) = 0;
  // Number of rows changed.
  virtual long long Execute(const std::string& ASql, const std::vector<TFieldValue>& AParams) = 0;
  // Columns of a table in their order; empty when there is no such table.
  virtual std::vector<TColumnInfo> Columns(const std::string& ATable) = 0;
  // Whether writing a row of the table can change values the statement did
  // not set (triggers, generated columns): the dataset then reads the row
  // back after each update. True unless the connection knows better.
  virtual bool RewritesRows(const std::string& ATable) {
    (void)ATable;
    return true;
  }
  // The case-insensitive LIKE of the database.
  virtual std::string LikeOperator() const = 0;
  virtual std::string Name() const = 0;
};

// An identifier quoted for SQL ("" doubled). Only for names checked against the schema.
std::string QuoteIdentifier(const std::string& AName);
// The field type of a declared column type.
TFieldType FieldTypeOfDeclared(const std::string& ADeclared);
// %, _ and \ of a text escaped for LIKE ... ESCAPE '\'.
std::string EscapeLike(const std::string& AText);

class TSQLDataSet : public TDataSet {
  ZQ_CLASS(TSQLDataSet, TDataSet)

  explicit TSQLDataSet(TComponent* AOwner = nullptr);
  ~TSQLDataSet() override;

  // Not owned; must outlive the dataset's use.
  void SetConnection(TDBConnection* AConnection);
  TDBConnection* Connection() const { return FConnection; }
  // A table, checked against the schema on open ("Table 'x' not found").
  void SetTableName(const std::string& AName);
  const std::string& TableName() const { return FTableName; }
  // A query (read only): its parameters are bound.
  void SetSQL(const std::string& ASql, std::vector<TFieldValue> AParams = {});
  // A condition on a table's rows: SQL with "?" parameters and the values for
  // them. Only for conditions built from checked names (see sqlfilter.h).
  void SetFilter(const std::string& ACondition, std::vector<TFieldValue> AParams);
  const std::string& FilterText() const { return FFilter; }
  const std::vector<TFieldValue>& FilterParams() const { return FFilterParams; }
  // Order of a table's rows: a column name (checked); the key by default.
  void SetOrderBy(const std::string& AColumn);
  // At most this many rows are read (EDatabaseError beyond).
  void SetMaxRows(size_t AValue) { FMaxRows = AValue; }
  size_t MaxRows() const { return FMaxRows; }
  bool CanModify() const override;
  // A column name of the open table matching AName (case-insensitive), or
  // raises EDatabaseError "Field 'x' not found".
  std::string CheckedColumn(const std::string& AName) const;

 protected:
  void InternalOpen(std::vector<TFieldDef>& ADefs, std::vector<TRecord>& ARows) override;
  void InternalPost(const TRecord* AOriginal, TRecord& AValues) override;
  void InternalDelete(const TRecord& AOriginal) override;

 private:
  std::string SelectList() const;
  std::string KeyEquals(size_t AColumn, const TFieldValue& AValue) const;
  std::string RowCondition(const TRecord& AOriginal, std::vector<TFieldValue>& AParams) const;
  void CheckRowCount(size_t ACount) const;
  TRecord ReadRow(const std::vector<TFieldValue>& AKey) const;
  [[noreturn]] void RaiseConflict(const TRecord& AOriginal);
  void PostUpdate(const TRecord& AOriginal, TRecord& AValues);

  TDBConnection* FConnection = nullptr;
  std::string FTableName;
  std::string FSQL;
  std::vector<TFieldValue> FSQLParams;
  std::string FFilter;
  std::vector<TFieldValue> FFilterParams;
  std::string FOrderBy;
  size_t FMaxRows = 100000;
  // Of the open table:
  std::vector<TColumnInfo> FColumns;
  std::vector<int> FKeyColumns;  // indexes into FColumns; none: read only
  std::vector<TFieldType> FTypes;  // of FColumns, for the statements a write builds
  bool FRewrites = true;         // the database may change a written row (read it back)
};

}  // namespace zq
