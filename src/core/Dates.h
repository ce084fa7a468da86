#pragma once
// Every way the program writes a date, in one place: screens ("15-Dec-2026", English month
// names whatever the machine's locale), messages ("15-12-2026"), file names and storage.

#include <QDate>
#include <QString>

namespace kv::dates {

// Screens and documents: "dd-MMM-yyyy".
QString screen(const QDate& d);
// SMS and e-mail texts: "dd-MM-yyyy".
QString message(const QDate& d);
// Part of a file name: "yyyyMMdd".
QString fileStamp(const QDate& d);
// Stored form and command lines: ISO "yyyy-MM-dd".
QString iso(const QDate& d);
// Reads "yyyy-MM-dd"; invalid for anything else.
QDate fromIso(const QString& text);

// Completed years between birth and day (17 years 7 months gives 17).
int age(const QDate& birth, const QDate& day);

} // namespace kv::dates
