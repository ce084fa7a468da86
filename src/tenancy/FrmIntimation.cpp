/*
 * Lets the operator pick an occupied bed, shows its occupant and any notice already recorded, and
 * stores a notice of leaving with its confirmation messages. Choosing a bed runs showBedDetails,
 * which disables the intimation date when a notice is on record; intimationChanged, eventFilter
 * and save all read that disabled state as the mark of a recorded notice. Dates put in by code go
 * through setDate, so they are not checked as if the operator had typed them. Saving checks the
 * dates, writes the notice and its messages in one transaction, and sends after the commit.
 */
#include "FrmIntimation.h"

#include "BedLookup.h"

#include "ui/ChatOfferButton.h"
#include "ui/ScreenParts.h"
#include "core/Dates.h"

#include "Notice.h"

#include "core/AppContext.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::tenancy {
namespace {

QDateEdit* dateField(const char* name)
{
    auto* d = screenDateField(name);
    // A typed date counts once it is complete (Enter or leaving the field), not at each digit.
    d->setKeyboardTracking(false);
    return d;
}

QLabel* valueLabel(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(300);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setStyleSheet(QStringLiteral("background: #e9eef5; border: 1px solid #c8d0dc; padding: 3px;"));
    return l;
}

} // namespace

FrmIntimation::FrmIntimation(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FrmIntimation"));
    setWindowTitle(QLatin1String(kIntimationOperation));

    m_bed = new QComboBox;
    m_bed->setObjectName(QStringLiteral("CmballotedRoom"));
    m_bed->setEditable(false);
    m_leaving = dateField("DtpLeavingDate");
    m_intimation = dateField("DtpIntimationDate");
    m_name = valueLabel("LblName");
    m_mobile = valueLabel("LblMobile");
    m_email = valueLabel("LblEmail");

    auto* heading = screenHeading(QLatin1String(kIntimationOperation));

    auto* form = new QGridLayout;
    int r = 0;
    // The row number is raised in the second addWidget, so a caption and its field land on the
    // same grid row.
    const auto row = [&](const char* text, QWidget* w) {
        form->addWidget(fieldCaption(QLatin1String(text)), r, 0);
        form->addWidget(w, r++, 1);
    };
    row("Room No", m_bed);
    row("Leaving On", m_leaving);
    row("Intimation Date", m_intimation);
    row("Name", m_name);
    row("Mobile", m_mobile);
    row("Email", m_email);
    form->setColumnStretch(1, 1);
    form->setHorizontalSpacing(14);

    const SaveHomeButtons foot = saveHomeButtons();
    m_save = foot.save;
    m_home = foot.home;
    QHBoxLayout* buttons = foot.row;
    m_whatsapp = new ChatOfferButton;
    buttons->insertWidget(1, m_whatsapp);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 10, 16, 12);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addSpacing(6);
    lay->addLayout(form);
    lay->addStretch();
    lay->addLayout(buttons);
    setFixedSize(520, 300);

    // The filter handles Enter. Apart from the bed list, eventFilter casts whatever it watches to
    // QDateEdit, so a widget added here must be a date field or get its own branch there.
    for (QWidget* w : std::initializer_list<QWidget*>{m_bed, m_leaving, m_intimation})
        w->installEventFilter(this);
    // The activated signal comes from the operator's choice and not from code, so filling the list
    // and clearing the choice below start no lookup.
    connect(m_bed, &QComboBox::activated, this, [this] { showBedDetails(); });
    connect(m_intimation, &QDateEdit::dateChanged, this, [this] {
        if (!m_settingDate)
            intimationChanged();
    });
    connect(m_save, &QPushButton::clicked, this, &FrmIntimation::save);
    connect(m_home, &QPushButton::clicked, this, &FrmIntimation::goHome);

    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QLatin1String(kIntimationOperation));
    const QDate today = m_ctx.today();
    try {
        // Read before the leaving day is proposed below; save later passes this same value to the
        // check, so the period does not change while the screen is open.
        m_noticeDays = tenancy::noticeDaysSetting(*m_ctx.db);
        m_bed->addItems(occupiedBeds(*m_ctx.db));
    } catch (const DbError&) {
        // No notice period and no beds to choose: Save then stores nothing.
    }
    // Adding items to an empty list selects the first one. Taking the choice away makes the
    // operator pick a bed, and save refuses while the index is below 0.
    m_bed->setCurrentIndex(-1);
    setDate(m_intimation, today);
    setDate(m_leaving, proposedLeavingDay(today, m_noticeDays, today.addDays(30)));
    m_bed->setFocus();
}

void FrmIntimation::setDate(QDateEdit* field, const QDate& date)
{
    // The field emits dateChanged inside its own setDate call, so the flag is up exactly while
    // that signal is handled. Without it, the correction made in intimationChanged would start the
    // same check again.
    m_settingDate = true;
    field->setDate(date);
    m_settingDate = false;
}

void FrmIntimation::showBedDetails()
{
    if (m_bed->currentIndex() < 0)
        return;
    // A lookup that throws leaves this at its defaults, so the details of the bed chosen before
    // are wiped rather than shown against the new one.
    NoticeBed bed;
    try {
        bed = noticeBed(*m_ctx.db, m_bed->currentText());
    } catch (const DbError&) {
        // The captions stay empty.
    }
    m_name->setText(bed.name);
    m_mobile->setText(bed.mobile);
    m_email->setText(bed.email);
    // Three cases: a recorded notice fills and locks the intimation day; a bed without one, chosen
    // after a locked one, goes back to today's proposal; a bed without one, chosen while the field
    // is open, keeps the dates already typed.
    if (bed.recordedIntimation.isValid()) {
        // A notice already given keeps its day; only the leaving day can change.
        setDate(m_intimation, bed.recordedIntimation);
        if (bed.recordedLeaving.isValid())
            setDate(m_leaving, bed.recordedLeaving);
        m_intimation->setEnabled(false);
    } else if (!m_intimation->isEnabled()) {
        // The field showed another bed's notice day: back to a new notice given today.
        const QDate today = m_ctx.today();
        m_intimation->setEnabled(true);
        setDate(m_intimation, today);
        setDate(m_leaving, proposedLeavingDay(today, m_noticeDays, today.addDays(30)));
    }
}

void FrmIntimation::intimationChanged()
{
    // A recorded day is not up for correction, so a locked field is left out of the back-dating
    // check.
    if (!m_intimation->isEnabled())
        return;
    std::optional<QDate> corrected;
    try {
        corrected = backDatingCorrection(*m_ctx.db, m_intimation->date(), m_ctx.today());
    } catch (const DbError&) {
        return; // checked again at Save
    }
    // No value means that the typed day may stand.
    if (!corrected)
        return;
    m_ctx.prompt->critical(QLatin1String(kBackDated));
    setDate(m_intimation, *corrected);
}

bool FrmIntimation::eventFilter(QObject* watched, QEvent* event)
{
    // Enter works as "next field" and is consumed here; other keys and events go on to the base
    // class.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_bed) {
                showBedDetails();
                if (m_bed->currentIndex() >= 0)
                    m_leaving->setFocus();
                return true;
            }
            // Dates: Enter finishes the typed date first, then moves on.
            QWidget* next = watched == m_leaving && m_intimation->isEnabled()
                ? static_cast<QWidget*>(m_intimation)
                : m_save;
            // The bed list has returned above, so what is left is one of the two date fields.
            // Leaving On leads to the intimation date while that is open, otherwise to Save.
            auto* field = static_cast<QDateEdit*>(watched);
            // Finishing the text first raises dateChanged now, so a back-dated day is reported and
            // corrected before the focus moves.
            field->interpretText();
            next->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmIntimation::save()
{
    if (m_bed->currentIndex() < 0) {
        m_ctx.prompt->warning(QLatin1String(kNoBedChosen));
        m_bed->setFocus();
        return;
    }
    const QString bed = m_bed->currentText();
    const QDate today = m_ctx.today();
    NoticeRequest request;
    request.bed = bed;
    request.intimation = m_intimation->date();
    request.leaving = m_leaving->date();
    // The locked field tells the check that this day comes from an earlier notice and was not
    // entered now.
    request.keepsRecordedDay = !m_intimation->isEnabled();
    request.noticeDaysSetting = m_noticeDays;
    std::optional<SavedNotice> saved;
    std::vector<ChatOffer> offers;
    try {
        // The check may settle on another intimation day than the field held. That day is put back
        // in the field and is the one stored below.
        const NoticeCheck check = checkNotice(*m_ctx.db, today, request);
        setDate(m_intimation, check.intimation);
        // The notes inform and their answers are not used. They are shown before the transaction
        // starts, so no open message box holds it open.
        for (const NoticeNote& note : check.notes) {
            PromptRequest box;
            box.icon = note.icon;
            box.title = Prompt::defaultTitle();
            box.text = note.text;
            m_ctx.prompt->ask(box);
        }
        // The confirmation is stored with the notice, in one transaction.
        Db::Transaction tx(*m_ctx.db);
        // Empty when the bed's row is gone. No message is queued then, and the operator is told
        // after the commit.
        saved = saveNotice(*m_ctx.db, bed, check.intimation, request.leaving);
        if (saved) {
            Outbox outbox(m_ctx.clock->now());
            addTenantMessage(*m_ctx.db, m_ctx.settings, outbox, intimationTenantMessage(*saved));
            outbox.mail(MailSender::Intimation,
                        automaticMail(m_ctx.settings, saved->bed.name, saved->bed.email,
                                      QLatin1String(kIntimationSubject),
                                      saved->message + QStringLiteral("\r\n") + AutoTextLoa(*m_ctx.db)));
            outbox.store(*m_ctx.db);
            // Kept in a local until the commit has succeeded, so the button does not offer a chat
            // about a notice that was not stored.
            offers = outbox.chatOffers();
        }
        tx.commit();
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The intimation could not be saved: ")
                               + QString::fromUtf8(e.what()));
        return;
    }
    if (!saved) {
        m_ctx.prompt->critical(QStringLiteral("Room No ") + bed
                               + QStringLiteral(" is no longer there. Nothing was saved."));
        return;
    }
    // Only what is stored is confirmed, in the words of the stored row.
    sendStored(m_ctx);
    m_whatsapp->setOffers(std::move(offers));
}

void FrmIntimation::goHome()
{
    // Without a navigator the button does nothing.
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// Made without a parent, so the caller has to place it in a widget tree or delete it.
QWidget* createIntimationScreen(AppContext& ctx) { return new FrmIntimation(ctx); }

} // namespace kv::tenancy
