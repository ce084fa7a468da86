#pragma once

#include "IniFile.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kvu {

// File names the updater uses inside the program folder.
inline const QString kListFileName = QStringLiteral("~1231287318637146.tmp");
inline const QString kSettingsFileName = QStringLiteral("settings.cfg");
inline const QString kDownloadSuffix = QStringLiteral(".1231287318637146.data");
inline const QString kLogFileName = QStringLiteral("updateslog.rtf");

struct UpdateEntry {
    QString name; // UpdateNAME
    QString description; // UpdateDESCRIPTION
    QString location; // UpdateLOCATION, relative to the program folder, "\KorvelPG"
    QString address; // UpdateADDRESS
    QString processName; // ProcessName
    QString sha256; // UpdateSHA256, hex
};

// What the check of the list leads to.
enum class ListOutcome {
    NoUpdates, // "Could not Find Any Updates."
    ServerNotFound, // "Could not Contact the Update Server."
    Offer, // the check list
};

struct ListCheck {
    ListOutcome outcome = ListOutcome::ServerNotFound;
    QList<UpdateEntry> entries;
    QString date;
    QString expireDate;
    QString message;
    QString refusal; // why a list was not taken (expired, not newer), for the log
};

// Largest Count taken as a real list; anything above is not a valid list.
constexpr int kMaxUpdates = 1000;

// `list` is the downloaded list (empty INI when it was not fetched or not
// trusted); `storedDate` is the date kept in settings.cfg.
// A list whose UpdateExpireDate is before `today` is refused (the "server not found" page);
// one whose UpdateDate is not after the stored date offers nothing, so no file can be rolled
// back to an older signed list. Dates are yyyy-MM-dd; a stamp of another form is compared
// for equality only.
ListCheck checkUpdateList(const IniFile& list, const QString& storedDate,
                          const QDate& today = QDate::currentDate());

} // namespace kvu
