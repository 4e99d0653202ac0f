/*
 * Wraps one SQLite connection, with scoped prepared statements and write transactions on top of
 * it. The connection compiles each SQL text once and owns the handle; a statement object borrows
 * that handle, binds values, steps through rows and hands it back reset. Most SQLite failures
 * surface as StoreError, while opening reports through a bool and an error string. Statement
 * objects must be gone before the connection closes, since closing finalizes the handles they
 * borrow.
 */
#include "server/core/database.h"

#include "server/core/dates.h"

#include <sqlite3.h>

namespace cvn::srv {

Statement::Statement(Database &db, const char *sql)
    : m_db(db)
    , m_stmt(db.prepared(sql))
{ }

// Resetting ends the read or write the statement held open; clearing the bindings keeps old values
// from leaking into the next user of the same cached handle.
Statement::~Statement()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Statement &Statement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, because utf8 is destroyed on return, before
    // the statement is stepped.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int index, qint64 number)
{
    sqlite3_bind_int64(m_stmt, index, number);
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

Statement &Statement::bindDay(int index, const QDate &day)
{
    return day.isValid() ? bind(index, isoDay(day)) : bindNull(index);
}

// Ids of 0 or below become NULL, so 7 is stored as 7 but 0 as NULL, which a foreign key accepts
// without a matching parent row.
Statement &Statement::bindRowId(int index, qint64 id)
{
    return id > 0 ? bind(index, id) : bindNull(index);
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw StoreError(m_db.lastError());
}

void Statement::run()
{
    while (next()) { }
}

QString Statement::text(int column) const
{
    // Fetch the pointer first: this call may convert the value to UTF-8, and the byte count must
    // describe the converted form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArray Statement::blob(int column) const
{
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; only isNull()
    // tells them apart.
    const void *p = sqlite3_column_blob(m_stmt, column);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, column))
             : QByteArray();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Database::~Database()
{
    close();
}

bool Database::open(const QString &path, bool create, QString &error)
{
    close();
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never use it
    // at the same time.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which supplies the message here and must then be
        // released by close().
        error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    try {
        execScript("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; "
                   "PRAGMA synchronous = NORMAL; PRAGMA secure_delete = ON;");
        // Reading the schema forces access to the file's content, so an unreadable database fails
        // here and not at the first real query.
        Statement probe(*this, "SELECT count(*) FROM sqlite_master");
        probe.next();
    } catch (const StoreError &e) {
        error = e.message();
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
}

void Database::execScript(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : lastError();
        sqlite3_free(message);
        throw StoreError(text);
    }
}

int Database::userVersion()
{
    Statement st(*this, "PRAGMA user_version");
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is the program's own integer.
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version);
    execScript(sql.constData());
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

QString Database::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

sqlite3_stmt *Database::prepared(const char *sql)
{
    // The key is a copy of the text, so equal SQL from different call sites shares one handle; two
    // live Statements with the same SQL would disturb each other's bindings and position.
    const QByteArray key(sql);
    if (m_recorded)
        m_recorded->insert(key);
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return it.value();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw StoreError(lastError());
    m_cache.insert(key, stmt);
    return stmt;
}

WriteTransaction::WriteTransaction(Database &db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // halfway through the work.
    m_db.execScript("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction()
{
    if (!m_done) {
        try {
            m_db.execScript("ROLLBACK");
        } catch (const StoreError &) {
            // The transaction is gone already (SQLite rolled it back itself).
        }
    }
}

void WriteTransaction::commit()
{
    m_db.execScript("COMMIT");
    // Reached only if COMMIT succeeded; when it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace cvn::srv
