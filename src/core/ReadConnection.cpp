/*
 * Opens the reading connection once, under the lock use() holds; after a failure the next call
 * tries again.
 */
#include "ReadConnection.h"

namespace kv {

Db& ReadConnection::openLocked()
{
    if (!m_db) {
        QString why;
        m_db = Db::open(m_path, m_key, Db::Mode::OpenExisting, &why);
        if (!m_db)
            throw DbError("the database could not be opened for reading: " + why.toStdString());
    }
    return *m_db;
}

} // namespace kv
