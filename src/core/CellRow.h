#pragma once
// One line of a list (a board row): its cells' texts kept in one string with their bounds in
// front, not a string per cell and a list per line. A long list keeps its lines together in a
// CellTable (below).

#include "RowReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <string>
#include <vector>

namespace kv {

class CellRow {
public:
    CellRow() = default;
    CellRow(const QStringList& cells); // NOLINT: a row is its cells

    int size() const { return m_text.isEmpty() ? 0 : int(number(0)); }
    bool isEmpty() const { return size() == 0; }
    // Cell i; an empty view past the last cell.
    QStringView at(int i) const;
    QString value(int i) const { return at(i).toString(); }
    QStringList toList() const;

    bool operator==(const CellRow& other) const
    {
        return m_text == other.m_text || (isEmpty() && other.isEmpty());
    }
    bool operator!=(const CellRow& other) const { return !(*this == other); }

private:
    friend class CellRowBuilder;
    // Each number takes two characters: the count, then count + 1 bounds from the first cell.
    quint32 number(int at) const
    {
        return quint32(m_text[at].unicode()) << 16 | m_text[at + 1].unicode();
    }
    int header() const { return 2 * (size() + 2); }

    QString m_text;
};

// Writes cells read as stored (UTF-8) or as text, one cell after another. The characters go
// straight into the form rows and tables keep.
class CellWriter {
public:
    void append(QByteArrayView utf8);
    void append(QStringView text);
    // A column of a row read off a cursor, as stored.
    void appendColumn(const StoredRow& row, int column) { append(row.utf8(column)); }
    // A stored date column as the screens write it (dates::screen(), or dates::message() with
    // monthName false), read from its stored text directly; text that is no date as stored.
    // Gives the date (invalid for no date).
    QDate appendDate(const StoredRow& row, int column, bool monthName = true);
    void endCell() { m_ends.push_back(quint32(m_chars.size())); }

protected:
    std::u16string m_chars;
    std::vector<quint32> m_ends; // where each cell ended
};

// Makes rows one at a time.
class CellRowBuilder : public CellWriter {
public:
    // The cells ended so far as a row; the builder starts again empty.
    CellRow finish();
};

// The lines of a long list (a report, a search, a worksheet) in one buffer: a hundred thousand
// lines are three allocations, filled, copied and let go of at once. Lines are written by
// appending their cells and ending each line.
class CellTable : public CellWriter {
public:
    // One line of the table, read in place (valid while the table is unchanged).
    class Line {
    public:
        Line(const CellTable& table, size_t row) : m_table(&table), m_row(row) {}
        int size() const { return m_table->cellCount(m_row); }
        QStringView at(int cell) const { return m_table->at(m_row, cell); }
        QString value(int cell) const { return m_table->value(m_row, cell); }
        QStringList toList() const { return m_table->row(m_row); }
        bool operator==(const QStringList& cells) const { return toList() == cells; }

    private:
        const CellTable* m_table;
        size_t m_row;
    };
    class Iterator {
    public:
        Iterator(const CellTable& table, size_t row) : m_table(&table), m_row(row) {}
        Line operator*() const { return Line(*m_table, m_row); }
        Iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_row != other.m_row; }

    private:
        const CellTable* m_table;
        size_t m_row;
    };

    CellTable() = default;
    CellTable(std::initializer_list<QStringList> lines)
    {
        for (const QStringList& cells : lines)
            appendRow(cells);
    }

    Line operator[](size_t row) const { return Line(*this, row); }
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }
    // Equal when every line holds the same cells (the buffers are then the same).
    bool operator==(const CellTable& other) const
    {
        return m_rowEnds == other.m_rowEnds && m_ends == other.m_ends && m_chars == other.m_chars;
    }

    size_t size() const { return m_rowEnds.size(); }
    bool empty() const { return m_rowEnds.empty(); }
    int cellCount(size_t row) const;
    // Cell `cell` of line `row`; an empty view past the last cell.
    QStringView at(size_t row, int cell) const;
    QString value(size_t row, int cell) const { return at(row, cell).toString(); }
    QStringList row(size_t row) const;

    // Ends the line of the cells ended since the last one.
    void endRow() { m_rowEnds.push_back(quint32(m_ends.size())); }
    void appendRow(const QStringList& cells);
    // Room for `rows` more lines of about `charsPerRow` characters.
    void reserve(size_t rows, size_t charsPerRow);
    void clear();

private:
    size_t firstCell(size_t row) const { return row == 0 ? 0 : m_rowEnds[row - 1]; }

    std::vector<quint32> m_rowEnds; // where each line's cells end in m_ends
};

} // namespace kv
