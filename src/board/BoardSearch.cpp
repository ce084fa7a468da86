#include "BoardSearch.h"

namespace kv::board {
namespace {

QString withoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// Whether `cell`, its blanks left out, starts with `wanted` (which has none), in any case.
bool startsWithoutBlanks(QStringView cell, QStringView wanted)
{
    qsizetype at = 0;
    for (QChar c : cell) {
        if (at == wanted.size())
            return true;
        if (c.isSpace())
            continue;
        if (c.toCaseFolded() != wanted[at].toCaseFolded())
            return false;
        ++at;
    }
    return at == wanted.size();
}

// The cells a search looks in: bed number, then the names and mobiles of tenant and pre-booker.
constexpr int kBed = 0;
constexpr std::array<int, 4> kTextCells = {1, 2, 5, 6};

} // namespace

std::vector<int> findBeds(const std::vector<BoardRow>& rows, const QString& text)
{
    std::vector<int> found;
    const QString wanted = text.simplified();
    if (wanted.isEmpty())
        return found;
    const QString bedStart = withoutBlanks(wanted);
    for (size_t i = 0; i < rows.size(); ++i) {
        const BoardRow& r = rows[i];
        bool match = startsWithoutBlanks(r.cell(kBed), bedStart);
        for (size_t k = 0; !match && k < kTextCells.size(); ++k)
            match = r.cell(kTextCells[k]).contains(wanted, Qt::CaseInsensitive);
        if (match)
            found.push_back(int(i));
    }
    return found;
}

} // namespace kv::board
