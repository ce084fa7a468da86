#pragma once
// Thin owner of the one SQLCipher connection: prepared statements with bound values only,
// rows read by column name without regard to case, and a write-transaction guard.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kv {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One result row. Column lookups ignore case, as the tables' users spell names both ways.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> names, QVector<QVariant> values);

    bool has(QStringView column) const { return indexOf(column) >= 0; }
    QVariant value(QStringView column) const;
    // Text of a column; empty for NULL or a missing column.
    QString text(QStringView column) const;
    // A date column (ISO text); invalid for NULL or anything unparsable.
    QDate date(QStringView column) const;
    // A count or a number of days typed as text; empty or unreadable counts as zero. Amounts
    // are read with paise().
    double number(QStringView column) const;
    // A stored amount in paise (kv::money::value): empty or unreadable counts as zero.
    qint64 paise(QStringView column) const;
    qlonglong integer(QStringView column) const;
    bool isNull(QStringView column) const { return value(column).isNull(); }
    int columnCount() const { return int(m_values.size()); }
    QString columnName(int i) const { return m_names ? m_names->at(i) : QString(); }
    const QVariant& at(int i) const { return m_values.at(i); }

private:
    int indexOf(QStringView column) const;
    std::shared_ptr<const QStringList> m_names;
    QVector<QVariant> m_values;
};

using Rows = std::vector<Row>;
using Params = std::vector<QVariant>;

// A date bound as a value is stored as ISO text; a null QDate is stored as NULL.
QVariant dateValue(const QDate& d);
// The number a count typed as text stands for (days, persons); empty or unparsable text
// counts as zero. Amounts are added and compared as paise: kv::money.
double amountValue(const QString& text);

class Db;

// The rows of one query read one at a time straight from the statement, without a Row (and
// its values) per row: find the columns by name once, then read them by index. While a
// cursor is open its statement is in use: run that same SQL text again only after it ends.
class Cursor {
public:
    ~Cursor();
    Cursor(Cursor&& other) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    Cursor& operator=(Cursor&&) = delete;

    // Moves to the next row; false after the last. Throws DbError when the read fails.
    bool next();
    int columnCount() const { return m_columns; }
    // The index of a column of the result, -1 when there is none (its reads give nothing).
    int column(QStringView name) const;
    bool isNull(int column) const;
    // Text of a column; empty for NULL or a missing column.
    QString text(int column) const;
    // The column's UTF-8 bytes, valid until the next call on the cursor; empty for NULL.
    QByteArrayView utf8(int column) const;
    // utf8() when it gives the same text as text(), with `same` true: for text, whole numbers
    // and NULL; a real number or a blob is written out differently (`same` false, nothing
    // given). One look at the column's type, for lists that read every cell this way.
    QByteArrayView utf8IfText(int column, bool* same) const;
    // A date column (ISO text); invalid for NULL or anything unparsable.
    QDate date(int column) const;
    qlonglong integer(int column) const;

private:
    friend class Db;
    Cursor(Db& db, sqlite3_stmt* st, std::string sql);
    bool valid(int column) const { return m_st && column >= 0 && column < m_columns; }

    Db* m_db;
    sqlite3_stmt* m_st;
    std::string m_sql;
    int m_columns = 0;
};

class Db {
public:
    enum class Mode { OpenExisting, Create };

    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens (or creates) an encrypted database keyed with `key`. Fails when the file is
    // missing (OpenExisting), is no database, is damaged or the key does not open it.
    static std::unique_ptr<Db> open(const QString& path, const QByteArray& key, Mode mode,
                                    QString* error = nullptr);

    Rows query(const std::string& sql, const Params& params = {});
    // The same rows through a cursor, for long results read once.
    Cursor cursor(const std::string& sql, const Params& params = {});
    // First row, or an empty Row (columnCount() == 0) when there is none.
    Row first(const std::string& sql, const Params& params = {});
    // Runs a statement that returns no rows; gives the number of rows changed.
    int exec(const std::string& sql, const Params& params = {});
    // Runs several statements with no parameters (schema scripts).
    void script(const std::string& sql);
    qlonglong lastInsertId() const;
    QString path() const { return m_path; }
    // How long a statement waits for another connection's lock before it fails with "database
    // is locked" (5 s unless changed).
    void setBusyTimeout(int milliseconds);

    // Copies the database file into `path` as one consistent state: a second connection, keyed
    // with `key`, holds a shared lock while the bytes are copied, so writers (this connection or
    // another) wait for the copy only. The copy is the file as it is: encrypted, and opened with
    // the same key. May run on another thread than the connection's users. Throws DbError.
    // `afterChunk` runs after each MiB with the bytes copied so far (tests write there).
    void copyTo(const QString& path, const QByteArray& key,
                const std::function<void(qint64 copied)>& afterChunk = {});

    // All-or-nothing work: rolls back unless commit() was called. Nests by savepoints.
    class Transaction {
    public:
        explicit Transaction(Db& db);
        ~Transaction();
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Db& m_db;
        std::string m_name; // empty: no savepoint of its own (inside a Bulk)
        bool m_done = false;
    };

    // Bulk work in one transaction that starts over when any part of it fails: while one is
    // open (inside a transaction), the transactions begun in it take no savepoint of their own. A savepoint
    // keeps a copy of every page its work changes (encrypted, in this SQLCipher); thousands of
    // them in one import cost most of its time. A transaction inside that ends without
    // commit() cannot undo its work then: it marks the bulk broken(), and the bulk's caller
    // must roll the whole of it back.
    class Bulk {
    public:
        explicit Bulk(Db& db);
        ~Bulk();
        bool broken() const { return m_db.m_bulkBroken; }
        Bulk(const Bulk&) = delete;
        Bulk& operator=(const Bulk&) = delete;

    private:
        Db& m_db;
        bool m_mine; // false inside another bulk, or outside any transaction (then it does nothing)
    };

private:
    friend class Cursor;
    Db() = default;
    sqlite3_stmt* prepare(const std::string& sql);
    void bindAll(sqlite3_stmt* st, const Params& params, const std::string& sql);
    [[noreturn]] void fail(const std::string& what, const std::string& sql) const;

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_depth = 0;
    int m_bulkDepth = -1; // transactions begun at this depth or deeper take no savepoint; -1: none
    bool m_bulkBroken = false;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

} // namespace kv
