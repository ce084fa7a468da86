/*
 * Takes an advance or rent receipt for an occupied bed, new or corrected, and hands it to the
 * tenant. A round starts in reset, which puts the kind panel over the form; chooseKind uncovers
 * it, loadBed fills the account box, and save stores the receipt with its messages and then shows
 * the document over the screen. Closing that document leads back to reset. A correction goes
 * through startEdit and chooseSerial first, which set the serial and bed that updateSaveState
 * checks. Save and Edit stay off while no kind is chosen or a document is showing.
 */
#include "FrmReciepts.h"

#include "ReceiptHandOver.h"

#include "AmountInWords.h"
#include "FrmPaymentRequest.h"
#include "FrmStatementReview.h"

#include "tenancy/BedLookup.h"
#include "ui/ScreenParts.h"
#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "documents/Documents.h"
#include "ui/ChatOfferButton.h"
#include "ui/LimitBox.h"
#include "ui/ProgressWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::accounts {
namespace {

// The colour goes in at %1 and the rest is shared, so blinking changes the colour without changing
// the size of the text.
const char* const kFigureStyle = "font-size: 16px; font-weight: bold; color: %1;";

// Black is only a start value: showAccount repaints the figures white on the dark box, and the
// constructor reaches it through reset.
QLabel* figure(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(150);
    l->setStyleSheet(QString::fromLatin1(kFigureStyle).arg(QStringLiteral("black")));
    return l;
}

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Builds the form, then the kind panel on top of it, then the connections. The call to reset comes
// last because it touches most of the widgets made here; it also supplies the first contents, so
// opening the screen and refreshing it give the same state.
FrmReciepts::FrmReciepts(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FrmReciepts"));
    setWindowTitle(QStringLiteral("Reciepts"));

    m_date = screenDateField("DtpDate");
    m_room = new QComboBox;
    m_room->setObjectName(QStringLiteral("CmbRoomNo"));
    m_room->setMinimumWidth(180);
    m_amount = new LimitBox(9, Chars::Digits + QLatin1Char('.'));
    m_amount->setObjectName(QStringLiteral("TxtAmount"));
    m_number = new QLineEdit;
    m_number->setObjectName(QStringLiteral("TxtNo"));
    // The number is shown, not typed: save does not pass it on, and the missing focus policy keeps
    // it out of the tab order.
    m_number->setReadOnly(true);
    m_number->setFocusPolicy(Qt::NoFocus);
    m_serials = new QComboBox;
    m_serials->setObjectName(QStringLiteral("CmbSerialNo"));
    // Sits in the same grid cell as m_number; startEdit and reset swap which of the two is
    // visible.
    m_serials->hide();
    m_narration = new LimitBox(150, Chars::Alnum + QLatin1Char(' '));
    m_narration->setObjectName(QStringLiteral("TxtNarration"));
    m_kindCaption = screenHeading(QString());
    m_kindCaption->setObjectName(QStringLiteral("LblKind"));
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("LblName"));
    m_mobile = new QLabel;
    m_mobile->setObjectName(QStringLiteral("LblMobile"));
    m_words = new QLabel;
    m_words->setObjectName(QStringLiteral("LblWords"));
    m_words->setWordWrap(true);
    m_words->setMinimumHeight(44);
    m_words->setStyleSheet(QStringLiteral("font-style: italic; color: #1d4f91;"));

    auto* form = new QGridLayout;
    int r = 0;
    // Adds a caption and its field, then moves r down one row. An extra widget lands in the same
    // cell as the first, so one of the two has to be hidden.
    auto row = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        form->addWidget(new QLabel(caption), r, 0);
        form->addWidget(w, r, 1);
        if (extra)
            form->addWidget(extra, r, 1);
        ++r;
    };
    row(QStringLiteral("No"), m_number, m_serials);
    row(QStringLiteral("Date"), m_date);
    row(QStringLiteral("Room No"), m_room);
    row(QStringLiteral("Name"), m_name);
    row(QStringLiteral("Mobile"), m_mobile);
    row(QStringLiteral("Recieved Amount"), m_amount);
    row(QStringLiteral("Narration"), m_narration);
    // The seven rows above fill 0 to 6, so the words take row 7 across both columns and r becomes
    // 8. The stretch then falls on the empty row 8 and keeps the fields together at the top.
    form->addWidget(m_words, r++, 0, 1, 2);
    form->setColumnMinimumWidth(1, 320);
    form->setRowStretch(r, 1);

    m_receivable = figure("LblRecievable");
    m_received = figure("LblRecieved");
    m_balance = figure("LblBalance");
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("FraAccount"));
    box->setFrameShape(QFrame::Box);
    // A QLabel is itself a QFrame, so a plain QFrame rule would draw the border round the captions
    // and figures too. The object name limits it to the box and must match the one set above.
    box->setStyleSheet(QStringLiteral("QFrame#FraAccount { background: #23395d; border: 2px solid #1d4f91; }"
                                      "QFrame#FraAccount QLabel { color: white; }"));
    auto* g = new QGridLayout(box);
    const std::pair<const char*, QLabel*> figures[] = {
        {"Recievable", m_receivable}, {"Recieved", m_received}, {"Balance", m_balance}};
    int fr = 0;
    for (const auto& [caption, label] : figures) {
        g->addWidget(new QLabel(QLatin1String(caption)), fr, 0);
        g->addWidget(label, fr, 1);
        ++fr;
    }
    box->setFixedWidth(300);

    auto* side = new QVBoxLayout;
    side->addWidget(box);
    side->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addSpacing(16);
    columns->addLayout(side);

    m_save = button("CmdSave", QStringLiteral(" &Save"));
    m_edit = button("CmdEdit", QStringLiteral(" &Edit"));
    m_refresh = button("CmdRefresh", QStringLiteral("Re&fresh"));
    m_home = button("CmdHome", QStringLiteral(" &Home"));
    m_request = button("CmdPaymentRequest", QString::fromLatin1(kPaymentRequestTitle));
    // Decided once, when the screen is built; a UPI ID entered later shows the button only on a
    // newly made screen.
    m_request->setVisible(payeeOf(m_ctx.settings).enabled());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_request);
    bottom->addStretch();
    for (QPushButton* b : {m_save, m_edit, m_refresh, m_home})
        bottom->addWidget(b);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(14, 10, 14, 10);
    lay->addWidget(m_kindCaption, 0, Qt::AlignHCenter);
    lay->addLayout(columns, 1);
    lay->addLayout(bottom);
    // Wide enough for the document viewer's tool bar when it covers the screen, and whole
    // in the smallest window (1000x650) without scroll bars.
    setFixedSize(990, 520);

    // The kind panel covers the screen until a kind is chosen.
    m_kindPanel = new QFrame(this);
    m_kindPanel->setObjectName(QStringLiteral("PicKind"));
    m_kindPanel->setStyleSheet(
        QStringLiteral("QFrame#PicKind { background: #e4ebf5; border: 2px solid #1d4f91; }"));
    m_advanceBtn = button("CmdAdvance", QStringLiteral("&Advance"));
    m_rentBtn = button("CmdRent", QStringLiteral("&Rent"));
    m_kindHome = button("CmdKindHome", QStringLiteral(" &Home"));
    m_import = button("CmdImportStatement", QStringLiteral("&Import statement"));
    auto* kl = new QHBoxLayout(m_kindPanel);
    kl->addStretch();
    for (QPushButton* b : {m_advanceBtn, m_rentBtn, m_import, m_kindHome}) {
        b->setMinimumSize(140, 48);
        kl->addWidget(b);
    }
    // A saved receipt is shown over the screen with its own "Send on WhatsApp"; this one is
    // for a receipt whose document could not be shown, and the screen is back on this panel.
    m_whatsapp = new ChatOfferButton;
    m_whatsapp->setMinimumHeight(48);
    kl->addWidget(m_whatsapp);
    kl->addStretch();
    // The panel is in no layout but placed by hand over the form, so this has to come after
    // setFixedSize, when rect() is 990 by 520.
    m_kindPanel->setGeometry(rect());

    // These four send their keys through eventFilter, which moves Enter from field to field; the
    // amount also needs it for its focus-out.
    for (QWidget* w : std::initializer_list<QWidget*>{m_date, m_room, m_amount, m_narration})
        w->installEventFilter(this);
    // One tick every half second makes a full red and white cycle each second. showAccount starts
    // the timer only for a bed that owes.
    m_blink.setInterval(500);
    connect(&m_blink, &QTimer::timeout, this, &FrmReciepts::toggleBlink);
    connect(m_advanceBtn, &QPushButton::clicked, this, [this] { chooseKind(Series::Advance); });
    connect(m_rentBtn, &QPushButton::clicked, this, [this] { chooseKind(Series::Rent); });
    connect(m_kindHome, &QPushButton::clicked, this, &FrmReciepts::goHome);
    connect(m_import, &QPushButton::clicked, this, &FrmReciepts::importStatement);
    connect(m_request, &QPushButton::clicked, this, &FrmReciepts::showPaymentRequest);
    connect(m_home, &QPushButton::clicked, this, &FrmReciepts::goHome);
    connect(m_refresh, &QPushButton::clicked, this, &FrmReciepts::reset);
    connect(m_save, &QPushButton::clicked, this, &FrmReciepts::save);
    connect(m_edit, &QPushButton::clicked, this, &FrmReciepts::startEdit);
    // This signal comes from the operator's own choice, not from setCurrentIndex, so code that
    // selects a bed must call loadBed itself, as chooseBed and chooseSerial do.
    connect(m_room, &QComboBox::activated, this, [this](int) { loadBed(); });
    connect(m_serials, &QComboBox::activated, this, &FrmReciepts::chooseSerial);
    // Words of an earlier amount must not stand beside a new one: a change clears them, and
    // setWords writes them again when the field loses focus.
    connect(m_amount, &QLineEdit::textChanged, this, [this] { m_words->clear(); });

    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kReceiptsOperation));
    reset();
}

// Brings back the empty form with the kind panel up, for the constructor, for Refresh and for a
// closed document alike. Database errors on the way are swallowed so that the screen still comes
// up.
void FrmReciepts::reset()
{
    // This can run from the viewer's own close handler, so the viewer is hidden now and deleted
    // only once control is back in the event loop.
    if (m_viewer) {
        m_viewer->hide();
        m_viewer->deleteLater();
        m_viewer = nullptr;
    }
    m_room->clear();
    try {
        m_room->addItems(tenancy::occupiedBeds(*m_ctx.db));
    } catch (const DbError&) {
        // The list stays empty.
    }
    try {
        clearReceiptWorkTable(*m_ctx.db);
    } catch (const DbError&) {
        // Each save empties it again.
    }
    // Filling an empty combo box selects its first item; without this the first bed would look
    // chosen and save would accept it.
    m_room->setCurrentIndex(-1);
    m_date->setDate(m_ctx.today());
    m_amount->clear();
    m_narration->clear();
    m_number->clear();
    m_number->show();
    m_serials->clear();
    m_serials->hide();
    m_words->clear();
    m_name->clear();
    m_mobile->clear();
    m_account = ReceiptAccount{};
    // An empty serial means a new receipt. One left over from a correction would aim the next save
    // at the old record.
    m_editSerial.clear();
    m_editBed.clear();
    m_kindChosen = false;
    m_kindCaption->clear();
    // The caption doubles as the mode: updateSaveState compares it with "&Update", so it must be
    // back on Save before that call at the end.
    m_save->setText(QStringLiteral(" &Save"));
    showAccount();
    // Fetched once a round and kept for save, which hands it to the receipt's messages.
    m_signature = m_ctx.db ? AutoTextLoa(*m_ctx.db) : QString();
    m_kindPanel->setGeometry(rect());
    m_kindPanel->raise();
    m_kindPanel->show();
    // The panel has its own " &Home": two visible ones would make Alt+H only move the focus.
    m_home->hide();
    m_advanceBtn->setFocus();
    updateSaveState();
}

// Uncovers the form for one series and shows its next number. That number is a preview:
// saveReceipt gets the start number of the series, not this one, and save afterwards shows the
// number it reports back.
void FrmReciepts::chooseKind(Series s)
{
    m_series = s;
    m_kindChosen = true;
    m_kindPanel->hide();
    m_home->show();
    m_kindCaption->setText(s == Series::Advance ? QStringLiteral("Advance Reciept")
                                                : QStringLiteral("Rent Reciept"));
    std::optional<int> next;
    try {
        next = nextReceiptNumber(*m_ctx.db, s, startNumberFor(m_ctx.settings, s));
    } catch (const DbError&) {
    }
    m_number->setText(next ? shownNumber(*next) : QString());
    if (!next)
        m_ctx.prompt->warning(seriesFullMessage(s));
    updateSaveState();
    m_date->setFocus();
}

// Without a selected bed it leaves the screen as it is, so the statement import can call it
// unchecked. It ends in updateSaveState because, during a correction, another bed turns Update off
// and the receipt's own bed turns it on again.
void FrmReciepts::loadBed()
{
    const QString bed = m_room->currentText();
    if (m_room->currentIndex() < 0 || bed.isEmpty())
        return;
    try {
        m_account = loadReceiptAccount(*m_ctx.db, bed, m_ctx.today());
    } catch (const DbError&) {
        m_account = ReceiptAccount{};
        m_account.bed = bed;
    }
    m_name->setText(m_account.name);
    m_mobile->setText(m_account.mobile);
    showAccount();
    updateSaveState();
}

// An account without a bed blanks the three figures and stops the blink; one with a bed shows its
// amounts even when nothing is owed.
void FrmReciepts::showAccount()
{
    const bool any = !m_account.bed.isEmpty();
    m_receivable->setText(any ? money::text(m_account.receivable) : QString());
    m_received->setText(any ? money::text(m_account.received) : QString());
    m_balance->setText(any ? m_account.balanceText() : QString());
    // Starting again from white with the flag cleared keeps a blink that stopped in its red half
    // from leaving red figures behind.
    m_blinkRed = false;
    const QString white = QString::fromLatin1(kFigureStyle).arg(QStringLiteral("white"));
    m_received->setStyleSheet(white);
    m_balance->setStyleSheet(white);
    m_receivable->setStyleSheet(white);
    if (any && m_account.owes())
        m_blink.start();
    else
        m_blink.stop();
}

// Turns received and balance together while receivable stays white. As showAccount clears the
// flag, the first tick makes them red and the second white.
void FrmReciepts::toggleBlink()
{
    m_blinkRed = !m_blinkRed;
    const QString style =
        QString::fromLatin1(kFigureStyle).arg(m_blinkRed ? QStringLiteral("red") : QStringLiteral("white"));
    m_received->setStyleSheet(style);
    m_balance->setStyleSheet(style);
}

void FrmReciepts::setWords() { m_words->setText(typedAmountWords(m_amount->text())); }

// Switches the form to correcting: the serial list takes the place of the number. Both edit fields
// are emptied, so Update stays off until chooseSerial finds a receipt. The way back to a new
// receipt is through reset.
void FrmReciepts::startEdit()
{
    if (!m_kindChosen)
        return;
    m_serials->clear();
    try {
        m_serials->addItems(editableSerials(*m_ctx.db, m_series));
    } catch (const DbError&) {
    }
    m_serials->setCurrentIndex(-1);
    m_number->hide();
    m_serials->show();
    m_editSerial.clear();
    m_editBed.clear();
    m_save->setText(QStringLiteral("&Update"));
    updateSaveState();
    m_serials->setFocus();
}

// Loads a stored receipt into the form. The edit fields are emptied before the result is judged,
// so a cancelled or vanished receipt leaves Update off instead of aimed at the one picked before.
void FrmReciepts::chooseSerial(int index)
{
    if (index < 0)
        return;
    const QString serial = m_serials->itemText(index);
    StoredReceipt stored;
    EditLookup found = EditLookup::Missing;
    try {
        found = findReceiptForEdit(*m_ctx.db, serial, &stored);
    } catch (const DbError&) {
    }
    m_editSerial.clear();
    m_editBed.clear();
    if (found != EditLookup::Found) {
        m_ctx.prompt->warning(
            found == EditLookup::Cancelled
                ? QStringLiteral("Receipt ") + serial
                    + QStringLiteral(
                        " was cancelled when its tenant settled; a cancelled receipt cannot be edited.")
                : QStringLiteral("Receipt ") + serial + QStringLiteral(" is no longer stored."));
        updateSaveState();
        return;
    }
    m_editSerial = stored.serialNo;
    m_editBed = stored.bed;
    m_amount->setText(stored.amount);
    m_narration->setText(stored.narration);
    m_number->setText(shownNumber(stored.number));
    // Without a valid stored date the box keeps what it showed, and save takes the date from the
    // box.
    if (stored.paymentDate.isValid())
        m_date->setDate(stored.paymentDate);
    // The new amount has just cleared the words, and a change made by code brings no focus-out to
    // write them again.
    setWords();
    // The list holds occupied beds, so the receipt's bed may no longer be in it. The form then
    // shows no account, and with no room selected Update stays off although the serial is set. The
    // match ignores case, like the comparison in updateSaveState.
    const int at = m_room->findText(stored.bed, Qt::MatchFixedString);
    if (at < 0) {
        m_room->setCurrentIndex(-1);
        m_account = ReceiptAccount{};
        m_name->clear();
        m_mobile->clear();
        showAccount();
        m_ctx.prompt->critical(QString::fromLatin1(kUnableToRetrieve));
    } else {
        m_room->setCurrentIndex(at);
        loadBed();
    }
    updateSaveState();
}

// Has to run after any change to the kind, the mode, the room or the viewer, since nothing else
// recalculates the two buttons. With a stored bed of 12A, a room of 12a keeps Update on and 12B
// turns it off.
void FrmReciepts::updateSaveState()
{
    bool on = m_kindChosen && !m_viewer;
    // A correction is saved only onto its own bed: anything else would move the receipt.
    if (on && m_save->text() == QLatin1String("&Update"))
        on = !m_editSerial.isEmpty() && m_room->currentIndex() >= 0
            && m_room->currentText().compare(m_editBed, Qt::CaseInsensitive) == 0;
    m_save->setEnabled(on);
    m_edit->setEnabled(m_kindChosen && !m_viewer);
}

// The step is recorded even without a window. The window is then given time to repaint while user
// input is held back, so a click or key cannot start a second save in the middle of this one.
void FrmReciepts::setProgress(int v)
{
    m_steps.push_back(v);
    if (m_progress) {
        m_progress->setValue(v);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Works in three stages: check the form, store the receipt and its messages, show the document. A
// refusal or an error in the first two leaves the fields filled for another try; success ends in
// reset, at once or when the document is closed.
void FrmReciepts::save()
{
    // Enter in the narration calls this directly, so the state of the button has to be checked
    // here as well.
    if (!m_save->isEnabled())
        return;
    ReceiptInput in;
    in.series = m_series;
    in.bed = m_room->currentIndex() < 0 ? QString() : m_room->currentText();
    in.amount = m_amount->text();
    in.narration = m_narration->text();
    in.paymentDate = m_date->date();
    in.editing = m_editSerial;
    switch (checkReceiptInput(in)) {
    case ReceiptStatus::NoBed:
        m_room->setFocus();
        return;
    case ReceiptStatus::NoAmount:
        m_amount->setFocus();
        return;
    case ReceiptStatus::BadAmount:
        m_ctx.prompt->warning(QString::fromLatin1(kBadAmount));
        m_amount->setFocus();
        return;
    default:
        break;
    }

    m_steps.clear();
    QWidget* owner = m_ctx.navigator && m_ctx.navigator->frame() ? m_ctx.navigator->frame() : this;
    m_progress = createProgressWindow(QStringLiteral("FrmProgress"), owner);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->show();
    setProgress(0);
    setProgress(10);
    ReceiptSaveResult res;
    // Kept outside the block because the chats are offered only after the commit, when the outbox
    // no longer exists.
    std::vector<ChatOffer> offers;
    try {
        setProgress(15);
        // The tenant's confirmations are stored with the receipt, in one transaction; the copy
        // names the receipt's PDF, which the sender makes again from the record when missing.
        Db::Transaction tx(*m_ctx.db);
        res = saveReceipt(*m_ctx.db, in, startNumberFor(m_ctx.settings, m_series), m_ctx.today());
        // A refused receipt gets no messages; its status is answered after the block.
        if (res.status == ReceiptStatus::Saved) {
            Outbox outbox(m_ctx.clock->now());
            addReceiptMessages(m_ctx, res.receipt, m_signature, outbox);
            outbox.store(*m_ctx.db);
            offers = outbox.chatOffers();
        }
        tx.commit();
    } catch (const DbError& e) {
        m_progress->close();
        m_ctx.prompt->critical(QStringLiteral("The receipt was not saved, and nothing was sent: ")
                               + QString::fromUtf8(e.what()));
        return;
    }
    // The database can still refuse what checkReceiptInput let through, for instance when the
    // receipt under correction has gone since it was picked.
    if (res.status != ReceiptStatus::Saved) {
        m_progress->close();
        switch (res.status) {
        case ReceiptStatus::SeriesFull:
            m_ctx.prompt->warning(seriesFullMessage(m_series));
            break;
        case ReceiptStatus::BadAmount:
            m_ctx.prompt->warning(QString::fromLatin1(kBadAmount));
            break;
        case ReceiptStatus::EditGone:
            m_ctx.prompt->warning(
                QStringLiteral("Receipt ") + in.editing
                + QStringLiteral(" is no longer stored as a valid receipt; nothing was changed."));
            break;
        default:
            break;
        }
        return;
    }
    const SavedReceipt& saved = res.receipt;
    for (int v : {20, 25, 30, 35, 40, 45})
        setProgress(v);
    m_number->setText(shownNumber(saved.number));
    m_words->setText(saved.words);

    // The receipt is shown at once; its file is written meanwhile, and the messages that
    // attach it go once it is there.
    m_viewer = documents::showAndWriteDocument(
        m_ctx, documents::DocumentKind::Receipt, saved.documentKey, *this, [this] { reset(); },
        [this](int v) { setProgress(v); },
        [this, serialNo = saved.serialNo](const documents::DocumentResult& doc) {
            // Comes before the result is looked at: the messages were committed with the receipt,
            // so they go out even when the file failed.
            sendStored(m_ctx);
            if (doc.ok)
                return;
            // The chat offers move to the panel's button first, because reset deletes the viewer
            // that carries them. If the operator has already closed the viewer, the form may hold
            // the next receipt and is left alone.
            if (m_viewer) {
                documents::keepChatOffers(m_viewer, *m_whatsapp);
                reset();
            }
            m_ctx.prompt->warning(QStringLiteral("Receipt ") + serialNo
                                  + QStringLiteral(" is saved, but its document could not be made: ")
                                  + doc.error);
        });
    // The document step may have reported 100 itself. The list cannot be empty, since 0 was pushed
    // at the start.
    if (m_steps.back() != 100)
        setProgress(100);
    m_progress->close();
    m_progress = nullptr;
    documents::offerChats(m_viewer, *m_whatsapp, std::move(offers));
    // With the viewer up this turns Save and Edit off until reset removes it.
    updateSaveState();
    emit receiptSaved(saved.serialNo);
    // When no document is shown there is no close handler to wait for, so the form is emptied
    // here.
    if (!m_viewer)
        reset();
}

// Enter walks the form: date, room, amount, narration, then save. From the room it goes on only
// when a bed is selected, loading it on the way. The key is consumed even when the focus stays.
bool FrmReciepts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_date) {
                m_room->setFocus();
            } else if (watched == m_room) {
                if (m_room->currentIndex() >= 0) {
                    loadBed();
                    m_amount->setFocus();
                }
            } else if (watched == m_amount) {
                m_narration->setFocus();
            } else if (watched == m_narration) {
                save();
            }
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_amount) {
        setWords();
    }
    return QWidget::eventFilter(watched, event);
}

void FrmReciepts::goHome()
{
    m_blink.stop();
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// Selecting by code does not fire activated, so the bed is loaded explicitly. An unlisted bed
// leaves the shown account untouched.
bool FrmReciepts::chooseBed(const QString& bed)
{
    if (!selectListed(m_room, bed))
        return false;
    loadBed();
    return true;
}

// The dialog deletes itself on close, so m_collection is cleared by its destroyed signal and never
// outlives it. open returns at once, so the file is asked for with the review already on screen.
void FrmReciepts::importStatement()
{
    auto* review = new FrmStatementReview(m_ctx, this);
    review->setAttribute(Qt::WA_DeleteOnClose);
    if (m_statementChooser)
        review->setFileChooser(m_statementChooser);
    m_collection = review;
    connect(review, &QObject::destroyed, this, [this] { m_collection = nullptr; });
    // The account box shows the new figures once receipts are made.
    connect(review, &FrmStatementReview::receiptsCreated, this, [this] { loadBed(); });
    review->open();
    review->chooseAndLoad();
}

// Without a selected bed it only moves the focus to the room. The payee is read from the settings
// at this moment, unlike the button's visibility, which was fixed in the constructor.
void FrmReciepts::showPaymentRequest()
{
    const QString bed = m_room->currentIndex() >= 0 ? m_room->currentText() : QString();
    if (bed.isEmpty()) {
        m_room->setFocus();
        return;
    }
    std::optional<PaymentRequest> request;
    try {
        request = paymentRequestFor(*m_ctx.db, payeeOf(m_ctx.settings), bed, m_ctx.today());
    } catch (const DbError&) {
    }
    if (!request) {
        m_ctx.prompt->info(QStringLiteral("Nothing is due for bed ") + bed + QLatin1Char('.'));
        return;
    }
    auto* dialog = new FrmPaymentRequest(m_ctx, *request, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_collection = dialog;
    connect(dialog, &QObject::destroyed, this, [this] { m_collection = nullptr; });
    dialog->open();
}

// The screen comes back without a parent; the caller has to own it or give it one.
QWidget* createRecieptsScreen(AppContext& ctx) { return new FrmReciepts(ctx); }

} // namespace kv::accounts
