/*
 * Registers the object as Qt's https handler, so QDesktopServices::openUrl() calls the open slot
 * by name and starts no browser.
 */
#include "LinkCatcher.h"

#include <QDesktopServices>

namespace kvtest {

LinkCatcher::LinkCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }

LinkCatcher::~LinkCatcher() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

void LinkCatcher::open(const QUrl& url) { links << url.toString(QUrl::FullyEncoded); }

} // namespace kvtest
