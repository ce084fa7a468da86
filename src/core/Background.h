#pragma once
// The one way the program runs work off the user-interface thread: the work runs on the
// program's background pool and its result comes back to `done` on the receiver's thread.
// When the receiver is gone by then, `done` is not called. The work must not touch widgets;
// a screen disables its input while its work runs.

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace kv {

// The pool background work runs on. Most of it waits on the network (mail, SMS tests, the
// internet check), so it allows more threads than there are cores: a slow mail server must
// not hold up the header bar's internet check.
QThreadPool* backgroundPool();

// The one thread documents are laid out and written on while a screen shows them. It stays
// for the whole run, so the fonts it has loaded stay loaded from one document to the next.
QThreadPool* documentPool();

template <class Work, class Done>
void runInBackground(QObject* receiver, Work work, Done done, QThreadPool* pool = backgroundPool())
{
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         if constexpr (std::is_void_v<Result>)
                             done();
                         else
                             // Handed over, not copied: a result may hold a long list.
                             done(watcher->future().takeResult());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}

// Document work counts from its start until its `done` has run or its receiver is gone.
class DocumentWorkMark {
public:
    DocumentWorkMark();
    ~DocumentWorkMark();
    DocumentWorkMark(const DocumentWorkMark&) = delete;
    DocumentWorkMark& operator=(const DocumentWorkMark&) = delete;
};

// As runInBackground, on the document thread.
template <class Work, class Done>
void runOnDocumentThread(QObject* receiver, Work work, Done done)
{
    auto mark = std::make_shared<DocumentWorkMark>();
    runInBackground(
        receiver, std::move(work),
        [mark, done = std::move(done)](auto&&... result) mutable {
            done(std::forward<decltype(result)>(result)...);
            mark.reset();
        },
        documentPool());
}

// Runs the event loop until every piece of document work has come back (true), or for at
// most `timeoutMs` (false): for the program's exit, and for a look at what a save made.
bool finishDocumentWork(int timeoutMs = 30000);

// From background work: runs `fn` on the user-interface thread, after everything posted
// before it, while `receiver` (taken on that thread) still exists. For progress notices; the
// result itself goes to runInBackground's `done`, which comes after every notice.
template <class T, class Fn>
void postToUi(const QPointer<T>& receiver, Fn fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, fn = std::move(fn)]() mutable {
            if (receiver)
                fn();
        },
        Qt::QueuedConnection);
}

} // namespace kv
