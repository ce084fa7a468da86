#include "Db.h"

#include "Dates.h"
#include "Money.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QFileInfo>

namespace kv {

namespace {
constexpr int kDefaultBusyTimeoutMs = 5000;

// kv_paise(text): a stored amount in paise, as kv::money::value reads it, so that queries
// can add amounts up exactly as the program does.
void paiseFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_int64(context, 0);
        return;
    }
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    sqlite3_result_int64(context, money::valueUtf8(QByteArrayView(t, sqlite3_value_bytes(args[0]))));
}
} // namespace

Row::Row(std::shared_ptr<const QStringList> names, QVector<QVariant> values)
    : m_names(std::move(names)), m_values(std::move(values))
{
}

int Row::indexOf(QStringView column) const
{
    if (!m_names)
        return -1;
    for (int i = 0; i < m_names->size(); ++i)
        if (QStringView(m_names->at(i)).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Row::value(QStringView column) const
{
    const int i = indexOf(column);
    return i < 0 ? QVariant() : m_values.at(i);
}

QString Row::text(QStringView column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

QDate Row::date(QStringView column) const
{
    const QString t = text(column);
    if (t.isEmpty())
        return {};
    return QDate::fromString(t.left(10), Qt::ISODate);
}

double Row::number(QStringView column) const { return amountValue(text(column)); }

qint64 Row::paise(QStringView column) const { return money::value(text(column)); }

qlonglong Row::integer(QStringView column) const { return value(column).toLongLong(); }

QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }

double amountValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

Db::~Db()
{
    for (auto& [sql, st] : m_cache)
        sqlite3_finalize(st);
    if (m_db)
        sqlite3_close_v2(m_db);
}

std::unique_ptr<Db> Db::open(const QString& path, const QByteArray& key, Mode mode, QString* error)
{
    auto setError = [&](const QString& e) {
        if (error)
            *error = e;
    };
    if (mode == Mode::OpenExisting && !QFileInfo(path).isFile()) {
        setError(QStringLiteral("no database file at %1").arg(path));
        return nullptr;
    }
    std::unique_ptr<Db> db(new Db);
    db->m_path = path;
    // A connection serves one thread at a time: the window's thread has the shared one, and
    // every background read opens its own (ReadConnection) or a copy's own. Without SQLite's
    // lock around every call, reading the board's 20,000 rows is a sixth faster.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = QFile::encodeName(path);
    if (sqlite3_open_v2(file.constData(), &db->m_db, flags, nullptr) != SQLITE_OK) {
        setError(QString::fromUtf8(db->m_db ? sqlite3_errmsg(db->m_db) : "cannot open"));
        return nullptr;
    }
    // A second connection (a backup's read, another program) is waited for, not failed on.
    db->setBusyTimeout(kDefaultBusyTimeoutMs);
    if (sqlite3_key(db->m_db, key.constData(), int(key.size())) != SQLITE_OK) {
        setError(QStringLiteral("the database cannot be keyed"));
        return nullptr;
    }
    if (sqlite3_create_function_v2(db->m_db, "kv_paise", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   paiseFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        setError(QStringLiteral("the amount function cannot be registered"));
        return nullptr;
    }
    // The first read proves the key: a wrong key or a file that is no database fails here,
    // before anything is written.
    try {
        db->query("SELECT count(*) FROM sqlite_master");
        // FULL: in rollback-journal mode a lost power supply must not damage the file. The page
        // cache (at most 64 MiB, taken only as pages are read) keeps the live indexes that the
        // board and the lists read at every load decrypted between loads on a large house.
        db->script("PRAGMA foreign_keys = OFF; PRAGMA synchronous = FULL; PRAGMA cache_size = -65536;");
    } catch (const DbError& e) {
        setError(QString::fromUtf8(e.what()));
        return nullptr;
    }
    return db;
}

void Db::copyTo(const QString& path, const QByteArray& key,
                const std::function<void(qint64 copied)>& afterChunk)
{
    // A reader of its own holds a shared lock for the length of the copy: no writer (this
    // program or another) can change the file meanwhile, and the copy is the file's bytes as
    // they are, encrypted as they are. Readers are never held up; a writer waits at most for
    // this copy, not for the coding that follows.
    std::unique_ptr<Db> reader;
    {
        QString error;
        reader = open(m_path, key, Mode::OpenExisting, &error);
        if (!reader)
            throw DbError("the database cannot be read for the copy: " + error.toStdString());
    }
    Transaction readLock(*reader);
    reader->query("SELECT count(*) FROM sqlite_master");

    QFile from(m_path);
    QFile to(path);
    if (!from.open(QIODevice::ReadOnly))
        throw DbError("the database cannot be read for the copy: " + from.errorString().toStdString());
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError("the copy cannot be written: " + to.errorString().toStdString());
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = from.read(chunk.data(), chunk.size());
        if (got < 0)
            throw DbError("the database cannot be read for the copy: " + from.errorString().toStdString());
        if (got == 0)
            break;
        if (to.write(chunk.constData(), got) != got)
            throw DbError("the copy cannot be written: " + to.errorString().toStdString());
        copied += got;
        if (afterChunk)
            afterChunk(copied);
    }
    if (!to.flush())
        throw DbError("the copy cannot be written: " + to.errorString().toStdString());
}

void Db::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(m_db, milliseconds); }

void Db::fail(const std::string& what, const std::string& sql) const
{
    throw DbError(what + ": " + sqlite3_errmsg(m_db) + " [" + sql.substr(0, 120) + "]");
}

sqlite3_stmt* Db::prepare(const std::string& sql)
{
    if (auto it = m_cache.find(sql); it != m_cache.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        fail("prepare failed", sql);
    m_cache.emplace(sql, st);
    return st;
}

void Db::bindAll(sqlite3_stmt* st, const Params& params, const std::string& sql)
{
    if (int(params.size()) != sqlite3_bind_parameter_count(st))
        throw DbError("wrong number of parameters [" + sql.substr(0, 120) + "]");
    for (int i = 0; i < int(params.size()); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QDate:
                rc = sqlite3_bind_text(st, i + 1, v.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                       SQLITE_TRANSIENT);
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            fail("bind failed", sql);
    }
}

Rows Db::query(const std::string& sql, const Params& params)
{
    sqlite3_stmt* st = prepare(sql);
    bindAll(st, params, sql);
    Rows rows;
    const int n = sqlite3_column_count(st);
    auto names = std::make_shared<QStringList>();
    for (int i = 0; i < n; ++i)
        names->append(QString::fromUtf8(sqlite3_column_name(st, i)));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVector<QVariant> values(n);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                values[i] = qlonglong(sqlite3_column_int64(st, i));
                break;
            case SQLITE_FLOAT:
                values[i] = sqlite3_column_double(st, i);
                break;
            case SQLITE_TEXT:
                values[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                              sqlite3_column_bytes(st, i));
                break;
            case SQLITE_BLOB:
                values[i] = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                       sqlite3_column_bytes(st, i));
                break;
            default:
                break;
            }
        }
        rows.emplace_back(names, std::move(values));
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(st);
        fail("query failed", sql);
    }
    sqlite3_reset(st);
    return rows;
}

Cursor Db::cursor(const std::string& sql, const Params& params)
{
    sqlite3_stmt* st = prepare(sql);
    bindAll(st, params, sql);
    return Cursor(*this, st, sql);
}

Cursor::Cursor(Db& db, sqlite3_stmt* st, std::string sql)
    : m_db(&db), m_st(st), m_sql(std::move(sql)), m_columns(sqlite3_column_count(st))
{
}

Cursor::Cursor(Cursor&& other) noexcept
    : m_db(other.m_db), m_st(other.m_st), m_sql(std::move(other.m_sql)), m_columns(other.m_columns)
{
    other.m_st = nullptr;
}

Cursor::~Cursor()
{
    if (m_st)
        sqlite3_reset(m_st);
}

bool Cursor::next()
{
    if (!m_st)
        return false;
    const int rc = sqlite3_step(m_st);
    if (rc == SQLITE_ROW)
        return true;
    sqlite3_reset(m_st);
    m_st = nullptr;
    if (rc != SQLITE_DONE)
        m_db->fail("query failed", m_sql);
    return false;
}

int Cursor::column(QStringView name) const
{
    for (int i = 0; m_st && i < m_columns; ++i)
        if (QString::fromUtf8(sqlite3_column_name(m_st, i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Cursor::isNull(int column) const
{
    return !valid(column) || sqlite3_column_type(m_st, column) == SQLITE_NULL;
}

QByteArrayView Cursor::utf8(int column) const
{
    if (!valid(column))
        return {};
    sqlite3_value* v = sqlite3_column_value(m_st, column); // as in utf8IfText()
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return {};
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QByteArrayView(t, sqlite3_value_bytes(v));
}

QByteArrayView Cursor::utf8IfText(int column, bool* same) const
{
    *same = true;
    if (!valid(column))
        return {};
    // One look up of the column, then its value read directly: a list reads several a row,
    // and every sqlite3_column_* call looks the column up again. The value is read on the
    // connection's own thread, before the next step, as the column calls would be.
    sqlite3_value* v = sqlite3_column_value(m_st, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_FLOAT:
    case SQLITE_BLOB:
        *same = false;
        return {};
    default: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QByteArrayView(t, sqlite3_value_bytes(v));
    }
    }
}

QString Cursor::text(int column) const
{
    if (!valid(column))
        return {};
    switch (sqlite3_column_type(m_st, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(qlonglong(sqlite3_column_int64(m_st, column)));
    case SQLITE_FLOAT:
        // As Row::text() gives it (QVariant's form of a double).
        return QVariant(sqlite3_column_double(m_st, column)).toString();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_st, column)),
                                   sqlite3_column_bytes(m_st, column)))
            .toString();
    default:
        return QString::fromUtf8(utf8(column));
    }
}

QDate Cursor::date(int column) const { return dates::fromStored(utf8(column)); }

qlonglong Cursor::integer(int column) const
{
    return valid(column) ? qlonglong(sqlite3_column_int64(m_st, column)) : 0;
}

Row Db::first(const std::string& sql, const Params& params)
{
    Rows rows = query(sql, params);
    return rows.empty() ? Row() : std::move(rows.front());
}

int Db::exec(const std::string& sql, const Params& params)
{
    sqlite3_stmt* st = prepare(sql);
    bindAll(st, params, sql);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail("statement failed", sql);
    return sqlite3_changes(m_db);
}

void Db::script(const std::string& sql)
{
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string m = msg ? msg : "script failed";
        sqlite3_free(msg);
        throw DbError(m);
    }
}

qlonglong Db::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

Db::Transaction::Transaction(Db& db) : m_db(db)
{
    if (m_db.m_bulkDepth < 0 || m_db.m_depth < m_db.m_bulkDepth) {
        m_name = "kv_tx_" + std::to_string(m_db.m_depth);
        m_db.script("SAVEPOINT " + m_name);
    }
    ++m_db.m_depth;
}

Db::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_depth;
    if (m_name.empty()) {
        m_db.m_bulkBroken = true; // its work stays until the bulk's caller rolls back
        return;
    }
    try {
        m_db.script("ROLLBACK TO " + m_name + "; RELEASE " + m_name);
    } catch (const DbError&) {
    }
}

void Db::Transaction::commit()
{
    if (m_done)
        return;
    if (!m_name.empty())
        m_db.script("RELEASE " + m_name);
    --m_db.m_depth;
    m_done = true;
}

Db::Bulk::Bulk(Db& db) : m_db(db), m_mine(db.m_bulkDepth < 0 && db.m_depth > 0)
{
    // Only inside a transaction (its work must be one), and only the outermost counts.
    if (m_mine) {
        m_db.m_bulkDepth = m_db.m_depth;
        m_db.m_bulkBroken = false;
    }
}

Db::Bulk::~Bulk()
{
    if (m_mine) {
        m_db.m_bulkDepth = -1;
        m_db.m_bulkBroken = false;
    }
}

} // namespace kv
