#pragma once
// One line of a list (the board, the reports, a worksheet): its cells' texts kept in one
// string with their bounds in front. A list of a hundred thousand lines is then a hundred
// thousand strings, not a string per cell and a list per line: that is what keeps long
// searches and reports quick to read and to let go of.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <vector>

namespace kv {

class Cursor;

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

// Makes rows from cells read as stored (UTF-8) or as text, one cell after another. The
// characters go straight into the row's own form, so a row is copied once when it is done.
class CellRowBuilder {
public:
    void append(QByteArrayView utf8);
    void append(QStringView text);
    // A column of the cursor's row as text() gives it, from its stored bytes where they are
    // the same.
    void appendColumn(const Cursor& c, int column);
    void endCell() { m_ends.push_back(int(m_chars.size())); }
    // The cells ended so far as a row; the builder starts again empty.
    CellRow finish();

private:
    std::u16string m_chars;
    std::vector<int> m_ends;
    std::vector<int> m_bounds;
};

} // namespace kv
