#include "core/CellRow.h"
#include "core/Dates.h"
#include "core/Db.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "support/TestInstallation.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QByteArray head(const QString& path, int n)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(n);
}

} // namespace

TEST(Db, DatabaseFileIsEncryptedAndNeedsItsKey)
{
    kvtest::TestInstallation inst;
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES (?)", {QStringLiteral("Sunrise PG")});
    const QString path = inst.file("kve.mdb");
    inst.ctx.db.reset();

    EXPECT_NE(head(path, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_FALSE(head(path, 4096).contains("Sunrise PG"));
    QString error;
    EXPECT_EQ(Db::open(path, QByteArray(), Db::Mode::OpenExisting, &error), nullptr);
    EXPECT_EQ(Db::open(path, "not the key", Db::Mode::OpenExisting, &error), nullptr);
    auto db = Db::open(path, inst.ctx.secrets.databasePassword, Db::Mode::OpenExisting, &error);
    ASSERT_NE(db, nullptr) << error.toStdString();
    EXPECT_EQ(db->first("SELECT PGName FROM PGDetails").text(u"pgname"), "Sunrise PG");
    // A rollback journal needs FULL sync to survive a power loss (2 = FULL).
    EXPECT_EQ(db->first("PRAGMA synchronous").integer(u"synchronous"), 2);
}

TEST(Db, SchemaHasEveryTableAndColumnWithItsKind)
{
    kvtest::TestInstallation inst;
    ASSERT_EQ(schemaTables().size(), 11u);
    for (const TableDef& t : schemaTables()) {
        const Rows cols = inst.db().query(std::string("PRAGMA table_info(") + t.name + ")");
        ASSERT_EQ(cols.size(), t.columns.size()) << t.name;
        for (size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].text(u"name"), QString::fromLatin1(t.columns[i].name));
            const QString type = cols[i].text(u"type");
            const char* want = t.columns[i].kind == ColumnKind::Date ? "DATE"
                : t.columns[i].kind == ColumnKind::Integer           ? "INTEGER"
                                                                     : "TEXT";
            EXPECT_EQ(type, want) << t.name << "." << t.columns[i].name;
        }
    }
    // Spot checks of the spellings the rest of the program relies on.
    EXPECT_NO_THROW(
        inst.db().query("SELECT MaintananceManagerMobile, Emailsenton, UpdateCheckon FROM PGDetails"));
    EXPECT_NO_THROW(inst.db().query("SELECT GuardinMobileNo, InsurancePhot FROM TenantDetails"));
    EXPECT_NO_THROW(inst.db().query("SELECT SecurityDeposite, JoingDate FROM TempSettelements"));
    EXPECT_NO_THROW(inst.db().query("SELECT RecievedFrom, AmountinWords FROM TempReciepts"));
}

TEST(Db, ValuesAreBoundLiterallyAndCompareWithoutCase)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    const char* insert = "INSERT INTO RoomGraph (MasterRoomNo, RoomNo, StudentName, DOB) VALUES (?, ?, ?, ?)";
    db.exec(insert, {"101", " A", "O'Brien; DROP TABLE RoomGraph --", dateValue(QDate(2001, 2, 3))});
    db.exec(insert, {"1%1", " B", "Percent", QVariant()});
    db.exec(insert, {"1x1", " C", "Other", QVariant()});

    const Row r = db.first("SELECT * FROM RoomGraph WHERE MasterRoomNo = ? AND RoomNo = ?", {"101", " a"});
    ASSERT_EQ(r.columnCount(), 19);
    EXPECT_EQ(r.text(u"STUDENTNAME"), "O'Brien; DROP TABLE RoomGraph --");
    EXPECT_EQ(r.date(u"dob"), QDate(2001, 2, 3));
    EXPECT_TRUE(r.isNull(u"IntimatedOn"));
    EXPECT_FALSE(r.date(u"IntimatedOn").isValid());
    // A wildcard character in a value matches only itself.
    EXPECT_EQ(db.query("SELECT * FROM RoomGraph WHERE MasterRoomNo = ?", {"1%1"}).size(), 1u);
    EXPECT_EQ(db.query("SELECT * FROM RoomGraph").size(), 3u);
    EXPECT_THROW(db.query("SELECT * FROM RoomGraph WHERE RoomNo = ?"), DbError);
    EXPECT_THROW(db.query("SELECT * FROM NoSuchTable"), DbError);
}

TEST(Db, TransactionIsAllOrNothing)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    try {
        Db::Transaction tx(db);
        db.exec("INSERT INTO BDayDetails (BdayName) VALUES (?)", {"A"});
        db.exec("INSERT INTO NoSuchTable VALUES (1)");
        tx.commit();
    } catch (const DbError&) {
    }
    EXPECT_TRUE(db.query("SELECT * FROM BDayDetails").empty());
    {
        Db::Transaction tx(db);
        db.exec("INSERT INTO BDayDetails (BdayName) VALUES (?)", {"B"});
        {
            Db::Transaction inner(db); // rolled back alone
            db.exec("INSERT INTO BDayDetails (BdayName) VALUES (?)", {"C"});
        }
        tx.commit();
    }
    const Rows rows = db.query("SELECT BdayName FROM BDayDetails");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"BdayName"), "B");
}

TEST(Db, AmountsReadAsTheTypedDigits)
{
    kvtest::TestInstallation inst;
    inst.db().exec("INSERT INTO Reciepts (SerialNumber, Amount) VALUES (?, ?)", {7, "0500"});
    const Row r = inst.db().first("SELECT * FROM Reciepts");
    EXPECT_EQ(r.text(u"Amount"), "0500");
    EXPECT_EQ(r.number(u"Amount"), 500.0);
    EXPECT_EQ(r.integer(u"SerialNumber"), 7);
    EXPECT_EQ(amountValue(QString()), 0.0);
    EXPECT_EQ(amountValue(QStringLiteral("abc")), 0.0);
}

// The backups' snapshot: the database file copied under a reader's shared lock, encrypted
// under the same key, and one state of it even when another connection tries to write.
TEST(Db, TheCopyIsEncryptedAndOneStateWhileAnotherConnectionTriesToWrite)
{
    kvtest::TestInstallation inst;
    const QByteArray key = inst.ctx.secrets.databasePassword;
    inst.db().exec("INSERT INTO PGDetails (PGName) VALUES ('Before')");
    {
        Db::Transaction t(inst.db());
        for (int i = 0; i < 400; ++i)
            inst.db().exec("INSERT INTO RoomBasics (MasterRoomNo, RoomType) VALUES (?, ?)",
                           {QString::number(i), QString(200, QChar(u'a' + i % 26))});
        t.commit();
    }
    const QString copy = inst.file("copy.kvtmp");
    auto other = Db::open(inst.file("kve.mdb"), key, Db::Mode::OpenExisting);
    ASSERT_TRUE(other);
    other->setBusyTimeout(0);
    int chunks = 0;
    bool writeRefused = false;
    inst.db().copyTo(copy, key, [&](qint64 copied) {
        EXPECT_GT(copied, 0);
        if (++chunks > 1)
            return;
        // While the copy is made, a commit of two tables cannot get in half-way.
        try {
            Db::Transaction t(*other);
            other->exec("UPDATE PGDetails SET PGName = 'After'");
            other->exec("DELETE FROM RoomBasics WHERE MasterRoomNo = '7'");
            t.commit();
        } catch (const DbError&) {
            writeRefused = true;
        }
    });
    EXPECT_TRUE(writeRefused);
    EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(inst.file("kve.mdb")).size());
    EXPECT_NE(head(copy, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_FALSE(head(copy, 1 << 20).contains("aaaaaaaaaa"));
    EXPECT_EQ(Db::open(copy, "not the key", Db::Mode::OpenExisting), nullptr);
    QString error;
    auto snap = Db::open(copy, key, Db::Mode::OpenExisting, &error);
    ASSERT_TRUE(snap) << error.toStdString();
    EXPECT_EQ(snap->first("PRAGMA integrity_check").at(0).toString(), "ok");
    EXPECT_EQ(snap->first("SELECT PGName FROM PGDetails").text(u"PGName"), "Before");
    EXPECT_EQ(snap->first("SELECT count(*) AS n FROM RoomBasics").integer(u"n"), 400);
    // The lock ends with the copy: the writer gets in now.
    other->exec("UPDATE PGDetails SET PGName = 'After'");
}

TEST(Db, CursorReadsWhatRowsReadAndAmountsAddUpAsThePrograms)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    const char* amounts[] = {"0500",
                             " 1250.5 ",
                             "5,000",
                             "",
                             "-700",
                             "\xc2\xa0"
                             "12",
                             "abc"};
    int serial = 0;
    for (const char* a : amounts)
        db.exec("INSERT INTO Reciepts (SerialNumber, Amount, PaymentDate, RoomNo) VALUES (?, ?, ?, ?)",
                {++serial, QString::fromUtf8(a), serial % 2 ? QVariant("2026-01-05") : QVariant("soon"),
                 serial == 3 ? QVariant() : QVariant(QString::fromUtf8("1\xc3\xa9 A"))});
    db.exec("INSERT INTO Reciepts (SerialNumber) VALUES (99)"); // every other column NULL

    const std::string sql = "SELECT SerialNumber, Amount, PaymentDate, RoomNo, kv_paise(Amount) AS Paise "
                            "FROM Reciepts ORDER BY rowid";
    const Rows rows = db.query(sql);
    Cursor c = db.cursor(sql);
    const int number = c.column(u"serialnumber");
    const int amount = c.column(u"Amount");
    const int paid = c.column(u"PaymentDate");
    const int room = c.column(u"RoomNo");
    const int paise = c.column(u"Paise");
    EXPECT_EQ(c.column(u"NoSuchColumn"), -1);
    size_t i = 0;
    money::Paise total = 0;
    for (; c.next(); ++i) {
        ASSERT_LT(i, rows.size());
        const Row& r = rows[i];
        SCOPED_TRACE(r.text(u"Amount").toStdString());
        EXPECT_EQ(c.integer(number), r.integer(u"SerialNumber"));
        EXPECT_EQ(c.text(number), r.text(u"SerialNumber"));
        EXPECT_EQ(c.text(amount), r.text(u"Amount"));
        EXPECT_EQ(c.isNull(amount), r.isNull(u"Amount"));
        EXPECT_EQ(c.date(paid), r.date(u"PaymentDate"));
        EXPECT_EQ(c.text(room), r.text(u"RoomNo"));
        EXPECT_TRUE(c.text(-1).isEmpty());
        // kv_paise is money::value of the stored text, NULL included.
        EXPECT_EQ(c.integer(paise), r.paise(u"Amount"));
        total += r.paise(u"Amount");
    }
    EXPECT_EQ(i, rows.size());
    EXPECT_FALSE(c.next()); // stays at the end
    EXPECT_EQ(db.first("SELECT sum(kv_paise(Amount)) AS s FROM Reciepts").integer(u"s"), total);
    EXPECT_EQ(total, 50000 + 125050 + 0 + 0 - 70000 + 1200 + 0);
    EXPECT_THROW(db.cursor("SELECT * FROM NoSuchTable"), DbError);
}

// A list line keeps its cells in one string; the cells must come back exactly, whatever they
// hold, and a column read from its stored bytes must read as the column's text does.
TEST(CellRows, CellsComeBackAsTheyWereGiven)
{
    const std::vector<QStringList> cases = {
        {},
        {""},
        {"", "", ""},
        {"101 A", "Asha Rao", "", "15-Dec-2026"},
        {QString::fromUtf8("Zoë"), QString::fromUtf8("😀 x"), "plain"},
        {QString(70000, QChar('a')), "after a long cell"},
    };
    for (const QStringList& cells : cases) {
        SCOPED_TRACE(cells.join('|').left(40).toStdString());
        const CellRow row(cells);
        EXPECT_EQ(row.size(), cells.size());
        EXPECT_EQ(row.toList(), cells);
        EXPECT_EQ(row.value(int(cells.size())), QString()); // past the last cell
        EXPECT_EQ(row.value(-1), QString());
        CellRowBuilder built;
        for (const QString& c : cells) {
            built.append(QStringView(c));
            built.endCell();
        }
        EXPECT_TRUE(built.finish() == row);
        // The same cells from their stored bytes, each in two pieces.
        CellRowBuilder fromBytes;
        for (const QString& c : cells) {
            const QByteArray utf8 = c.toUtf8();
            const qsizetype half = c.left(c.size() / 2).toUtf8().size();
            fromBytes.append(QByteArrayView(utf8).first(half));
            fromBytes.append(QByteArrayView(utf8).sliced(half));
            fromBytes.endCell();
        }
        EXPECT_EQ(fromBytes.finish().toList(), cells);
    }
    // A table of the same lines gives each line back, and past its cells nothing.
    CellTable table;
    for (const QStringList& cells : cases)
        table.appendRow(cells);
    ASSERT_EQ(table.size(), cases.size());
    for (size_t r = 0; r < cases.size(); ++r) {
        EXPECT_EQ(table[r].toList(), cases[r]) << r;
        EXPECT_EQ(table.cellCount(r), cases[r].size()) << r;
        EXPECT_TRUE(table.at(r, int(cases[r].size())).isEmpty()) << r;
    }
    EXPECT_TRUE(table.at(cases.size(), 0).isEmpty());
    EXPECT_TRUE(CellTable({{"ab", "c"}}) == CellTable({{"ab", "c"}}));
    EXPECT_FALSE(CellTable({{"ab", "c"}}) == CellTable({{"a", "bc"}}));
    EXPECT_FALSE(CellTable({{"a"}, {"b"}}) == CellTable({{"a", "b"}}));
    EXPECT_TRUE(CellRow() == CellRow(QStringList{}));
    EXPECT_FALSE(CellRow(QStringList{"ab", "c"}) == CellRow(QStringList{"a", "bc"}));

    kvtest::TestInstallation inst;
    const std::string sql = "SELECT 'Zoë' AS t, 42 AS i, 2.0 AS r, NULL AS n, x'41' AS b";
    Cursor c = inst.db().cursor(sql);
    ASSERT_TRUE(c.next());
    Cursor copied = inst.db().cursor(sql + " "); // a statement of its own
    CellRowBuilder fromColumns;
    readRows(copied, [&](const StoredRow& row) {
        for (int i = 0; i < 5; ++i) {
            fromColumns.appendColumn(row, i);
            fromColumns.endCell();
        }
    });
    const CellRow read = fromColumns.finish();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read.value(i), c.text(i)) << i;
}

// Stored dates are read directly in their stored form; every other text reads as Qt reads
// an ISO date, and an impossible day is no date.
TEST(Db, StoredDatesReadAsIsoDates)
{
    kvtest::TestInstallation inst;
    const char* texts[] = {"2026-12-15", "2026-12-15 10:30:00", "2026-02-30", "2024-02-29", "0000-01-01",
                           "2026-1-5",   "15-12-2026",          "",           "2026-12-1x", "９９９９-01-01"};
    for (const char* text : texts) {
        Cursor c = inst.db().cursor("SELECT ? AS d", {QString::fromUtf8(text)});
        ASSERT_TRUE(c.next());
        const QString t = QString::fromUtf8(text);
        const QDate want = QDate::fromString(t.left(10), Qt::ISODate);
        EXPECT_EQ(c.date(0), want) << text;
        // A list writes the date in the screens' form (the board in the messages' form), and
        // text that is no date as it is stored.
        Cursor copied = inst.db().cursor("SELECT ? AS d ", {t});
        CellRowBuilder cells;
        readRows(copied, [&](const StoredRow& row) {
            EXPECT_EQ(cells.appendDate(row, 0), want) << text;
            cells.endCell();
            EXPECT_EQ(cells.appendDate(row, 0, false), want) << text;
            cells.endCell();
        });
        const CellRow written = cells.finish();
        EXPECT_EQ(written.value(0), want.isValid() ? dates::screen(want) : t) << text;
        EXPECT_EQ(written.value(1), want.isValid() ? dates::message(want) : t) << text;
    }
}

// Long results are copied off the cursor in batches and written on a second thread: every
// row arrives once, in order, and a read or a write that fails mid-way is told to the caller
// and stops the other.
TEST(Db, LongResultsAreReadAndWrittenInOrder)
{
    kvtest::TestInstallation inst;
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ";
    for (const int count : {0, 1, 4096, 4097, 20000}) {
        Cursor c = inst.db().cursor(numbers + "SELECT i, 'line ' || i, NULL, i / 2.0 FROM n", {count});
        int seen = 0;
        bool inOrder = true;
        readRows(c, [&](const StoredRow& row) {
            ++seen;
            inOrder = inOrder && row.utf8(0) == QByteArray::number(seen)
                && row.utf8(1) == "line " + QByteArray::number(seen) && row.utf8(2).isEmpty()
                && row.utf8(3) == QVariant(seen / 2.0).toString().toUtf8() && row.utf8(4).isEmpty();
        });
        EXPECT_EQ(seen, count == 0 ? 1 : count) << count; // the CTE gives 1 for 0
        EXPECT_TRUE(inOrder) << count;
    }

    // The read fails at row 9000 (an integer overflow): the rows before it were written.
    Cursor failing = inst.db().cursor(
        numbers + "SELECT CASE WHEN i = 9000 THEN abs(-9223372036854775807 - 1) ELSE i END FROM n", {20000});
    int written = 0;
    EXPECT_THROW(readRows(failing, [&](const StoredRow&) { ++written; }), DbError);
    EXPECT_LT(written, 9000);

    // The write fails at row 5000: reading stops, and its failure is the one told.
    Cursor c = inst.db().cursor(numbers + "SELECT i FROM n", {50000});
    int wrote = 0;
    EXPECT_THROW(readRows(c,
                          [&](const StoredRow&) {
                              if (++wrote == 5000)
                                  throw std::runtime_error("no room");
                          }),
                 std::runtime_error);
    EXPECT_EQ(wrote, 5000);
}

// Inside a bulk, the transactions begun in it take no savepoint: one that ends without commit
// leaves its work and marks the bulk broken, and the enclosing transaction undoes everything.
// Outside any transaction a bulk changes nothing, and after it savepoints are back.
TEST(Db, TransactionsInABulkTakeNoSavepointAndAFailedOneBreaksIt)
{
    kvtest::TestInstallation inst;
    Db& db = inst.db();
    db.script("CREATE TABLE t (v TEXT)");
    const auto count = [&] { return db.first("SELECT count(*) AS n FROM t").integer(u"n"); };
    {
        Db::Transaction outer(db);
        Db::Bulk bulk(db);
        {
            Db::Transaction inner(db);
            db.exec("INSERT INTO t VALUES ('kept')");
            inner.commit();
        }
        EXPECT_FALSE(bulk.broken());
        {
            Db::Transaction failed(db);
            db.exec("INSERT INTO t VALUES ('not undone')");
        }
        EXPECT_TRUE(bulk.broken());
        EXPECT_EQ(count(), 2); // nothing to roll back to
    } // the enclosing transaction rolls everything back
    EXPECT_EQ(count(), 0);

    {
        Db::Bulk nothing(db); // outside a transaction: transactions keep their savepoints
        Db::Transaction tx(db);
        {
            Db::Transaction failed(db);
            db.exec("INSERT INTO t VALUES ('undone')");
        }
        EXPECT_FALSE(nothing.broken());
        db.exec("INSERT INTO t VALUES ('kept')");
        tx.commit();
    }
    EXPECT_EQ(count(), 1);
    {
        Db::Transaction outer(db);
        { Db::Bulk over(db); }
        {
            Db::Transaction failed(db); // after the bulk: a savepoint of its own again
            db.exec("INSERT INTO t VALUES ('undone')");
        }
        outer.commit();
    }
    EXPECT_EQ(count(), 1);
}
