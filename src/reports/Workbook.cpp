/*
 * Writes one Sheet as an xlsx file through libxlsxwriter and builds the titles and file names of
 * such exports. writeWorkbook checks the folder and the size of the list, creates a private
 * temporary file beside the target, lets the library fill it, syncs it to disk and only then puts
 * it in the target's place. The first library error, kept in rc, stops further cell writes, yet
 * the workbook is still closed. A failure after the temporary file was created removes that file
 * again.
 */
#include "Workbook.h"

#include "core/Dates.h"
#include "core/FileNames.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

namespace kv::reports {

namespace {

// The library counts rows from 0, so these constants are one below the row numbers seen in the
// sheet.
constexpr int kTitleRow = 0; // A1
constexpr int kHeaderRow = 1; // row 2
constexpr int kFirstDataRow = 3; // row 4 (row 3 stays empty)
constexpr int kMaxCellText = 32767; // the workbook format's limit for one cell
constexpr double kMaxWidth = 80;

// A number as the list shows it: plain digits with an optional sign, thousands commas and
// decimals. Anything else is not a number and stays text.
std::optional<double> numberOf(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Commas go wherever they stand, so 1,25,000.50 and 125,000.50 both read as 125000.5.
    t.remove(u',');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.contains(u'e', Qt::CaseInsensitive) || t.contains(u"inf", Qt::CaseInsensitive)
        || t.contains(u"nan", Qt::CaseInsensitive))
        return std::nullopt;
    return v;
}

// Cut before the conversion, because the limit counts characters and UTF-8 may need several bytes
// for one.
QByteArray cellText(const QString& text) { return text.left(kMaxCellText).toUtf8(); }

QString libraryError(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

} // namespace

// Returns true only once the finished file has replaced the target; otherwise false, with the
// reason in error if the caller passed a pointer.
bool writeWorkbook(const Sheet& sheet, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    if (!QFileInfo(folder).isWritable())
        return fail(
            QStringLiteral("The folder %1 cannot be written to.").arg(QDir::toNativeSeparators(folder)));
    // Counts the rows above the data and also the skipped ones, so a list may be refused although
    // its unskipped rows would fit.
    if (sheet.rows.size() + kFirstDataRow > LXW_ROW_MAX)
        return fail(QStringLiteral("The list has too many rows for one worksheet."));
    if (sheet.headers.size() > LXW_COL_MAX)
        return fail(QStringLiteral("The list has too many columns for one worksheet."));

    // Written beside the target and renamed over it, so a half-written export never
    // stands under the final name.
    const QString temporary = QDir(folder).filePath(
        QStringLiteral(".%1.%2.tmp").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    const QByteArray tmpName = QFile::encodeName(temporary);
    // options.tmpdir only points into this array, so the array must outlive the library's use of
    // it.
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // With constant memory on, the library would flush a row as soon as a later one begins; off,
    // the sheet stays in memory until the close.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    // Made private before the writer fills it (the writer keeps the rights of the file it
    // finds), so the workbook is never readable by others, whatever the umask.
    const int made = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0 || ::fchmod(made, 0600) != 0) {
        // Saved at once, since close and remove may change errno.
        const int err = errno;
        // Here the open worked and fchmod failed, so the file is ours to remove. After a failed
        // open nothing is removed: with O_EXCL the name may belong to someone else's file.
        if (made >= 0) {
            ::close(made);
            QFile::remove(temporary);
        }
        return fail(QStringLiteral("The workbook %1 could not be written: %2.")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(err))));
    }
    ::close(made);
    lxw_workbook* wb = workbook_new_opt(tmpName.constData(), &options);
    if (!wb) {
        QFile::remove(temporary);
        return fail(QStringLiteral("The workbook could not be started."));
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Student Info");

    // Formats belong to the workbook and are freed with it, so none is released here.
    lxw_format* titleFormat = workbook_add_format(wb);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 11);
    lxw_format* headerFormat = workbook_add_format(wb);
    format_set_bold(headerFormat);
    format_set_font_size(headerFormat, 10);
    format_set_underline(headerFormat, LXW_UNDERLINE_SINGLE);
    // A date cell holds a serial number; without this format it would show as a plain number.
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd-mmm-yyyy");

    const int columns = int(sheet.headers.size());
    std::vector<double> widths(std::max(columns, 1), 0.0);
    // Keeps the widest value seen per column, capped at kMaxWidth, and grows the vector when a row
    // has more cells than there are headers.
    auto widen = [&](int col, double chars) {
        if (col >= int(widths.size()))
            widths.resize(col + 1, 0.0);
        widths[col] = std::max(widths[col], std::min(chars, kMaxWidth));
    };
    // A column without an entry in kinds is treated as text.
    auto kindOf = [&](int col) { return col < int(sheet.kinds.size()) ? sheet.kinds[col] : CellKind::Text; };

    // Text is always written as a string cell: a name such as "=1+1" is a name, not a formula.
    lxw_error rc = worksheet_write_string(ws, kTitleRow, 0, cellText(sheet.title).constData(), titleFormat);
    for (int c = 0; c < columns && rc == LXW_NO_ERROR; ++c) {
        rc = worksheet_write_string(ws, kHeaderRow, lxw_col_t(c), cellText(sheet.headers[c]).constData(),
                                    headerFormat);
        // The factor leaves room for bold letters: "Room No" gives 7 * 1.15 + 2 = 10.05.
        widen(c, sheet.headers[c].size() * 1.15 + 2);
    }

    // Runs apart from r so that skipped rows leave no gap: with the second of three rows skipped,
    // r 0 and 2 go to sheet rows 3 and 4, counted from 0.
    lxw_row_t row = kFirstDataRow;
    for (size_t r = 0; r < sheet.rows.size() && rc == LXW_NO_ERROR; ++r) {
        // skipped may be shorter than the list; rows beyond its end are written.
        if (r < sheet.skipped.size() && sheet.skipped[r])
            continue; // a ticked row takes no sheet row
        for (int c = 0; c < sheet.rows.cellCount(r) && rc == LXW_NO_ERROR; ++c) {
            const QString text = sheet.rows.value(r, c);
            if (text.isEmpty())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            // A value that converts is written with its type and continue moves on to the next
            // cell. One that does not convert breaks out to the string write below, so its text is
            // kept.
            switch (kindOf(c)) {
            case CellKind::Number:
                if (const auto v = numberOf(text)) {
                    // Written without a format, so 1,250.00 shows as 1250 in the sheet.
                    rc = worksheet_write_number(ws, row, col, *v, nullptr);
                    widen(c, text.size() + 2);
                    continue;
                }
                break;
            case CellKind::Date:
                if (const QDate d = dates::fromAnyForm(text); d.isValid()) {
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    rc = worksheet_write_datetime(ws, row, col, &dt, dateFormat);
                    // dd-mmm-yyyy takes 11 characters, plus the same margin of 2 as other cells.
                    widen(c, 13);
                    continue;
                }
                break;
            case CellKind::Text:
                break;
            }
            rc = worksheet_write_string(ws, row, col, cellText(text).constData(), nullptr);
            widen(c, text.size() + 2);
        }
        // Advances even when all cells were empty, so a blank list row stays a blank sheet row.
        ++row;
    }
    // No autofit in this library: widths come from the longest text of each column.
    for (int c = 0; c < int(widths.size()) && rc == LXW_NO_ERROR; ++c)
        if (widths[c] > 0)
            rc = worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(widths[c], 8.43), nullptr);

    // Needed after an error too, because it frees the workbook with its sheet and formats; none of
    // them may be used afterwards. It also does the actual writing of the file, so its own result
    // counts as well.
    const lxw_error closed = workbook_close(wb);
    if (rc != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(temporary);
        // An earlier cell error is named before the one from closing, as it came first.
        return fail(QStringLiteral("The workbook %1 could not be written: %2.")
                        .arg(QDir::toNativeSeparators(path), libraryError(rc != LXW_NO_ERROR ? rc : closed)));
    }
    // The contents on disk before the name points at them, so a crash never leaves a
    // half-written workbook under the final name.
    const int fd = ::open(tmpName.constData(), O_RDONLY);
    // The library has already closed its own handle; fsync through a new descriptor still flushes
    // the file's data.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Taken before close can change it; it means something only when synced is false.
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    QString why;
    if (!synced) {
        QFile::remove(temporary);
        return fail(
            QStringLiteral("The workbook %1 could not be written: %2.")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(syncError))));
    }
    // The last step that can fail; why then carries the reason to the caller.
    if (!files::replaceWith(temporary, path, &why)) {
        QFile::remove(temporary);
        return fail(why);
    }
    return true;
}

// The two parts join without a separator. An empty search with report "Due" ends in "-", three
// spaces and "Due".
QString exportTitle(const QString& searchText, const QString& reportName)
{
    return QStringLiteral("Result for Searched Text -  ") + u' ' + searchText + reportName;
}

// The time goes down to seconds, so two calls within the same second give the same name.
QString exportFileName(const QString& folder, const QDateTime& now)
{
    // "KV13-12-2026 - 09.30.15 PM.xlsx"; English AM/PM whatever the machine's locale.
    const QString name = QStringLiteral("KV") + now.date().toString(QStringLiteral("dd-MM-yyyy"))
        + QStringLiteral(" - ") + QLocale::c().toString(now.time(), QStringLiteral("hh.mm.ss AP"))
        + QStringLiteral(".xlsx");
    return QDir(folder).filePath(name);
}

// For an empty search and report "Due" the name is "KV - Due 13-12-2026 - 09.30.15 PM.xlsx". The
// search text becomes part of it, so files::fileInside decides whether the name is usable in the
// folder; if it gives nothing, the result is empty and the caller must check for that before
// writing.
QString exportFileName(const QString& programFolder, const QString& searchText, const QString& reportName,
                       const QDateTime& now)
{
    const QString name = QStringLiteral("KV - ") + searchText + reportName + u' '
        + now.date().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" - ")
        + QLocale::c().toString(now.time(), QStringLiteral("hh.mm.ss AP")) + QStringLiteral(".xlsx");
    return files::fileInside(programFolder, name).value_or(QString());
}

} // namespace kv::reports
