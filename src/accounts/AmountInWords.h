#pragma once
// Amounts written out in English words on the Indian scale (Hundred, Thousand, Lakh, Crore),
// as the receipts print them.

#include "core/Money.h"

#include <QString>

namespace kv::accounts {

// The table word for 0 to 20 and the tens ("One ", ..., "Forty ", ...); 0 gives one blank.
QString get_word(int n);
// Words for 0 to 99.
QString n1_to_99(int n);
// One scale step each: the count of units (1 to 99), the unit's word, then the rest.
QString hundred(qint64 v);
QString thousand(qint64 v);
QString lakh(qint64 v);
QString crore(qint64 v);

// Whole rupees in words, every word followed by one blank: the amount is taken to the
// nearest rupee (halves to even); 0 gives "Zero "; negative amounts and 1,000,000,000 or
// more give empty text.
QString rstowords(double amount);

// The receipt's wording of an exact amount: "Rupees Twelve Only." or, with paise,
// "Rupees Twelve and Fifty Paise Only."; empty when the rupees cannot be worded.
QString receiptWords(money::Paise amount);

} // namespace kv::accounts
