// The databases the data-layer tests run on: a SQLite file and a schema of
// its own on the PostgreSQL server of scripts/with-postgres.sh
// (ZQ_PG_CONNINFO). PostgreSQL is skipped only when ZQ_PG=off.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/postgres/pgconnection.h"
#include "data/sqlite/sqliteconnection.h"

namespace zqtest {

class TestDb {
 public:
  explicit TestDb(std::string kind) : kind_(std::move(kind)) {
    static std::atomic<int> counter{0};
    std::string tag = std::to_string(::getpid()) + "_" + std::to_string(counter++);
    if (kind_ == "sqlite") {
      path_ = ::testing::TempDir() + "zqdata_" + tag + ".db";
      std::remove(path_.c_str());
    } else {
      const char* ci = std::getenv("ZQ_PG_CONNINFO");
      base_ = ci ? ci : "";
      schema_ = "zqt_" + tag;
      zq::TPGConnection admin(base_);
      admin.ExecuteScript("CREATE SCHEMA " + schema_);
    }
  }
  ~TestDb() {
    if (kind_ == "sqlite") {
      std::remove(path_.c_str());
    } else {
      try {
        zq::TPGConnection admin(base_);
        admin.ExecuteScript("SET client_min_messages = warning; DROP SCHEMA " + schema_ +
                            " CASCADE");
      } catch (...) {
      }
    }
  }
  // Skips (or fails) a PostgreSQL test as the environment says.
  static bool Available(const std::string& kind) {
    if (kind == "sqlite") return true;
    const char* off = std::getenv("ZQ_PG");
    if (off && std::string(off) == "off") return false;
    return true;
  }
  static std::string MissingServer() {
    return std::getenv("ZQ_PG_CONNINFO") ? ""
                                         : "no PostgreSQL server: run the tests through "
                                           "scripts/with-postgres.sh (or set ZQ_PG=off)";
  }
  // A new connection (another session) to the same database.
  std::unique_ptr<zq::TDBConnection> Connect() {
    if (kind_ == "sqlite") return std::make_unique<zq::TSQLiteConnection>(path_);
    return std::make_unique<zq::TPGConnection>(base_ + " options='-c search_path=" + schema_ + "'");
  }
  void Script(const std::string& sql) {
    auto c = Connect();
    if (kind_ == "sqlite")
      static_cast<zq::TSQLiteConnection*>(c.get())->ExecuteScript(sql);
    else
      static_cast<zq::TPGConnection*>(c.get())->ExecuteScript(sql);
  }
  // The auto-numbered key column's declaration.
  std::string Serial() const {
    return kind_ == "sqlite" ? "INTEGER PRIMARY KEY" : "SERIAL PRIMARY KEY";
  }
  const std::string& Kind() const { return kind_; }

  // customers: a few rows with a check constraint on balance.
  void CreateCustomers() {
    Script("CREATE TABLE customers (id " + Serial() +
           ", name VARCHAR(100) NOT NULL, country VARCHAR(60), balance NUMERIC(12,2) CHECK "
           "(balance >= 0), "
           "note TEXT);"
           "INSERT INTO customers (name, country, balance, note) VALUES "
           "('Alice', 'France', 10.50, NULL), ('Bob', 'Germany', 0, 'vip'), ('Carol', 'Spain', "
           "99.99, NULL), "
           "('Dave', 'France', 5, NULL);");
  }

 private:
  std::string kind_;
  std::string path_;
  std::string base_;
  std::string schema_;
};

// A value read with a plain query on a new connection.
inline zq::TFieldValue QueryOne(TestDb& db, const std::string& sql,
                                const std::vector<zq::TFieldValue>& params = {}) {
  auto c = db.Connect();
  auto r = c->Query(sql, params);
  if (r.Rows.empty()) return std::nullopt;
  return r.Rows[0][0];
}

class DbTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!TestDb::Available(GetParam())) GTEST_SKIP() << "ZQ_PG=off";
    if (GetParam() == "postgres") {
      std::string missing = TestDb::MissingServer();
      ASSERT_TRUE(missing.empty()) << missing;
    }
    db = std::make_unique<TestDb>(GetParam());
  }
  std::unique_ptr<TestDb> db;
};

}  // namespace zqtest
