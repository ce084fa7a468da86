#include "Background.h"

#include <QThreadPool>

namespace kv {

QThreadPool* backgroundPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(8);
        return true;
    }();
    (void)sized;
    return &pool;
}

QThreadPool* documentPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)sized;
    return &pool;
}

} // namespace kv
