#pragma once
// What the rules stored in the Outbox table, for tests of screens and rules: the messages a
// save decided to send, before any sender has touched them.

#include "core/Db.h"

#include <QString>

#include <utility>
#include <vector>

namespace kvtest {

// The stored SMS as (mobile, text), in the order they were stored.
inline std::vector<std::pair<QString, QString>> storedSms(kv::Db& db)
{
    std::vector<std::pair<QString, QString>> out;
    for (const kv::Row& r :
         db.query("SELECT Recipient, Body FROM Outbox WHERE Channel = 'sms' ORDER BY OutboxId"))
        out.emplace_back(r.text(u"Recipient"), r.text(u"Body"));
    return out;
}

// The SMS a screen stored, read when asked: point `db` at the installation's database.
struct StoredSms {
    kv::Db* db = nullptr;
    std::vector<std::pair<QString, QString>> sent() const
    {
        return db ? storedSms(*db) : std::vector<std::pair<QString, QString>>{};
    }
};

} // namespace kvtest
