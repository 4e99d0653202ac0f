// One SQLite connection with the settings every connection of the server uses (WAL,
// busy time-out, foreign keys), prepared statements cached by their SQL text, and
// BEGIN IMMEDIATE transactions for every write.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace cvn::srv {

class Database;

// A prepared statement in use. Values are bound, never spliced into the SQL text.
class Statement
{
public:
    Statement(Database &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &text);
    Statement &bind(int index, qint64 number);
    Statement &bind(int index, int number) { return bind(index, static_cast<qint64>(number)); }
    Statement &bindBlob(int index, const QByteArray &bytes);
    Statement &bindNull(int index);
    // A clinic day as YYYY-MM-DD; NULL for an invalid day (a date that is not set).
    Statement &bindDay(int index, const QDate &day);
    // A reference to a row; NULL for 0 or less (nothing referred to).
    Statement &bindRowId(int index, qint64 id);

    // Advances; true while a row is available. A failure throws StoreError.
    bool next();
    // Runs a statement that returns no rows.
    void run();

    QString text(int column) const;
    qint64 integer(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class StoreError
{
public:
    explicit StoreError(QString message)
        : m_message(std::move(message))
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing file, or creates it when create is true. False with error set
    // when the file cannot be opened.
    bool open(const QString &path, bool create, QString &error);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs fixed SQL text of the program (schema, pragmas); never outside input.
    void execScript(const char *sql);

    int userVersion();
    void setUserVersion(int version);

    qint64 lastInsertId() const;
    int changes() const;
    QString lastError() const;

    sqlite3 *handle() const { return m_db; }
    sqlite3_stmt *prepared(const char *sql);

    // Adds every SQL text a Statement uses from now on to into (nullptr stops): the plan
    // test collects the store queries this way and explains each.
    void recordStatements(QSet<QByteArray> *into) { m_recorded = into; }

private:
    sqlite3 *m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_cache;
    QSet<QByteArray> *m_recorded = nullptr;
};

// BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless commit() ran.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace cvn::srv
