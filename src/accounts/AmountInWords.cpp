/*
 * Turns rupee amounts into words by peeling off the largest scale unit and wording the remainder
 * the same way. wholeRupees picks the scale from the size of the amount, scaleStep words the
 * count, and the rest goes back through rstowords until it is below 100. Each piece ends in a
 * blank, so pieces join without separators.
 */
#include "AmountInWords.h"

#include <cmath>

namespace kv::accounts {

namespace {

QString scaleStep(qint64 v, qint64 unit, const char* word)
{
    const qint64 rest = v % unit;
    // Stops here because wording a rest of 0 would append "Zero ".
    if (rest == 0)
        return n1_to_99(int(v / unit)) + QLatin1String(word);
    QString head = n1_to_99(int(v / unit));
    if (head != QLatin1String(" "))
        head += QLatin1String(word);
    // 125000 as lakh gives "One Lakh ", then 25000 gives "Twenty Five Thousand ".
    return head + rstowords(double(rest));
}

QString wholeRupees(qint64 v)
{
    if (v == 0)
        return QStringLiteral("Zero ");
    // Below this limit the crore count stays within 99, which n1_to_99 can word.
    if (v < 0 || v >= 1000000000)
        return {};
    if (v < 100)
        return n1_to_99(int(v));
    if (v < 1000)
        return hundred(v);
    if (v < 100000)
        return thousand(v);
    if (v < 10000000)
        return lakh(v);
    return crore(v);
}

} // namespace

QString get_word(int n)
{
    static const char* const small[] = {
        " ",         "One ",     "Two ",     "Three ",     "Four ",     "Five ",     "Six ",
        "Seven ",    "Eight ",   "Nine ",    "Ten ",       "Eleven ",   "Twelve ",   "Thirteen ",
        "Fourteen ", "Fifteen ", "Sixteen ", "Seventeen ", "Eighteen ", "Nineteen ", "Twenty "};
    static const char* const tens[] = {"",       "",       "Twenty ",  "Thirty ", "Forty ",
                                       "Fifty ", "Sixty ", "Seventy ", "Eighty ", "Ninety "};
    if (n >= 0 && n <= 20)
        return QString::fromLatin1(small[n]);
    if (n > 0 && n < 100 && n % 10 == 0)
        return QString::fromLatin1(tens[n / 10]);
    return {};
}

QString n1_to_99(int n)
{
    if (n <= 20 || n % 10 == 0)
        return get_word(n);
    return get_word(n - n % 10) + get_word(n % 10);
}

QString hundred(qint64 v) { return scaleStep(v, 100, "Hundred "); }
QString thousand(qint64 v) { return scaleStep(v, 1000, "Thousand "); }
QString lakh(qint64 v) { return scaleStep(v, 100000, "Lakh "); }
QString crore(qint64 v) { return scaleStep(v, 10000000, "Crore "); }

QString rstowords(double amount)
{
    // Checked before the cast, since converting NaN or an out-of-range double to qint64 is
    // undefined.
    if (!std::isfinite(amount) || amount < 0 || amount >= 1e9)
        return {};
    return wholeRupees(qint64(std::nearbyint(amount)));
}

QString receiptWords(money::Paise amount)
{
    if (amount < 0)
        return {};
    const QString rupees = wholeRupees(amount / 100);
    if (rupees.isEmpty())
        return {};
    QString text = QStringLiteral("Rupees ") + rupees;
    // 1250 paise splits into 12 rupees and 50 paise; a zero remainder drops the paise part.
    if (const int paise = int(amount % 100))
        text += QStringLiteral("and ") + n1_to_99(paise) + QStringLiteral("Paise ");
    return text + QStringLiteral("Only.");
}

} // namespace kv::accounts
