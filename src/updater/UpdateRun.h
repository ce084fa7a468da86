#pragma once

#include "Download.h"
#include "Installation.h"
#include "Prompt.h"
#include "TargetPath.h"
#include "UpdateList.h"
#include "UpdateLog.h"

#include <QList>
#include <QObject>
#include <QString>

namespace kvu {

// Delays of the run. The defaults are the real ones; tests shorten them.
struct Timings {
    int startDelayMs = 1000; // from the window opening to fetching the list
    int stepDelayMs = 100; // between stopping processes, copying and the next file
    int movingBarMs = 10; // the first page's moving bar
};

enum class Page { Checking, Choose, Downloading, Finished };

// What the wizard window shows; the run changes it and the window draws it.
struct WizardView {
    Page page = Page::Checking;
    QString heading;
    QString status;
    QString line; // byte counts under the bar of the first or the download page
    QString message; // the last page's text
    QString nextText;
    bool nextEnabled = false;
    bool cancelEnabled = true;
    bool busy = true;
    int percent = 0;
};

// The whole update run without any widget: list check, choice, downloads,
// verification, replacement and the finish.
class UpdateRun : public QObject {
    Q_OBJECT
public:
    UpdateRun(QString programFolder, InstallationSettings settings, Prompt& prompt, Timings timings = {},
              QObject* parent = nullptr);
    ~UpdateRun() override;

    void begin();
    void next();
    void cancel();
    // Stops all work at once (the window is closing or the run is abandoned).
    void abort();

    int stage() const { return m_stage; }
    const WizardView& view() const { return m_view; }
    const QList<UpdateEntry>& entries() const { return m_entries; }
    bool isTicked(int i) const { return i >= 0 && i < m_ticked.size() && m_ticked[i]; }
    void setTicked(int i, bool on);
    bool restartMarker() const { return m_restartMarker; }
    const UpdateLog& log() const { return m_log; }
    const Timings& timings() const { return m_timings; }
    QString programFolder() const { return m_folder; }

signals:
    void viewChanged();
    void entriesChanged();
    void quitRequested();

private:
    void fetchList();
    void onListDownloaded(bool ok, const QString& error);
    void onSignatureDownloaded(bool ok, const QString& error);
    void evaluateList(const IniFile& list);
    void finishEarly(const QString& message, const QString& status, const QString& heading);
    void startNextDownload();
    void onFileDownloaded(bool ok, const QString& error);
    void replaceCurrent();
    void finishUpdates();
    void warnInUse();
    void failCurrent(const QString& reason);
    void listNotUsable(const QString& logLine);
    void afterDelay(void (UpdateRun::*step)());
    void setView(const WizardView& v);
    QString listPath() const;

    QString m_folder;
    InstallationSettings m_settings;
    Prompt& m_prompt;
    Timings m_timings;
    UpdateLog m_log;

    int m_stage = 0;
    bool m_begun = false;
    bool m_aborted = false;
    WizardView m_view;
    QList<UpdateEntry> m_entries;
    QList<bool> m_ticked;
    QString m_finishMessage;
    QByteArray m_listBytes;
    QString m_listDate;
    QString m_listExpireDate;

    int m_total = 0;
    int m_fileNo = 0;
    int m_failures = 0;
    int m_updated = 0;
    UpdateEntry m_current;
    UpdateTarget m_target;
    bool m_restartMarker = false;

    Download* m_listDownload;
    Download* m_signatureDownload;
    Download* m_fileDownload;
};

} // namespace kvu
