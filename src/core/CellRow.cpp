#include "CellRow.h"

#include "Db.h"

namespace kv {
namespace {

void putNumber(QChar* at, quint32 n)
{
    at[0] = QChar(char16_t(n >> 16));
    at[1] = QChar(char16_t(n & 0xFFFF));
}

// A row's string: the header for `bounds` (count + 1 of them, from 0), then the cells.
QString withHeader(const std::vector<int>& bounds, qsizetype cellsLength)
{
    const int count = int(bounds.size()) - 1;
    const qsizetype header = 2 * (count + 2);
    QString text(header + cellsLength, Qt::Uninitialized);
    QChar* p = text.data();
    putNumber(p, quint32(count));
    for (int i = 0; i <= count; ++i)
        putNumber(p + 2 * (i + 1), quint32(bounds[size_t(i)]));
    return text;
}

} // namespace

CellRow::CellRow(const QStringList& cells)
{
    std::vector<int> bounds{0};
    qsizetype length = 0;
    for (const QString& c : cells)
        bounds.push_back(int(length += c.size()));
    m_text = withHeader(bounds, length);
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

void CellRowBuilder::append(QByteArrayView utf8)
{
    // Stored text is nearly always ASCII: a character a byte, widened as it is copied.
    const qsizetype start = m_chars.size();
    m_chars.resize(start + utf8.size());
    char16_t* out = m_chars.data() + start;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar b = uchar(utf8[i]);
        if (b >= 0x80) {
            m_chars.resize(start);
            append(QStringView(QString::fromUtf8(utf8)));
            return;
        }
        out[i] = char16_t(b);
    }
}

void CellRowBuilder::append(QStringView text)
{
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
}

void CellRowBuilder::appendColumn(const Cursor& c, int column)
{
    bool same = true;
    const QByteArrayView bytes = c.utf8IfText(column, &same);
    if (same)
        append(bytes);
    else
        append(c.text(column));
}

CellRow CellRowBuilder::finish()
{
    CellRow row;
    m_bounds.assign(1, 0);
    m_bounds.insert(m_bounds.end(), m_ends.begin(), m_ends.end());
    const qsizetype length = qsizetype(m_chars.size());
    row.m_text = withHeader(m_bounds, length);
    std::copy(m_chars.begin(), m_chars.end(), reinterpret_cast<char16_t*>(row.m_text.data() + row.header()));
    // Emptied, keeping their room for the next row.
    m_chars.clear();
    m_ends.clear();
    return row;
}

} // namespace kv
