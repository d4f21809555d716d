// A connection to a PostgreSQL server (libpq), for applications that run
// several processes on one database. One connection per session.
//
// Statements are prepared on the server once per connection and kept by
// their text (at most kCacheSize; the oldest is released when a new one
// needs the room), so a dataset's repeated updates skip parsing and
// planning.
#pragma once

#include <list>
#include <map>
#include <string>

#include "data/sqldataset.h"

struct pg_conn;

namespace zq {

class TPGConnection : public TDBConnection {
 public:
  // A libpq connection string ("host=/run/pg dbname=app" ...); raises EDatabaseError.
  explicit TPGConnection(const std::string& AConnInfo);
  ~TPGConnection() override;
  TPGConnection(const TPGConnection&) = delete;
  TPGConnection& operator=(const TPGConnection&) = delete;

  TQueryResult Query(const std::string& ASql, const std::vector<TFieldValue>& AParams) override;
  long long Execute(const std::string& ASql, const std::vector<TFieldValue>& AParams) override;
  std::vector<TColumnInfo> Columns(const std::string& ATable) override;
  // Triggers, rules or generated columns on the table.
  bool RewritesRows(const std::string& ATable) override;
  std::string LikeOperator() const override { return "ILIKE"; }
  std::string Name() const override { return "postgres"; }
  // Several statements without parameters (schema scripts).
  void ExecuteScript(const std::string& ASql);

  // "?" placeholders outside quoted text and names become $1, $2 ...
  static std::string NumberPlaceholders(const std::string& ASql);
  // Statements prepared on the server now (bounded by kCacheSize).
  size_t PreparedCount() const { return FPrepared.size(); }
  static constexpr size_t kCacheSize = 64;

 private:
  struct Result;
  Result Run(const std::string& ASql, const std::vector<TFieldValue>& AParams);
  // The server-side name of the statement, prepared now when new; empty
  // when it cannot be kept (inside a failed transaction).
  std::string Prepared(const std::string& ASql, int AParamCount);
  void Forget(const std::string& ASql);

  pg_conn* FConn = nullptr;
  // Statement text -> server name; FOrder oldest first.
  std::map<std::string, std::string> FPrepared;
  std::list<std::string> FOrder;
  unsigned long long FNextName = 0;
};

}  // namespace zq
