/*
 * Holds the update utility's wording as shared constants and builds the messages that carry
 * numbers, paths or reasons with small inline functions. UpdateRun places them in its WizardView
 * and its prompts. The functions keep no state and check nothing, so a caller must pass values
 * that already suit the sentence.
 */
#pragma once

#include <QString>

// Every text the update utility shows, in one place.
namespace kvu::texts {

inline const QString kCaption = QStringLiteral("Korvel Vivirave Zavize V UR");
inline const QString kOnlineEntry = QStringLiteral("Korvel Vivirave Zavize V UR Online");

inline const QString kBack = QStringLiteral("<< Back");
inline const QString kNext = QStringLiteral("Next >>");
// Finish! ends a run that had nothing to offer; Finished! is used once the chosen files have been
// handled.
inline const QString kFinish = QStringLiteral("Finish!");
inline const QString kFinished = QStringLiteral("Finished!");
inline const QString kCancel = QStringLiteral("Cancel");

inline const QString kStatusListDownloading = QStringLiteral("Downloading Update List...");
inline const QString kStatusNoUpdates = QStringLiteral("No new updates found.");
inline const QString kStatusServerNotFound = QStringLiteral("Update server not found.");
inline const QString kStatusSelect = QStringLiteral("Select Your Updates.");
inline const QString kStatusDownloading = QStringLiteral("Downloading Selected Updates...");
inline const QString kStatusFinished = QStringLiteral("Finished Updating Files.");

inline const QString kHeadingChecking = QStringLiteral("Checking for Updates...");
inline const QString kHeadingChoose = QStringLiteral("Available Updates");
inline const QString kHeadingDownloading = QStringLiteral("Downloading Updates...");
// Used after an accepted list with nothing new; the next heading goes with a list that could not
// be fetched or was not accepted.
inline const QString kHeadingNoNewUpdates = QStringLiteral("No new updates.");
inline const QString kHeadingNoUpdates = QStringLiteral("No updates.");
inline const QString kHeadingComplete = QStringLiteral("Updates Complete...");

inline const QString kNoUpdatesMessage =
    QStringLiteral("Korvel Vivirave Zavize V UR Could not Find Any Updates.\n"
                   "Korvel Vivirave Zavize V UR Appears to be fully updated.\n\n"
                   "Please check back for new updates later.");

// Also shown when the list arrived but its signature or expiry date was not accepted; the log
// tells these cases apart.
inline const QString kServerNotFoundMessage =
    QStringLiteral("Korvel Vivirave Zavize V UR Could not Contact the Update Server.\n"
                   "The Update Server may be down for maintenance, or the update address specified may be "
                   "invalid.\n\n"
                   "It may also be possible that you are not connected to the internet, or your internet "
                   "connection is refusing Update Requests. Please contact your system Administrator.\n\n\n"
                   "Please check back for new updates later.");

inline const QString kAbortTitle = QStringLiteral("Abort Update?");
// Ends in a line break because cancel joins one of the two following texts to it.
inline const QString kAbortQuestion = QStringLiteral("Are you sure you want to cancel the update process?\n");
inline const QString kAbortWhileDownloading =
    QStringLiteral("If you exit, this may cause data corruption with the files you are updating!");
inline const QString kAbortLater = QStringLiteral("You can download the updates at a later time.");

inline const QString kProcessesCaption = QStringLiteral("Processes");
inline const QString kProcessesExplanation =
    QStringLiteral("This is a temporary form used to stop processes that would keep a file from being "
                   "updated.");

// "Downloaded: 10 of 20."
inline QString downloadedBytes(qint64 got, qint64 total)
{
    return QStringLiteral("Downloaded: %1 of %2.").arg(got).arg(total);
}

inline QString listProgressLine(qint64 got, qint64 total)
{
    return QStringLiteral("Downloading Updates...\n") + downloadedBytes(got, total);
}

// Takes two totals, files first and bytes second. The values 2, 3, 10, 20 give "Downloading
// Updates... 2 of 3 files." and below it "Downloaded: 10 of 20."
inline QString fileProgressLine(int fileNo, int total, qint64 got, qint64 bytes)
{
    return QStringLiteral("Downloading Updates... %1 of %2 files.\n").arg(fileNo).arg(total)
        + downloadedBytes(got, bytes);
}

// The log's name is written out in the text and has to be changed together with kLogFileName.
// finishUpdates passes the folder with native separators already in place.
inline QString completionMessage(const QString& programFolder)
{
    return QStringLiteral("The updates you selected were successfully Downloaded and installed.\n"
                          "For a complete Log on the Update Process that just completed please "
                          "check the 'updateslog.rtf' file located in the ")
        + programFolder + QStringLiteral(" folder.");
}

// Used in place of the text above when some update could not be installed.
inline QString incompleteMessage(const QString& programFolder)
{
    return QStringLiteral("Some of the updates you selected could not be installed.\n"
                          "For a complete Log on the Update Process that just completed please "
                          "check the 'updateslog.rtf' file located in the ")
        + programFolder + QStringLiteral(" folder.");
}

// Promises that the new version is kept, so it fits only while the file at downloadPath stays;
// replaceCurrent checks that it exists before warning.
inline QString inUseMessage(const QString& location, const QString& downloadPath)
{
    return QStringLiteral("The Korvel Vivirave Zavize V UR Update Utility Could not Update the "
                          "selected file because it is in use.\n"
                          "Please Close the following File.")
        + location + QStringLiteral("\n\nThe updated version has been saved to: \n") + downloadPath
        + QStringLiteral("\n\nPlease manually update this file.");
}

// A download that failed or did not match the list's checksum: nothing was changed.
inline QString failedUpdateMessage(const QString& location, const QString& reason)
{
    // The reason stands in mid-sentence and the full stop is added here: "its folder cannot be
    // created" gives "following file: its folder cannot be created. The file was not changed."
    // with the location on the next line.
    return QStringLiteral("The Korvel Vivirave Zavize V UR Update Utility could not update the "
                          "following file: ")
        + reason + QStringLiteral(". The file was not changed.\n") + location;
}

// Names one fixed reason; the error that resolveUpdateTarget returned goes to the log instead.
inline QString refusedPathMessage(const QString& location)
{
    return QStringLiteral("The Korvel Vivirave Zavize V UR Update Utility refused to update the "
                          "following file because its path leads outside the program folder.\n")
        + location;
}

// Error code 5 gives the title "Error 5".
inline QString processListErrorTitle(int error) { return QStringLiteral("Error ") + QString::number(error); }

// WTSEnumerateProcesses is the Windows call that lists running processes. The text holds no error
// number; the title above has room for it.
inline const QString kProcessListError =
    QStringLiteral("Error occurred calling WTSEnumerateProcesses.  "
                   "Check the Platform SDK error codes in the MSDN Documentation for more information.");

} // namespace kvu::texts
