#include "XlsxReader.h"

#include <QDate>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace kv::io {
namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// One member of the archive read as a stream, so that no part is ever held whole. It stops
// with an error past `maxBytes` whatever the archive says of its size.
class ZipPart final : public QIODevice {
public:
    ZipPart(zip_file_t* f, qint64 maxBytes) : m_file(f), m_left(maxBytes) { open(QIODevice::ReadOnly); }
    ~ZipPart() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    bool damaged() const { return m_damaged; }
    bool tooLarge() const { return m_tooLarge; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_left <= 0) {
            // One byte more than allowed tells a part that is too large from one that ends here.
            char probe;
            if (zip_fread(m_file, &probe, 1) > 0)
                m_tooLarge = true;
            return -1;
        }
        const zip_int64_t r = zip_fread(m_file, data, zip_uint64_t(qMin(maxSize, m_left)));
        if (r < 0) {
            m_damaged = true;
            return -1;
        }
        m_left -= r;
        return r == 0 ? -1 : r;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_left;
    bool m_damaged = false;
    bool m_tooLarge = false;
};

// A member of the archive to read. nullptr when the archive has no such member; `error` set
// when it has one that cannot be read.
std::unique_ptr<ZipPart> member(zip_t* z, const QString& name, qint64 maxBytes, QString* error)
{
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, n.constData(), ZIP_FL_ENC_GUESS, &st) != 0)
        return nullptr;
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(maxBytes)) {
        *error = QStringLiteral("The workbook part %1 is too large to read.").arg(name);
        return nullptr;
    }
    zip_file_t* f = zip_fopen(z, n.constData(), 0);
    if (!f) {
        *error = QStringLiteral("The workbook part %1 cannot be unpacked.").arg(name);
        return nullptr;
    }
    return std::make_unique<ZipPart>(f, maxBytes);
}

// Why a part read with `x` stopped short, or empty when it was read to its end.
QString partError(const QXmlStreamReader& x, const ZipPart& part, const QString& name)
{
    if (part.tooLarge())
        return QStringLiteral("The workbook part %1 is too large to read.").arg(name);
    if (part.damaged())
        return QStringLiteral("The workbook part %1 is damaged.").arg(name);
    if (x.hasError())
        return QStringLiteral("The workbook part %1 cannot be read: %2").arg(name, x.errorString());
    return {};
}

// What the sheet built so far costs, against the limits.
struct Budget {
    explicit Budget(const XlsxLimits& l) : limits(l) {}
    const XlsxLimits& limits;
    qint64 cells = 0;
    qint64 chars = 0;
    QString error;

    bool addCells(qint64 n)
    {
        cells += n;
        if (cells > limits.maxCells && error.isEmpty())
            error = QStringLiteral("The sheet is too large to read: it spans more than %1 cells (every "
                                   "row and every cell up to a row's last value). Keep only the "
                                   "table's own rows and columns and save it again.")
                        .arg(limits.maxCells);
        return error.isEmpty();
    }
    bool addText(qint64 n)
    {
        chars += n;
        if (chars > limits.maxTextChars && error.isEmpty())
            error = QStringLiteral("The workbook holds more text than can be read (over %1 characters).")
                        .arg(limits.maxTextChars);
        return error.isEmpty();
    }
};

// The text of every <t> inside the current element (a shared or inline string), phonetic
// runs left out. The reader stands on the element's start and ends on its end.
QString stringItem(QXmlStreamReader& x)
{
    QString text;
    const QStringView end = x.name();
    const QString endName = end.toString();
    int phonetic = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"rPh")
                ++phonetic;
            else if (x.name() == u"t" && phonetic == 0)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (t == QXmlStreamReader::EndElement) {
            if (x.name() == u"rPh")
                --phonetic;
            else if (x.name() == endName)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(QXmlStreamReader& x, Budget& budget)
{
    QStringList strings;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") {
            strings << stringItem(x);
            if (!budget.addCells(1) || !budget.addText(strings.back().size()))
                return {};
        }
    }
    return strings;
}

// Built-in number formats that show a date or a time.
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36)
        || (id >= 50 && id <= 58);
}

// A custom format code shows a date when it uses d, m, y, h or s outside quotes, escapes and
// brackets ([Red], [$-409]); "[h]" style elapsed times count too.
bool dateFormatCode(const QString& code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            if (close < 0)
                return false;
            const QString inside = code.mid(i + 1, close - i - 1).toLower();
            if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's'))
                return true;
            i = close;
        } else {
            const QChar l = c.toLower();
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's')
                return true;
            if (c == u';')
                return false; // only the first (positive) section decides
        }
    }
    return false;
}

// The style indexes (cellXfs order) whose number format is a date or a time.
QSet<int> dateStyles(QXmlStreamReader& x)
{
    QSet<int> custom;
    QSet<int> styles;
    bool inCellXfs = false;
    int xf = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"numFmt") {
                const auto a = x.attributes();
                if (dateFormatCode(a.value(QLatin1String("formatCode")).toString()))
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt());
            } else if (x.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == u"xf") {
                const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                if (builtInDateFormat(id) || custom.contains(id))
                    styles.insert(xf);
                ++xf;
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return styles;
}

QString numberText(const QString& v)
{
    // Plain decimals stay as written; exponent forms are spelled out.
    if (!v.contains(u'E') && !v.contains(u'e'))
        return v;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v;
    if (std::fabs(d) < 1e15 && d == std::floor(d))
        return QString::number(qint64(d));
    return QString::number(d, 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString dateText(const QString& v)
{
    bool ok = false;
    const double serial = v.toDouble(&ok);
    const QDate day = ok ? excelSerialDate(serial) : QDate();
    if (!day.isValid())
        return v;
    const double fraction = serial - std::floor(serial);
    const int seconds = int(std::lround(fraction * 86400.0));
    if (seconds == 0 || seconds >= 86400)
        return day.toString(Qt::ISODate);
    return day.toString(Qt::ISODate) + u' '
        + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// The first sheet's part, or the named one's, from the workbook and its relations.
QString sheetPart(zip_t* z, const QString& sheetName, const XlsxLimits& limits, QString* error)
{
    const auto workbook = member(z, QStringLiteral("xl/workbook.xml"), limits.maxPartBytes, error);
    if (!workbook)
        return {};
    QString relId;
    {
        QXmlStreamReader x(workbook.get());
        while (!x.atEnd() && relId.isEmpty()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet") {
                const auto a = x.attributes();
                if (sheetName.isEmpty()
                    || a.value(QLatin1String("name")).compare(sheetName, Qt::CaseInsensitive) == 0) {
                    for (const QXmlStreamAttribute& at : a)
                        if (at.name() == u"id")
                            relId = at.value().toString();
                }
            }
        }
    }
    if (relId.isEmpty()) {
        *error = sheetName.isEmpty() ? QStringLiteral("The workbook has no sheet.")
                                     : QStringLiteral("The workbook has no sheet named %1.").arg(sheetName);
        return {};
    }
    const auto rels = member(z, QStringLiteral("xl/_rels/workbook.xml.rels"), limits.maxPartBytes, error);
    if (!rels)
        return {};
    QXmlStreamReader x(rels.get());
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship"
            && x.attributes().value(QLatin1String("Id")) == relId) {
            QString target = x.attributes().value(QLatin1String("Target")).toString();
            if (target.startsWith(u'/'))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    *error = QStringLiteral("The workbook does not say where its sheet is.");
    return {};
}

} // namespace

int columnOfReference(QStringView reference)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const QChar c = reference.at(i).toUpper();
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c.unicode() - 'A' + 1);
        if (col > 1 << 20)
            return -1;
    }
    return i == 0 ? -1 : col - 1;
}

QDate excelSerialDate(double serial)
{
    if (!(serial >= 1) || serial > 2958465)
        return {};
    int days = int(std::floor(serial));
    // Serials after the phantom 29-Feb-1900 count one day too many from 31-Dec-1899.
    if (days >= 60)
        --days;
    return QDate(1899, 12, 31).addDays(days);
}

namespace {

// The cells of one row as the file gives them: the value of each cell that has one.
struct RowCells {
    std::vector<std::pair<int, QString>> values; // column, text; in the file's order
    int width = 0; // one past the rightmost column with a value
};

// Reads the <row> the reader stands on, up to its end.
RowCells readRow(QXmlStreamReader& x, const QStringList& strings, const QSet<int>& dates,
                 const XlsxLimits& limits, QString* error)
{
    RowCells row;
    int nextCol = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == u"row")
            break;
        if (t != QXmlStreamReader::StartElement || x.name() != u"c")
            continue;
        const auto a = x.attributes();
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        const QStringView ref = a.value(QLatin1String("r"));
        const int col = ref.isEmpty() ? nextCol : columnOfReference(ref);
        if (col < 0 || col >= limits.maxColumns) {
            *error = QStringLiteral("The workbook has a cell outside the sheet (%1).").arg(ref);
            return {};
        }
        nextCol = col + 1;
        QString value;
        bool haveValue = false;
        while (!x.atEnd()) {
            const auto ct = x.readNext();
            if (ct == QXmlStreamReader::EndElement && x.name() == u"c")
                break;
            if (ct != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == u"v") {
                value = x.readElementText();
                haveValue = true;
            } else if (x.name() == u"is") {
                value = stringItem(x);
                haveValue = true;
            }
        }
        if (!haveValue)
            continue; // a formatted cell without a value
        if (type == u"s") {
            const int i = value.toInt();
            value = i >= 0 && i < strings.size() ? strings.at(i) : QString();
        } else if (type == u"b") {
            value = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type.isEmpty() || type == u"n") {
            value = dates.contains(style) ? dateText(value) : numberText(value);
        }
        if (value.isEmpty())
            continue;
        row.width = qMax(row.width, col + 1);
        row.values.emplace_back(col, std::move(value));
    }
    return row;
}

// The row as the sheet keeps it: blank cells in place up to its last value, built at its size.
QStringList builtRow(RowCells& cells)
{
    QStringList row;
    row.reserve(cells.width);
    for (int i = 0; i < cells.width; ++i)
        row << QString();
    for (auto& [col, value] : cells.values)
        row[col] = std::move(value);
    return row;
}

} // namespace

SheetResult readXlsxFile(const QString& path, const QString& sheetName, const XlsxLimits& limits)
{
    SheetResult r;
    int zerr = 0;
    Zip z(zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &zerr));
    if (!z) {
        r.error = QStringLiteral("%1 is not a workbook that can be read.").arg(path);
        return r;
    }
    QString error;
    const QString part = sheetPart(z.get(), sheetName, limits, &error);
    if (part.isEmpty()) {
        r.error =
            error.isEmpty() ? QStringLiteral("%1 is not a workbook that can be read.").arg(path) : error;
        return r;
    }
    Budget budget(limits);
    QStringList strings;
    const QString stringsName = QStringLiteral("xl/sharedStrings.xml");
    if (const auto stringsPart = member(z.get(), stringsName, limits.maxPartBytes, &error)) {
        QXmlStreamReader x(stringsPart.get());
        strings = sharedStrings(x, budget);
        if (error.isEmpty())
            error = budget.error.isEmpty() ? partError(x, *stringsPart, stringsName) : budget.error;
    }
    QSet<int> dates;
    const QString stylesName = QStringLiteral("xl/styles.xml");
    if (const auto stylesPart = member(z.get(), stylesName, limits.maxPartBytes, &error)) {
        QXmlStreamReader x(stylesPart.get());
        dates = dateStyles(x);
        if (error.isEmpty())
            error = partError(x, *stylesPart, stylesName);
    }
    const auto sheet = error.isEmpty() ? member(z.get(), part, limits.maxPartBytes, &error) : nullptr;
    if (!error.isEmpty() || !sheet) {
        r.error = error.isEmpty() ? QStringLiteral("The workbook's sheet %1 is missing.").arg(part) : error;
        return r;
    }

    QXmlStreamReader x(sheet.get());
    int nextRow = 1; // the number of the row r.rows.size() stands for
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"row")
            continue;
        int number = x.attributes().value(QLatin1String("r")).toInt();
        if (number < nextRow)
            number = nextRow;
        RowCells cells = readRow(x, strings, dates, limits, &error);
        if (!error.isEmpty())
            break;
        if (cells.values.empty())
            continue; // blank: built only when a later row has a value
        if (number > limits.maxRows) {
            error = QStringLiteral("The sheet has a value in row %1; at most %2 rows can be read. Delete "
                                   "what lies below the table and save it again.")
                        .arg(number)
                        .arg(limits.maxRows);
            break;
        }
        // The rows between hold nothing but keep the rows' numbers: row n is r.rows[n - 1].
        qint64 text = 0;
        for (const auto& [col, value] : cells.values)
            text += value.size();
        if (!budget.addCells(qint64(number - nextRow) + 1 + cells.width) || !budget.addText(text)) {
            error = budget.error;
            break;
        }
        r.rows.resize(size_t(number - 1));
        r.rows.push_back(builtRow(cells));
        nextRow = number + 1;
    }
    if (error.isEmpty())
        error = partError(x, *sheet, part);
    if (!error.isEmpty()) {
        r.error = error;
        r.rows.clear();
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace kv::io
