// A connection to a SQLite database: a file, or ":memory:" for a private
// in-memory database. One connection per session (not shared between threads).
#pragma once

#include <map>
#include <string>

#include "data/sqldataset.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zq {

class TSQLiteConnection : public TDBConnection {
 public:
  // Opens (creating when missing) the database; raises EDatabaseError.
  explicit TSQLiteConnection(const std::string& APath);
  ~TSQLiteConnection() override;
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  TQueryResult Query(const std::string& ASql, const std::vector<TFieldValue>& AParams) override;
  long long Execute(const std::string& ASql, const std::vector<TFieldValue>& AParams) override;
  std::vector<TColumnInfo> Columns(const std::string& ATable) override;
  // Triggers on the table (its own database's or temporary ones) or generated columns.
  bool RewritesRows(const std::string& ATable) override;
  std::string LikeOperator() const override { return "LIKE"; }
  std::string Name() const override { return "sqlite"; }
  // Several statements without parameters (schema scripts).
  void ExecuteScript(const std::string& ASql);
  sqlite3* Handle() const { return FDb; }

 private:
  sqlite3_stmt* Prepare(const std::string& ASql, const std::vector<TFieldValue>& AParams);
  static void Finish(sqlite3_stmt* AStatement);
  [[noreturn]] void Raise(const std::string& AWhat);

  sqlite3* FDb = nullptr;
  // Prepared statements by text, at most kCacheSize.
  static constexpr size_t kCacheSize = 64;
  std::map<std::string, sqlite3_stmt*> FCache;
};

}  // namespace zq
