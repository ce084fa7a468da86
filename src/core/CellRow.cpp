/*
 * Packs the cells of a row into one string, or the lines of a list into shared buffers, and cuts
 * them out again by their bounds. CellWriter appends characters and endCell() notes where a cell
 * stops. From there finish() builds a CellRow with the bounds in front, while CellTable keeps the
 * buffers and endRow() notes how many cells the table holds so far. Characters belong to no cell
 * until endCell(), and a table's cells to no line until endRow().
 */
#include "CellRow.h"

#include "Dates.h"

namespace kv {
namespace {

// The high half goes first, as CellRow::number() reads it back: 70000 is stored as 1 and 4464.
void putNumber(QChar* at, quint32 n)
{
    at[0] = QChar(char16_t(n >> 16));
    at[1] = QChar(char16_t(n & 0xFFFF));
}

// A row's string: the header for cells ending at `ends` (the first starts at 0), then room
// for the cells.
QString withHeader(const std::vector<quint32>& ends, qsizetype cellsLength)
{
    const int count = int(ends.size());
    // Two characters each for the count, the leading 0 and every end. Cells "ab" and "cde" give
    // the numbers 2, 0, 2, 5: a header of 8 characters and a string of 13.
    const qsizetype header = 2 * (count + 2);
    // Left unfilled for speed, so the caller must copy exactly cellsLength characters behind the
    // header.
    QString text(header + cellsLength, Qt::Uninitialized);
    QChar* p = text.data();
    putNumber(p, quint32(count));
    putNumber(p + 2, 0);
    for (int i = 0; i < count; ++i)
        putNumber(p + 2 * (i + 2), ends[size_t(i)]);
    return text;
}

} // namespace

CellRow::CellRow(const QStringList& cells)
{
    std::vector<quint32> ends;
    qsizetype length = 0;
    for (const QString& c : cells)
        ends.push_back(quint32(length += c.size()));
    m_text = withHeader(ends, length);
    // header() reads the count out of m_text, so it is right only once withHeader() has filled
    // that in.
    QChar* p = m_text.data() + header();
    for (const QString& c : cells) {
        std::copy(c.cbegin(), c.cend(), p);
        p += c.size();
    }
}

QStringView CellRow::at(int i) const
{
    if (i < 0 || i >= size())
        return {};
    // Bound i follows the count, hence the i + 1. In the row "ab", "cde", cell 1 reads bounds 2
    // and 5 and takes 3 characters from position 8 + 2.
    const int from = int(number(2 * (i + 1)));
    const int to = int(number(2 * (i + 2)));
    return QStringView(m_text).mid(header() + from, to - from);
}

QStringList CellRow::toList() const
{
    QStringList cells;
    cells.reserve(size());
    for (int i = 0; i < size(); ++i)
        cells << value(i);
    return cells;
}

void CellWriter::append(QByteArrayView utf8)
{
    // Stored text is nearly always ASCII: a character a byte, widened as it is copied.
    const size_t start = m_chars.size();
    m_chars.resize(start + size_t(utf8.size()));
    char16_t* out = m_chars.data() + start;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar b = uchar(utf8[i]);
        if (b >= 0x80) {
            // Drops the characters widened so far, then decodes the whole piece again, since one
            // character may span several bytes.
            m_chars.resize(start);
            append(QStringView(QString::fromUtf8(utf8)));
            return;
        }
        out[i] = char16_t(b);
    }
}

void CellWriter::append(QStringView text)
{
    m_chars.append(text.utf16(), size_t(text.size()));
}

QDate CellWriter::appendDate(const StoredRow& row, int column, bool monthName)
{
    const QByteArrayView stored = row.utf8(column);
    int year = 0, month = 0, day = 0;
    if (dates::storedParts(stored, year, month, day)) {
        char16_t chars[11];
        // Nothing is written for parts that make no date, so "2026-02-30" falls through and ends
        // up appended as stored.
        if (const int n = dates::writeDayMonthYear(chars, year, month, day, monthName)) {
            m_chars.append(chars, size_t(n));
            return QDate(year, month, day);
        }
    }
    // Any other form Qt reads as a date, else the text as stored.
    const QDate d = dates::fromStored(stored);
    if (d.isValid())
        append(monthName ? dates::screen(d) : dates::message(d));
    else
        append(stored);
    return d;
}

CellRow CellRowBuilder::finish()
{
    CellRow row;
    const qsizetype length = qsizetype(m_chars.size());
    row.m_text = withHeader(m_ends, length);
    std::copy(m_chars.begin(), m_chars.end(), reinterpret_cast<char16_t*>(row.m_text.data() + row.header()));
    // Emptied, keeping their room for the next row.
    m_chars.clear();
    m_ends.clear();
    return row;
}

int CellTable::cellCount(size_t row) const
{
    return row < size() ? int(m_rowEnds[row] - firstCell(row)) : 0;
}

QStringView CellTable::at(size_t row, int cell) const
{
    if (cell < 0 || cell >= cellCount(row))
        return {};
    const size_t k = firstCell(row) + size_t(cell);
    const quint32 from = k == 0 ? 0 : m_ends[k - 1];
    return QStringView(m_chars.data() + from, qsizetype(m_ends[k] - from));
}

QStringList CellTable::row(size_t row) const
{
    QStringList cells;
    cells.reserve(cellCount(row));
    for (int i = 0; i < cellCount(row); ++i)
        cells << value(row, i);
    return cells;
}

void CellTable::appendRow(const QStringList& cells)
{
    for (const QString& c : cells) {
        append(QStringView(c));
        endCell();
    }
    endRow();
}

void CellTable::reserve(size_t rows, size_t charsPerRow)
{
    m_rowEnds.reserve(m_rowEnds.size() + rows);
    m_chars.reserve(m_chars.size() + rows * charsPerRow);
}

void CellTable::clear()
{
    // The three go together: m_rowEnds counts into m_ends, and m_ends into m_chars.
    m_chars.clear();
    m_ends.clear();
    m_rowEnds.clear();
}

} // namespace kv
