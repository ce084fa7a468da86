#pragma once
// One reader for comma (or semicolon, tab, bar) separated text as banks and spreadsheet
// programs save it: quoted cells with doubled quotes and line breaks inside, and the
// encodings met in practice (UTF-8 with or without its mark, UTF-16 with its mark,
// Windows-1252 from older programs).

#include "Sheet.h"

#include <QByteArray>
#include <QString>

namespace kv::io {

// The text of a file's bytes: UTF-8 (a leading mark dropped), UTF-16 LE/BE when the mark
// says so, otherwise Windows-1252 when the bytes are not valid UTF-8.
QString decodeText(const QByteArray& bytes);

// The separator of the text: the one of ',', ';', '\t', '|' seen most often outside quotes
// on the first lines (',' when none is seen).
QChar guessSeparator(const QString& text);

// The rows of the text. A cell in double quotes may hold separators, line breaks and doubled
// quotes; blanks around an unquoted cell are kept as they are. Line ends may be "\n", "\r\n"
// or "\r". A separator of QChar() means guessSeparator().
Sheet parseCsv(const QString& text, QChar separator = QChar());

// Reads a whole file (at most maxBytes; larger files are refused with a message).
SheetResult readCsvFile(const QString& path, qint64 maxBytes = 64 * 1024 * 1024);

} // namespace kv::io
