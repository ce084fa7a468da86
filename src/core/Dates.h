#pragma once
// Every way the program writes a date, in one place: screens ("15-Dec-2026", English month
// names whatever the machine's locale), messages ("15-12-2026"), file names and storage.

#include <QByteArrayView>
#include <QDate>
#include <QString>

namespace kv::dates {

// Screens and documents: "dd-MMM-yyyy" (also the display form of every date picker).
inline constexpr const char* kScreenFormat = "dd-MMM-yyyy";
QString screen(const QDate& d);
// The system's short date form, "dd-MM-yyyy": SMS and e-mail texts and the places that show a
// stored date as it is (the board's cells).
QString message(const QDate& d);
// Part of a file name: "yyyyMMdd".
QString fileStamp(const QDate& d);
// Stored form and command lines: ISO "yyyy-MM-dd".
QString iso(const QDate& d);
// Reads "yyyy-MM-dd"; invalid for anything else.
QDate fromIso(const QString& text);
// The year, month and day of stored text that starts "yyyy-MM-dd" (digits, whatever follows
// the tenth character), read directly: long lists read one a row. False for other text; the
// parts are not checked to make a date.
bool storedParts(QByteArrayView stored, int& year, int& month, int& day);
// A stored date: storedParts() when they make a date, else the text (its first ten
// characters) as Qt reads an ISO date; invalid for anything else.
QDate fromStored(QByteArrayView stored);
// Writes the date as screen() (monthName true, 11 characters) or message() (10) gives it into
// `out`, and gives the characters written: 0 when it is no date or its year has not four
// digits (those go through screen() and message()).
int writeDayMonthYear(char16_t* out, int year, int month, int day, bool monthName);
// Reads a date in any form the program writes or an operator types: stored "2026-02-18",
// shown "18-Feb-2026" (month name in any case) and typed "18-02-2026". Blanks around are
// ignored; invalid for anything else.
QDate fromAnyForm(QStringView text);

// The day as two digits ("05") and the English month abbreviation ("Mar"), whatever the
// machine's language: a birthday as BDayDetails keeps it.
QString dayOfMonth(const QDate& d);
QString monthName(const QDate& d);
// "Jan" to "Dec" for months 1 to 12; empty for any other number.
QString monthName(int month);
// The month a receipt is for: "Mar-2026".
QString monthYear(const QDate& d);

// Completed years between birth and day (17 years 7 months gives 17).
int age(const QDate& birth, const QDate& day);

} // namespace kv::dates
