/*
 * Takes a pre-booking for a bed: the user picks the bed, sees its occupant's details and enters
 * joining date, name, mobile and amount. The constructor builds the widgets and ends in reload(),
 * which blanks the form and reads the bed list. Choosing a bed runs showBedDetails(), and
 * eventFilter() makes Enter step from field to field until the last one calls save(). That method
 * passes the entries to AddDatatoSettels and acts on its outcome: a missing field gets the focus,
 * while a vanished bed or a success leads back to reload().
 */
#include "FrmPreBook.h"

#include "ui/ScreenParts.h"
#include "core/Dates.h"

#include "PreBooking.h"

#include "core/AppContext.h"
#include "ui/LimitBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace kv::tenancy {
namespace {

const QString kCapitals = Chars::Capitals + QLatin1Char(' ') + Chars::NameMarks;

// Names are kept in capitals: small letters typed are turned into capitals, anything else
// but letters, blanks, apostrophes and hyphens is refused.
class CapitalsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // input is a reference, so the capitals are written back into the field: "ravi" becomes
    // "RAVI". This has to come before the check, as small letters are not in kCapitals and would
    // be refused. Empty text is acceptable, so the field can be cleared.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        for (const QChar c : input)
            if (!kCapitals.contains(c))
                return Invalid;
        return Acceptable;
    }
};

// Digits with at most one decimal point.
class AmountValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // "12.5" has one point and passes; a second point, as in "12.5.", makes the text invalid and
    // the keystroke is refused.
    State validate(QString& input, int&) const override
    {
        int points = 0;
        for (const QChar c : input) {
            if (c == u'.')
                ++points;
            else if (c < u'0' || c > u'9')
                return Invalid;
        }
        return points <= 1 ? Acceptable : Invalid;
    }
};

// Return is the main key and Enter the one on the number pad. The type is tested first because an
// event filter sees events of every kind, and the cast is valid only for key events.
bool isEnter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

FrmPreBook::FrmPreBook(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FrmPreBook"));
    setWindowTitle(QLatin1String(kPreBookOperation));

    m_bed = new QComboBox;
    m_bed->setObjectName(QStringLiteral("CmballotedRoom"));
    m_bed->setEditable(false);
    m_bed->setMinimumWidth(160);
    m_joining = screenDateField("DtpToday");
    m_name = new LimitBox(kPreNameLength, kCapitals);
    m_name->setObjectName(QStringLiteral("TxtPreName"));
    m_name->setValidator(new CapitalsValidator(m_name));
    m_mobile = new LimitBox(kPreMobileLength, Chars::Digits);
    m_mobile->setObjectName(QStringLiteral("TxtPreMobile"));
    m_amount = new LimitBox(kPreAmountLength, Chars::Digits + QLatin1Char('.'));
    m_amount->setObjectName(QStringLiteral("TxtAmountPaid"));
    m_amount->setValidator(new AmountValidator(m_amount));

    auto* heading = screenHeading(QLatin1String(kPreBookOperation));

    auto* form = new QGridLayout;
    int r = 0;
    const auto row = [&](const char* text, QWidget* w) {
        form->addWidget(fieldCaption(QLatin1String(text)), r, 0);
        form->addWidget(w, r++, 1);
    };
    row("Room No", m_bed);
    row("Joining Date", m_joining);
    row("Name", m_name);
    row("Mobile", m_mobile);
    row("Amount Paid", m_amount);
    form->setColumnStretch(1, 1);
    // r is 5 after the five rows, so the empty row below them takes the spare height.
    form->setRowStretch(r, 1);

    m_occupantName = new QLabel;
    m_occupantName->setObjectName(QStringLiteral("LblName"));
    m_occupantMobile = new QLabel;
    m_occupantMobile->setObjectName(QStringLiteral("LblMobile"));
    m_leaving = new QLabel;
    m_leaving->setObjectName(QStringLiteral("LblLeavingOn"));
    m_joined = new QLabel;
    m_joined->setObjectName(QStringLiteral("LblJoinedOn"));
    auto* occupant = new QGroupBox;
    occupant->setObjectName(QStringLiteral("FraOccupant"));
    auto* occupantLay = new QVBoxLayout(occupant);
    for (QLabel* l : {m_occupantName, m_occupantMobile, m_leaving, m_joined}) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setMinimumWidth(240);
        occupantLay->addWidget(l);
    }
    occupantLay->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addSpacing(16);
    columns->addWidget(occupant);

    const SaveHomeButtons foot = saveHomeButtons();
    m_save = foot.save;
    m_home = foot.home;
    QHBoxLayout* buttons = foot.row;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 10, 16, 12);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addSpacing(6);
    lay->addLayout(columns, 1);
    lay->addLayout(buttons);
    setFixedSize(680, 280);

    // Only the input fields are watched. The list type is spelled out because the pointers have
    // different classes and no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_bed, m_joining, m_name, m_mobile, m_amount})
        w->installEventFilter(this);
    connect(m_bed, &QComboBox::activated, this, [this] { showBedDetails(); });
    connect(m_save, &QPushButton::clicked, this, &FrmPreBook::save);
    connect(m_home, &QPushButton::clicked, this, &FrmPreBook::goHome);
    // Comes last because it writes to the fields and captions created above.
    reload();
}

// Brings the form back to its starting state, at creation and after a save. The leaving caption is
// set here because clearCaptions() resets only the other three.
void FrmPreBook::reload()
{
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QLatin1String(kPreBookOperation));
    m_joining->setDate(m_ctx.today());
    m_name->clear();
    m_mobile->clear();
    m_amount->clear();
    clearCaptions();
    m_leaving->setText(QStringLiteral("Leaving on: "));
    m_bed->clear();
    try {
        m_bed->addItems(preBookBeds(*m_ctx.db));
    } catch (const DbError&) {
        // An unreadable bed list stays empty.
    }
    // Filling an empty combo box selects its first item. Without this line the first bed would
    // look chosen, and save() would book it though the user never picked one.
    m_bed->setCurrentIndex(-1);
    m_bed->setFocus();
}

void FrmPreBook::clearCaptions()
{
    m_occupantName->setText(QStringLiteral("Name: "));
    m_occupantMobile->setText(QStringLiteral("Mobile: "));
    m_joined->setText(QStringLiteral("Joined On : "));
}

void FrmPreBook::showBedDetails()
{
    if (m_bed->currentIndex() < 0) {
        m_bed->setFocus();
        return;
    }
    clearCaptions();
    PreBookBedInfo info;
    try {
        // If this throws, info keeps its default values and the captions are made from those, so
        // no details of the bed shown before remain.
        info = preBookBedInfo(*m_ctx.db, m_bed->currentText());
    } catch (const DbError&) {
        // The captions stay empty.
    }
    const PreBookCaptions c = preBookCaptions(info);
    m_occupantName->setText(c.name);
    m_occupantMobile->setText(c.mobile);
    m_leaving->setText(c.leaving);
    m_joined->setText(c.joined);
    m_joining->setFocus();
}

// Returning true consumes the key, so the field itself does not act on Enter as well. The bed box
// is handled apart because there Enter has to load the bed details before the focus moves on.
bool FrmPreBook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bed && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (m_bed->count() == 0)
            return false;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            showBedDetails();
            return true;
        }
        // Arrow keys move the choice; the combo box reports it through activated.
        return false;
    }
    if (!isEnter(event))
        return QWidget::eventFilter(watched, event);
    if (watched == m_joining)
        m_name->setFocus();
    else if (watched == m_name)
        m_mobile->setFocus();
    else if (watched == m_mobile)
        m_amount->setFocus();
    else if (watched == m_amount)
        save();
    else
        return QWidget::eventFilter(watched, event);
    return true;
}

void FrmPreBook::save()
{
    PreBookRequest request;
    // No selection is sent as an empty bed name.
    request.bed = m_bed->currentIndex() < 0 ? QString() : m_bed->currentText();
    request.joining = m_joining->date();
    request.name = m_name->text();
    request.mobile = m_mobile->text();
    request.amount = m_amount->text();
    PreBookOutcome outcome;
    try {
        outcome = AddDatatoSettels(*m_ctx.db, request);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The pre-booking could not be saved: ")
                               + QString::fromUtf8(e.what()));
        // Leaves without reload(), so the entries stay in place and the save can be tried again.
        return;
    }
    if (outcome.missing != PreBookField::None) {
        QWidget* field = nullptr;
        switch (outcome.missing) {
        case PreBookField::Bed:
            field = m_bed;
            break;
        case PreBookField::Name:
            field = m_name;
            break;
        case PreBookField::Mobile:
            field = m_mobile;
            break;
        case PreBookField::Amount:
            field = m_amount;
            break;
        case PreBookField::None:
            break;
        }
        // The message comes first and the focus after it, so the user returns to the field that
        // has to be filled.
        m_ctx.prompt->info(missingPreBookText(outcome.missing));
        if (field)
            field->setFocus();
        return;
    }
    if (outcome.result == PreBookResult::NoSuchBed) {
        m_ctx.prompt->critical(QStringLiteral("Room No ") + request.bed
                               + QStringLiteral(" is no longer there. Nothing was saved."));
        // The list on screen still holds the vanished bed, so it is read again; this clears the
        // other entries too.
        reload();
        return;
    }
    m_ctx.prompt->plain(QLatin1String(kPreBookUpdated));
    reload();
}

void FrmPreBook::goHome()
{
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

QWidget* createPreBookScreen(AppContext& ctx) { return new FrmPreBook(ctx); }

} // namespace kv::tenancy
