// The three tabs of FrmNewParty: its fields in Enter order, each with the characters it
// accepts and the TenantDetails column it fills, the side panel and the buttons.

#include "FrmNewParty.h"

#include "TenantDocuments.h"

#include "core/AppContext.h"
#include "ui/LimitBox.h"
#include "ui/ScreenParts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::tenancy {
namespace {

// Capitals, blank, point and the name marks, for names kept in capitals such as the nationality,
// the parent, the guardian and the name on the card. The tenant's own name box uses Chars::Letters
// instead, so it is not bound to this set.
const QString kUpperName = Chars::Capitals + QStringLiteral(" .") + Chars::NameMarks;
// A colon is the one separator in this set, so an address written with hyphens falls outside it.
const QString kMac = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:");
// The set limits which characters can occur, not their arrangement, and has no blank. The two
// escapes at its end stand for one character each, a backslash and a double quote.
const QString kEmailChars = Chars::Alnum + QStringLiteral(".~!@#$%^&*()_-\\'|\"");
const QString kPolicyChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./[]()-_");

// The label is made without a parent; it gets one when the layout holding it is installed on a
// page.
QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: #1d2b44;"));
    return l;
}

} // namespace

// Builds the widgets first, then places them, then adds the side panel and the buttons. The order
// of the place() calls matters twice, because it fixes both the position in the grid and the
// position in m_fields, which is the Enter order. Moving one call therefore shifts the fields
// after it and changes where Enter goes.
void FrmNewParty::buildTab1(QWidget* page)
{
    auto* grid = new QGridLayout;
    int row = 0;
    int col = 0;
    // Fills the grid from left to right with two fields to a row. A field takes two grid columns,
    // caption then widget, so col 0 means grid columns 0 and 1, and col 1 means 2 and 3. Form No
    // lands at row 0, col 0, Date at row 0, col 1, and Name starts row 1.
    auto place = [&](const QString& text, QWidget* w, const QString& column, int span = 1) {
        grid->addWidget(caption(text), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1, 1, span);
        m_fields.push_back({w, column});
        // The row ends after its second field, or at once after a widget wider than one cell,
        // since nothing fits beside that.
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
    // NoInsert keeps typed text out of the list. By default an editable QComboBox adds what was
    // typed when Enter is pressed, and Enter is the key that moves through this form. The editable
    // boxes on this tab are created with no items.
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
    // The combo box takes ownership of the new line edit and drops the one setEditable(true) had
    // given it. This way a form number typed by hand is held to digits and a length of 10, as in
    // the plain boxes.
    m_formNo->setLineEdit(formNoBox);
    m_formDate = date("DtpFromDate");
    m_name = box("TxtName", 250, Chars::Letters + QStringLiteral(" .") + Chars::NameMarks);
    auto* nationality = box("TxtNationality", 250, kUpperName);
    // A starting value that can be typed over. It is in capitals because the box accepts only
    // kUpperName.
    nationality->setText(QStringLiteral("INDIAN"));
    m_dob = date("DtpDOB");
    m_age = box("TxtAge", 2, Chars::Digits);
    m_email = box("TxtEmailID", 250, kEmailChars);
    // Only the tenant's address gets this hint; the parent and guardian e-mail boxes on the second
    // tab share the character set but not the expected form.
    m_email->setExpected(QString::fromLatin1(kEmailExpected));
    m_mobile = box("TxtPrimaryMobile", 250, Chars::Digits);
    // The blank first item becomes the current one when the list is filled, so a new form starts
    // with no sex chosen instead of silently showing F.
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
    // The three date fields are entered without a column. They still take their place in the Enter
    // order, but code that copies fields by column name cannot reach them and has to use
    // m_formDate, m_dob and m_joining.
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
    // The two laptop boxes share a caption, as do the two mobile ones below, so only the object
    // name and the column tell them apart.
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
    // The page is switched before the focus is set, because a field on a hidden page cannot take
    // the focus at once. m_parentName is created by buildTab2 and read here only at the click, so
    // this button needs the second tab to be built by then.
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
    // The fixed width keeps the entry fields from shifting when a count, a room type or a notice
    // changes its length.
    sideBox->setFixedWidth(190);
    sideBox->setLayout(side);
    top->addWidget(sideBox);
    auto* v = new QVBoxLayout(page);
    // The widgets had no parent until now. Adding the finished layouts to v, which belongs to the
    // page, makes them children of the page, and the page then owns them.
    v->addLayout(top);
    v->addLayout(buttons);

    // QComboBox sends activated for a choice by the user and not for setCurrentIndex() from code,
    // so filling the form by code does not start these lookups. The lambdas drop the index that
    // the signal carries and tell showCount() which box to count for.
    connect(m_bed, &QComboBox::activated, this, [this] { bedDetails(); });
    connect(m_bookedBy, &QComboBox::activated, this, [this] { showCount(m_bookedBy); });
    connect(m_ref, &QComboBox::activated, this, [this] { showCount(m_ref); });
}

// Parent on the left, guardian on the right and the medical details below both. The fields are
// appended to the same m_fields as those of buildTab1, so the order in which the two builders run
// decides which tab Enter visits first.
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
    // Unlike the place() of the first tab this one runs downwards: the caller names the left or
    // right half and row moves on by one. Enter therefore goes through the whole parent block
    // before the guardian block.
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
    // The title takes row 0 and the nine parent fields rows 1 to 9, so this is 10. It is kept
    // because row goes back to 0 for the guardian block beside it.
    const int parentRows = row;
    row = 0;
    title(1, QStringLiteral("Local Guardian"));
    place(1, QStringLiteral("Name"), box("TxtGuardianName", 250, kUpperName),
          QStringLiteral("LocalGuardian"));
    place(1, QStringLiteral("Relation"), box("TxtGuardianRelation", 250, kUpperName),
          QStringLiteral("GuardianRelation"));
    // The column name is a key and is used exactly as spelled here; a change on this side alone
    // would cut the field off from its column.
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
    // Starts below the longer of the two blocks and leaves one empty row as a gap. Both end at 10,
    // so the medical title goes to row 11 and its first field to row 12.
    row = std::max(row, parentRows) + 1;
    title(0, QStringLiteral("Medical Details"));
    const int medical = row;
    // "No" comes first and is therefore what a new form shows until something else is chosen.
    m_medical = combo("CmbMedical", false, {QStringLiteral("No"), QStringLiteral("Yes")});
    place(0, QStringLiteral("Medical Insurance "), m_medical, QStringLiteral("MedicalInsurance"));
    m_insurer = combo("CmbInsuranceCompany", true);
    place(0, QStringLiteral("Insurance Company"), m_insurer, QStringLiteral("MedicalInsuranceName"));
    m_cardName = box("TxtCardName", 250, kUpperName);
    place(0, QStringLiteral("Card Name"), m_cardName, QStringLiteral("NameonCard"));
    // Back to the first medical row, 12 here, so that Policy No stands beside Medical Insurance
    // and Contact No beside Insurance Company.
    row = medical;
    place(1, QStringLiteral("Policy No"), box("TxtPolicyNo", 250, kPolicyChars),
          QStringLiteral("InsurancePolicyNo"));
    m_insuranceContact = box("TxtInsuranceContact", 250, Chars::Digits + QStringLiteral(" /-"));
    place(1, QStringLiteral("Contact No"), m_insuranceContact, QStringLiteral("InsuranceCompanyContact"));
    // Row 16 lies below the last medical field in row 14 and holds nothing, so it takes up the
    // spare height and the fields stay together at the top.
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

    // Choosing a company replaces whatever stood in Contact No with the contact stored for that
    // company, including a number typed by hand.
    connect(m_insurer, &QComboBox::activated, this,
            [this] { m_insuranceContact->setText(insuranceContact(*m_ctx.db, m_insurer->currentText())); });
}

// Lays out one cell per document kind with a caption, a picture and a button. The loop index is
// the kind itself: the same number selects the entry of documentKinds(), the label in m_pictures
// and the argument of pickDocument(). Nothing is added to m_fields, so Enter order ends with the
// second tab.
void FrmNewParty::buildTab3(QWidget* page)
{
    auto* grid = new QGridLayout;
    const auto& kinds = documentKinds();
    // Six is also the size of m_documents and m_pictures, so a further kind means changing the
    // arrays together with this loop.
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
        // All six buttons read "Browse", so the description is what tells a screen reader which
        // document a button belongs to.
        browse->setAccessibleDescription(QString::fromLatin1(kinds[size_t(i)].caption));
        // The index is captured by value because the click comes long after the loop variable is
        // gone.
        connect(browse, &QPushButton::clicked, this, [this, i] { pickDocument(i); });
        cell->addWidget(pic);
        cell->addWidget(browse);
        // Three cells to a row: kind 2 ends the first row at column 2, and kind 4 goes to row 1,
        // column 1.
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
    // Runs the same save() as the button on the first tab, so either one saves the whole form and
    // not just its own page.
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

} // namespace kv::tenancy
