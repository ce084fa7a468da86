#include "ScreenParts.h"

#include "core/Dates.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>

namespace kv {

QDateEdit* screenDateField(const char* objectName)
{
    auto* d = new QDateEdit;
    d->setObjectName(QLatin1String(objectName));
    d->setCalendarPopup(true);
    d->setLocale(QLocale(QLocale::English));
    d->setDisplayFormat(QLatin1String(dates::kScreenFormat));
    return d;
}

QLabel* screenHeading(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: #1d4f91;"));
    return l;
}

QLabel* fieldCaption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1b2a3a;"));
    return l;
}

bool selectListed(QComboBox* box, const QString& text)
{
    const int at = box->findText(text, Qt::MatchFixedString);
    if (at < 0)
        return false;
    box->setCurrentIndex(at);
    return true;
}

SaveHomeButtons saveHomeButtons()
{
    SaveHomeButtons b;
    b.save = new QPushButton(QStringLiteral("  &Save"));
    b.save->setObjectName(QStringLiteral("CmdSave"));
    b.home = new QPushButton(QStringLiteral(" &Home"));
    b.home->setObjectName(QStringLiteral("CmdHome"));
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.save);
    b.row->addWidget(b.home);
    return b;
}

} // namespace kv
