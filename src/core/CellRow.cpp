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

void CellRowBuilder::append(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            m_bytes += text.toUtf8();
            return;
        }
    }
    for (QChar c : text)
        m_bytes.append(char(c.unicode()));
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
    std::vector<int>& bounds = m_bounds;
    bounds.assign(1, 0);
    bounds.insert(bounds.end(), m_ends.begin(), m_ends.end());
    const qsizetype bytes = m_bytes.size();
    bool ascii = true;
    for (char b : m_bytes)
        if (uchar(b) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // A character a byte: the bounds stand as they are.
        row.m_text = withHeader(bounds, bytes);
        QChar* p = row.m_text.data() + row.header();
        for (qsizetype i = 0; i < bytes; ++i)
            p[i] = QChar(char16_t(uchar(m_bytes[i])));
    } else {
        // Each cell read on its own, as every text column is.
        QStringList cells;
        for (size_t i = 0; i + 1 < bounds.size(); ++i)
            cells << QString::fromUtf8(
                QByteArrayView(m_bytes.constData() + bounds[i], bounds[i + 1] - bounds[i]));
        row = CellRow(cells);
    }
    // Emptied, keeping their room for the next row.
    m_bytes.resize(0);
    m_ends.clear();
    return row;
}

} // namespace kv
