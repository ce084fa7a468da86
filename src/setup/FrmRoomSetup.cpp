/*
 * Runs the room screen: it takes a room's details, looks up the number when the operator leaves
 * that field, and writes the whole form back through RoomStore. The event filter drives most of
 * it, turning focus changes into help texts, a rent proposal and the room lookup, and Enter into a
 * step to the next field. Two modes share the same widgets: refresh() sets up an empty new room,
 * and showRoom() fills in a stored one and locks its number and persons. m_existing carries the
 * mode to save(), and m_pictureRef carries the picture from browsePicture() or showRoom(). A save
 * that succeeds ends in refresh(), so the next room starts empty.
 */
#include "FrmRoomSetup.h"

#include "RoomStore.h"

#include "ui/ScreenParts.h"
#include "core/AppContext.h"
#include "ui/LimitBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace kv::setup {
namespace {

// Tells a focus change inside the screen from one caused by switching windows or opening a popup.
// Without it, coming back from a message box would count as entering the field again and replace a
// rent just typed with the proposal. The event must be a focus event, because the cast does not
// check.
bool operatorMove(QEvent* e)
{
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Rent takes up to six digits as typed. A proposed or stored rent may carry a fraction; it can
// be shortened or replaced, but no decimal point is typed or pasted in.
class RentValidator final : public QValidator {
public:
    // The parent owns the validator, so it lives as long as the rent field it is made for.
    explicit RentValidator(QObject* parent) : QValidator(parent) {}
    // The next text given to the field may hold a decimal point.
    void allowPoint() { m_pointAllowed = true; }
    // Without a point, up to six digits pass, and so does empty text. With one point the text
    // passes only while the permission from allowPoint() lasts. A proposed "850.50" can be
    // shortened to "850.5" and "850."; at "850" the permission ends, and typing the point again is
    // refused. "1234567" is refused for its length, and two points are refused in any case.
    State validate(QString& input, int&) const override
    {
        int points = 0;
        for (const QChar c : input) {
            if (c == u'.')
                ++points;
            else if (c < u'0' || c > u'9')
                return Invalid;
        }
        if (points == 0) {
            if (input.size() > 6)
                return Invalid;
            // Text without a point uses up the permission, so a whole rent set by setRent() does
            // not leave the field open to a typed point later.
            m_pointAllowed = false;
            return Acceptable;
        }
        return points == 1 && m_pointAllowed ? Acceptable : Invalid;
    }

private:
    // Mutable because QValidator::validate() is const, yet the permission has to end during
    // validation.
    mutable bool m_pointAllowed = false;
};

// Shares of the bed list's width rather than pixels; the constructor scales them. The narrow
// entries belong to the blank spacer columns.
const int kColumnWidths[] = {90, 3, 200, 3, 100, 3};

} // namespace

// Builds the widgets, then the layouts, then the connections, and leaves all starting values to
// refresh(). A field added here also needs its place in the event filter list, entered(),
// enterPressed(), refresh(), showRoom() and save().
FrmRoomSetup::FrmRoomSetup(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_chooser(fileDialogChooser())
{
    setObjectName(QStringLiteral("FrmRoomSetup"));
    setWindowTitle(QStringLiteral("Room Details"));

    m_roomNo = new LimitBox(10, Chars::Alnum + QLatin1String(kRoomNoChars));
    m_roomNo->setObjectName(QStringLiteral("TxtRoomNo"));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("CmbRoomType"));
    m_type->setEditable(true);
    // A typed room type stays in the edit line and is not added to the list when Enter is pressed;
    // the list comes from the database alone.
    m_type->setInsertPolicy(QComboBox::NoInsert);
    m_persons = new LimitBox(2, Chars::Digits);
    m_persons->setObjectName(QStringLiteral("TxtNoofPersons"));
    m_advance = new LimitBox(8, Chars::Digits);
    m_advance->setObjectName(QStringLiteral("TxtAdvance"));
    m_rent = new LimitBox(16, Chars::Digits);
    m_rent->setObjectName(QStringLiteral("TxtRent"));
    m_rentRule = new RentValidator(m_rent);
    m_rent->setValidator(m_rentRule);
    m_facilities = new QPlainTextEdit;
    m_facilities->setObjectName(QStringLiteral("TxtFacilities"));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("TxtNotes"));
    for (QPlainTextEdit* e : {m_facilities, m_notes}) {
        // Tab moves on to the next field instead of putting a tab character in the text.
        e->setTabChangesFocus(true);
        e->setFixedHeight(62);
    }
    m_ladies = new QCheckBox(QStringLiteral("For Ladies"));
    m_ladies->setObjectName(QStringLiteral("ChkLadies"));
    m_negotiable = new QCheckBox(QStringLiteral("Negotiable ??"));
    m_negotiable->setObjectName(QStringLiteral("ChkNegotiable"));

    auto* heading = screenHeading(QStringLiteral("Room Details"));

    auto* form = new QGridLayout;
    int r = 0;
    // Adds a label and its field on the current row and moves r on. r is captured by reference, so
    // the rows added by hand below must advance it too.
    auto row = [&](const QString& text, QWidget* w) {
        form->addWidget(new QLabel(text), r, 0, Qt::AlignTop);
        form->addWidget(w, r, 1);
        ++r;
    };
    row(QStringLiteral("Room No"), m_roomNo);
    row(QStringLiteral("Room Type"), m_type);
    row(QStringLiteral("No of Person"), m_persons);
    auto* each = new QLabel(QStringLiteral("Each Accomadation"));
    each->setStyleSheet(QStringLiteral("font-weight: bold; color: #1d4f91;"));
    form->addWidget(each, r++, 1);
    row(QStringLiteral("Advance"), m_advance);
    row(QStringLiteral("Rent"), m_rent);
    row(QStringLiteral("Facilities"), m_facilities);
    row(QStringLiteral("Notes"), m_notes);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(m_ladies);
    ticks->addWidget(m_negotiable);
    ticks->addStretch();
    form->addLayout(ticks, r++, 1);
    // The empty row after the last one takes the spare height, which keeps the fields together at
    // the top.
    form->setRowStretch(r, 1);
    form->setColumnMinimumWidth(1, 300);

    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("PGLogo"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedSize(400, 300);
    m_picture->setStyleSheet(QStringLiteral("background: white; border: 1px solid #8a9ab0;"));
    m_beds = new QTreeWidget;
    m_beds->setObjectName(QStringLiteral("RouteGrid"));
    m_beds->setRootIsDecorated(false);
    m_beds->setAlternatingRowColors(true);
    m_beds->setHeaderLabels({QStringLiteral("Room No"), QStringLiteral(" "), QStringLiteral("Type"),
                             QStringLiteral(" "), QStringLiteral("Rent"), QStringLiteral(" ")});
    m_beds->setFixedSize(400, 300);
    int total = 0;
    for (int w : kColumnWidths)
        total += w;
    // The shares add up to 399, so the first column gets 376 * 90 / 399 = 84 pixels and the third
    // 188. Whole-number division rounds down, and the six columns take 372 of the 400 pixels, so
    // they fit with the scroll bar off.
    for (int c = 0; c < 6; ++c)
        m_beds->setColumnWidth(c, 376 * kColumnWidths[c] / total);
    m_beds->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Picture and bed list share one place and have the same fixed size, so switching between them
    // moves nothing else on the screen.
    m_view = new QStackedWidget;
    m_view->addWidget(m_picture);
    m_view->addWidget(m_beds);
    m_browse = new QPushButton(QStringLiteral("&Browse"));
    m_browse->setObjectName(QStringLiteral("AButton3"));
    m_viewImage = new QPushButton(QStringLiteral("&View Image"));
    m_viewImage->setObjectName(QStringLiteral("CmdViewImage"));
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Room Photo")));
    side->addWidget(m_view);
    auto* sideButtons = new QHBoxLayout;
    sideButtons->addWidget(m_browse);
    sideButtons->addWidget(m_viewImage);
    sideButtons->addStretch();
    side->addLayout(sideButtons);
    side->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addSpacing(16);
    columns->addLayout(side);

    m_helpPicture = makeHelpPicture();
    m_help = makeHelpLine();
    // Made without a text: refresh() names it Save, and showRoom() names it Update.
    m_save = new QPushButton;
    m_save->setObjectName(QStringLiteral("CmdSave"));
    m_refresh = new QPushButton(QStringLiteral("&Refresh"));
    m_refresh->setObjectName(QStringLiteral("AButton2"));
    m_home = new QPushButton(QStringLiteral(" &Home"));
    m_home->setObjectName(QStringLiteral("AButton1"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_helpPicture);
    bottom->addWidget(m_help, 1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_refresh);
    bottom->addWidget(m_home);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 8, 12, 8);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addLayout(columns);
    lay->addLayout(bottom);
    setFixedSize(900, 520); // whole in the smallest window (1000x650), without scroll bars

    // The fields watched for Enter and focus. The buttons are left out and keep their normal key
    // handling.
    for (QWidget* w : std::initializer_list<QWidget*>{m_roomNo, m_type, m_persons, m_advance, m_rent,
                                                      m_facilities, m_notes, m_ladies, m_negotiable})
        w->installEventFilter(this);
    m_rotator = new HelpRotator(m_help, this);
    connect(m_save, &QPushButton::clicked, this, &FrmRoomSetup::save);
    connect(m_browse, &QPushButton::clicked, this, &FrmRoomSetup::browsePicture);
    connect(m_viewImage, &QPushButton::clicked, this, &FrmRoomSetup::toggleView);
    connect(m_refresh, &QPushButton::clicked, this, &FrmRoomSetup::refresh);
    connect(m_home, &QPushButton::clicked, this, &FrmRoomSetup::goBack);
    // Has to come last, because it uses nearly all the widgets, the rent validator and the help
    // rotator made above.
    refresh();
}

void FrmRoomSetup::refresh()
{
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QStringLiteral("Room Additions...."));
    // Both values belong to the room shown before. If they stayed, the next save would pass a new
    // room to the store as an existing one, or give it the other room's picture.
    m_existing = false;
    m_pictureRef.clear();
    // Emptied before it is filled again, so that repeated refreshes do not list the types twice,
    // and types saved since then appear.
    m_type->clear();
    try {
        m_type->addItems(RoomStore(*m_ctx.db).roomTypes());
    } catch (const DbError&) {
        // The list stays empty; a type can still be typed.
    }
    // Filling an empty combo box selects its first entry; this clears the edit line so that no
    // type is taken without being chosen.
    m_type->setEditText(QString());
    m_roomNo->setText(QStringLiteral("0"));
    m_persons->clear();
    m_advance->setText(QStringLiteral("0"));
    m_rent->setText(QStringLiteral("0"));
    m_facilities->clear();
    m_notes->clear();
    m_ladies->setChecked(false);
    m_negotiable->setChecked(false);
    // Undoes the locks that showRoom() puts on a stored room.
    m_roomNo->setEnabled(true);
    m_persons->setEnabled(true);
    m_save->setText(QStringLiteral(" &Save      "));
    m_beds->clear();
    m_view->setCurrentWidget(m_picture);
    m_picture->clear();
    m_viewImage->setText(QStringLiteral("&View Image"));
    // A new room has no beds to list yet, so there is nothing to switch to.
    m_viewImage->hide();
    m_help->clear();
    m_helpPicture->setPixmap(helpImage(0, 40));
    m_helpImage = 0;
    m_rotator->restart();
    m_roomNo->setFocus();
}

// The way to put a rent into the field that may carry a fraction, used for proposals and stored
// rents.
void FrmRoomSetup::setRent(const QString& text)
{
    // Must come before setText(), because setting the text runs the validator, which would refuse
    // the point.
    static_cast<RentValidator*>(m_rentRule)->allowPoint();
    m_rent->setText(text);
}

QString FrmRoomSetup::room() const { return m_roomNo->text(); }

// A negative image number changes the text and leaves the picture and m_helpImage as they are.
void FrmRoomSetup::setHelp(const QString& text, int image)
{
    m_help->setText(text);
    if (image >= 0) {
        m_helpImage = image;
        m_helpPicture->setPixmap(helpImage(image, 40));
    }
}

// Shows the help for the field just entered; the texts for persons, advance, rent and ladies name
// the room typed so far.
void FrmRoomSetup::entered(QObject* f)
{
    if (f == m_roomNo) {
        setHelp(QStringLiteral("Please provide Room No"), -1);
    } else if (f == m_type) {
        setHelp(QStringLiteral("What is Room Type ? 2 Sharing ? 3 Sharing ? Deluxe ? AC ?"), 1);
    } else if (f == m_persons) {
        setHelp(
            QStringLiteral("How many perosns going to stay in room no ") + room()
                + QStringLiteral(" I will add Bed Number, you dont worry. Just provide me how many peoples."),
            0);
    } else if (f == m_advance) {
        setHelp(QStringLiteral("How much Advance you want to take from each person in Room No ") + room(), 1);
    } else if (f == m_rent) {
        setHelp(QStringLiteral("How much Rent you want to take from each person in Room No ") + room(), 0);
        // Worked out from the advance and persons at each entry. A proposal replaces what the
        // field holds, also in a stored room; an empty one leaves the rent alone.
        const QString proposal = proposedRent(m_advance->text(), m_persons->text());
        if (!proposal.isEmpty())
            setRent(proposal);
    } else if (f == m_facilities) {
        setHelp(QStringLiteral(" What are the facilities your going to provide ? AC, TV, Fridge, etc etc "),
                1);
    } else if (f == m_notes) {
        setHelp(QStringLiteral(
                    " What extra you want me to store in software ? this is only shown here no where else."),
                0);
    } else if (f == m_ladies) {
        setHelp(QStringLiteral(" Do you want me to resereve Room No ") + room()
                    + QStringLiteral(" for Ladies ? "),
                -1);
    } else if (f == m_negotiable) {
        setHelp(QStringLiteral(
                    " You like Negotiation ??? If you allow me to do then will book room in lower rate .."),
                -1);
    }
}

// Walks the fields in their order on the screen. In a stored room persons is locked and cannot
// take the focus, so Enter in the type goes straight to the advance. Enter in the last field
// saves.
void FrmRoomSetup::enterPressed(QObject* f)
{
    if (f == m_roomNo)
        m_type->setFocus();
    else if (f == m_type)
        (m_persons->isEnabled() ? static_cast<QWidget*>(m_persons) : m_advance)->setFocus();
    else if (f == m_persons)
        m_advance->setFocus();
    else if (f == m_advance)
        m_rent->setFocus();
    else if (f == m_rent)
        m_facilities->setFocus();
    else if (f == m_facilities)
        m_notes->setFocus();
    else if (f == m_notes)
        m_ladies->setFocus();
    else if (f == m_ladies)
        m_negotiable->setFocus();
    else if (f == m_negotiable)
        save();
}

// Watches the fields listed in the constructor. Enter is consumed here, so in the two text areas
// it moves on and adds no line break. Focus events are only observed and still reach the field.
bool FrmRoomSetup::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed(watched);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (operatorMove(event))
            entered(watched);
        break;
    case QEvent::FocusOut:
        // No lookup once the operator is going back, or when the number is locked because its room
        // is loaded already.
        if (watched == m_roomNo && operatorMove(event) && !m_leaving && m_roomNo->isEnabled()) {
            // A click moves the focus while the mouse button is still down. Loading a room
            // locks fields, perhaps the one under the mouse, and a widget locked while it
            // holds the press keeps the mouse from every other widget: load after the click.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, this, [this] {
                    // Tested again because this runs later: by then the screen may be closing or
                    // the number may have been locked.
                    if (!m_leaving && m_roomNo->isEnabled())
                        leaveRoomNo();
                });
            else
                leaveRoomNo();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Looks up the number and loads its room if there is one. An unknown number leaves the form as
// typed, in new-room mode. save() calls this too when the store reports that the number is taken.
void FrmRoomSetup::leaveRoomNo()
{
    if (isBlankRoomNumber(m_roomNo->text())) {
        // Back into the field once the focus change under way is over.
        QTimer::singleShot(0, m_roomNo, [box = m_roomNo] { box->setFocus(); });
        return;
    }
    std::optional<LoadedRoom> found;
    try {
        found = RoomStore(*m_ctx.db).find(m_roomNo->text());
    } catch (const DbError&) {
        // A failed lookup is treated like an unknown number: the screen stays as it is, without a
        // message.
        return;
    }
    if (found)
        showRoom(*found);
}

// Puts a stored room on the screen and turns it to update mode. refresh() is the way back out of
// this mode.
void FrmRoomSetup::showRoom(const LoadedRoom& room)
{
    m_existing = true;
    m_beds->clear();
    for (const BedLine& bed : room.beds) {
        auto* item =
            new QTreeWidgetItem(m_beds, {bed.fullBedNo, QString(), bed.type, QString(), bed.rent, QString()});
        item->setIcon(0, QIcon(bedIcon()));
    }
    m_view->setCurrentWidget(m_beds);
    // The persons shown are the number of beds found, so a room with three beds shows 3.
    m_persons->setText(QString::number(room.beds.size()));
    m_persons->setEnabled(false);
    const RoomDetails& d = room.details;
    m_roomNo->setText(d.roomNo);
    // Locked so that a later save is for the room that was loaded, and so that leaving the field
    // does not look it up again.
    m_roomNo->setEnabled(false);
    m_viewImage->setText(QStringLiteral("&View Image"));
    m_viewImage->show();
    m_save->setText(QStringLiteral("&Update"));
    m_type->setEditText(d.roomType);
    // Set through setRent() because a stored rent may carry a fraction.
    setRent(d.rent);
    m_advance->setText(d.advance);
    m_facilities->setPlainText(d.facilities);
    m_notes->setPlainText(d.notes);
    m_ladies->setChecked(d.ladies);
    m_negotiable->setChecked(d.negotiable);
    if (d.imageRef.isEmpty())
        m_picture->clear();
    else
        showPicture(m_picture, picturePath(m_ctx.programFolder, d.imageRef));
    // The stored picture stays with the room unless another one is chosen.
    m_pictureRef = d.imageRef;
}

// The button names the view that a click leads to, not the one on show.
void FrmRoomSetup::toggleView()
{
    if (m_view->currentWidget() == m_beds) {
        m_view->setCurrentWidget(m_picture);
        m_viewImage->setText(QStringLiteral("View Grid"));
    } else {
        m_view->setCurrentWidget(m_beds);
        m_viewImage->setText(QStringLiteral("&View Image"));
    }
}

// Copies the chosen picture into place at once, but the room gets its reference only with the next
// save.
void FrmRoomSetup::browsePicture()
{
    // The picture is named after the room, so the room number comes first.
    if (roomKey(m_roomNo->text()).isEmpty()) {
        m_roomNo->setFocus();
        return;
    }
    // A missing chooser counts as a cancelled dialog.
    const QString chosen = m_chooser ? m_chooser(this, QString::fromLatin1(kPictureFilter)) : QString();
    if (chosen.isEmpty())
        return;
    // The namespace is spelled out because the class has its own pictureReference() without
    // arguments, which would hide this function.
    const QString ref = setup::pictureReference(m_roomNo->text(), chosen);
    QString error;
    // The copy comes before any change on the screen. When it fails, m_pictureRef still holds the
    // previous reference, and a save keeps that one.
    if (!copyPicture(chosen, picturePath(m_ctx.programFolder, ref), &error)) {
        m_ctx.prompt->critical(QStringLiteral("The room picture could not be copied; the old one is kept.\n")
                               + error);
        return;
    }
    m_view->setCurrentWidget(m_picture);
    // Only a loaded room shows this button, so only there does its text have to follow the switch
    // to the picture.
    if (m_existing)
        m_viewImage->setText(QStringLiteral("View Grid"));
    showPicture(m_picture, chosen);
    m_pictureRef = ref;
}

// Collects the form and lets the store decide; the form is emptied only when the result is Saved.
// After any other result or a database error nothing is cleared, so the operator can correct and
// try again.
void FrmRoomSetup::save()
{
    if (isBlankRoomNumber(m_roomNo->text())) {
        m_roomNo->setFocus();
        return;
    }
    RoomDetails d;
    d.roomNo = m_roomNo->text();
    d.roomType = m_type->currentText();
    d.rent = m_rent->text();
    d.advance = m_advance->text();
    d.facilities = m_facilities->toPlainText();
    d.notes = m_notes->toPlainText();
    d.imageRef = m_pictureRef;
    d.ladies = m_ladies->isChecked();
    d.negotiable = m_negotiable->isChecked();
    RoomSaveResult result;
    try {
        // Persons go along as typed text, and m_existing tells the store whether the room was
        // loaded or is new.
        result = RoomStore(*m_ctx.db).save(d, m_persons->text(), m_existing);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The room could not be saved: ") + QString::fromUtf8(e.what()));
        return;
    }
    switch (result) {
    case RoomSaveResult::NoRoomNumber:
        m_roomNo->setFocus();
        return;
    case RoomSaveResult::TooManyPersons:
        m_ctx.prompt->critical(QLatin1String(kTooManyPersons));
        return;
    // The lookup fills the form from the stored room, so the values typed for the new one are
    // replaced and the next save is an update.
    case RoomSaveResult::AlreadyExists:
        // The number belongs to a room already: show that room rather than add it twice.
        leaveRoomNo();
        return;
    case RoomSaveResult::Saved:
        // Before the message, because refresh() empties the help line and moves the focus to the
        // room number, which brings up its own help text.
        refresh();
        m_help->setText(QStringLiteral("Hoooorrrreeeeyyyyyy new data is saved and ready to use. "));
        return;
    }
}

void FrmRoomSetup::goBack()
{
    // Set before another screen opens, since that takes the focus away and would otherwise start a
    // room lookup on the way out.
    m_leaving = true;
    if (!m_ctx.navigator)
        return;
    // When the System screen does not open, the home screen is shown instead.
    if (!m_ctx.navigator->open(kv::Screen::System))
        m_ctx.navigator->showHome();
}

QWidget* createRoomSetupScreen(AppContext& ctx) { return new FrmRoomSetup(ctx); }

} // namespace kv::setup
