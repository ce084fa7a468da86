#include "HeaderBar.h"

#include "core/AppContext.h"
#include "core/Artwork.h"
#include "core/InternetCheck.h"
#include "core/OutboxStore.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace kv {
namespace {

constexpr int px(int twips) { return twips / kTwipsPerPixel; }

constexpr double kNamePoints = 21.75;
constexpr double kAddressPoints = 11.25;
constexpr double kContactPoints = 12;
constexpr int kGap = 8; // pixels between the logo, the business lines and the state icons

// A business line keeps its size where it fits its box and steps down where it would not.
void fitLine(QLabel* line, double points, int width)
{
    QFont f = line->font();
    f.setPointSizeF(points);
    while (f.pointSizeF() > 7 && QFontMetrics(f).horizontalAdvance(line->text()) > width)
        f.setPointSizeF(f.pointSizeF() - 0.75);
    line->setFont(f);
}

QLabel* makeLabel(QWidget* parent, const QString& family, double points, bool bold, const QColor& colour)
{
    auto* l = new QLabel(parent);
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

// The clock and date stand in a digital-looking face; the Calibri lines fall back to the
// system's sans face where Calibri is not installed.
const QString kDigitFace = QStringLiteral("DejaVu Sans Mono");
const QString kTextFace = QStringLiteral("Calibri");

} // namespace

HeaderBar::HeaderBar(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_check(new InternetCheck(ctx.install.internetCheckUrl, this))
{
    setObjectName(QStringLiteral("FrmLogo"));
    // Takes no keys, and no clicks but on the outbox counts: the lines and pictures let
    // clicks pass them by. (A disabled widget would also grey out the state pictures, so
    // input is refused this way instead.)
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(px(1455));
    m_background = commonBackground(ctx.programFolder);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("PGLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    m_name = makeLabel(this, kTextFace, kNamePoints, true, Qt::white);
    m_address = makeLabel(this, kTextFace, kAddressPoints, false, Qt::white);
    m_contact = makeLabel(this, kTextFace, kContactPoints, false, Qt::white);
    for (QLabel* l : {m_name, m_address, m_contact})
        l->setAlignment(Qt::AlignCenter);
    const QColor digits(90, 255, 120);
    m_version = makeLabel(this, kTextFace, 9, true, Qt::white);
    m_date = makeLabel(this, kDigitFace, 11, true, digits);
    for (size_t i = 0; i < m_clock.size(); ++i) {
        m_clock[i] = makeLabel(this, kDigitFace, 20.25, true, digits);
        m_clock[i]->setText(i == 2 || i == 5 ? QStringLiteral(":") : QStringLiteral("0"));
    }
    m_reportBar = new QProgressBar(this);
    m_reportBar->setRange(0, 100);
    m_reportBar->setTextVisible(false);
    m_reportBar->setFixedHeight(6);
    m_reportBar->hide();
    m_reportCaption = makeLabel(this, kTextFace, 8, false, Qt::white);
    m_reportCaption->hide();

    const StateIcon kinds[4] = {StateIcon::Birthday, StateIcon::Email, StateIcon::Sms, StateIcon::Internet};
    const QString tips[4] = {QStringLiteral("BDay Plugin"), QStringLiteral("Email Plugin"),
                             QStringLiteral("SMS Plugin "), QString()};
    for (int i = 0; i < 4; ++i) {
        m_icons[size_t(i)] = new QLabel(this);
        m_icons[size_t(i)]->setPixmap(stateIcon(kinds[i]));
        m_icons[size_t(i)]->setToolTip(tips[i]);
        m_icons[size_t(i)]->hide();
    }
    for (auto& r : m_ready) {
        r = new QLabel(this);
        r->hide();
    }

    for (QLabel* l : findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_outbox = new QPushButton(this);
    m_outbox->setObjectName(QStringLiteral("OutboxCounts"));
    m_outbox->setFocusPolicy(Qt::NoFocus);
    m_outbox->setFlat(true);
    m_outbox->setCursor(Qt::PointingHandCursor);
    m_outbox->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; padding: 0; }"));
    m_outbox->hide();
    connect(m_outbox, &QPushButton::clicked, this, [this] {
        if (m_ctx.navigator && m_ctx.navigator->canOpen(Screen::Outbox))
            m_ctx.navigator->open(Screen::Outbox);
    });

    m_clockTimer.setInterval(950);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] { showTime(m_ctx.clock->now().time()); });
    m_internetTimer.setInterval(10000);
    connect(&m_internetTimer, &QTimer::timeout, m_check, &InternetCheck::start);
    connect(m_check, &InternetCheck::finished, this, &HeaderBar::applyInternetState);
    m_countdownTimer.setInterval(kCountdownIntervalMs);
    connect(&m_countdownTimer, &QTimer::timeout, this, &HeaderBar::countdownTick);
    m_reportTimer.setInterval(kReportIntervalMs);
    m_reportTimer.setSingleShot(true);
    connect(&m_reportTimer, &QTimer::timeout, this, &HeaderBar::reportFired);
    m_waitTimer.setInterval(1000);
    connect(&m_waitTimer, &QTimer::timeout, this, &HeaderBar::openReportWhenIdle);
    connect(&ctx.settingsWatch, &SettingsWatch::refreshed, this, &HeaderBar::showSettings);
}

void HeaderBar::load()
{
    const QDate today = m_ctx.clock->today();
    m_date->setText(QLocale(QLocale::English).toString(today, QStringLiteral("dd MMM yyyy")));
    m_version->setText(QStringLiteral("Pro Ver %1.%2").arg(KV_VERSION_MAJOR).arg(KV_VERSION_MINOR));
    showTime(m_ctx.clock->now().time());
    m_clockTimer.start();
    m_internetTimer.start();
    loadSettings();
    // The SMS template is prepared as part of the snapshot.
    layoutBar(width());
}

void HeaderBar::loadSettings()
{
    if (!m_ctx.db)
        return;
    m_ctx.refreshSettings(); // shown through showSettings
    // The daily report is looked at once per start; settings read again later (business setup
    // saved) change the lines, never start another countdown.
    if (m_ctx.settings.loaded && !m_reportChecked) {
        m_reportChecked = true;
        runReportCheck();
    }
}

void HeaderBar::showSettings()
{
    const SettingsSnapshot& s = m_ctx.settings;
    if (!s.loaded)
        return;
    m_name->setText(s.businessName);
    m_address->setText(s.address + QLatin1Char(' ') + s.city);
    m_contact->setText(QStringLiteral(" Tel: ") + s.tel + QStringLiteral(" Email: ") + s.email);
    if (s.logoName != m_logoName) {
        m_logoName = s.logoName;
        m_logoPicture = m_logoName.isEmpty() ? QPixmap()
                                             : QPixmap(QDir(m_ctx.programFolder).filePath(m_logoName)); // null when missing
    }
    if (m_statesShown)
        applyInternetState(m_connected);
    layoutBar(width());
}

void HeaderBar::runReportCheck()
{
    const SettingsSnapshot& s = m_ctx.settings;
    // A report whose message still waits in the outbox is not prepared again: the owner gets
    // it once, when the server takes it.
    bool waiting = false;
    try {
        waiting = m_ctx.db && outbox::firstUnsentOfKind(*m_ctx.db, QLatin1String(kRecordDailyReport)) != 0;
    } catch (const DbError&) {
    }
    if (waiting) {
        m_countdownTimer.stop();
        m_reportBar->hide();
        showCaption(QString::fromLatin1(kReportWaitingCaption), QString::fromLatin1(kReportWaitingTip));
        return;
    }
    // Without a mail account the report cannot go: no countdown asks the operator to stop
    // work for it.
    if (s.mailUser.trimmed().isEmpty()
        && checkDailyReport(m_ctx.clock->today(), s.lastReportDay, s.reportGapDays) == ReportCheck::Countdown) {
        m_reportBar->hide();
        showCaption(QString::fromLatin1(kReportNoAccountCaption), QString::fromLatin1(kReportNoAccountTip));
        return;
    }
    switch (checkDailyReport(m_ctx.clock->today(), s.lastReportDay, s.reportGapDays)) {
    case ReportCheck::Countdown:
        m_reportBar->setValue(0);
        m_reportBar->show();
        m_reportCaption->hide();
        m_countdownTimer.start();
        break;
    case ReportCheck::Nothing:
        m_reportBar->hide();
        m_reportCaption->hide();
        break;
    case ReportCheck::AlreadySent:
        m_countdownTimer.stop();
        m_reportBar->hide();
        showCaption(QString::fromLatin1(kReportsSentCaption));
        break;
    }
}

void HeaderBar::countdownTick()
{
    const ReportCountdown::TickResult r = m_countdown.countdownTick();
    if (r.showWarning)
        m_ctx.prompt->info(QString::fromLatin1(kReportWarning));
    m_reportBar->setValue(m_countdown.bar());
    if (r.armReport && !m_reportTimer.isActive())
        m_reportTimer.start();
}

void HeaderBar::reportFired()
{
    const ReportCountdown::ReportResult r = m_countdown.reportFired();
    m_reportBar->setValue(0);
    if (r.openReport && m_ctx.navigator && m_ctx.navigator->canOpen(Screen::DailyReport)) {
        // The report replaces the board only; a screen with typed work, a save or a box
        // on view is never closed for it. It waits until the board is back and idle.
        openReportWhenIdle();
        if (!m_reportOpened)
            m_waitTimer.start();
    }
    if (r.stopCountdown) {
        m_countdownTimer.stop();
        m_reportBar->hide();
    }
}

void HeaderBar::openReportWhenIdle()
{
    if (m_reportOpened || !m_ctx.navigator) {
        m_waitTimer.stop();
        return;
    }
    if (!m_ctx.navigator->isIdleAtHome())
        return;
    m_waitTimer.stop();
    m_reportOpened = true;
    m_ctx.navigator->open(Screen::DailyReport);
}

void HeaderBar::showReportOutcome(ReportOutcome outcome)
{
    m_countdownTimer.stop();
    m_reportTimer.stop();
    m_waitTimer.stop();
    m_reportBar->hide();
    switch (outcome) {
    case ReportOutcome::Sent:
        showCaption(QString::fromLatin1(kReportsSentCaption));
        break;
    case ReportOutcome::InOutbox:
        showCaption(QString::fromLatin1(kReportWaitingCaption), QString::fromLatin1(kReportWaitingTip));
        break;
    case ReportOutcome::NotSent:
        showCaption(QString::fromLatin1(kReportRetryCaption), QString::fromLatin1(kReportRetryTip));
        break;
    }
}

void HeaderBar::showCaption(const QString& text, const QString& tip)
{
    m_reportCaption->setText(text);
    m_reportCaption->setToolTip(tip);
    m_reportCaption->setAccessibleDescription(tip);
    placeCaption();
    m_reportCaption->show();
}

void HeaderBar::placeCaption()
{
    // Kept inside the bar: a smaller type where the text would reach past its right edge.
    QFont f = m_reportCaption->font();
    f.setPointSizeF(8);
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(m_reportCaption->text()) > m_captionRoom.width())
        f.setPointSizeF(f.pointSizeF() - 0.5);
    m_reportCaption->setFont(f);
    const QFontMetrics m(f);
    m_reportCaption->setGeometry(m_captionRoom.x(), m_captionRoom.y(),
                                 qMin(m_captionRoom.width(), m.horizontalAdvance(m_reportCaption->text()) + 2),
                                 qMin(m_captionRoom.height(), m.height()));
}

void HeaderBar::showOutboxCounts(int pending, int failed)
{
    m_outbox->setText(QStringLiteral("Outbox: %1 pending, %2 failed").arg(pending).arg(failed));
    m_outboxFailed = failed;
    placeOutbox();
    m_outbox->show();
}

void HeaderBar::placeOutbox()
{
    // A failed message wants the operator: it stands out.
    const bool bold = m_outboxFailed > 0;
    QFont f = m_outbox->font();
    f.setBold(bold);
    double points = m_version->font().pointSizeF() > 0 ? m_version->font().pointSizeF() : 9;
    f.setPointSizeF(points);
    while (points > 6 && QFontMetrics(f).horizontalAdvance(m_outbox->text()) > m_outboxRoom.width()) {
        points -= 0.5;
        f.setPointSizeF(points);
    }
    m_outbox->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; border: none; padding: 0; font-weight: %2; font-size: %3pt; }")
            .arg(bold ? QStringLiteral("#ffb0b0") : QStringLiteral("white"),
                 bold ? QStringLiteral("bold") : QStringLiteral("normal"))
            .arg(points));
    m_outbox->adjustSize();
    m_outbox->move(m_outboxRoom.topLeft());
}

void HeaderBar::applyInternetState(bool connected)
{
    m_connected = connected;
    m_statesShown = true;
    const SettingsSnapshot& s = m_ctx.settings;
    m_icons[3]->setPixmap(internetPicture(connected));
    const bool ready[3] = {s.birthdayOn, !s.mailUser.isEmpty(), s.smsOn};
    for (int i = 0; i < 3; ++i) {
        m_ready[size_t(i)]->setPixmap(readyMark(ready[i]));
        m_ready[size_t(i)]->setProperty("ready", ready[i]);
        m_ready[size_t(i)]->show();
    }
    for (QLabel* icon : m_icons)
        icon->show();
}

QString HeaderBar::clockText() const
{
    QString t;
    for (QLabel* l : m_clock)
        t += l->text();
    return t;
}

void HeaderBar::showTime(const QTime& time)
{
    const QString t = time.toString(QStringLiteral("HH:mm:ss"));
    for (size_t i = 0; i < m_clock.size(); ++i)
        m_clock[i]->setText(t.mid(int(i), 1));
}

void HeaderBar::layoutBar(int widthPx)
{
    const int w = widthPx * kTwipsPerPixel;
    const int h = height();
    // Clock: the last label stands 600 twips from the right, each one 240 to the left of the next.
    int lefts[8];
    lefts[7] = w - 600;
    for (int i = 6; i >= 0; --i)
        lefts[i] = lefts[i + 1] - 240;
    for (int i = 0; i < 8; ++i) {
        m_clock[size_t(i)]->adjustSize();
        m_clock[size_t(i)]->move(px(lefts[i]), 8);
    }
    const int dateLeft = lefts[0] + 100;
    m_date->adjustSize();
    m_date->move(px(dateLeft), 48);
    m_reportBar->setGeometry(px(dateLeft), 70, px(240 * 8), 6);
    m_captionRoom = QRect(px(dateLeft), 78, qMax(1, widthPx - px(dateLeft) - 4), h - 78);
    placeCaption();

    const int net = dateLeft - 1800 + 600;
    const int iconLefts[4] = {net - 1500, net - 1000, net - 500, net}; // bday, email, sms, net
    for (int i = 0; i < 4; ++i) {
        m_icons[size_t(i)]->adjustSize();
        m_icons[size_t(i)]->move(px(iconLefts[i]), 10);
    }
    const int markOffsets[3] = {120, 160, 120};
    for (int i = 0; i < 3; ++i) {
        m_ready[size_t(i)]->resize(12, 12);
        m_ready[size_t(i)]->move(px(iconLefts[i] + markOffsets[i]), 42);
    }
    m_version->adjustSize();
    m_version->move(px(iconLefts[0]), 62);
    m_outboxRoom = QRect(px(iconLefts[0]), 78, qMax(1, px(dateLeft) - px(iconLefts[0]) - 6), h - 78);
    placeOutbox();

    // The logo fills a box as high as the bar (less a margin) and at most three times as
    // wide, keeping its proportions; it never reaches into the business lines' half.
    const QSize logoBox(qMax(1, qMin(3 * (h - 2 * 4), widthPx / 4 - 2 * kGap)), qMax(1, h - 2 * 4));
    int logoRight = 0;
    if (m_logoPicture.isNull()) {
        m_logo->clear();
        m_logo->setGeometry(kGap, 4, 0, 0);
    } else {
        const QPixmap scaled = m_logoPicture.scaled(logoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_logo->setPixmap(scaled);
        m_logo->setGeometry(kGap, 4 + (logoBox.height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        logoRight = kGap + scaled.width();
    }

    // The three business lines share one box centred in the bar, half its width, kept clear
    // of the logo and the state icons; on a narrow bar it takes the room between them.
    const int freeLeft = logoRight + kGap;
    const int freeRight = qMax(freeLeft + 1, px(iconLefts[0]) - kGap);
    const int centre = widthPx / 2;
    int half = qMin(widthPx / 4, qMin(centre - freeLeft, freeRight - centre));
    int boxLeft = centre - half;
    int boxWidth = 2 * half;
    if (boxWidth < (freeRight - freeLeft) / 2) {
        boxLeft = freeLeft;
        boxWidth = freeRight - freeLeft;
    }
    fitLine(m_name, kNamePoints, boxWidth);
    fitLine(m_address, kAddressPoints, boxWidth);
    fitLine(m_contact, kContactPoints, boxWidth);
    m_name->setGeometry(boxLeft, 4, boxWidth, h * 45 / 100);
    m_address->setGeometry(boxLeft, h * 45 / 100, boxWidth, h * 25 / 100);
    m_contact->setGeometry(boxLeft, h * 70 / 100, boxWidth, h * 28 / 100);
}

void HeaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_background);
}

void HeaderBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutBar(width());
}

} // namespace kv
