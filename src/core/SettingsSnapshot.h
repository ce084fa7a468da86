#pragma once
// The business settings from the first PGDetails row: read at start and again whenever they
// may have changed (business setup saved, a screen opened), see AppContext::refreshSettings.

#include "MessageChannels.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kv {
class Db;
class Row;

// The business settings row. PGDetails holds one; should it hold more, every reader takes
// the same one: the first by name, ties in the order written. KvRowId names it for an update.
// An empty Row when there is none; throws DbError when the table cannot be read.
Row settingsRow(Db& db);

struct SettingsSnapshot {
    bool loaded = false; // false when there is no row or the business name is empty

    QString businessName;
    QString address;
    QString city;
    QString tel;
    QString email;
    QString logoName;

    bool smsOn = false;
    QString smsUserId;
    QString smsPassword; // plain, for the template only
    bool smsPasswordUnreadable = false; // stored sealed under another key
    QString senderId;
    QString smsTemplate; // prepared

    QString reminder1;
    QString reminder2;
    QString maintenanceManagerMobile;
    QString accountManagerMobile;
    QString ownerMobile;
    bool birthdayOn = false;

    QString mailUser;
    QString mailPassword; // plain, for the mail transport only
    bool mailPasswordUnreadable = false;
    QString ownerEmail;

    QString reportGapDays;
    QDate lastReportDay;

    QString startFormNo;
    QString startARNo;
    QString startRRNo;

    // UPI collection: the payee address (empty: UPI features hidden) and the payee name.
    QString upiId;
    QString upiPayeeName;

    // Which way each kind of tenant message goes, and how WhatsApp is reached.
    WhatsappSettings whatsapp;

    // Reads the first PGDetails row ordered by PGName; stored passwords are opened with
    // passwordKey. An empty snapshot when the table cannot be read.
    static SettingsSnapshot load(Db& db, const QByteArray& passwordKey);
    // The same, but nullopt when the table cannot be read (locked by another process, say):
    // a snapshot already in use is then kept rather than emptied.
    static std::optional<SettingsSnapshot> read(Db& db, const QByteArray& passwordKey);
};

} // namespace kv
