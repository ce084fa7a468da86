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
    int stepDelayMs = 100;   // between stopping processes, copying and the next file
    int movingBarMs = 10;    // the first page's moving bar
};

enum class Page { Checking, Choose, Downloading, Finished };

// What the wizard window shows; the run changes it and the window draws it.
struct WizardView {
    Page page = Page::Checking;
    QString heading;
    QString status;
    QString line;    // byte counts under the bar of the first or the download page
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
    UpdateRun(QString programFolder, InstallationSettings settings, Prompt& prompt,
              Timings timings = {}, QObject* parent = nullptr);
    ~UpdateRun() override;

    void begin();
    void next();
    void cancel();
    // Stops all work at once (the window is closing or the run is abandoned).
    void abort();

    int stage() const { return stage_; }
    const WizardView& view() const { return view_; }
    const QList<UpdateEntry>& entries() const { return entries_; }
    bool isTicked(int i) const { return i >= 0 && i < ticked_.size() && ticked_[i]; }
    void setTicked(int i, bool on);
    bool restartMarker() const { return restartMarker_; }
    const UpdateLog& log() const { return log_; }
    const Timings& timings() const { return timings_; }
    QString programFolder() const { return folder_; }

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

    QString folder_;
    InstallationSettings settings_;
    Prompt& prompt_;
    Timings timings_;
    UpdateLog log_;

    int stage_ = 0;
    bool begun_ = false;
    bool aborted_ = false;
    WizardView view_;
    QList<UpdateEntry> entries_;
    QList<bool> ticked_;
    QString finishMessage_;
    QByteArray listBytes_;
    QString listDate_;
    QString listExpireDate_;

    int total_ = 0;
    int fileNo_ = 0;
    int failures_ = 0;
    int updated_ = 0;
    UpdateEntry current_;
    UpdateTarget target_;
    bool restartMarker_ = false;

    Download* listDownload_;
    Download* signatureDownload_;
    Download* fileDownload_;
};

} // namespace kvu
