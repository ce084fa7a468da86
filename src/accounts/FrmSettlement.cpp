/*
 * Settles the account of a bed: shows its deposit, rent and payments, works out the final payout
 * with two typed deductions, and stores the result. loadBed reads the figures into m_figures, and
 * a timer keeps the payout and cheque amount in step with the deductions. save asks for
 * confirmation, stores the settlement together with the tenant's messages, and then shows the
 * statement over the screen. Closing the statement leads to reset, which restarts the timer and
 * fixes the date that the later steps share.
 */
#include "FrmSettlement.h"

#include "tenancy/BedLookup.h"
#include "ui/ScreenParts.h"
#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "documents/Documents.h"
#include "core/MessageRouting.h"
#include "ui/ChatOfferButton.h"
#include "ui/LimitBox.h"
#include "ui/ProgressWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::accounts {
namespace {

// For values that are read or worked out: the operator can select and copy the text but not change
// it.
QLineEdit* shown(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

// Holds capital letters only, which is why reset turns the bank name from the settings into upper
// case before filling the box.
const QString kBankChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789. -()");

} // namespace

// Lays the bed and its dates in columns 0 and 1 and the money in columns 3 and 4, with column 2 as
// the gap. reset is called last because it fills and focuses the widgets made here.
FrmSettlement::FrmSettlement(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FrmSettlement"));
    setWindowTitle(QStringLiteral("Settlement"));

    m_room = new QComboBox;
    m_room->setObjectName(QStringLiteral("CmbRoomNo"));
    m_name = shown("TxtName");
    m_mobile = shown("TxtMobile");
    m_email = shown("TxtEmail");
    m_joining = screenDateField("DtpJoining");
    m_intimated = screenDateField("DtpIntimated");
    m_leaving = screenDateField("DtpLeaving");
    m_deposit = shown("TxtSecurityDeposit");
    m_totalRent = shown("TxtTotalRent");
    m_paid = shown("TxtAmountPaid");
    m_deduction = new LimitBox(9, Chars::Digits);
    m_deduction->setObjectName(QStringLiteral("TxtDeduction"));
    m_deduction1 = new LimitBox(9, Chars::Digits);
    m_deduction1->setObjectName(QStringLiteral("TxtDeduction1"));
    m_payout = shown("TxtFinalPayout");
    m_payout->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_bank = new LimitBox(250, kBankChars);
    m_bank->setObjectName(QStringLiteral("TxtBankName"));
    m_chequeNo = new LimitBox(20, Chars::Digits);
    m_chequeNo->setObjectName(QStringLiteral("TxtChequeNo"));
    m_chequeAmount = shown("TxtChequeAmount");
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("LblScheduleNote"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    m_note->hide();

    auto* heading = screenHeading(QStringLiteral("Settlement"));

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> left[] = {
        {"Room No", m_room},         {"Name", m_name},
        {"Mobile", m_mobile},        {"Email", m_email},
        {"Joining Date", m_joining}, {"Intimated on", m_intimated},
        {"Leaving On", m_leaving},
    };
    const std::pair<const char*, QWidget*> right[] = {
        {"Security Deposit", m_deposit}, {"Total Rent", m_totalRent},  {"Amount Paid", m_paid},
        {"Deductions", m_deduction},     {"Deductions", m_deduction1}, {"Final Payout", m_payout},
        {"Bank Name", m_bank},           {"Cheque No", m_chequeNo},    {"Cheque Amount", m_chequeAmount},
    };
    int r = 0;
    for (const auto& [caption, w] : left) {
        grid->addWidget(new QLabel(QLatin1String(caption)), r, 0);
        grid->addWidget(w, r++, 1);
    }
    // Starting again at 0 puts the two halves side by side: Security Deposit stands level with
    // Room No, and the right half runs on to row 8 where the left ends at row 6.
    r = 0;
    for (const auto& [caption, w] : right) {
        grid->addWidget(new QLabel(QLatin1String(caption)), r, 3);
        grid->addWidget(w, r++, 4);
    }
    grid->setColumnMinimumWidth(1, 260);
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnMinimumWidth(4, 220);

    m_save = new QPushButton(QStringLiteral("  &Save"));
    m_save->setObjectName(QStringLiteral("CmdSave"));
    m_home = new QPushButton(QStringLiteral(" &Home"));
    m_home->setObjectName(QStringLiteral("CmdHome"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_note, 1);
    m_whatsapp = new ChatOfferButton;
    bottom->addWidget(m_whatsapp);
    bottom->addWidget(m_save);
    bottom->addWidget(m_home);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 10, 14, 10);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addLayout(grid);
    lay->addStretch();
    lay->addLayout(bottom);
    // Wide enough for the document viewer's tool bar when it covers the screen, and whole
    // in the smallest window (1000x650) without scroll bars.
    setFixedSize(990, 520);

    m_room->installEventFilter(this);
    // Ten ticks a second carry typed deductions into the payout; the deduction boxes have no
    // signal connected here.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &FrmSettlement::recompute);
    connect(m_room, &QComboBox::activated, this, [this](int) { loadBed(); });
    connect(m_save, &QPushButton::clicked, this, &FrmSettlement::save);
    connect(m_home, &QPushButton::clicked, this, &FrmSettlement::goHome);

    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kSettlementOperation));
    reset();
}

// Empties the form for the next bed. It also brings the screen back to work after a settlement,
// because save stops the timer and disables its button.
void FrmSettlement::reset()
{
    // The viewer's close handler calls reset, so the viewer is hidden at once but deleted later,
    // when its own code is no longer running.
    if (m_viewer) {
        m_viewer->hide();
        m_viewer->deleteLater();
        m_viewer = nullptr;
    }
    // One date serves the whole round: the loaded figures, the settlement, its record key and the
    // document name. Midnight passing with the form open therefore cannot make them disagree.
    m_today = m_ctx.today();
    m_settings = m_ctx.db ? loadSettlementSettings(*m_ctx.db) : SettlementSettings{};
    m_room->clear();
    try {
        m_room->addItems(tenancy::occupiedBeds(*m_ctx.db));
    } catch (const DbError&) {
    }
    // Filling the list selects its first bed; taking that away makes the operator choose one.
    m_room->setCurrentIndex(-1);
    try {
        clearSettlementWorkTable(*m_ctx.db);
    } catch (const DbError&) {
    }
    m_figures = SettlementFigures{};
    // While this is false recompute does nothing and save only moves the focus, so the default
    // deductions set below produce no payout.
    m_loaded = false;
    for (QLineEdit* e : {m_name, m_mobile, m_email, m_deposit, m_totalRent, m_paid, m_payout, m_chequeAmount})
        e->clear();
    for (QDateEdit* d : {m_joining, m_intimated, m_leaving}) {
        d->setDate(m_today);
        d->setReadOnly(false);
    }
    m_deduction->setText(money::text(kDefaultDeduction));
    m_deduction1->setText(QStringLiteral("0"));
    m_bank->setText(m_settings.bankName.toUpper());
    m_chequeNo->clear();
    m_note->hide();
    m_save->setEnabled(true);
    m_signature = m_ctx.db ? AutoTextLoa(*m_ctx.db) : QString();
    m_timer.start();
    m_room->setFocus();
}

// Reads the selected bed into m_figures and shows it. A missing intimation or admission only
// raises a warning here; the refusal for a missing admission comes from saveSettlement.
void FrmSettlement::loadBed()
{
    if (m_room->currentIndex() < 0 || m_room->currentText().isEmpty()) {
        m_room->setFocus();
        return;
    }
    try {
        m_figures = loadSettlement(*m_ctx.db, m_room->currentText(), m_today, m_settings.intimationDays);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The bed's records could not be read: ")
                               + QString::fromUtf8(e.what()));
        return;
    }
    m_loaded = true;
    if (!m_figures.intimated)
        m_ctx.prompt->warning(notIntimatedMessage(m_figures.name));
    if (!m_figures.hasAdmission)
        m_ctx.prompt->warning(noAdmissionMessage(m_figures.bed));
    showFigures();
}

// Puts m_figures on the form, after a load and again when save finds that the payout has moved.
// The dates become read-only because save works from the stored records and does not read these
// boxes.
void FrmSettlement::showFigures()
{
    const SettlementFigures& f = m_figures;
    m_name->setText(f.name);
    m_mobile->setText(f.mobile);
    m_email->setText(f.email);
    // A date box ignores an invalid date and would go on showing the one from the bed before, so
    // today stands in.
    m_joining->setDate(f.joining.isValid() ? f.joining : m_today);
    m_intimated->setDate(f.intimatedOn);
    m_leaving->setDate(f.leavingOn);
    for (QDateEdit* d : {m_joining, m_intimated, m_leaving})
        d->setReadOnly(true);
    m_deposit->setText(money::text(f.deposit));
    m_totalRent->setText(money::text(f.totalRent));
    m_paid->setText(money::text(f.amountPaid));
    m_note->setText(f.stayOutrunsSchedule() ? scheduleOutrunMessage(f) : QString());
    m_note->setVisible(f.stayOutrunsSchedule());
    // Shows the payout now instead of at the next tick.
    recompute();
}

// While either deduction gives no value, both boxes keep the last payout. They are written only
// when the text differs, since setting it on each tick would drop a selection the operator is
// making to copy the amount.
void FrmSettlement::recompute()
{
    if (!m_loaded)
        return;
    const auto d = deductionValue(m_deduction->text());
    const auto d1 = deductionValue(m_deduction1->text());
    if (!d || !d1)
        return;
    const QString payout = money::text(finalPayout(m_figures, *d, *d1));
    if (m_payout->text() != payout)
        m_payout->setText(payout);
    if (m_chequeAmount->text() != payout)
        m_chequeAmount->setText(payout);
}

// User input waits during the repaint, so the form cannot be changed or saved again while a
// settlement is being stored. Timers still fire, the one for recompute among them.
void FrmSettlement::setProgress(int v)
{
    m_steps.push_back(v);
    if (m_progress) {
        m_progress->setValue(v);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Does nothing while a statement is showing, and without a loaded bed only sends the focus to the
// room. Past the question, a refusal or an error leaves the form loaded and the button on for
// another try.
void FrmSettlement::save()
{
    if (!m_loaded || m_viewer) {
        if (!m_viewer)
            m_room->setFocus();
        return;
    }
    // No is the default answer, so a stray Enter does not settle the account.
    if (m_ctx.prompt->question(QString::fromLatin1(kSettleQuestion), Prompt::defaultTitle(),
                               PromptButtons::YesNo, PromptAnswer::No)
        != PromptAnswer::Yes)
        return;
    // The last keystroke can be up to 100 ms ahead of the timer, and the cheque amount read below
    // has to fit the deductions read with it.
    recompute();

    SettlementInput in;
    // Taken from the loaded figures, not from the room list, so the account settled is the one on
    // show.
    in.bed = m_figures.bed;
    in.deduction = m_deduction->text();
    in.deduction1 = m_deduction1->text();
    in.chequeNo = m_chequeNo->text();
    in.bankName = m_bank->text();
    in.chequeAmount = m_chequeAmount->text();

    m_steps.clear();
    QWidget* owner = m_ctx.navigator && m_ctx.navigator->frame() ? m_ctx.navigator->frame() : this;
    m_progress = createProgressWindow(QStringLiteral("FrmProgress"), owner);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->show();
    for (int v : {0, 5, 10, 15})
        setProgress(v);
    SettlementResult res;
    std::vector<ChatOffer> offers;
    try {
        // The tenant's confirmations are stored with the settlement, in one transaction; the
        // copy names the settlement's PDF, which the sender makes again when missing.
        Db::Transaction tx(*m_ctx.db);
        res = saveSettlement(*m_ctx.db, in, m_today, m_settings.intimationDays);
        if (res.status == SettlementStatus::Settled) {
            // The phone message and the mail carry the same reference. For bed 12 it is 12, a bar
            // and the day in ISO form.
            const RecordRef record{QLatin1String(kRecordSettlement),
                                   in.bed + u'|' + m_today.toString(Qt::ISODate)};
            Outbox outbox(m_ctx.clock->now());
            const QString text = settlementSmsText(res.figures.name, res.payout);
            // Only the path is worked out here; the file is written after the commit. The base
            // name must stay the same as the one given to showAndWriteDocument below, or the
            // messages would name another file.
            const QString pdf = documents::documentPath(m_ctx.programFolder, documents::DocumentKind::Settlement,
                                                      settlementFileBase(in.bed, m_today));
            TenantMessage m;
            m.kind = MessageKind::Settlement;
            m.name = res.figures.name;
            m.mobile = res.figures.mobile;
            m.bed = in.bed;
            m.text = text;
            // The same two values that settlementSmsText gets, in the same order.
            m.parameters = {res.figures.name, money::text(res.payout)};
            m.document = pdf;
            m.record = record;
            addTenantMessage(*m_ctx.db, m_ctx.settings, outbox, m);
            outbox.mail(MailSender::Settlement,
                        automaticMail(m_ctx.settings, res.figures.name, res.figures.email,
                                      QString::fromLatin1(kSettlementMailSubject),
                                      text + QStringLiteral("\r\n") + m_signature, {pdf}),
                        record);
            outbox.store(*m_ctx.db);
            // Copied out while the outbox exists; they are offered only after the commit.
            offers = outbox.chatOffers();
        }
        tx.commit();
    } catch (const DbError& e) {
        m_progress->close();
        // The window deletes itself on close, so the pointer is dropped to keep setProgress from
        // using it.
        m_progress = nullptr;
        m_ctx.prompt->critical(
            QStringLiteral("The account was not settled; nothing was changed and nothing was sent: ")
            + QString::fromUtf8(e.what()));
        return;
    }
    if (res.status != SettlementStatus::Settled) {
        m_progress->close();
        m_progress = nullptr;
        switch (res.status) {
        case SettlementStatus::NoAdmission:
            m_ctx.prompt->warning(noAdmissionMessage(in.bed));
            break;
        case SettlementStatus::BadDeduction:
            m_deduction->setFocus();
            break;
        case SettlementStatus::PayoutChanged:
            // Receipts or rent rows changed since the bed was loaded: show the figures as
            // they are now and let the operator save again.
            m_figures = res.figures;
            // The typed deductions stay, and showFigures works out the payout from them and the
            // new figures, so the next save sends the new amount.
            showFigures();
            m_chequeAmount->setFocus();
            break;
        default:
            break; // already settled: nothing to do
        }
        return;
    }
    for (int v : {20, 25, 30, 40, 45, 55})
        setProgress(v);
    m_figures = res.figures;
    m_payout->setText(money::text(res.payout));
    m_chequeAmount->setText(money::text(res.payout));
    // From here the stored payout stands. The repaints below let timers fire, and a tick would
    // work the amount out again.
    m_timer.stop();
    m_save->setEnabled(false);

    // The statement is shown at once; its file is written meanwhile, and its path is told
    // and the messages that attach it go once it is there.
    m_documentPath.clear();
    m_viewer = documents::showAndWriteDocument(
        m_ctx, documents::DocumentKind::Settlement, settlementFileBase(in.bed, m_today), *this, [this] { reset(); },
        [this](int v) { setProgress(v); },
        [this, bed = in.bed](const documents::DocumentResult& doc) {
            // Called when the writing has ended. The bed was captured by value because in belongs
            // to save, which may have returned by then.
            if (doc.ok) {
                m_documentPath = doc.path;
                m_ctx.prompt->plain(doc.path);
            } else {
                // The chat offers are moved before reset deletes the viewer. A viewer already
                // closed means the form has been reset and may hold another bed, so it is left
                // alone.
                if (m_viewer) {
                    documents::keepChatOffers(m_viewer, *m_whatsapp);
                    reset();
                }
                m_ctx.prompt->warning(QStringLiteral("The account of bed ") + bed
                                      + QStringLiteral(" is settled, but its document could not be made: ")
                                      + doc.error);
            }
            // Done after a failure too, as the settlement and its messages are already committed.
            sendStored(m_ctx);
        });
    if (m_steps.back() != 100)
        setProgress(100);
    m_progress->close();
    m_progress = nullptr;
    documents::offerChats(m_viewer, *m_whatsapp, std::move(offers));
    emit settled(in.bed);
    // Without a viewer there is no close to wait for, so the form is emptied now.
    if (!m_viewer)
        reset();
}

// Enter loads the selected bed and is consumed. The arrow keys load too, so stepping through the
// list shows the figures of each bed on the way.
bool FrmSettlement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_room && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            loadBed();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const bool handled = QWidget::eventFilter(watched, event);
            // The filter sees the key before the list has moved. Waiting for the event loop lets
            // loadBed read the new bed and not the old one.
            QTimer::singleShot(0, this, [this] { loadBed(); });
            return handled;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Stops the polling when the operator leaves; reset is what starts it again.
void FrmSettlement::goHome()
{
    m_timer.stop();
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// Selecting by code does not fire activated, hence the explicit load. An unlisted bed changes
// nothing in the loaded figures.
bool FrmSettlement::chooseBed(const QString& bed)
{
    if (!selectListed(m_room, bed))
        return false;
    loadBed();
    return true;
}

// Made without a parent, so ownership passes to the caller.
QWidget* createSettlementScreen(AppContext& ctx) { return new FrmSettlement(ctx); }

} // namespace kv::accounts
