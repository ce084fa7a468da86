/*
 * Drives one update run as a chain of signals and timers, so no method waits for a download. begin
 * leads to the list, then its signature, then evaluateList, which stops at the choice page; next
 * starts a loop in which startNextDownload, onFileDownloaded and replaceCurrent handle one ticked
 * entry at a time until finishUpdates. m_stage is 1 from the fetch to the choice, 2 while
 * installing and 3 when finished, and it decides what next and cancel do. Once m_aborted is set,
 * the completion handlers and delayed steps return without acting.
 */
#include "UpdateRun.h"

#include "FileReplacer.h"
#include "FrmProcesses.h"
#include "ListSignature.h"
#include "ProcessTable.h"
#include "UpdaterTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace kvu {
namespace {

constexpr qint64 kMaxListBytes = 1024 * 1024;
constexpr qint64 kMaxSignatureBytes = 4096;
// No file of the program comes near this; a larger download is not a real update.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
const QString kSignatureFileName = QStringLiteral("~1231287318637146.sig");

// A file that cannot be opened gives the same empty array as an empty file; the callers leave it
// to the signature check to judge the bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// finishUpdates shows its own closing text when the list's message is one of these fillers. The
// match is exact: two spaces count as no message, three would be shown as they are.
bool isPlaceholderMessage(const QString& m)
{
    return m.isEmpty() || m == QLatin1String(" ") || m == QLatin1String("  ") || m == QLatin1String(".")
        || m == QLatin1String("-");
}

} // namespace

// m_log is built from m_folder, which works because m_folder is declared first in the class; keep
// that order. The prompt is held by reference and must outlive the run, while the three Download
// objects are children of the run and are deleted with it.
UpdateRun::UpdateRun(QString programFolder, InstallationSettings settings, Prompt& prompt, Timings timings,
                     QObject* parent)
    : QObject(parent), m_folder(QDir(programFolder).absolutePath()), m_settings(std::move(settings)),
      m_prompt(prompt), m_timings(timings), m_log(QDir(m_folder).filePath(kLogFileName)),
      m_listDownload(new Download(this)), m_signatureDownload(new Download(this)),
      m_fileDownload(new Download(this))
{
    m_view.heading = texts::kHeadingChecking;
    m_view.nextText = texts::kNext;
    connect(m_listDownload, &Download::progress, this, [this](qint64 got, qint64 total) {
        WizardView v = m_view;
        v.line = texts::listProgressLine(got, total);
        setView(v);
    });
    connect(m_listDownload, &Download::completed, this,
            [this](bool ok, qint64, const QString& error) { onListDownloaded(ok, error); });
    connect(m_signatureDownload, &Download::completed, this,
            [this](bool ok, qint64, const QString& error) { onSignatureDownloaded(ok, error); });
    connect(m_fileDownload, &Download::progress, this, [this](qint64 got, qint64 total) {
        WizardView v = m_view;
        // A total of 0 or less gives 0 percent instead of a division. With 512 of 2048 bytes the
        // result is 25.
        v.percent = total > 0 ? qRound(double(got) * 100.0 / double(total)) : 0;
        v.line = texts::fileProgressLine(m_fileNo, m_total, got, total);
        setView(v);
    });
    connect(m_fileDownload, &Download::completed, this,
            [this](bool ok, qint64, const QString& error) { onFileDownloaded(ok, error); });
}

// The Download children are deleted later, by the QObject base, so they still exist here and can
// be cancelled.
UpdateRun::~UpdateRun() { abort(); }

QString UpdateRun::listPath() const { return QDir(m_folder).filePath(kListFileName); }

// Stores the view before the signal goes out, so a listener that calls view() already reads the
// new state.
void UpdateRun::setView(const WizardView& v)
{
    m_view = v;
    emit viewChanged();
}

// Runs a step from the event loop after stepDelayMs. Having this as the timer's context drops the
// step if the run is destroyed first, and m_aborted is read when the timer fires, so a cancel
// during the delay also stops it.
void UpdateRun::afterDelay(void (UpdateRun::*step)())
{
    QTimer::singleShot(m_timings.stepDelayMs, this, [this, step] {
        if (!m_aborted)
            (this->*step)();
    });
}

void UpdateRun::begin()
{
    if (m_begun)
        return;
    // Never reset, so one object makes one run; a second call has no effect.
    m_begun = true;
    QFile::remove(listPath());
    WizardView v = m_view;
    v.page = Page::Checking;
    v.status = texts::kStatusListDownloading;
    v.busy = true;
    setView(v);
    QTimer::singleShot(m_timings.startDelayMs, this, [this] {
        if (!m_aborted)
            fetchList();
    });
}

void UpdateRun::fetchList()
{
    m_stage = 1;
    m_log.add(QStringLiteral("Checking for updates at %1").arg(m_settings.updateListUrl));
    m_listDownload->start(m_settings.updateListUrl, listPath(), kMaxListBytes);
}

void UpdateRun::onListDownloaded(bool ok, const QString& error)
{
    if (m_aborted)
        return;
    if (!ok) {
        listNotUsable(QStringLiteral("The update list could not be fetched: %1").arg(error));
        return;
    }
    // The bytes are read once and kept: the signature is checked against them and the same bytes
    // are parsed later, so a change to the file in between has no influence.
    m_listBytes = readAll(listPath());
    m_signatureDownload->start(m_settings.updateListUrl + QStringLiteral(".sig"),
                               QDir(m_folder).filePath(kSignatureFileName), kMaxSignatureBytes);
}

void UpdateRun::onSignatureDownloaded(bool ok, const QString& error)
{
    if (m_aborted)
        return;
    const QString sigPath = QDir(m_folder).filePath(kSignatureFileName);
    const QByteArray signature = ok ? readAll(sigPath) : QByteArray();
    QFile::remove(sigPath);
    if (!ok) {
        listNotUsable(QStringLiteral("The update list was not used: its signature could not be "
                                     "fetched (%1)")
                          .arg(error));
        return;
    }
    const SignatureCheck check =
        verifyDetached(m_listBytes, signature, m_settings.updatePublicKey.toLatin1());
    if (check != SignatureCheck::Valid) {
        listNotUsable(QStringLiteral("The update list was not used: %1").arg(describe(check)));
        return;
    }
    evaluateList(IniFile::fromText(QString::fromUtf8(m_listBytes)));
}

// Common end for a failed list download, a failed signature download and a signature that does not
// match. The log line carries the exact reason, while the window shows the general server message.
void UpdateRun::listNotUsable(const QString& logLine)
{
    // A list that cannot be had or trusted is a failure, never "fully updated".
    m_log.add(logLine);
    QFile::remove(listPath());
    m_listBytes.clear();
    finishEarly(texts::kServerNotFoundMessage, texts::kStatusServerNotFound, texts::kHeadingNoUpdates);
}

void UpdateRun::evaluateList(const IniFile& list)
{
    const QString settingsPath = QDir(m_folder).filePath(kSettingsFileName);
    const QString stored = readIniValue(settingsPath, QStringLiteral("UpdateDate"), QStringLiteral("date"));
    const ListCheck check = checkUpdateList(list, stored);
    QFile::remove(listPath());
    m_listBytes.clear();
    if (!check.refusal.isEmpty())
        m_log.add(QStringLiteral("The update list was not used: %1").arg(check.refusal));

    if (check.outcome == ListOutcome::NoUpdates) {
        m_log.add(QStringLiteral("No new updates found."));
        finishEarly(texts::kNoUpdatesMessage, texts::kStatusNoUpdates, texts::kHeadingNoNewUpdates);
        return;
    }
    if (check.outcome == ListOutcome::ServerNotFound) {
        m_log.add(QStringLiteral("Update server not found or its list not valid."));
        finishEarly(texts::kServerNotFoundMessage, texts::kStatusServerNotFound, texts::kHeadingNoUpdates);
        return;
    }

    m_entries = check.entries;
    // Same length and index as m_entries; startNextDownload uses an index found in one to read the
    // other. Nothing is ticked at first.
    m_ticked = QList<bool>(m_entries.size(), false);
    m_finishMessage = check.message;
    // Kept only once every chosen update is installed: a failed or cancelled run offers the
    // same list again next time.
    m_listDate = check.date;
    m_listExpireDate = check.expireDate;
    m_log.add(QStringLiteral("Update list of %1 offers %2 update(s).").arg(check.date).arg(m_entries.size()));
    emit entriesChanged();

    WizardView v = m_view;
    v.page = Page::Choose;
    v.heading = texts::kHeadingChoose;
    v.busy = false;
    v.nextEnabled = false; // until an update is ticked
    v.status = texts::kStatusSelect;
    setView(v);
}

void UpdateRun::finishEarly(const QString& message, const QString& status, const QString& heading)
{
    // Stage 3 turns the next button into the one that quits and makes cancel do nothing.
    m_stage = 3;
    WizardView v = m_view;
    v.page = Page::Finished;
    v.message = message;
    v.status = status;
    v.heading = heading;
    v.nextText = texts::kFinish;
    v.nextEnabled = true;
    v.cancelEnabled = false;
    v.busy = false;
    setView(v);
}

void UpdateRun::setTicked(int i, bool on)
{
    if (i < 0 || i >= m_ticked.size() || m_ticked[i] == on)
        return;
    m_ticked[i] = on;
    // Only the choice page ties the button to the ticks; it is enabled while at least one box is
    // ticked.
    if (m_stage == 1 && m_view.page == Page::Choose) {
        WizardView v = m_view;
        v.nextEnabled = m_ticked.contains(true);
        setView(v);
    }
    emit entriesChanged();
}

void UpdateRun::next()
{
    if (m_stage == 3) {
        emit quitRequested();
        return;
    }
    if (m_stage != 1 || m_view.page != Page::Choose || !m_ticked.contains(true))
        return;
    m_stage = 2;
    m_total = static_cast<int>(m_ticked.count(true));
    m_fileNo = 0;
    WizardView v = m_view;
    v.page = Page::Downloading;
    v.heading = texts::kHeadingDownloading;
    v.busy = true;
    v.nextEnabled = false;
    v.status = texts::kStatusDownloading;
    setView(v);
    startNextDownload();
}

// The ticks serve as the queue: the first true entry is taken and cleared, and each ending of that
// file leads back here. With ticks false, true, true it handles entry 1 as file 1 of 2, then entry
// 2 as file 2 of 2, and the third call finds none and finishes.
void UpdateRun::startNextDownload()
{
    const qsizetype i = m_ticked.indexOf(true);
    if (i < 0) {
        finishUpdates();
        return;
    }
    m_ticked[i] = false;
    emit entriesChanged();
    m_current = m_entries[i];
    // Only the file whose program was stopped is started again.
    m_restartMarker = false;
    ++m_fileNo;
    WizardView v = m_view;
    v.busy = true;
    v.percent = 0;
    v.line = texts::fileProgressLine(m_fileNo, m_total, 0, 0);
    setView(v);

    m_target = resolveUpdateTarget(m_folder, m_current.location);
    // Each file taken from the queue raises either m_failures or m_updated once; this branch
    // counts by itself because its message differs from failCurrent's.
    if (!m_target.ok) {
        ++m_failures;
        m_log.add(
            QStringLiteral("REFUSED %1 (%2): %3").arg(m_current.name, m_current.location, m_target.error));
        m_prompt.ask(
            {Prompt::Icon::Warning, texts::kCaption, texts::refusedPathMessage(m_current.location), false});
        // Going through the timer lets this call return first, so a long row of refused entries
        // does not nest calls.
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    // A new file may go into a folder that does not exist yet.
    if (!QDir().mkpath(QFileInfo(m_target.downloadPath).absolutePath())) {
        failCurrent(QStringLiteral("its folder cannot be created"));
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    m_log.add(QStringLiteral("Downloading %1 from %2").arg(m_current.name, m_current.address));
    QFile::remove(m_target.downloadPath); // never install a stale download
    m_fileDownload->start(m_current.address, m_target.downloadPath, kMaxFileBytes);
}

void UpdateRun::onFileDownloaded(bool ok, const QString& error)
{
    if (m_aborted)
        return;
    if (!ok) {
        m_log.add(QStringLiteral("FAILED download of %1: %2").arg(m_current.name, error));
        QFile::remove(m_target.downloadPath);
        failCurrent(QStringLiteral("it could not be downloaded"));
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    // The list may give the hash in capitals or with spaces around it, so it is trimmed and put in
    // lower case before the comparison.
    const QString expected = m_current.sha256.trimmed().toLower();
    const QString actual = fileSha256(m_target.downloadPath);
    // Without a checksum in the list the file is rejected, not accepted unchecked. This comes
    // before programs are stopped, so a bad download does not end a running one.
    if (expected.isEmpty() || actual != expected) {
        QFile::remove(m_target.downloadPath);
        m_log.add(expected.isEmpty()
                      ? QStringLiteral("REJECTED %1: the list gives no checksum for it").arg(m_current.name)
                      : QStringLiteral("REJECTED %1: its checksum %2 differs from the list's %3")
                            .arg(m_current.name, actual, expected));
        failCurrent(expected.isEmpty() ? QStringLiteral("the update list gives no checksum for it")
                                       : QStringLiteral("the download does not match its checksum"));
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    // Running programs are stopped only for a file that is really there to install, and
    // only this installation's: the file being replaced or the named program in this folder.
    if (!m_current.processName.isEmpty()) {
        FrmProcesses processes(m_current.processName, m_prompt, nullptr,
                               {m_target.path, QDir(m_folder).filePath(m_current.processName)});
        // The marker is set only if something was really stopped; replaceCurrent then starts the
        // program again, and a program that was not running stays closed.
        if (processes.stopMatching() > 0) {
            m_restartMarker = true;
            QStringList ids;
            for (qint64 pid : processes.stoppedIds())
                ids << QString::number(pid);
            m_log.add(QStringLiteral("Stopped %1 (process %2)")
                          .arg(m_current.processName, ids.join(QStringLiteral(", "))));
        }
    }
    afterDelay(&UpdateRun::replaceCurrent);
}

// replaceCurrent leaves the download in place for this case, since the message tells the user
// where to find it.
void UpdateRun::warnInUse()
{
    ++m_failures;
    m_prompt.ask({Prompt::Icon::Warning, texts::kCaption,
                  texts::inUseMessage(m_current.location, m_target.downloadPath), false});
}

// Counts the failure and tells the user, but does not move on; the caller must schedule the next
// file.
void UpdateRun::failCurrent(const QString& reason)
{
    ++m_failures;
    m_prompt.ask({Prompt::Icon::Warning, texts::kCaption,
                  texts::failedUpdateMessage(m_current.location, reason), false});
}

void UpdateRun::replaceCurrent()
{
    const ReplaceResult r =
        replaceWithDownload(m_target.downloadPath, m_target.path, !m_current.processName.isEmpty());
    if (!r.ok) {
        m_log.add(QStringLiteral("NOT UPDATED %1 (%2): %3").arg(m_current.name, m_current.location, r.error));
        // The in-use warning names the kept download: only for a file that really is in use.
        if (QFileInfo::exists(m_target.downloadPath) && fileInUse(m_target.path)) {
            warnInUse();
        } else {
            QFile::remove(m_target.downloadPath);
            failCurrent(r.error);
        }
    } else {
        ++m_updated;
        m_log.add(QStringLiteral("UPDATED %1 (%2)").arg(m_current.name, m_current.location));
        if (m_restartMarker) {
            if (QProcess::startDetached(m_target.path, {}, m_folder)) {
                m_log.add(QStringLiteral("Started %1").arg(m_target.path));
            } else {
                // The file is installed; only its start failed.
                m_log.add(QStringLiteral("FAILED to start %1").arg(m_target.path));
            }
        }
    }
    WizardView v = m_view;
    v.busy = false;
    setView(v);
    afterDelay(&UpdateRun::startNextDownload);
}

void UpdateRun::finishUpdates()
{
    m_stage = 3;
    QString message = m_finishMessage;
    if (isPlaceholderMessage(message))
        message = m_failures ? texts::incompleteMessage(QDir::toNativeSeparators(m_folder))
                             : texts::completionMessage(QDir::toNativeSeparators(m_folder));
    m_log.add(QStringLiteral("Finished: %1 updated, %2 not updated.").arg(m_updated).arg(m_failures));
    // One failure is enough to leave both stored dates as they were, even if the other files were
    // installed.
    if (m_failures == 0) {
        const QString settingsPath = QDir(m_folder).filePath(kSettingsFileName);
        IniFile settings = IniFile::load(settingsPath);
        settings.setValue(QStringLiteral("UpdateDate"), QStringLiteral("date"), m_listDate);
        settings.setValue(QStringLiteral("UpdateExpireDate"), QStringLiteral("date"), m_listExpireDate);
        if (!settings.save(settingsPath))
            m_log.add(QStringLiteral("%1 could not be written.").arg(settingsPath));
    }
    WizardView v = m_view;
    v.page = Page::Finished;
    v.heading = texts::kHeadingComplete;
    v.message = message;
    v.cancelEnabled = false;
    v.nextText = texts::kFinished;
    v.nextEnabled = true;
    v.busy = false;
    v.status = texts::kStatusFinished;
    setView(v);
}

// Nothing is left to cancel on the last page or after an abort, and a no from the user changes
// nothing. The warning icon and text are for the download page only; before that the milder
// question is used.
void UpdateRun::cancel()
{
    if (m_stage == 3 || m_aborted)
        return;
    const bool downloading = m_view.page == Page::Downloading;
    const bool yes = m_prompt.ask(
        {downloading ? Prompt::Icon::Warning : Prompt::Icon::Question, texts::kAbortTitle,
         texts::kAbortQuestion + (downloading ? texts::kAbortWhileDownloading : texts::kAbortLater), true});
    if (!yes)
        return;
    m_log.add(QStringLiteral("Update cancelled by the user."));
    abort();
    emit quitRequested();
}

void UpdateRun::abort()
{
    if (m_aborted)
        return;
    // Set before the cancels, so a completed signal that a cancel might raise finds the flag and
    // is ignored. It is never cleared.
    m_aborted = true;
    for (Download* d : {m_listDownload, m_signatureDownload, m_fileDownload})
        d->cancel();
}

} // namespace kvu
