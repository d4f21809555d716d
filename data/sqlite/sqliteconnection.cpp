#include "data/sqlite/sqliteconnection.h"

#include <sqlite3.h>

namespace zq {

TSQLiteConnection::TSQLiteConnection(const std::string& APath) {
  int rc =
      sqlite3_open_v2(APath.c_str(), &FDb,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle, which holds the error message and must be closed; a
    // null handle means there was no memory for one.
    std::string msg = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EDatabaseError("Cannot open database '" + APath + "': " + msg);
  }
  // Waits up to 5 seconds on a database locked by another connection before a statement fails as
  // busy.
  sqlite3_busy_timeout(FDb, 5000);
  sqlite3_extended_result_codes(FDb, 1);
}

TSQLiteConnection::~TSQLiteConnection() {
  // Cached statements are finalized first, because closing a handle with statements still open
  // fails and leaves it open.
  for (auto& [sql, st] : FCache) sqlite3_finalize(st);
  sqlite3_close(FDb);
}

void TSQLiteConnection::Raise(const std::string& AWhat) {
  throw EDatabaseError(AWhat + ": " + sqlite3_errmsg(FDb));
}

sqlite3_stmt* TSQLiteConnection::Prepare(const std::string& ASql,
                                         const std::vector<TFieldValue>& AParams) {
  sqlite3_stmt* st = nullptr;
  auto it = FCache.find(ASql);
  if (it != FCache.end()) {
    st = it->second;
  } else {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(FDb, ASql.c_str(), static_cast<int>(ASql.size()), &st, &tail) !=
        SQLITE_OK)
      Raise("Cannot prepare statement");
    // Anything after the first statement, even a trailing blank, is refused: "SELECT 1; SELECT 2"
    // raises.
    if (tail && *tail) {
      sqlite3_finalize(st);
      throw EDatabaseError("Only one statement at a time");
    }
    // The map is ordered by text, so the entry evicted is the alphabetically first one, not the
    // oldest.
    if (FCache.size() >= kCacheSize) {
      sqlite3_finalize(FCache.begin()->second);
      FCache.erase(FCache.begin());
    }
    FCache.emplace(ASql, st);
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  // The count is the highest parameter index, so the ?1 that RewritesRows uses three times needs
  // one value.
  if (sqlite3_bind_parameter_count(st) != static_cast<int>(AParams.size()))
    throw EDatabaseError("Statement expects " + std::to_string(sqlite3_bind_parameter_count(st)) +
                         " parameters, " + std::to_string(AParams.size()) + " given");
  for (size_t i = 0; i < AParams.size(); ++i) {
    // Not copied: the values outlive the statement's run, after which the
    // bindings are cleared (Finish).
    int rc = AParams[i] ? sqlite3_bind_text(st, static_cast<int>(i + 1), AParams[i]->data(),
                                            static_cast<int>(AParams[i]->size()), SQLITE_STATIC)
                        : sqlite3_bind_null(st, static_cast<int>(i + 1));
    if (rc != SQLITE_OK) Raise("Cannot bind parameter");
  }
  return st;
}

// Ready for the next run, holding no pointer to the caller's values.
void TSQLiteConnection::Finish(sqlite3_stmt* AStatement) {
  sqlite3_reset(AStatement);
  sqlite3_clear_bindings(AStatement);
}

TQueryResult TSQLiteConnection::Query(const std::string& ASql,
                                      const std::vector<TFieldValue>& AParams) {
  sqlite3_stmt* st = Prepare(ASql, AParams);
  TQueryResult r;
  int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) {
    r.Columns.push_back(sqlite3_column_name(st, i));
    const char* decl = sqlite3_column_decltype(st, i);
    std::string d = decl ? decl : "";
    for (char& c : d) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    r.DeclaredTypes.push_back(d);
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    TRecord row(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // A NULL column keeps the row's empty value; everything else, numbers included, is read as
      // text, its length taken after the text conversion.
      if (sqlite3_column_type(st, i) == SQLITE_NULL) continue;
      const unsigned char* t = sqlite3_column_text(st, i);
      int len = sqlite3_column_bytes(st, i);
      row[static_cast<size_t>(i)] =
          std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(len));
    }
    r.Rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    // The message is copied before Finish, whose reset can replace it.
    std::string msg = sqlite3_errmsg(FDb);
    Finish(st);
    throw EDatabaseError("Statement failed: " + msg);
  }
  Finish(st);
  return r;
}

long long TSQLiteConnection::Execute(const std::string& ASql,
                                     const std::vector<TFieldValue>& AParams) {
  sqlite3_stmt* st = Prepare(ASql, AParams);
  int rc;
  // Rows the statement returns are stepped past and dropped.
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    std::string msg = sqlite3_errmsg(FDb);
    Finish(st);
    throw EDatabaseError("Statement failed: " + msg);
  }
  Finish(st);
  // Counts rows changed by the latest INSERT, UPDATE or DELETE on the handle; other statements
  // leave the earlier count.
  return sqlite3_changes(FDb);
}

std::vector<TColumnInfo> TSQLiteConnection::Columns(const std::string& ATable) {
  // The table name is a bound value of the table-valued pragma function.
  TQueryResult r =
      Query("SELECT name, type, pk, \"notnull\", dflt_value FROM pragma_table_info(?) ORDER BY cid",
            {ATable});
  std::vector<TColumnInfo> cols;
  for (auto& row : r.Rows) {
    TColumnInfo c;
    c.Name = row[0].value_or("");
    c.DeclaredType = row[1].value_or("");
    for (char& ch : c.DeclaredType) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    // pk is the column's place in the primary key, 0 when outside it; notnull is quoted because
    // NOTNULL is an SQL keyword.
    c.PrimaryKey = row[2].value_or("0") != "0";
    c.NotNull = row[3].value_or("0") != "0";
    // An INTEGER PRIMARY KEY is the row id: the database gives it a value.
    c.HasDefault = row[4].has_value() || (c.PrimaryKey && c.DeclaredType == "integer");
    cols.push_back(std::move(c));
  }
  return cols;
}

bool TSQLiteConnection::RewritesRows(const std::string& ATable) {
  TQueryResult r = Query(
      "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE "
      "NOCASE) OR EXISTS (SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = "
      "?1 COLLATE NOCASE) OR EXISTS (SELECT 1 FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3))",
      {ATable});
  // No row, or a NULL result, counts as rewriting rows.
  return r.Rows.empty() || r.Rows[0][0].value_or("1") != "0";
}

void TSQLiteConnection::ExecuteScript(const std::string& ASql) {
  char* err = nullptr;
  // Runs the statements in order and stops at the first failure, leaving those before it applied;
  // SQLite allocates the message, which is freed with sqlite3_free.
  if (sqlite3_exec(FDb, ASql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw EDatabaseError("Statement failed: " + msg);
  }
}

}  // namespace zq
