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

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isPlaceholderMessage(const QString& m)
{
    return m.isEmpty() || m == QLatin1String(" ") || m == QLatin1String("  ")
        || m == QLatin1String(".") || m == QLatin1String("-");
}

} // namespace

UpdateRun::UpdateRun(QString programFolder, InstallationSettings settings, Prompt& prompt,
                     Timings timings, QObject* parent)
    : QObject(parent), folder_(QDir(programFolder).absolutePath()), settings_(std::move(settings)),
      prompt_(prompt), timings_(timings), log_(QDir(folder_).filePath(kLogFileName)),
      listDownload_(new Download(this)), signatureDownload_(new Download(this)),
      fileDownload_(new Download(this))
{
    view_.heading = texts::kHeadingChecking;
    view_.nextText = texts::kNext;
    connect(listDownload_, &Download::progress, this, [this](qint64 got, qint64 total) {
        WizardView v = view_;
        v.line = texts::listProgressLine(got, total);
        setView(v);
    });
    connect(listDownload_, &Download::completed, this,
            [this](bool ok, qint64, const QString& error) { onListDownloaded(ok, error); });
    connect(signatureDownload_, &Download::completed, this,
            [this](bool ok, qint64, const QString& error) { onSignatureDownloaded(ok, error); });
    connect(fileDownload_, &Download::progress, this, [this](qint64 got, qint64 total) {
        WizardView v = view_;
        v.percent = total > 0 ? qRound(double(got) * 100.0 / double(total)) : 0;
        v.line = texts::fileProgressLine(fileNo_, total_, got, total);
        setView(v);
    });
    connect(fileDownload_, &Download::completed, this,
            [this](bool ok, qint64, const QString& error) { onFileDownloaded(ok, error); });
}

UpdateRun::~UpdateRun()
{
    abort();
}

QString UpdateRun::listPath() const
{
    return QDir(folder_).filePath(kListFileName);
}

void UpdateRun::setView(const WizardView& v)
{
    view_ = v;
    emit viewChanged();
}

void UpdateRun::afterDelay(void (UpdateRun::*step)())
{
    QTimer::singleShot(timings_.stepDelayMs, this, [this, step] {
        if (!aborted_)
            (this->*step)();
    });
}

void UpdateRun::begin()
{
    if (begun_)
        return;
    begun_ = true;
    QFile::remove(listPath());
    WizardView v = view_;
    v.page = Page::Checking;
    v.status = texts::kStatusListDownloading;
    v.busy = true;
    setView(v);
    QTimer::singleShot(timings_.startDelayMs, this, [this] {
        if (!aborted_)
            fetchList();
    });
}

void UpdateRun::fetchList()
{
    stage_ = 1;
    log_.add(QStringLiteral("Checking for updates at %1").arg(settings_.updateListUrl));
    listDownload_->start(settings_.updateListUrl, listPath(), kMaxListBytes);
}

void UpdateRun::onListDownloaded(bool ok, const QString& error)
{
    if (aborted_)
        return;
    if (!ok) {
        listNotUsable(QStringLiteral("The update list could not be fetched: %1").arg(error));
        return;
    }
    listBytes_ = readAll(listPath());
    signatureDownload_->start(settings_.updateListUrl + QStringLiteral(".sig"),
                              QDir(folder_).filePath(kSignatureFileName), kMaxSignatureBytes);
}

void UpdateRun::onSignatureDownloaded(bool ok, const QString& error)
{
    if (aborted_)
        return;
    const QString sigPath = QDir(folder_).filePath(kSignatureFileName);
    const QByteArray signature = ok ? readAll(sigPath) : QByteArray();
    QFile::remove(sigPath);
    if (!ok) {
        listNotUsable(QStringLiteral("The update list was not used: its signature could not be "
                                     "fetched (%1)").arg(error));
        return;
    }
    const SignatureCheck check =
        verifyDetached(listBytes_, signature, settings_.updatePublicKey.toLatin1());
    if (check != SignatureCheck::Valid) {
        listNotUsable(QStringLiteral("The update list was not used: %1").arg(describe(check)));
        return;
    }
    evaluateList(IniFile::fromText(QString::fromUtf8(listBytes_)));
}

void UpdateRun::listNotUsable(const QString& logLine)
{
    // A list that cannot be had or trusted is a failure, never "fully updated".
    log_.add(logLine);
    QFile::remove(listPath());
    listBytes_.clear();
    finishEarly(texts::kServerNotFoundMessage, texts::kStatusServerNotFound, texts::kHeadingNoUpdates);
}

void UpdateRun::evaluateList(const IniFile& list)
{
    const QString settingsPath = QDir(folder_).filePath(kSettingsFileName);
    const QString stored =
        readIniValue(settingsPath, QStringLiteral("UpdateDate"), QStringLiteral("date"));
    const ListCheck check = checkUpdateList(list, stored);
    QFile::remove(listPath());
    listBytes_.clear();
    if (!check.refusal.isEmpty())
        log_.add(QStringLiteral("The update list was not used: %1").arg(check.refusal));

    if (check.outcome == ListOutcome::NoUpdates) {
        log_.add(QStringLiteral("No new updates found."));
        finishEarly(texts::kNoUpdatesMessage, texts::kStatusNoUpdates,
                    texts::kHeadingNoNewUpdates);
        return;
    }
    if (check.outcome == ListOutcome::ServerNotFound) {
        log_.add(QStringLiteral("Update server not found or its list not valid."));
        finishEarly(texts::kServerNotFoundMessage, texts::kStatusServerNotFound,
                    texts::kHeadingNoUpdates);
        return;
    }

    entries_ = check.entries;
    ticked_ = QList<bool>(entries_.size(), false);
    finishMessage_ = check.message;
    // Kept only once every chosen update is installed: a failed or cancelled run offers the
    // same list again next time.
    listDate_ = check.date;
    listExpireDate_ = check.expireDate;
    log_.add(QStringLiteral("Update list of %1 offers %2 update(s).")
                 .arg(check.date)
                 .arg(entries_.size()));
    emit entriesChanged();

    WizardView v = view_;
    v.page = Page::Choose;
    v.heading = texts::kHeadingChoose;
    v.busy = false;
    v.nextEnabled = false; // until an update is ticked
    v.status = texts::kStatusSelect;
    setView(v);
}

void UpdateRun::finishEarly(const QString& message, const QString& status, const QString& heading)
{
    stage_ = 3;
    WizardView v = view_;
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
    if (i < 0 || i >= ticked_.size() || ticked_[i] == on)
        return;
    ticked_[i] = on;
    if (stage_ == 1 && view_.page == Page::Choose) {
        WizardView v = view_;
        v.nextEnabled = ticked_.contains(true);
        setView(v);
    }
    emit entriesChanged();
}

void UpdateRun::next()
{
    if (stage_ == 3) {
        emit quitRequested();
        return;
    }
    if (stage_ != 1 || view_.page != Page::Choose || !ticked_.contains(true))
        return;
    stage_ = 2;
    total_ = static_cast<int>(ticked_.count(true));
    fileNo_ = 0;
    WizardView v = view_;
    v.page = Page::Downloading;
    v.heading = texts::kHeadingDownloading;
    v.busy = true;
    v.nextEnabled = false;
    v.status = texts::kStatusDownloading;
    setView(v);
    startNextDownload();
}

void UpdateRun::startNextDownload()
{
    const qsizetype i = ticked_.indexOf(true);
    if (i < 0) {
        finishUpdates();
        return;
    }
    ticked_[i] = false;
    emit entriesChanged();
    current_ = entries_[i];
    // Only the file whose program was stopped is started again.
    restartMarker_ = false;
    ++fileNo_;
    WizardView v = view_;
    v.busy = true;
    v.percent = 0;
    v.line = texts::fileProgressLine(fileNo_, total_, 0, 0);
    setView(v);

    target_ = resolveUpdateTarget(folder_, current_.location);
    if (!target_.ok) {
        ++failures_;
        log_.add(QStringLiteral("REFUSED %1 (%2): %3")
                     .arg(current_.name, current_.location, target_.error));
        prompt_.ask({Prompt::Icon::Warning, texts::kCaption,
                     texts::refusedPathMessage(current_.location), false});
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    // A new file may go into a folder that does not exist yet.
    if (!QDir().mkpath(QFileInfo(target_.downloadPath).absolutePath())) {
        failCurrent(QStringLiteral("its folder cannot be created"));
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    log_.add(QStringLiteral("Downloading %1 from %2").arg(current_.name, current_.address));
    QFile::remove(target_.downloadPath); // never install a stale download
    fileDownload_->start(current_.address, target_.downloadPath, kMaxFileBytes);
}

void UpdateRun::onFileDownloaded(bool ok, const QString& error)
{
    if (aborted_)
        return;
    if (!ok) {
        log_.add(QStringLiteral("FAILED download of %1: %2").arg(current_.name, error));
        QFile::remove(target_.downloadPath);
        failCurrent(QStringLiteral("it could not be downloaded"));
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    const QString expected = current_.sha256.trimmed().toLower();
    const QString actual = fileSha256(target_.downloadPath);
    if (expected.isEmpty() || actual != expected) {
        QFile::remove(target_.downloadPath);
        log_.add(expected.isEmpty()
                     ? QStringLiteral("REJECTED %1: the list gives no checksum for it").arg(current_.name)
                     : QStringLiteral("REJECTED %1: its checksum %2 differs from the list's %3")
                           .arg(current_.name, actual, expected));
        failCurrent(expected.isEmpty() ? QStringLiteral("the update list gives no checksum for it")
                                       : QStringLiteral("the download does not match its checksum"));
        afterDelay(&UpdateRun::startNextDownload);
        return;
    }
    // Running programs are stopped only for a file that is really there to install, and
    // only this installation's: the file being replaced or the named program in this folder.
    if (!current_.processName.isEmpty()) {
        FrmProcesses processes(current_.processName, prompt_, nullptr,
                               {target_.path, QDir(folder_).filePath(current_.processName)});
        if (processes.stopMatching() > 0) {
            restartMarker_ = true;
            QStringList ids;
            for (qint64 pid : processes.stoppedIds())
                ids << QString::number(pid);
            log_.add(QStringLiteral("Stopped %1 (process %2)")
                         .arg(current_.processName, ids.join(QStringLiteral(", "))));
        }
    }
    afterDelay(&UpdateRun::replaceCurrent);
}

void UpdateRun::warnInUse()
{
    ++failures_;
    prompt_.ask({Prompt::Icon::Warning, texts::kCaption,
                 texts::inUseMessage(current_.location, target_.downloadPath), false});
}

void UpdateRun::failCurrent(const QString& reason)
{
    ++failures_;
    prompt_.ask({Prompt::Icon::Warning, texts::kCaption,
                 texts::failedUpdateMessage(current_.location, reason), false});
}

void UpdateRun::replaceCurrent()
{
    const ReplaceResult r =
        replaceWithDownload(target_.downloadPath, target_.path, !current_.processName.isEmpty());
    if (!r.ok) {
        log_.add(QStringLiteral("NOT UPDATED %1 (%2): %3")
                     .arg(current_.name, current_.location, r.error));
        // The in-use warning names the kept download: only for a file that really is in use.
        if (QFileInfo::exists(target_.downloadPath) && fileInUse(target_.path)) {
            warnInUse();
        } else {
            QFile::remove(target_.downloadPath);
            failCurrent(r.error);
        }
    } else {
        ++updated_;
        log_.add(QStringLiteral("UPDATED %1 (%2)").arg(current_.name, current_.location));
        if (restartMarker_) {
            if (QProcess::startDetached(target_.path, {}, folder_)) {
                log_.add(QStringLiteral("Started %1").arg(target_.path));
            } else {
                // The file is installed; only its start failed.
                log_.add(QStringLiteral("FAILED to start %1").arg(target_.path));
            }
        }
    }
    WizardView v = view_;
    v.busy = false;
    setView(v);
    afterDelay(&UpdateRun::startNextDownload);
}

void UpdateRun::finishUpdates()
{
    stage_ = 3;
    QString message = finishMessage_;
    if (isPlaceholderMessage(message))
        message = failures_ ? texts::incompleteMessage(QDir::toNativeSeparators(folder_))
                            : texts::completionMessage(QDir::toNativeSeparators(folder_));
    log_.add(QStringLiteral("Finished: %1 updated, %2 not updated.").arg(updated_).arg(failures_));
    if (failures_ == 0) {
        const QString settingsPath = QDir(folder_).filePath(kSettingsFileName);
        IniFile settings = IniFile::load(settingsPath);
        settings.setValue(QStringLiteral("UpdateDate"), QStringLiteral("date"), listDate_);
        settings.setValue(QStringLiteral("UpdateExpireDate"), QStringLiteral("date"), listExpireDate_);
        if (!settings.save(settingsPath))
            log_.add(QStringLiteral("%1 could not be written.").arg(settingsPath));
    }
    WizardView v = view_;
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

void UpdateRun::cancel()
{
    if (stage_ == 3 || aborted_)
        return;
    const bool downloading = view_.page == Page::Downloading;
    const bool yes = prompt_.ask(
        {downloading ? Prompt::Icon::Warning : Prompt::Icon::Question, texts::kAbortTitle,
         texts::kAbortQuestion + (downloading ? texts::kAbortWhileDownloading : texts::kAbortLater),
         true});
    if (!yes)
        return;
    log_.add(QStringLiteral("Update cancelled by the user."));
    abort();
    emit quitRequested();
}

void UpdateRun::abort()
{
    if (aborted_)
        return;
    aborted_ = true;
    for (Download* d : {listDownload_, signatureDownload_, fileDownload_})
        d->cancel();
}

} // namespace kvu
