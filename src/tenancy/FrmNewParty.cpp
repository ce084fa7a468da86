/*
 * Runs the admission screen: three tabs on which a new tenant is entered, or an existing admission
 * is loaded and updated, together with six scanned proofs. The list m_fields ties widgets to
 * record columns, and reading, filling, the Enter order and the search for a missing value all
 * walk it, so its order matters. F2 switches to retrieving and F5 then loads the record; a load or
 * a successful save puts the screen in update mode, with m_loaded as the record to update. Picked
 * scans wait in memory until the save, which stores the admission and its messages in one
 * transaction. The stored messages are sent when the work on the application document reports its
 * result.
 */
#include "FrmNewParty.h"

#include "BedLookup.h"
#include "BedRows.h"
#include "TenantDocuments.h"

#include "ui/ScreenParts.h"
#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/FileNames.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "documents/Documents.h"
#include "ui/ChatOfferButton.h"
#include "ui/LimitBox.h"
#include "ui/ProgressWindow.h"
#include "ui/ScreenAccess.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::tenancy {
namespace {

// Switching to another window or opening a drop-down list also takes the focus away, but the
// operator has not left the field. Without this test, coming and going between programs would
// rerun the lookups and repeat the e-mail reminder.
bool operatorMove(QEvent* e)
{
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Other widgets give an empty text. A date field is one of them, which is why fromFields reads the
// three dates from their widgets.
QString textOf(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return {};
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            // Matches the whole text without regard to case, so "yes" would select an entry "Yes"
            // but "Ye" would not.
            const int i = c->findText(text, Qt::MatchFixedString);
            if (i >= 0) // a stored value the fixed list cannot show is passed over
                c->setCurrentIndex(i);
        }
    }
}

// "Desc|*.a;*.b|Desc|*.c" as the file dialog wants it: "Desc (*.a *.b);;Desc (*.c)".
QString dialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Takes the parts two at a time, description then patterns. A last description without
    // patterns is dropped: "A|*.a|B" has three parts, and the loop stops after the first pair.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return out.join(QStringLiteral(";;"));
}

void fillCombo(QComboBox* c, const QStringList& items)
{
    // Clearing wipes the typed text and adding items selects the first of them, so the text is
    // saved first and put back last. It need not be in the new list.
    const QString text = c->currentText();
    c->clear();
    c->addItems(items);
    c->setEditText(text);
}

} // namespace

FrmNewParty::FrmNewParty(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_chooser([](QWidget* p, const QString& filter) {
          return QFileDialog::getOpenFileName(p, QString(), QString(), dialogFilter(filter));
      })
{
    setObjectName(QStringLiteral("FrmNewParty"));
    setWindowTitle(QStringLiteral("New Tenant Addition or Existing Updation"));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    auto* p1 = new QWidget;
    auto* p2 = new QWidget;
    auto* p3 = new QWidget;
    buildTab1(p1);
    buildTab2(p2);
    buildTab3(p3);
    m_tabs->addTab(p1, QStringLiteral("Basic Information / Office"));
    m_tabs->addTab(p2, QStringLiteral("Family / Guardian Info / Medical Details"));
    m_tabs->addTab(p3, QStringLiteral("Proofs"));

    auto* help = new QLabel(QString::fromLatin1(kAdmissionHelp));
    help->setObjectName(QStringLiteral("LblHelp"));
    help->setStyleSheet(QStringLiteral("color: #1d4f91; font-style: italic;"));
    m_whatsapp = new ChatOfferButton;
    auto* foot = new QHBoxLayout;
    foot->addWidget(help, 1);
    foot->addWidget(m_whatsapp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(foot);
    setFixedSize(1040, 570); // as the board: fits under the header bar on a 1366x768 screen

    for (const Field& f : m_fields)
        f.widget->installEventFilter(this);
    // Has to follow the layout work above: tabOrder asks the tab widget which page holds a field,
    // and finds the buttons by name among the children of this screen.
    orderTabs(tabOrder());

    // Opening: operation text, dates, lists, the proposal, the key, the counts, the rooms check.
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kAdmissionOperation));
    const QDate today = m_ctx.today();
    m_formDate->setDate(today);
    m_joining->setDate(today);
    // A starting value that the operator overwrites: 6600 days are a little over 18 years (6600 /
    // 365.25 is about 18.07).
    m_dob->setDate(today.addDays(-6600));
    fillLists();
    m_tabs->setCurrentIndex(0);
    // Read once here and used in the body of each welcome mail. If it cannot be read, the mail
    // goes without it and the screen still opens.
    try {
        m_signature = AutoTextLoa(*m_ctx.db);
    } catch (const std::exception&) {
        m_signature.clear();
    }
    // Put off until the event loop runs, so the message box does not block the constructor. The
    // timer is tied to this screen and is dropped if the screen goes first.
    QTimer::singleShot(0, this, [this] {
        try {
            if (!hasBeds(*m_ctx.db))
                m_ctx.prompt->info(QString::fromLatin1(kNoRooms));
        } catch (const std::exception&) {
        }
        m_formNo->setFocus();
    });
}

FrmNewParty::~FrmNewParty() = default;

std::vector<QWidget*> FrmNewParty::tabOrder() const
{
    // Each tab's fields in Enter order (their visual order), then that tab's buttons.
    const std::array<QStringList, 3> buttons = {
        QStringList{QStringLiteral("CmdNext1"), QStringLiteral("CmdSave"), QStringLiteral("CmdHome")},
        QStringList{QStringLiteral("CmdPrevious2"), QStringLiteral("CmdNext2")},
        QStringList{QStringLiteral("CmdPrevious3"), QStringLiteral("CmdSave3"), QStringLiteral("CmdHome3")}};
    std::vector<QWidget*> order;
    for (int page = 0; page < 3; ++page) {
        // Within a page the fields keep their order in m_fields, so a new field has to be inserted
        // there at its visual position.
        for (const Field& f : m_fields)
            if (m_tabs->widget(page)->isAncestorOf(f.widget))
                order.push_back(f.widget);
        // The proof buttons come after the page's fields and before its navigation buttons.
        if (page == 2)
            for (const auto& kind : documentKinds())
                order.push_back(field(QString::fromLatin1(kind.button)));
        for (const QString& name : buttons[size_t(page)])
            order.push_back(field(name));
    }
    return order;
}

// Null when no child has that object name, so the names listed in tabOrder must match those given
// when the tabs are built.
QWidget* FrmNewParty::field(const QString& name) const { return findChild<QWidget*>(name); }

void FrmNewParty::fillLists()
{
    Db& db = *m_ctx.db;
    auto fill = [&](std::initializer_list<const char*> names, ChoiceList list) {
        QStringList items;
        // Each list has its own try: one that cannot be read leaves its combos without entries,
        // while the others are still filled.
        try {
            items = choiceList(db, list);
        } catch (const std::exception&) {
        }
        // The result is used without a test, so each name passed in must belong to an existing
        // combo box.
        for (const char* n : names)
            fillCombo(findChild<QComboBox*>(QString::fromLatin1(n)), items);
    };
    fill({"CmbCity", "cmbParentCity", "cmbGuardianCity"}, ChoiceList::City);
    fill({"CmbState", "CmbParentState", "CmbGuardianState"}, ChoiceList::State);
    fill({"CmbBookedBy"}, ChoiceList::BookedBy);
    fill({"CmbRef"}, ChoiceList::Reference);
    fill({"CmbInsuranceCompany"}, ChoiceList::InsuranceCompany);
    // One try covers the beds, the proposed form number and the count. A failure skips the steps
    // after it and keeps what was already filled.
    try {
        fillCombo(m_bed, vacantBeds(db));
        m_bed->setEditText(QString());
        m_formNo->clear();
        m_formNo->setEditText(proposeFormNo(db, m_ctx.settings.startFormNo));
        m_totalBookings->setText(QString::number(admissionCount(db)));
    } catch (const std::exception&) {
    }
}

// F2, F5 and Enter are consumed here. Focus changes are acted on and then passed on, because the
// widgets need them for their own drawing and editing.
bool FrmNewParty::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (w == m_formNo && key == Qt::Key_F2) {
            retrieveList();
            return true;
        }
        if (w == m_formNo && key == Qt::Key_F5) {
            // F5 loads when F2 has put the screen in Retrieve mode and a number is entered. In
            // other cases the key is swallowed without effect.
            if (m_mode == Mode::Retrieve && !m_formNo->currentText().isEmpty())
                loadAdmission();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed(w);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && operatorMove(event)) {
        focusLeft(w);
    } else if (event->type() == QEvent::FocusIn && w == m_age) {
        // Worked out again on each entry, so a changed birth or form date shows up even if Enter
        // was not used on the birth date.
        computeAge();
    }
    return QWidget::eventFilter(watched, event);
}

// Follows m_fields and not the tab order, so buttons are not reached this way. The last field, or
// a widget that is not in the list, keeps the focus.
void FrmNewParty::focusNext(QWidget* w)
{
    for (size_t i = 0; i + 1 < m_fields.size(); ++i) {
        if (m_fields[i].widget == w) {
            m_fields[i + 1].widget->setFocus();
            return;
        }
    }
}

// Decides where Enter leads. The fields with a branch of their own check something first or change
// the tab page; the rest go to the next field. Moving the focus also triggers focusLeft for the
// field being left, so the lookups there need no call from here.
void FrmNewParty::enterPressed(QWidget* w)
{
    if (w == m_formNo) {
        // A number being retrieved is expected to exist, so the duplicate check is skipped in that
        // mode. Otherwise a number in use keeps the cursor here.
        if (m_mode != Mode::Retrieve && checkFormNo())
            return;
        m_formDate->setFocus();
    } else if (w == m_name) {
        if (m_name->text().isEmpty())
            return;
        m_name->setText(m_name->text().toUpper());
        focusNext(w);
    } else if (w == m_dob) {
        computeAge();
        m_age->setFocus();
    } else if (w == m_mobile) {
        // Exactly ten characters move on; with nine or eleven the cursor stays.
        if (m_mobile->text().size() == 10)
            m_sex->setFocus();
    } else if (w == m_refMobile) {
        // The next field is on the second page, so the page is changed before the focus is set.
        m_tabs->setCurrentIndex(1);
        m_parentName->setFocus();
    } else if (w == m_insuranceContact) {
        m_tabs->setCurrentIndex(2);
    } else {
        focusNext(w);
    }
}

// Runs however the operator leaves a field: Enter, Tab or mouse. A lookup that fails here is
// passed over, so a database error does not stop the typing.
void FrmNewParty::focusLeft(QWidget* w)
{
    if (w == m_formNo) {
        zeroFillFormNo();
    } else if (w == m_email) {
        const QString t = m_email->text();
        if (!t.contains(u'@') || !t.contains(u'.')) {
            m_email->tellExpected();
            // The focus is still on its way to the next widget at this point. Setting it back from
            // the event loop lets that move finish first, so it does not override this one.
            QTimer::singleShot(0, m_email, [e = m_email] { e->setFocus(); });
        }
    } else if (w == m_mobile) {
        // The field m_whatsApp holds the tenant's number; the chat button is m_whatsapp, and the
        // two names differ only in one capital. The number is copied again each time the mobile
        // field is left.
        m_whatsApp->setText(m_mobile->text());
    } else if (w == m_sex) {
        bedsForSex();
    } else if (w == m_bed) {
        bedDetails();
    } else if (w == m_bookedBy) {
        showCount(m_bookedBy);
    } else if (w == m_ref) {
        try {
            m_refMobile->setText(referenceMobile(*m_ctx.db, m_ref->currentText()));
        } catch (const std::exception&) {
        }
        showCount(m_ref);
    } else if (w == m_medical) {
        // Another answer leaves the card name as it is.
        if (m_medical->currentText() == QLatin1String("Yes"))
            m_cardName->setText(m_name->text());
    } else if (w == m_insurer) {
        try {
            m_insuranceContact->setText(insuranceContact(*m_ctx.db, m_insurer->currentText()));
        } catch (const std::exception&) {
        }
    }
}

void FrmNewParty::computeAge()
{
    // The age counts to the form date and not to today, so an older admission shows the age at the
    // time of its form.
    m_age->setText(QString::number(dates::age(m_dob->date(), m_formDate->date())));
}

void FrmNewParty::zeroFillFormNo()
{
    const QString filled = zeroFill(m_formNo->currentText());
    // Written back only when padding changed something, so a number that is already complete is
    // not set again in the field.
    if (filled != m_formNo->currentText())
        m_formNo->setEditText(filled);
}

// True means that the number is taken and the operator has been told. An empty number or a failed
// lookup gives false and lets the entry go on. Padding comes first, so the number is compared in
// its filled form.
bool FrmNewParty::checkFormNo()
{
    zeroFillFormNo();
    try {
        if (!m_formNo->currentText().isEmpty() && activeFormNoInUse(*m_ctx.db, m_formNo->currentText())) {
            m_ctx.prompt->warning(QString::fromLatin1(kDuplicateFormNo));
            m_formNo->setFocus();
            return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

void FrmNewParty::bedDetails()
{
    // Cleared before the lookup, so the pre-booking notice of the bed chosen before does not stay
    // beside an unknown one.
    m_notice->clear();
    try {
        const auto bed = findBed(*m_ctx.db, m_bed->currentText());
        if (!bed)
            return;
        // The bed's advance is proposed as the tenant's deposit. Leaving the bed field again
        // replaces the deposit, rent and room type with the bed's values, including amounts
        // changed by hand.
        m_deposit->setText(bed->advance);
        m_rent->setText(bed->rent);
        m_roomType->setText(bed->roomType);
        m_notice->setText(tenancy::preBookingNotice(*m_ctx.db, m_bed->currentText()));
    } catch (const std::exception&) {
    }
}

void FrmNewParty::bedsForSex()
{
    // The bed already typed is kept even if the narrowed list does not contain it.
    const QString text = m_bed->currentText();
    m_bed->clear();
    try {
        m_bed->addItems(vacantBedsFor(*m_ctx.db, m_sex->currentText()));
    } catch (const std::exception&) {
    }
    m_bed->setEditText(text);
}

void FrmNewParty::showCount(QComboBox* combo)
{
    try {
        // Serves two combos: Booked By with its own count and label, any other with those of the
        // reference. A failed count leaves the old label standing.
        const int n = combo == m_bookedBy ? tenancy::bookedByCount(*m_ctx.db, combo->currentText())
                                          : referenceCount(*m_ctx.db, combo->currentText());
        (combo == m_bookedBy ? m_bookedByCount : m_refCount)
            ->setText(QStringLiteral("Total: ") + QString::number(n));
    } catch (const std::exception&) {
    }
}

void FrmNewParty::retrieveList()
{
    // An admission that is being updated stays so; listing the numbers must not turn the next save
    // into something else.
    m_mode = m_mode == Mode::Update ? Mode::Update : Mode::Retrieve;
    const QString text = m_formNo->currentText();
    m_formNo->clear();
    try {
        m_formNo->addItems(activeFormNos(*m_ctx.db));
    } catch (const std::exception&) {
    }
    m_formNo->setEditText(text);
}

// Builds the record from what the screen shows. Columns without a widget in m_fields, such as the
// document names, come from members, and picked scans are not part of it: they travel to the save
// in m_picked.
Admission FrmNewParty::fromFields() const
{
    Admission a;
    for (const Field& f : m_fields)
        if (!f.column.isEmpty())
            a.set(f.column, textOf(f.widget));
    a.formDate = m_formDate->date();
    a.dob = m_dob->date();
    a.joining = m_joining->date();
    const auto& kinds = documentKinds();
    // The position in documentKinds is the shared index of m_documents, m_pictures and m_picked,
    // so changing the order of the kinds moves all three together.
    for (size_t i = 0; i < 6; ++i)
        a.set(QString::fromLatin1(kinds[i].column), m_documents[i]);
    return a;
}

// Counterpart of fromFields. A date the record lacks leaves the date already shown, whereas
// document names are replaced even by empty ones, so none is carried over from another admission.
void FrmNewParty::toFields(const Admission& a)
{
    for (const Field& f : m_fields)
        if (!f.column.isEmpty())
            setTextOf(f.widget, a.get(f.column));
    if (a.formDate.isValid())
        m_formDate->setDate(a.formDate);
    if (a.dob.isValid())
        m_dob->setDate(a.dob);
    if (a.joining.isValid())
        m_joining->setDate(a.joining);
    const auto& kinds = documentKinds();
    for (size_t i = 0; i < 6; ++i)
        m_documents[i] = a.get(QString::fromLatin1(kinds[i].column));
}

void FrmNewParty::setBusy(ProgressWindow* progress)
{
    m_tabs->setEnabled(false);
    // Also opens the fields again when the progress window is closed by other means than endBusy,
    // so the screen cannot stay locked.
    connect(progress, &ProgressWindow::closed, this, [this] { m_tabs->setEnabled(true); });
    progress->show();
}

void FrmNewParty::endBusy(ProgressWindow* progress)
{
    progress->close();
    progress->deleteLater();
    m_tabs->setEnabled(true);
}

// Reads the record first and shows the progress window once it is found, so an unknown number or
// an error leaves the screen as it was. Then it fills the fields, opens the stored scans one by
// one and goes over to update mode.
void FrmNewParty::loadAdmission()
{
    zeroFillFormNo(); // "12" loads 00012, as the field would show on leaving
    std::optional<LoadedAdmission> loaded;
    try {
        // The qualified name picks the free function; unqualified, the call would find this method
        // of the same name.
        loaded = tenancy::loadAdmission(*m_ctx.db, m_formNo->currentText());
    } catch (const std::exception& e) {
        m_ctx.prompt->plain(QString::fromUtf8(e.what()));
        return;
    }
    if (!loaded) {
        m_ctx.prompt->info(
            QStringLiteral("No admission has the form number %1.").arg(m_formNo->currentText()));
        return;
    }
    ProgressWindow* progress = createProgressWindow(QStringLiteral("FrmProgresss"), this);
    setBusy(progress);
    progress->setValue(5);
    toFields(loaded->record);
    progress->setValue(10);
    const int bars[] = {15, 25, 30, 40, 45, 50};
    QStringList problems;
    for (size_t i = 0; i < 6; ++i) {
        m_pictures[i]->clear();
        if (!m_documents[i].isEmpty()) {
            QString error;
            const auto path = files::fileInside(m_ctx.path(QStringLiteral("/Documents")), m_documents[i]);
            // An empty path means that the stored name did not lead to a file in the Documents
            // folder; nothing is read then. The result is also empty when reading fails, with the
            // reason in error.
            const auto data = path ? readDocument(*path, m_ctx.secrets.documentKey, &error) : std::nullopt;
            if (data) {
                showDocumentPicture(int(i), *data);
                if (!m_pictures[i]->pixmap().isNull())
                    m_proofsStatus->setText(QString::fromLatin1(kOpenedText));
            } else if (path && QFile::exists(*path)) {
                // A file that is there but cannot be read is reported after the loop; a file that
                // is missing just leaves its picture empty.
                problems << error;
            }
        }
        progress->setValue(bars[i]);
    }
    // Set before the change to update mode, because a save in that mode needs the loaded record.
    m_loaded = std::move(loaded);
    enterUpdateMode();
    progress->setValue(100);
    endBusy(progress);
    if (!problems.isEmpty())
        m_ctx.prompt->warning(problems.join(u'\n'));
}

// Locks the form number, bed and sex, so an update cannot move the admission to another number or
// bed. The disabled number field no longer gets F2 or F5 either, so loading another admission
// takes a fresh screen.
void FrmNewParty::enterUpdateMode()
{
    m_mode = Mode::Update;
    m_formNo->setEnabled(false);
    m_bed->setEnabled(false);
    m_sex->setEnabled(false);
    m_save->setText(QStringLiteral("&Update"));
    m_save3->setText(QStringLiteral("&Update"));
}

void FrmNewParty::showDocumentPicture(int kind, const QByteArray& data)
{
    QImage image;
    // Bytes that are no picture leave the label as it is; loadAdmission clears it beforehand and
    // tests for an empty pixmap afterwards.
    if (!image.loadFromData(data))
        return;
    QLabel* pic = m_pictures[size_t(kind)];
    // Scaled to fit with its proportions kept: a 400 x 200 scan in a 100 x 100 label becomes 100 x
    // 50.
    pic->setPixmap(
        QPixmap::fromImage(image.scaled(pic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// True means that the operator has already been told, so the caller just returns.
bool FrmNewParty::documentKeyMissing()
{
    if (!m_ctx.secrets.documentKey.isEmpty())
        return false;
    m_ctx.prompt->info(QString::fromLatin1(kNoDocumentKey), QStringLiteral("Information"));
    return true;
}

void FrmNewParty::pickDocument(int kind)
{
    // Asked before the file dialog opens, so nobody picks a scan that could not be stored.
    if (documentKeyMissing())
        return;
    m_proofsStatus->setText(QString::fromLatin1(kPickingText));
    const QString picked = m_chooser(this, QString::fromLatin1(kPictureFilter));
    if (picked.isEmpty())
        return;
    QFile source(picked);
    QByteArray data;
    if (source.open(QIODevice::ReadOnly))
        data = source.readAll();
    QImage image;
    // Empty data covers a file that cannot be opened as well as an empty one. The test decodes the
    // picture, so a wrong file is refused here and not at the save.
    if (data.isEmpty() || !image.loadFromData(data)) {
        m_ctx.prompt->warning(QStringLiteral("The file %1 is not a picture that can be shown. Nothing was "
                                             "stored.")
                                  .arg(QFileInfo(picked).fileName()));
        return;
    }
    // Held until Save, which stores it under the saved form number.
    m_picked[size_t(kind)] = PickedScan{QFileInfo(picked).fileName(), data};
    showDocumentPicture(kind, data);
}

// Checks the entry, saves the record with its messages, turns the screen into an update of the
// saved row and then shows the application. A refused save returns early, with the fields and the
// picked scans kept for another try.
void FrmNewParty::save()
{
    // While the application is on show, another press of Save is ignored.
    if (m_viewer)
        return;
    const QString missing = firstMissingColumn(fromFields());
    if (!missing.isEmpty()) {
        for (const Field& f : m_fields) {
            if (f.column == missing) {
                m_tabs->setCurrentIndex(0);
                f.widget->setFocus();
                return;
            }
        }
    }
    // Keeps the rule that saveWithMessages relies on: in update mode it dereferences m_loaded
    // without a test.
    if (m_mode == Mode::Update && !m_loaded) {
        m_ctx.prompt->warning(QStringLiteral("No admission with this form number was loaded; nothing "
                                             "was saved."));
        return;
    }

    ProgressWindow* progress = createProgressWindow(QStringLiteral("FrmProgresss"), this);
    setBusy(progress);
    progress->setValue(0);
    const SaveOutcome outcome = saveWithMessages(fromFields());
    if (!outcome.ok()) {
        m_chatOffers.clear(); // made for a save that was undone
        endBusy(progress);
        if (outcome.kind == SaveOutcome::Failed)
            m_ctx.prompt->critical(outcome.message);
        else
            m_ctx.prompt->warning(outcome.message);
        // A problem with the bed sends the operator back to the bed, any other to the form number.
        // Both are on the first page.
        QWidget* back = outcome.kind == SaveOutcome::UnknownBed || outcome.kind == SaveOutcome::BedTaken
            ? static_cast<QWidget*>(m_bed)
            : static_cast<QWidget*>(m_formNo);
        m_tabs->setCurrentIndex(0);
        back->setFocus();
        return;
    }
    progress->setValue(40);
    const Admission& saved = outcome.saved;
    // From here on the screen stands for the stored row, so a later save updates it instead of
    // adding a second admission. The fields are filled from the saved record, which may differ
    // from what was typed.
    m_loaded = LoadedAdmission{outcome.rowId, saved, false};
    toFields(saved);
    enterUpdateMode();
    // Cleared after a successful save, so the same scans are not stored again by the next one.
    m_picked = {};
    if (outcome.scansStored > 0)
        m_proofsStatus->setText(QString::fromLatin1(kStoredText));

    // The application is shown at once; its file is written meanwhile. The messages stored
    // with the admission go once it is there (a click-to-chat one waits for the operator's
    // "Send on WhatsApp").
    m_viewer = documents::showAndWriteDocument(
        m_ctx, documents::DocumentKind::Application, applicationFileBase(saved), *this,
        [this] {
            // A fresh screen for the next admission.
            if (m_ctx.navigator && m_ctx.navigator->open(Screen::Admission))
                return;
            close();
        },
        [progress](int v) { progress->setValue(v); },
        [this](const documents::DocumentResult& doc) {
            // Sent whether or not the document could be made, because the admission and its
            // messages are already committed.
            sendStored(m_ctx);
            if (doc.ok)
                return;
            // The chat offers are handed to this screen's button before the viewer goes. Setting
            // the pointer to null lets Save work again.
            if (m_viewer) {
                documents::keepChatOffers(m_viewer, *m_whatsapp);
                m_viewer->hide();
                m_viewer->deleteLater();
                m_viewer = nullptr;
            }
            m_ctx.prompt->warning(
                QStringLiteral("The admission is saved, but its application could not be made:\n%1").arg(doc.error));
        },
        false);
    progress->setValue(100);
    endBusy(progress);
    // The exchange empties the member while handing the offers over, so they cannot be offered a
    // second time.
    documents::offerChats(m_viewer, *m_whatsapp, std::exchange(m_chatOffers, {}));
    if (!outcome.warnings.isEmpty())
        m_ctx.prompt->warning(outcome.warnings.join(u'\n'));
}

SaveOutcome FrmNewParty::saveWithMessages(const Admission& fields)
{
    // The welcome messages are stored with the admission, in its transaction; the e-mail names
    // the application's PDF, which the sender makes again from the record when it is missing.
    const auto storeMessages = [this](const Admission& saved) {
        // Ties the messages to the admission by its saved form number.
        const RecordRef record{QLatin1String(kRecordApplication), saved.formNo()};
        Outbox outbox(m_ctx.clock->now());
        outbox.mail(
            MailSender::Joining,
            automaticMail(m_ctx.settings, saved.name(), saved.email(), welcomeMailSubject(m_ctx.settings),
                          welcomeMailBody(saved, m_ctx.settings, m_signature),
                          {documents::documentPath(m_ctx.programFolder, documents::DocumentKind::Application,
                                                 applicationFileBase(saved))}),
            record);
        addTenantMessage(*m_ctx.db, m_ctx.settings, outbox, welcomeMessage(saved, m_ctx.settings, record));
        outbox.store(*m_ctx.db);
        // Set before the transaction has ended, so save has to clear it when the outcome is not
        // ok.
        m_chatOffers = outbox.chatOffers();
    };
    // A null record stands for a new admission, a loaded one for an update. The callback runs
    // within the save and works on the record as saved, not on the typed fields, so the messages
    // match what is stored.
    return saveAdmission(
        *m_ctx.db, fields, m_mode == Mode::Update ? &*m_loaded : nullptr, m_ctx.today(), m_picked,
        ScanStore{m_ctx.path(QStringLiteral("/Documents")), m_ctx.secrets.documentKey}, storeMessages);
}

// Without a navigator there is no home screen to show, so the window closes itself.
void FrmNewParty::goHome()
{
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
    else
        close();
}

// Made without a parent; the caller takes over the widget.
QWidget* createAdmissionScreen(AppContext& ctx) { return new FrmNewParty(ctx); }

} // namespace kv::tenancy
