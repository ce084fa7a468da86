#pragma once
// Takes the https links the program would open in the desktop's browser (click to chat), for
// as long as it lives.

#include <QObject>
#include <QStringList>
#include <QUrl>

namespace kvtest {

class LinkCatcher : public QObject {
    Q_OBJECT
public:
    LinkCatcher();
    ~LinkCatcher() override;

    QStringList links; // fully encoded, in the order opened

public slots:
    void open(const QUrl& url);
};

} // namespace kvtest
