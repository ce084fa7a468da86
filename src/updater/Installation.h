#pragma once

#include <QString>

namespace kvu {

// The updater's part of the installation settings, kept by the main program
// in "korvel.ini" (section [Installation]) in the program folder.
struct InstallationSettings {
    static constexpr const char* kFileName = "korvel.ini";
    static constexpr const char* kDefaultListUrl =
        "https://updates.korvel.example/updater/pro/free/proupdate.txt";
    static constexpr const char* kDefaultMakerPage = "http://www.korvel.example/";

    QString updateListUrl = QString::fromLatin1(kDefaultListUrl);
    QString makerWebPage = QString::fromLatin1(kDefaultMakerPage);
    QString updatePublicKey; // Ed25519, hex; empty: no update can be trusted

    static InstallationSettings load(const QString& programFolder);
};

} // namespace kvu
