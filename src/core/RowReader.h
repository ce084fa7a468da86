#pragma once
// Reading a long result while its lines are made: the cursor's rows are copied off in
// batches, and a second thread writes them (list lines, board rows) while SQLite steps on
// to the next. A list of a hundred thousand lines then takes about as long as SQLite takes
// to read it, not that and the writing one after the other.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <functional>

namespace kv {

class Cursor;

// One row copied off a cursor: every column's text as Cursor::text() gives it, in UTF-8.
class StoredRow {
public:
    StoredRow(const char* bytes, quint32 start, const quint32* ends, int columns)
        : m_bytes(bytes), m_start(start), m_ends(ends), m_columns(columns)
    {
    }
    // The column's text; empty for NULL or a column the query has not.
    QByteArrayView utf8(int column) const;
    // A date column read as Cursor::date() reads it; invalid for anything else.
    QDate date(int column) const;
    bool is(int column, QByteArrayView text) const { return utf8(column) == text; }

private:
    const char* m_bytes; // the batch's texts
    quint32 m_start; // where this row's first column starts in them
    const quint32* m_ends; // where this row's columns end
    int m_columns;
};

// Calls write(row) for every row of `c`, in order. Beyond the first batch the rows are written
// on a second thread while the cursor reads on; write runs on one thread at a time and has
// finished with every row when this returns. A failed read (DbError) is thrown here, after the
// writing has stopped; so is anything write throws, which stops the reading.
void readRows(Cursor& c, const std::function<void(const StoredRow&)>& write);

} // namespace kv
