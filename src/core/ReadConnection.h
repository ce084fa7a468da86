#pragma once
// A connection of its own for reads off the user-interface thread. The shared connection, its
// statement cache included, belongs to that thread; background reads go through one of these
// instead. It is opened on first use (on the worker, so the key derivation does not hold the
// window) and serves one reader at a time.

#include "Db.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

namespace kv {

class ReadConnection {
public:
    ReadConnection(QString path, QByteArray key) : m_path(std::move(path)), m_key(std::move(key)) {}

    // Runs `fn(Db&)` with the connection, opening it first when needed; other readers wait.
    // Throws DbError when the database cannot be opened.
    template <class Fn>
    auto use(Fn&& fn)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return fn(openLocked());
    }

private:
    Db& openLocked();

    QString m_path;
    QByteArray m_key;
    std::mutex m_lock;
    std::unique_ptr<Db> m_db;
};

} // namespace kv
