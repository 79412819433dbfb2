// SQLite database, statements, transactions and migrations.
#include "gameserver/Sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Wraps one SQLite connection so that failed calls surface as SqliteError and cleanup happens in
// destructors. A statement borrows a prepared handle from the database's pool by its SQL text and
// gives it back when destroyed, so the database must outlive its statements. Callers bind, step,
// then read columns of the current row. A transaction spans its own scope on the same connection
// and covers whatever runs there until it commits or rolls back.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

namespace {
// The file holds live sessions and device ids: only its owner may read it. SQLite gives its
// journal files the database file's mode, so making that one owner-only covers them, and those
// left behind with another mode are set too.
void OwnerOnly(const std::string& path) {
  // The mode given here applies only when the file is created; the fchmod below covers one that
  // already exists. The descriptor is closed before SQLite opens the file, since closing one drops
  // the POSIX locks the process holds on that file.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;  // sqlite3_open_v2 reports why
  fchmod(fd, 0600);
  close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) chmod((path + suffix).c_str(), 0600);
}
}  // namespace

SqliteDb::SqliteDb(const std::string& path) {
  if (!path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0) OwnerOnly(path);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &m_Db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. It carries the message, so the
    // text is copied before the handle is closed.
    const std::string message = m_Db ? sqlite3_errmsg(m_Db) : "out of memory";
    sqlite3_close(m_Db);
    m_Db = nullptr;
    throw SqliteError("cannot open " + path + ": " + message);
  }
  sqlite3_busy_timeout(m_Db, 5000);
  Exec("PRAGMA foreign_keys = ON");
  if (path != ":memory:") Exec("PRAGMA journal_mode = WAL");
}

SqliteDb::~SqliteDb() {
  for (auto& [sql, statements] : m_Prepared)
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  sqlite3_close(m_Db);
}

sqlite3_stmt* SqliteDb::Acquire(std::string_view sql) {
  // A pooled handle leaves the pool while in use, so two live statements with the same text never
  // share a cursor or bindings.
  if (const auto it = m_Prepared.find(std::string(sql)); it != m_Prepared.end() && !it->second.empty()) {
    sqlite3_stmt* statement = it->second.back();
    it->second.pop_back();
    return statement;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(m_Db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    Fail(m_Db, "prepare");
  return statement;
}

void SqliteDb::Release(std::string_view sql, sqlite3_stmt* statement) {
  // Without the reset, a half-read query would keep its read transaction open. Resetting leaves
  // bound values in place, hence the separate clearing.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  auto& kept = m_Prepared[std::string(sql)];
  // At most four idle handles stay per text; a fifth returned at the same time is finalized.
  if (kept.size() < 4) kept.push_back(statement);
  else sqlite3_finalize(statement);
}

void SqliteDb::Exec(std::string_view sql) {
  const std::string text(sql);
  char* error = nullptr;
  if (sqlite3_exec(m_Db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw SqliteError(message);
  }
}

std::int64_t SqliteDb::LastInsertId() const { return sqlite3_last_insert_rowid(m_Db); }
int SqliteDb::Changes() const { return sqlite3_changes(m_Db); }
std::int64_t SqliteDb::TotalChanges() const { return sqlite3_total_changes64(m_Db); }

int SqliteDb::Version() {
  SqliteStatement st(*this, "PRAGMA user_version");
  return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

void SqliteDb::Migrate(const std::vector<std::string_view>& steps) {
  const int current = Version();
  if (current > static_cast<int>(steps.size()))
    throw SqliteError("database schema " + std::to_string(current) + " is newer than this server (" +
                      std::to_string(steps.size()) + ")");
  // At version 2 with four steps, steps[2] and steps[3] run and record 3 and 4. Step and version
  // commit together, so a failure leaves the last completed version and the next start resumes
  // there. Steps must keep their order and hold no BEGIN or COMMIT of their own.
  for (int i = current; i < static_cast<int>(steps.size()); ++i) {
    SqliteTransaction tx(*this);
    Exec(steps[static_cast<std::size_t>(i)]);
    Exec("PRAGMA user_version = " + std::to_string(i + 1));
    tx.Commit();
  }
}

// Keeps its own copy of the SQL, because the destructor needs it as the pool key after the
// caller's view may be gone.
SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : m_Db(&db), m_Sql(sql), m_Stmt(db.Acquire(sql)) {}

SqliteStatement::~SqliteStatement() { m_Db->Release(m_Sql, m_Stmt); }

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(m_Stmt, index, value) != SQLITE_OK) Fail(m_Db->Handle(), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before Step.
  if (sqlite3_bind_text64(m_Stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    Fail(m_Db->Handle(), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  if (sqlite3_bind_null(m_Stmt, index) != SQLITE_OK) Fail(m_Db->Handle(), "bind");
  return *this;
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(m_Stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(m_Db->Handle(), "step");
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

void SqliteStatement::Reset() {
  sqlite3_reset(m_Stmt);
  sqlite3_clear_bindings(m_Stmt);
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(m_Stmt, column); }

// NULL and empty text both come back as an empty string; IsNull tells them apart.
std::string SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_Stmt, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_Stmt, column))) : std::string();
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_Stmt, column) == SQLITE_NULL; }

// Takes the write lock at once, so a read followed by a write cannot fail halfway for want of it.
// Transactions do not nest.
SqliteTransaction::SqliteTransaction(SqliteDb& db) : m_Db(db) { m_Db.Exec("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (m_Done) return;
  // A destructor must not throw, and SQLite may already have rolled back by itself after an error.
  try {
    m_Db.Exec("ROLLBACK");
  } catch (const SqliteError&) {
  }
}

void SqliteTransaction::Commit() {
  m_Db.Exec("COMMIT");
  // Set only after COMMIT succeeds; if that throws, the destructor still rolls back.
  m_Done = true;
}
