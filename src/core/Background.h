#pragma once
// The one way the program runs work off the user-interface thread: the work runs on Qt's
// thread pool and its result comes back to `done` on the receiver's thread. When the receiver
// is gone by then, `done` is not called. The work must not touch widgets.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace kv {

template <class Work, class Done>
void runInBackground(QObject* receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         if constexpr (std::is_void_v<Result>)
                             done();
                         else
                             done(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace kv
