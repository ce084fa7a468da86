#include "FrmNewParty.h"

#include "BedRows.h"
#include "TenantDocuments.h"

#include "ui/ScreenParts.h"
#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/FileNames.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "reports/Documents.h"
#include "ui/LimitBox.h"
#include "ui/ProgressWindow.h"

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

const QString kUpperName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ .");
const QString kMac = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:");
const QString kEmailChars = Chars::Alnum + QStringLiteral(".~!@#$%^&*()_-\\'|\"");
const QString kPolicyChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./[]()-_");

bool operatorMove(QEvent* e)
{
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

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
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return out.join(QStringLiteral(";;"));
}

void fillCombo(QComboBox* c, const QStringList& items)
{
    const QString text = c->currentText();
    c->clear();
    c->addItems(items);
    c->setEditText(text);
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: #1d2b44;"));
    return l;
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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(help);
    setFixedSize(1040, 570); // as the board: fits under the header bar on a 1366x768 screen

    for (const Field& f : m_fields)
        f.widget->installEventFilter(this);

    // Opening: operation text, dates, lists, the proposal, the key, the counts, the rooms check.
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kAdmissionOperation));
    const QDate today = m_ctx.today();
    m_formDate->setDate(today);
    m_joining->setDate(today);
    m_dob->setDate(today.addDays(-6600));
    fillLists();
    m_tabs->setCurrentIndex(0);
    try {
        m_signature = AutoTextLoa(*m_ctx.db);
    } catch (const std::exception&) {
        m_signature.clear();
    }
    QTimer::singleShot(0, this, [this] {
        try {
            if (m_ctx.db->first("SELECT 1 AS n FROM RoomGraph LIMIT 1").columnCount() == 0)
                m_ctx.prompt->info(QString::fromLatin1(kNoRooms));
        } catch (const std::exception&) {
        }
        m_formNo->setFocus();
    });
}

FrmNewParty::~FrmNewParty() = default;

void FrmNewParty::buildTab1(QWidget* page)
{
    auto* grid = new QGridLayout;
    int row = 0;
    int col = 0;
    auto place = [&](const QString& text, QWidget* w, const QString& column, int span = 1) {
        grid->addWidget(caption(text), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1, 1, span);
        m_fields.push_back({w, column});
        if (++col == 2 || span > 1) {
            col = 0;
            ++row;
        }
    };
    auto box = [](const char* name, int length, const QString& allowed) {
        auto* b = new LimitBox(length, allowed);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto combo = [](const char* name, bool editable, const QStringList& items = {}) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        return c;
    };
    auto date = [](const char* name) { return screenDateField(name); };

    m_formNo = combo("CmbFormNo", true);
    auto* formNoBox = new LimitBox(10, Chars::Digits);
    m_formNo->setLineEdit(formNoBox);
    m_formDate = date("DtpFromDate");
    m_name = box("TxtName", 250, Chars::Letters + QStringLiteral(" ."));
    auto* nationality = box("TxtNationality", 250, kUpperName);
    nationality->setText(QStringLiteral("INDIAN"));
    m_dob = date("DtpDOB");
    m_age = box("TxtAge", 2, Chars::Digits);
    m_email = box("TxtEmailID", 250, kEmailChars);
    m_mobile = box("TxtPrimaryMobile", 250, Chars::Digits);
    m_sex = combo("CmbSex", false, {QString(), QStringLiteral("F"), QStringLiteral("M")});
    m_whatsApp = box("TxtWhatsAppMobile", 250, Chars::Digits);
    m_bed = combo("CmballotedRoom", true);
    m_deposit = box("TxtDeposite", 250, Chars::Digits);
    m_rent = box("TxtRent", 250, Chars::Digits);
    m_joining = date("DTPJoiningDATE");
    m_bookedBy = combo("CmbBookedBy", true);
    m_ref = combo("CmbRef", true);
    m_refMobile = box("TxtRefMobile", 250, Chars::Digits);

    place(QStringLiteral("Form No"), m_formNo, QStringLiteral("FormNo"));
    place(QStringLiteral("Date"), m_formDate, QString());
    place(QStringLiteral("Name"), m_name, QStringLiteral("StudentName"));
    place(QStringLiteral("Nationality"), nationality, QStringLiteral("Nationality"));
    place(QStringLiteral("Birth Date"), m_dob, QString());
    place(QStringLiteral("Age"), m_age, QStringLiteral("Age"));
    place(QStringLiteral("Email ID"), m_email, QStringLiteral("EmailID"));
    place(QStringLiteral("Tele"), box("TxtTele", 250, Chars::Digits), QStringLiteral("Tele"));
    place(QStringLiteral("Mobile"), m_mobile, QStringLiteral("Mobile"));
    place(QStringLiteral("Sex"), m_sex, QStringLiteral("Sex"));
    place(QStringLiteral("Permanent Address"), box("TxtPerAdd", 250, QString()),
          QStringLiteral("PerAddress"));
    place(QStringLiteral("City"), combo("CmbCity", true), QStringLiteral("City"));
    place(QStringLiteral("State"), combo("CmbState", true), QStringLiteral("State"));
    place(QStringLiteral("Pin"), box("TxtPincode", 6, Chars::Digits), QStringLiteral("Pin"));
    place(QStringLiteral("WhatsApp Mobile"), m_whatsApp, QStringLiteral("WhatsappMobile"));
    place(QStringLiteral("Laptop MAC"), box("TxtLapMac1", 250, kMac), QStringLiteral("LaptopMacID"));
    place(QStringLiteral("Laptop MAC"), box("TxtLapMac2", 250, kMac), QStringLiteral("LaptopMacID1"));
    place(QStringLiteral("Mobile MAC"), box("TxtMobMac1", 250, kMac), QStringLiteral("MobileMACID"));
    place(QStringLiteral("Mobile MAC"), box("TxtMobMac2", 250, kMac), QStringLiteral("MobileMACID1"));
    place(QStringLiteral("Remarks"), box("TxtRemark", 250, QString()), QStringLiteral("Remarks"));
    place(QStringLiteral("PG No"), box("TxtPGNo", 250, Chars::Digits), QStringLiteral("PGNo"));
    place(QStringLiteral("Room No"), m_bed, QStringLiteral("RoomNo"));
    place(QStringLiteral("Deposit"), m_deposit, QStringLiteral("SecurityDeposit"));
    place(QStringLiteral("Rent"), m_rent, QStringLiteral("Rent"));
    place(QStringLiteral("Joining On"), m_joining, QString());
    place(QStringLiteral("Booked By"), m_bookedBy, QStringLiteral("BookedBy"));
    place(QStringLiteral("Ref"), m_ref, QStringLiteral("Reference"));
    place(QStringLiteral("Ref Mobile"), m_refMobile, QStringLiteral("RefMobile"));

    m_totalBookings = new QLabel;
    m_totalBookings->setObjectName(QStringLiteral("LblTotalBookings"));
    m_bookedByCount = new QLabel;
    m_bookedByCount->setObjectName(QStringLiteral("LblBookedByCount"));
    m_refCount = new QLabel;
    m_refCount->setObjectName(QStringLiteral("LblRefCount"));
    m_roomType = new QLabel;
    m_roomType->setObjectName(QStringLiteral("LblRoomType"));
    m_notice = new QLabel;
    m_notice->setObjectName(QStringLiteral("LblPreBooked"));
    m_notice->setStyleSheet(QStringLiteral("color: #b03000; font-weight: bold;"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_notice->setMinimumHeight(90); // four lines: name, mobile and date of a pre-booking

    auto* side = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Total Bookings"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold; color: #1d4f91;"));
    m_totalBookings->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; color: #1d4f91;"));
    side->addWidget(heading);
    side->addWidget(m_totalBookings);
    side->addSpacing(12);
    side->addWidget(caption(QStringLiteral("Room type:")));
    side->addWidget(m_roomType);
    side->addWidget(m_notice);
    side->addSpacing(12);
    side->addWidget(caption(QStringLiteral("Booked By")));
    side->addWidget(m_bookedByCount);
    side->addWidget(caption(QStringLiteral("Ref")));
    side->addWidget(m_refCount);
    side->addStretch();

    m_save = new QPushButton(QStringLiteral(" &Save"));
    m_save->setObjectName(QStringLiteral("CmdSave"));
    auto* home = new QPushButton(QStringLiteral(" &Home"));
    home->setObjectName(QStringLiteral("CmdHome"));
    auto* next = new QPushButton(QStringLiteral("&Next"));
    next->setObjectName(QStringLiteral("CmdNext1"));
    connect(m_save, &QPushButton::clicked, this, &FrmNewParty::save);
    connect(home, &QPushButton::clicked, this, &FrmNewParty::goHome);
    connect(next, &QPushButton::clicked, this, [this] {
        m_tabs->setCurrentIndex(1);
        m_parentName->setFocus();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(m_save);
    buttons->addWidget(home);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    auto* sideBox = new QWidget;
    sideBox->setFixedWidth(190);
    sideBox->setLayout(side);
    top->addWidget(sideBox);
    auto* v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addLayout(buttons);

    connect(m_bed, &QComboBox::activated, this, [this] { bedDetails(); });
    connect(m_bookedBy, &QComboBox::activated, this, [this] { showCount(m_bookedBy); });
    connect(m_ref, &QComboBox::activated, this, [this] { showCount(m_ref); });
}

void FrmNewParty::buildTab2(QWidget* page)
{
    auto* grid = new QGridLayout;
    auto box = [](const char* name, int length, const QString& allowed) {
        auto* b = new LimitBox(length, allowed);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto combo = [](const char* name, bool editable, const QStringList& items = {}) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        return c;
    };
    int row = 0;
    auto place = [&](int col, const QString& text, QWidget* w, const QString& column) {
        grid->addWidget(caption(text), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        m_fields.push_back({w, column});
        ++row;
    };
    auto title = [&](int col, const QString& text) {
        auto* l = new QLabel(text);
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1d4f91;"));
        grid->addWidget(l, row++, col * 2, 1, 2);
    };
    title(0, QStringLiteral("Parent"));
    m_parentName = box("TxtParentName", 250, kUpperName);
    place(0, QStringLiteral("Name"), m_parentName, QStringLiteral("ParentName"));
    place(0, QStringLiteral("Relation"), box("TxtParentRetion", 250, kUpperName),
          QStringLiteral("Relationship"));
    place(0, QStringLiteral("Mobile"), box("TxtParentMobile", 250, Chars::Digits),
          QStringLiteral("ParentMobileNo"));
    place(0, QStringLiteral("Email ID"), box("TxtParentEmailID", 250, kEmailChars),
          QStringLiteral("ParentEmail"));
    place(0, QStringLiteral("Tele"), box("TxtParentTele", 250, Chars::Digits), QStringLiteral("ParentTele"));
    place(0, QStringLiteral("Permanent Address"), box("TxtParentAddress", 250, QString()),
          QStringLiteral("ParentAddress"));
    place(0, QStringLiteral("City"), combo("cmbParentCity", true), QStringLiteral("ParentCity"));
    place(0, QStringLiteral("State"), combo("CmbParentState", true), QStringLiteral("ParentState"));
    place(0, QStringLiteral("Pin"), box("TxtParentPin", 6, Chars::Digits), QStringLiteral("ParentPin"));
    const int parentRows = row;
    row = 0;
    title(1, QStringLiteral("Local Guardian"));
    place(1, QStringLiteral("Name"), box("TxtGuardianName", 250, kUpperName),
          QStringLiteral("LocalGuardian"));
    place(1, QStringLiteral("Relation"), box("TxtGuardianRelation", 250, kUpperName),
          QStringLiteral("GuardianRelation"));
    place(1, QStringLiteral("Mobile"), box("TxtGuardianMobile", 250, Chars::Digits),
          QStringLiteral("GuardinMobileNo"));
    place(1, QStringLiteral("Email ID"), box("TxtGuardianEmailId", 250, kEmailChars),
          QStringLiteral("GuardianEmail"));
    place(1, QStringLiteral("Tele"), box("TxtGuardianTele", 250, Chars::Digits),
          QStringLiteral("GuardianTele"));
    place(1, QStringLiteral("Address"), box("TxtGuardianAddress", 250, QString()),
          QStringLiteral("GuardAddress"));
    place(1, QStringLiteral("City"), combo("cmbGuardianCity", true), QStringLiteral("GuardianCity"));
    place(1, QStringLiteral("State"), combo("CmbGuardianState", true), QStringLiteral("GuardianState"));
    place(1, QStringLiteral("Pin"), box("TxtGuardianPin", 6, Chars::Digits), QStringLiteral("GuardianPin"));
    row = std::max(row, parentRows) + 1;
    title(0, QStringLiteral("Medical Details"));
    const int medical = row;
    m_medical = combo("CmbMedical", false, {QStringLiteral("No"), QStringLiteral("Yes")});
    place(0, QStringLiteral("Medical Insurance "), m_medical, QStringLiteral("MedicalInsurance"));
    m_insurer = combo("CmbInsuranceCompany", true);
    place(0, QStringLiteral("Insurance Company"), m_insurer, QStringLiteral("MedicalInsuranceName"));
    m_cardName = box("TxtCardName", 250, kUpperName);
    place(0, QStringLiteral("Card Name"), m_cardName, QStringLiteral("NameonCard"));
    row = medical;
    place(1, QStringLiteral("Policy No"), box("TxtPolicyNo", 250, kPolicyChars),
          QStringLiteral("InsurancePolicyNo"));
    m_insuranceContact = box("TxtInsuranceContact", 250, Chars::Digits + QStringLiteral(" /-"));
    place(1, QStringLiteral("Contact No"), m_insuranceContact, QStringLiteral("InsuranceCompanyContact"));
    grid->setRowStretch(medical + 4, 1);

    auto* prev = new QPushButton(QStringLiteral("&Previous"));
    prev->setObjectName(QStringLiteral("CmdPrevious2"));
    auto* next = new QPushButton(QStringLiteral("&Next"));
    next->setObjectName(QStringLiteral("CmdNext2"));
    connect(prev, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(0); });
    connect(next, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(2); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(prev);
    buttons->addWidget(next);
    auto* v = new QVBoxLayout(page);
    v->addLayout(grid);
    v->addLayout(buttons);

    connect(m_insurer, &QComboBox::activated, this,
            [this] { m_insuranceContact->setText(insuranceContact(*m_ctx.db, m_insurer->currentText())); });
}

void FrmNewParty::buildTab3(QWidget* page)
{
    auto* grid = new QGridLayout;
    const auto& kinds = documentKinds();
    for (int i = 0; i < 6; ++i) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(caption(QString::fromLatin1(kinds[size_t(i)].caption)));
        auto* pic = new QLabel;
        pic->setObjectName(QString::fromLatin1(kinds[size_t(i)].picture));
        pic->setFixedSize(230, 170);
        pic->setAlignment(Qt::AlignCenter);
        pic->setStyleSheet(QStringLiteral("background: white; border: 1px solid #8a9ab0;"));
        m_pictures[size_t(i)] = pic;
        auto* browse = new QPushButton(QStringLiteral("&Browse"));
        browse->setObjectName(QString::fromLatin1(kinds[size_t(i)].button));
        browse->setFixedWidth(230);
        connect(browse, &QPushButton::clicked, this, [this, i] { pickDocument(i); });
        cell->addWidget(pic);
        cell->addWidget(browse);
        grid->addLayout(cell, i / 3, i % 3);
    }
    m_proofsStatus = new QLabel;
    m_proofsStatus->setObjectName(QStringLiteral("LblStatus"));
    auto* prev = new QPushButton(QStringLiteral("&Previous"));
    prev->setObjectName(QStringLiteral("CmdPrevious3"));
    m_save3 = new QPushButton(QStringLiteral(" &Save"));
    m_save3->setObjectName(QStringLiteral("CmdSave3"));
    auto* home = new QPushButton(QStringLiteral(" &Home"));
    home->setObjectName(QStringLiteral("CmdHome3"));
    connect(prev, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(1); });
    connect(m_save3, &QPushButton::clicked, this, &FrmNewParty::save);
    connect(home, &QPushButton::clicked, this, &FrmNewParty::goHome);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_proofsStatus);
    buttons->addStretch();
    buttons->addWidget(prev);
    buttons->addWidget(m_save3);
    buttons->addWidget(home);
    auto* v = new QVBoxLayout(page);
    v->addLayout(grid);
    v->addStretch();
    v->addLayout(buttons);
}

QWidget* FrmNewParty::field(const QString& name) const { return findChild<QWidget*>(name); }

void FrmNewParty::fillLists()
{
    Db& db = *m_ctx.db;
    auto fill = [&](std::initializer_list<const char*> names, ChoiceList list) {
        QStringList items;
        try {
            items = choiceList(db, list);
        } catch (const std::exception&) {
        }
        for (const char* n : names)
            fillCombo(findChild<QComboBox*>(QString::fromLatin1(n)), items);
    };
    fill({"CmbCity", "cmbParentCity", "cmbGuardianCity"}, ChoiceList::City);
    fill({"CmbState", "CmbParentState", "CmbGuardianState"}, ChoiceList::State);
    fill({"CmbBookedBy"}, ChoiceList::BookedBy);
    fill({"CmbRef"}, ChoiceList::Reference);
    fill({"CmbInsuranceCompany"}, ChoiceList::InsuranceCompany);
    try {
        fillCombo(m_bed, vacantBeds(db));
        m_bed->setEditText(QString());
        m_formNo->clear();
        m_formNo->setEditText(proposeFormNo(db, m_ctx.settings.startFormNo));
        m_totalBookings->setText(QString::number(admissionCount(db)));
    } catch (const std::exception&) {
    }
}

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
        computeAge();
    }
    return QWidget::eventFilter(watched, event);
}

void FrmNewParty::focusNext(QWidget* w)
{
    for (size_t i = 0; i + 1 < m_fields.size(); ++i) {
        if (m_fields[i].widget == w) {
            m_fields[i + 1].widget->setFocus();
            return;
        }
    }
}

void FrmNewParty::enterPressed(QWidget* w)
{
    if (w == m_formNo) {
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
        if (m_mobile->text().size() == 10)
            m_sex->setFocus();
    } else if (w == m_refMobile) {
        m_tabs->setCurrentIndex(1);
        m_parentName->setFocus();
    } else if (w == m_insuranceContact) {
        m_tabs->setCurrentIndex(2);
    } else {
        focusNext(w);
    }
}

void FrmNewParty::focusLeft(QWidget* w)
{
    if (w == m_formNo) {
        zeroFillFormNo();
    } else if (w == m_email) {
        const QString t = m_email->text();
        if (!t.contains(u'@') || !t.contains(u'.'))
            QTimer::singleShot(0, m_email, [e = m_email] { e->setFocus(); });
    } else if (w == m_mobile) {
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
    m_age->setText(QString::number(dates::age(m_dob->date(), m_formDate->date())));
}

void FrmNewParty::zeroFillFormNo()
{
    const QString filled = zeroFill(m_formNo->currentText());
    if (filled != m_formNo->currentText())
        m_formNo->setEditText(filled);
}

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
    m_notice->clear();
    try {
        const auto bed = findBed(*m_ctx.db, m_bed->currentText());
        if (!bed)
            return;
        m_deposit->setText(bed->advance);
        m_rent->setText(bed->rent);
        m_roomType->setText(bed->roomType);
        m_notice->setText(tenancy::preBookingNotice(*m_ctx.db, m_bed->currentText()));
    } catch (const std::exception&) {
    }
}

void FrmNewParty::bedsForSex()
{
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
        const int n = combo == m_bookedBy ? tenancy::bookedByCount(*m_ctx.db, combo->currentText())
                                          : referenceCount(*m_ctx.db, combo->currentText());
        (combo == m_bookedBy ? m_bookedByCount : m_refCount)
            ->setText(QStringLiteral("Total: ") + QString::number(n));
    } catch (const std::exception&) {
    }
}

void FrmNewParty::retrieveList()
{
    m_mode = m_mode == Mode::Update ? Mode::Update : Mode::Retrieve;
    const QString text = m_formNo->currentText();
    m_formNo->clear();
    try {
        m_formNo->addItems(activeFormNos(*m_ctx.db));
    } catch (const std::exception&) {
    }
    m_formNo->setEditText(text);
}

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
    for (size_t i = 0; i < 6; ++i)
        a.set(QString::fromLatin1(kinds[i].column), m_documents[i]);
    return a;
}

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
    connect(progress, &ProgressWindow::closed, this, [this] { m_tabs->setEnabled(true); });
    progress->show();
}

void FrmNewParty::endBusy(ProgressWindow* progress)
{
    progress->close();
    progress->deleteLater();
    m_tabs->setEnabled(true);
}

void FrmNewParty::loadAdmission()
{
    zeroFillFormNo(); // "12" loads 00012, as the field would show on leaving
    std::optional<LoadedAdmission> loaded;
    try {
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
            const auto data = path ? readDocument(*path, m_ctx.secrets.documentKey, &error) : std::nullopt;
            if (data) {
                showDocumentPicture(int(i), *data);
                m_proofsStatus->setText(QString::fromLatin1(kOpenedText));
            } else if (path && QFile::exists(*path)) {
                problems << error;
            }
        }
        progress->setValue(bars[i]);
    }
    m_loaded = std::move(loaded);
    enterUpdateMode();
    progress->setValue(100);
    endBusy(progress);
    if (!problems.isEmpty())
        m_ctx.prompt->warning(problems.join(u'\n'));
}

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
    if (!image.loadFromData(data))
        return;
    QLabel* pic = m_pictures[size_t(kind)];
    pic->setPixmap(
        QPixmap::fromImage(image.scaled(pic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool FrmNewParty::documentKeyMissing()
{
    if (!m_ctx.secrets.documentKey.isEmpty())
        return false;
    m_ctx.prompt->info(QString::fromLatin1(kNoDocumentKey), QStringLiteral("Information"));
    return true;
}

void FrmNewParty::pickDocument(int kind)
{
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
    if (data.isEmpty() || !image.loadFromData(data)) {
        m_ctx.prompt->warning(QStringLiteral("The file %1 is not a picture that can be shown. Nothing was "
                                             "stored.")
                                  .arg(QFileInfo(picked).fileName()));
        return;
    }
    const QString formNo = zeroFill(m_formNo->currentText().trimmed());
    if (!isFormNumber(formNo)) {
        m_ctx.prompt->warning(QStringLiteral("Please enter the form number (digits only) before adding "
                                             "documents."));
        return;
    }
    ProgressWindow* progress = createProgressWindow(QStringLiteral("FrmProgresss"), this);
    setBusy(progress);
    const QString name =
        documentFileName(formNo, QString::fromLatin1(documentKinds()[size_t(kind)].tag), picked);
    QString error;
    const auto stored = storeDocument(m_ctx.path(QStringLiteral("/Documents")), name, data,
                                      m_ctx.secrets.documentKey, &error);
    progress->setValue(100);
    endBusy(progress);
    if (!stored) {
        m_ctx.prompt->warning(error);
        return;
    }
    m_documents[size_t(kind)] = name;
    showDocumentPicture(kind, data);
    m_proofsStatus->setText(QString::fromLatin1(kStoredText));
}

void FrmNewParty::save()
{
    if (m_viewer)
        return;
    const std::array<QWidget*, 8> required = {m_name, m_email,   m_mobile, m_sex,
                                              m_bed,  m_deposit, m_rent,   m_bookedBy};
    for (QWidget* w : required) {
        if (textOf(w).trimmed().isEmpty()) {
            m_tabs->setCurrentIndex(0);
            w->setFocus();
            return;
        }
    }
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
        endBusy(progress);
        if (outcome.kind == SaveOutcome::Failed)
            m_ctx.prompt->critical(outcome.message);
        else
            m_ctx.prompt->warning(outcome.message);
        QWidget* back = outcome.kind == SaveOutcome::UnknownBed || outcome.kind == SaveOutcome::BedTaken
            ? static_cast<QWidget*>(m_bed)
            : static_cast<QWidget*>(m_formNo);
        m_tabs->setCurrentIndex(0);
        back->setFocus();
        return;
    }
    progress->setValue(40);
    const Admission& saved = outcome.saved;
    m_loaded = LoadedAdmission{outcome.rowId, saved, false};
    toFields(saved);
    enterUpdateMode();

    const reports::DocumentResult doc =
        reports::makeDocument(m_ctx, reports::DocumentKind::Application, applicationFileBase(saved),
                              [progress](int v) { progress->setValue(v); });
    progress->setValue(100);
    endBusy(progress);

    // The messages stored with the admission go now that its application is made.
    sendStored(m_ctx);

    if (!doc.ok) {
        m_ctx.prompt->warning(QStringLiteral("The admission is saved, but its application could not be made:"
                                             "\n%1")
                                  .arg(doc.error));
        return;
    }
    m_viewer = reports::showDocument(m_ctx, reports::DocumentKind::Application, this, [this] {
        // A fresh screen for the next admission.
        if (m_ctx.navigator && m_ctx.navigator->open(Screen::Admission))
            return;
        close();
    });
}

SaveOutcome FrmNewParty::saveWithMessages(const Admission& fields)
{
    // The welcome messages are stored with the admission, in one transaction; the e-mail names
    // the application's PDF, which the sender makes again from the record when it is missing.
    try {
        Db::Transaction tx(*m_ctx.db);
        SaveOutcome outcome =
            saveAdmission(*m_ctx.db, fields, m_mode == Mode::Update ? &*m_loaded : nullptr, m_ctx.today());
        if (!outcome.ok())
            return outcome;
        const Admission& saved = outcome.saved;
        const RecordRef record{QLatin1String(kRecordApplication), saved.formNo()};
        Outbox outbox(m_ctx.clock->now());
        outbox.mail(
            MailSender::Joining,
            automaticMail(m_ctx.settings, saved.name(), saved.email(), welcomeMailSubject(m_ctx.settings),
                          welcomeMailBody(saved, m_ctx.settings, m_signature),
                          {reports::documentPath(m_ctx.programFolder, reports::DocumentKind::Application,
                                                 applicationFileBase(saved))}),
            record);
        if (m_ctx.settings.smsOn)
            outbox.sms(saved.mobile(), welcomeSms(saved, m_ctx.settings), record);
        outbox.store(*m_ctx.db);
        tx.commit();
        return outcome;
    } catch (const DbError& e) {
        SaveOutcome failed;
        failed.kind = SaveOutcome::Failed;
        failed.message = QStringLiteral("The admission was not saved: ") + QString::fromUtf8(e.what());
        return failed;
    }
}

void FrmNewParty::goHome()
{
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
    else
        close();
}

QWidget* createAdmissionScreen(AppContext& ctx) { return new FrmNewParty(ctx); }

} // namespace kv::tenancy
