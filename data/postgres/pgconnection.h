// A connection to a PostgreSQL server (libpq), for applications that run
// several processes on one database. One connection per session.
#pragma once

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
  std::string LikeOperator() const override { return "ILIKE"; }
  std::string Name() const override { return "postgres"; }
  // Several statements without parameters (schema scripts).
  void ExecuteScript(const std::string& ASql);

  // "?" placeholders outside quoted text and names become $1, $2 ...
  static std::string NumberPlaceholders(const std::string& ASql);

 private:
  struct Result;
  Result Run(const std::string& ASql, const std::vector<TFieldValue>& AParams);

  pg_conn* FConn = nullptr;
};

}  // namespace zq
