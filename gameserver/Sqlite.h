// A thin SQLite layer: a database, prepared statements with bound values, transactions that
// roll back unless committed, and schema migration by numbered steps (PRAGMA user_version).
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqliteDb {
 public:
  // Opens (creating) the file, or an in-memory database for ":memory:". Throws on failure.
  explicit SqliteDb(const std::string& path);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  void Exec(std::string_view sql);
  std::int64_t LastInsertId() const;
  int Changes() const;
  // Rows changed since the database was opened (to tell whether a transaction wrote).
  std::int64_t TotalChanges() const;
  sqlite3* Handle() const { return m_Db; }

  // The schema version (user_version).
  int Version();
  // Runs every step past the current version, each in its own transaction, and records the
  // version after each. Step i (0-based) brings the schema to version i + 1.
  void Migrate(const std::vector<std::string_view>& steps);

  // Prepared statements are kept for reuse by their SQL text (the texts are the code's own).
  sqlite3_stmt* Acquire(std::string_view sql);
  void Release(std::string_view sql, sqlite3_stmt* statement);

 private:
  sqlite3* m_Db = nullptr;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> m_Prepared;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteDb& db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds by 1-based index; returns itself for chaining.
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindNull(int index);
  // True while a row is available; false when done. Throws on an error.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  void Reset();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  SqliteDb* m_Db;
  std::string m_Sql;
  sqlite3_stmt* m_Stmt = nullptr;
};

// BEGIN IMMEDIATE when made; ROLLBACK when left without Commit.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void Commit();

 private:
  SqliteDb& m_Db;
  bool m_Done = false;
};
