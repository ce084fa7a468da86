#pragma once
// Amounts are stored as the text the operator typed; they are added and compared as whole
// paise so that sums never pick up binary fractions.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kv::money {

using Paise = qint64;

// The paise an amount text stands for: digits with at most one "." and at most two decimals,
// blanks around it ignored. Empty text counts as zero. nullopt for anything else.
std::optional<Paise> parse(const QString& text);
// The same, with anything unreadable counting as zero (as stored figures are summed).
Paise value(const QString& text);
// parse() and value() of UTF-8 text as the database holds it, without a QString on the way
// for plain ASCII.
std::optional<Paise> parseUtf8(QByteArrayView text);
Paise valueUtf8(QByteArrayView text);
// Whole rupees as paise.
constexpr Paise rupees(qint64 r) { return r * 100; }
// "1250", "1250.5" -> "1250.50": whole rupees without decimals, otherwise two decimals.
QString text(Paise p);
// A figure for a screen or a document: "1,250.00" style is not used; the plain text() form.
inline QString display(Paise p) { return text(p); }

} // namespace kv::money
