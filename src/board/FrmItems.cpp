/*
 * Runs the home board: the bed grid with its counters and search field, three tickers, the screen
 * buttons and the way out of the program. The constructor builds the widgets and queues load(),
 * which goes through numbered steps on zero-delay timers so that the event loop can paint in
 * between. fillGrid() brings the model, the counters and the leaving ticker up to date together,
 * for the first load and for the sorted view. A search holds row indexes into the model, so it has
 * to run again after each refill. Once startExit() has set m_exiting, other navigation from the
 * board is refused while a timer leads to the backup and the end of the program.
 */
#include "FrmItems.h"

#include "BoardArt.h"
#include "BoardModel.h"
#include "BoardSearch.h"

#include "ui/AXScrolling.h"
#include "BoardMessages.h"
#include "messaging/Delivery.h"
#include "backup/BackupActions.h"
#include "core/BedTotals.h"
#include "core/Db.h"
#include "ui/ChatOfferButton.h"
#include "ui/MainWindow.h"
#include "ui/ProgressWindow.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::board {
namespace {

// Bar values for the first five timer ticks of the exit. At 100 ms a tick the bar reaches 45 after
// about half a second, and the sixth tick starts the backup.
constexpr std::array<int, 5> kExitSteps = {5, 15, 25, 35, 45};

// The grid gives its columns the board's relative widths whatever its size.
class BoardTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // The base class lays out the view first; the columns are then fitted to the new size.
    void resizeEvent(QResizeEvent* e) override
    {
        QTableView::resizeEvent(e);
        fitColumns();
    }

private:
    // Shares the width out by the units of dataColumns(), 1533 in all. With 766 pixels a unit is
    // just under half a pixel: "Name" with 250 units gets 124 pixels, and a spacer, which would
    // round down to 0, gets 1.
    void fitColumns()
    {
        int units = 0;
        for (const GridColumn& c : dataColumns())
            units += c.width + kSpacerWidth;
        // The viewport follows only after this event; the scroll bar is always there.
        const int avail = contentsRect().width() - verticalScrollBar()->sizeHint().width() - 1;
        // A view narrower than its scroll bar would give a negative width; it is taken as 0.
        const double px = double(std::max(avail, 0)) / units;
        for (int i = 0; i < kDataColumns; ++i) {
            setColumnWidth(BoardModel::gridColumn(i), int(dataColumns()[size_t(i)].width * px));
            setColumnWidth(BoardModel::gridColumn(i) + 1, std::max(1, int(kSpacerWidth * px)));
        }
    }
};

// The rows a search found keep their state colours and get a dark frame around them.
class FoundFrame : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Each cell draws its own piece of the frame: lines above and below in every column, the left
    // edge in the first and the right edge in the last. Together they make one frame around the
    // row.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The normal cell comes first, so that its background does not cover the frame.
        QStyledItemDelegate::paint(p, option, index);
        if (!index.data(BoardModel::kFoundRole).toBool())
            return;
        // The pen is three pixels wide and reaches one pixel to either side of its line. The inset
        // keeps the upper and lower lines within the cell, where the neighbouring rows do not
        // paint over them.
        const QRect r = option.rect.adjusted(0, 1, 0, -2);
        // The painter is shared with the cells drawn after this one, so the pen is put back at the
        // end.
        p->save();
        p->setPen(QPen(QColor(20, 30, 140), 3));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0)
            p->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == kGridColumns - 1)
            p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }
};

// The box has no parent yet; it gets one from the layout it is added to.
QLabel* colourBox(const QColor& c)
{
    auto* box = new QLabel;
    box->setFixedSize(16, 16);
    box->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #d0d8e0;").arg(c.name()));
    return box;
}

} // namespace

// The constructor makes the buttons from this table, left to right. A new entry also needs the
// array size raised, here and in the declaration. The ampersand in a caption marks the access key.
const std::array<BoardButton, 8>& boardButtons()
{
    static const std::array<BoardButton, 8> buttons = {{
        {"CmdNewAddmission", "&New Addmission", Screen::Admission},
        {"CmdReciept", "Re&ciept", Screen::Receipts},
        {"CmdPreBook", "&Pre-Book", Screen::PreBook},
        {"CmdSettlements", "Se&ttlements", Screen::Settlement},
        {"CmdIntimation", "&Intimation", Screen::Intimation},
        {"CmdReports", "&Reports", Screen::Reports},
        {"CmdEmail", "&Ema&il", Screen::DesktopMail},
        {"CmdSystem", "Syste&m", Screen::System},
    }};
    return buttons;
}

// Builds all the widgets but reads no bed data; that is left to load(). Most members are made
// without a parent and get one through the layouts. The backup panel is different: it is a direct
// child outside every layout, so that it can lie over the grid. A null navigator is allowed and
// leaves the screen buttons disabled.
FrmItems::FrmItems(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_grid(new BoardTable), m_model(new BoardModel(this)),
      m_leaving(new AXScrolling), m_dues(new AXScrolling), m_birthdays(new AXScrolling),
      m_panel(new QWidget(this)), m_panelPath(new QLabel)
{
    setObjectName(QStringLiteral("FrmItems"));
    setWindowTitle(QStringLiteral("Items"));
    // The grid takes the room the main window gives; the rows above and below it keep theirs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(4);

    auto* counters = new QWidget;
    counters->setObjectName(QStringLiteral("PnlCounters"));
    // Without this attribute a plain QWidget does not paint the background its style sheet gives
    // it.
    counters->setAttribute(Qt::WA_StyledBackground);
    counters->setStyleSheet(QStringLiteral("#PnlCounters { background: #17324f; border-radius: 3px; }"
                                           "QLabel { font-weight: bold; }"));
    auto* counterRow = new QHBoxLayout(counters);
    counterRow->setContentsMargins(10, 4, 10, 4);
    // Also creates the find field, which fillGrid() and the Ctrl+F shortcut use without a null
    // test.
    buildCounters(counterRow);
    lay->addWidget(counters);

    m_grid->setObjectName(QStringLiteral("GridBeds"));
    m_grid->setAccessibleName(QStringLiteral("Beds")); // the grid has no caption of its own
    m_grid->setModel(m_model);
    // The view does not take ownership of a delegate, so the grid is made its parent to have it
    // deleted.
    m_grid->setItemDelegate(new FoundFrame(m_grid));
    m_grid->setAlternatingRowColors(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->setWordWrap(false);
    // The columns are fitted to the width, so there is nothing to scroll sideways.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A steady viewport width keeps the proportional columns inside it.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // Stops the user from dragging columns; fitColumns() can still set their widths from code.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setMinimumSectionSize(1); // the spacer columns are very narrow
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setStyleSheet(
        QStringLiteral("QTableView { background: white; alternate-background-color: #e8eef6;"
                       " gridline-color: #c8d0da; color: black; }"));
    // The stretch of 1 gives the grid the spare height.
    lay->addWidget(m_grid, 1);
    // With this policy the grid sends a signal with the position in its viewport, which bedMenu()
    // turns into a row.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &FrmItems::bedMenu);

    m_leaving->setObjectName(QStringLiteral("TickerLeaving"));
    m_leaving->setForeColor(3);
    m_leaving->setText(QString());
    m_dues->setObjectName(QStringLiteral("TickerDues"));
    m_dues->setForeColor(1);
    m_dues->setText(QString());
    m_birthdays->setObjectName(QStringLiteral("TickerBday"));
    m_birthdays->setForeColor(6);
    m_birthdays->setText(QString());
    lay->addWidget(m_leaving);
    lay->addWidget(m_dues);
    auto* bdayRow = new QHBoxLayout;
    bdayRow->setSpacing(4);
    bdayRow->addWidget(m_birthdays, 1);
    for (size_t i = 0; i < m_cakes.size(); ++i) {
        auto* cake = new QLabel;
        cake->setObjectName(QStringLiteral("PicCake%1").arg(i + 1));
        cake->setPixmap(cakePicture(kTickerHeightPx - 1));
        // The cakes stay hidden until showBirthdays() has something to show, also when the day's
        // messages cannot be read.
        cake->hide();
        m_cakes[i] = cake;
        bdayRow->addWidget(cake);
    }
    lay->addLayout(bdayRow);
    connect(m_birthdays, &AXScrolling::focusEntered, this, &FrmItems::birthdayFocus);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    for (const BoardButton& b : boardButtons()) {
        auto* btn = new QPushButton(QString::fromLatin1(b.caption));
        btn->setObjectName(QString::fromLatin1(b.objectName));
        const Screen screen = b.screen;
        // A screen that is not part of this build cannot be opened: its button stays off.
        btn->setEnabled(m_ctx.navigator && m_ctx.navigator->canOpen(screen));
        connect(btn, &QPushButton::clicked, this, [this, screen] { openScreen(screen); });
        buttonRow->addWidget(btn);
        // The list is kept so that startExit() can disable every button in it, Exit included.
        m_buttons.push_back(btn);
    }
    auto* exitBtn = new QPushButton(QStringLiteral("&Exit  "));
    exitBtn->setObjectName(QStringLiteral("CmdExit"));
    connect(exitBtn, &QPushButton::clicked, this, &FrmItems::startExit);
    buttonRow->addWidget(exitBtn);
    m_buttons.push_back(exitBtn);
    lay->addLayout(buttonRow);

    // Kept out of sight on purpose; its access key still answers.
    auto* greetings = new QPushButton(QStringLiteral("&Greetings"), this);
    greetings->setObjectName(QStringLiteral("CmdGreetings"));
    // Moved away rather than hidden, because Qt does not answer the access key of a hidden button.
    greetings->setGeometry(-1000, -1000, 100, 30); // above and left of the board, whatever its size
    connect(greetings, &QPushButton::clicked, this,
            [this] { m_ctx.prompt->info(QString::fromLatin1(kGreetingsUnavailable)); });

    // The black panel that covers the grid while the exit backup runs.
    m_panel->setObjectName(QStringLiteral("PnlBackup"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#PnlBackup { background: black; } QLabel { color: white; }"));
    auto* panelLay = new QVBoxLayout(m_panel);
    auto* panelLine = new QLabel(QString::fromLatin1(kBackupPanelLine));
    panelLine->setObjectName(QStringLiteral("LblBackup"));
    panelLine->setAlignment(Qt::AlignCenter);
    QFont big = panelLine->font();
    big.setPointSize(16);
    big.setBold(true);
    panelLine->setFont(big);
    m_panelPath->setObjectName(QStringLiteral("LblBackupPath"));
    m_panelPath->setAlignment(Qt::AlignCenter);
    panelLay->addStretch();
    panelLay->addWidget(panelLine);
    panelLay->addWidget(m_panelPath);
    panelLay->addStretch();
    // Its place is not set here: startExit() lays it over the grid at the size the grid has then.
    m_panel->hide();

    // One tick at a time: advanceExit() starts the timer again for as long as steps remain.
    m_exitTimer.setSingleShot(true);
    m_exitTimer.setInterval(100);
    connect(&m_exitTimer, &QTimer::timeout, this, &FrmItems::advanceExit);

    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it and starts a new search.
        m_find->selectAll();
    });

    // Queued, not called, so the constructor returns first. Whoever made the board can still
    // connect to loadFinished before the load begins, as leaveThroughExit() does.
    QTimer::singleShot(0, this, &FrmItems::load);
}

// Fills the line above the grid: four counters, the find field with its result text, and the
// colour legend. Two of the labels also act as buttons through eventFilter().
void FrmItems::buildCounters(QHBoxLayout* row)
{
    // The order fixes the indexes of m_counters: 0 total, 1 vacant, 2 leaving, 3 occupied.
    // fillGrid() writes by these numbers, and eventFilter() knows the total by index 0.
    const std::array<const char*, 4> names = {"LblTotal", "LblVacant", "LblWillVacant", "LblOccupied"};
    const std::array<QColor, 4> colours = {QColor(Qt::white), QColor(255, 60, 60), QColor(255, 255, 0),
                                           QColor(0, 255, 0)};
    for (size_t i = 0; i < names.size(); ++i) {
        auto* l = new QLabel(i == 0 ? QStringLiteral("Total : 0") : QStringLiteral("0"));
        l->setObjectName(QString::fromLatin1(names[i]));
        l->setStyleSheet(QStringLiteral("color: %1;").arg(colours[i].name()));
        l->setMinimumWidth(i == 0 ? 110 : 50);
        m_counters[i] = l;
        row->addWidget(l);
    }
    // Without the filter a click on the total does nothing, so it gets the filter and the hand
    // cursor only when the report can be opened.
    if (m_ctx.navigator && m_ctx.navigator->canOpen(Screen::DailyReport)) {
        m_counters[0]->setCursor(Qt::PointingHandCursor);
        m_counters[0]->installEventFilter(this);
    }
    row->addStretch();
    m_find = new QLineEdit;
    m_find->setObjectName(QStringLiteral("TxtFind"));
    m_find->setPlaceholderText(QStringLiteral("Find (Ctrl+F)")); // the tooltip says what it takes
    m_find->setAccessibleName(QStringLiteral("Find a tenant"));
    m_find->setToolTip(
        QStringLiteral("Part of a name, a mobile number or a bed number; Enter shows the next bed "
                       "found, Escape clears"));
    m_find->setClearButtonEnabled(true);
    m_find->setMaxLength(50);
    m_find->setMinimumWidth(120); // shrinks before the legend beside it is cut
    m_find->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; font-weight: normal; }"));
    // Lets eventFilter() see Escape before the field does.
    m_find->installEventFilter(this);
    // Fires on changes made by code too, so clear() in clearFind() also runs the search.
    connect(m_find, &QLineEdit::textChanged, this, &FrmItems::find);
    connect(m_find, &QLineEdit::returnPressed, this, &FrmItems::findNext);
    m_findLine = new QLabel;
    m_findLine->setObjectName(QStringLiteral("LblFind"));
    m_findLine->setStyleSheet(QStringLiteral("color: white;"));
    m_findLine->setMinimumWidth(56);
    row->addWidget(m_find);
    row->addWidget(m_findLine);
    row->addSpacing(12);
    for (const LegendEntry& e : legend()) {
        row->addWidget(colourBox(stateBackground(e.state)));
        auto* caption = new QLabel(QString::fromLatin1(e.caption));
        caption->setStyleSheet(QStringLiteral("color: white;"));
        row->addWidget(caption);
        row->addSpacing(12);
        if (e.state == BedState::Vacant) {
            caption->setObjectName(QStringLiteral("LblLegendVacant"));
            caption->setCursor(Qt::PointingHandCursor);
            caption->installEventFilter(this);
            // Remembered so that eventFilter() can tell this caption from the other watched
            // widgets.
            m_legendVacant = caption;
        }
    }
}

// Handles Escape in the find field and left clicks on the two labels that act as buttons.
// Returning true ends the event there; the rest goes on to the base class.
bool FrmItems::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_find && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        clearFind();
        return true;
    }
    // startExit() disables buttons but not labels, so the exit is tested here as well.
    if (event->type() == QEvent::MouseButtonRelease && !m_exiting
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_counters[0]) {
            openScreen(Screen::DailyReport);
            return true;
        }
        if (watched == m_legendVacant) {
            showSortedView();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The load window belongs to the main window's frame when there is one, so it would not go away
// with the board by itself.
FrmItems::~FrmItems()
{
    // A board closed before its load ended takes its load window with it.
    if (m_loadWindow)
        m_loadWindow->close();
}

// Every value is added to m_trail, even when there is no load window to show it.
void FrmItems::setProgress(int value)
{
    m_trail.append(value);
    if (m_loadWindow) {
        m_loadWindow->setValue(value);
        // The bar moves more than once within some steps: paint the window itself now.
        if (m_loadWindow->isVisible())
            m_loadWindow->repaint();
    }
}

// Opens the load window and starts the chain of steps. m_loaded makes a second call do nothing;
// m_loading stays set until the last step.
void FrmItems::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_loading = true;
    // The restore screen is already closed: the main window shows one screen at a time, and
    // it centres each screen it opens.
    QWidget* owner = m_ctx.navigator && m_ctx.navigator->frame() ? m_ctx.navigator->frame() : this;
    m_loadWindow = createProgressWindow(QStringLiteral("FrmProgress123"), owner);
    // Closing the window also deletes it, so the code calls close() and has no delete of its own.
    m_loadWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Clicks and keys wait until the board has loaded, as they did while the load held the
    // event loop.
    m_loadWindow->setWindowModality(Qt::ApplicationModal);
    m_loadWindow->show();
    setProgress(0);
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kBoardOperation));
    queueLoadStep(0);
}

// The board is the timer's context object: if it is destroyed first, the queued step is dropped
// instead of running on a dead object.
void FrmItems::queueLoadStep(int step)
{
    // One one-shot timer per step: the event loop paints the load window in between.
    QTimer::singleShot(0, this, [this, step] { runLoadStep(step); });
}

// Runs one step and queues the next. Step 5 may queue itself again, and the default branch ends
// the chain by returning. The order matters: the grid needs the horizon from step 0, and the dues
// need the beds that step 2 put in the model.
void FrmItems::runLoadStep(int step)
{
    switch (step) {
    case 0:
        // The day is read once, so the later steps agree on it even if midnight passes during the
        // load.
        m_today = m_ctx.today();
        m_horizon = vacancyHorizon(m_today, m_ctx.db ? vacantShowDays(*m_ctx.db) : 0);
        setProgress(5);
        break;
    case 1:
        // The grid's columns are fixed by its model.
        setProgress(20);
        break;
    case 2:
        fillGrid(GridView::Normal);
        setProgress(40);
        break;
    case 3: {
        // The dues are asked for by bed number, taken from the rows the grid has just received.
        std::vector<QString> beds;
        beds.reserve(m_model->rows().size());
        for (const BoardRow& r : m_model->rows())
            beds.push_back(r.bed().toString());
        if (m_ctx.db) {
            // A new month moves every bed's totals on, once.
            try {
                bed_totals::bringTo(*m_ctx.db, accounts::duesWindowEnd(m_today));
            } catch (const DbError&) {
                // The dues are added up from the rows instead.
            }
            // The same limit as in duesTickerText(), so beds the ticker would leave out need not
            // be returned.
            m_summary = accounts::owingBeds(*m_ctx.db, beds, m_today, kTickerBalance);
        } else {
            m_summary.clear();
        }
        setProgress(60);
        m_dues->setText(duesTickerText(m_summary));
        m_dues->setScrolling(true);
        break;
    }
    case 4:
        // The day's messages: birthday ticker (75), greetings (85), then the rent due reminders.
        try {
            // Without a database the default object goes on to the ticker and the offers.
            board::BoardMessages day;
            if (m_ctx.db)
                day = board::runBoardMessages(
                    m_ctx, [this](int v) { setProgress(v); }, false);
            // Kept after the load, because whatsappTenant() hands these offers to the lookup of a
            // tenant's chat.
            m_chatOffers = std::move(day.chatOffers);
            showBirthdays(day.birthdays);
        } catch (const DbError&) {
            // The day's messages are best effort; the board opens all the same.
        }
        // The run keeps references to the database and the settings, so both must outlive it. No
        // reminder is handled yet; step 5 does that.
        if (m_ctx.db)
            m_reminders = std::make_unique<board::ReminderRun>(*m_ctx.db, m_today, m_ctx.settings,
                                                               board::ReminderMail{m_ctx.programFolder});
        break;
    case 5:
        // The reminders a step at a time, the window painting in between: a busy day of a
        // large house has thousands.
        if (m_reminders) {
            // A new box for each step holds just what that step stored. The messages are already
            // in the database; the box serves for the chat offers and for knowing whether to call
            // the sender.
            Outbox stored(m_ctx.clock->now());
            // Starts as true so that an exception from step() ends the reminders; with false the
            // same step would be queued again and again.
            bool done = true;
            try {
                done = m_reminders->step(stored);
            } catch (const DbError&) {
                // Best effort, as above.
            }
            for (const ChatOffer& offer : stored.chatOffers())
                m_chatOffers.push_back(offer);
            if (!stored.empty())
                sendStored(m_ctx);
            // Returns before the queueing of the next step below. With 450 rows due in one pass
            // and 200 to a step, that pass takes three rounds: 200, 200 and 50.
            if (!done) {
                queueLoadStep(5);
                return;
            }
            m_reminders.reset();
        }
        setProgress(95);
        break;
    default:
        setProgress(100);
        if (m_loadWindow)
            m_loadWindow->close();
        // Cleared before the signal, so a slot that runs at once, such as startExit(), finds the
        // load ended.
        m_loading = false;
        emit loadFinished();
        return;
    }
    queueLoadStep(step + 1);
}

// The ticker and the cakes appear together, by the same flag. Whether the text moves is a separate
// matter, set by birthdayOn.
void FrmItems::showBirthdays(const board::BirthdayTicker& birthdays)
{
    m_birthdays->setText(birthdays.text);
    m_birthdays->setVisible(birthdays.visible);
    m_birthdays->setScrolling(m_ctx.settings.birthdayOn);
    for (QWidget* cake : m_cakes)
        cake->setVisible(birthdays.visible);
}

// Reads the beds again and replaces the rows, the four counters and the leaving ticker from one
// result, so they agree with each other. Without a database the grid is empty and the counters
// show 0.
void FrmItems::fillGrid(GridView view)
{
    BoardGrid g = m_ctx.db ? loadBoardGrid(*m_ctx.db, m_horizon, view) : BoardGrid{};
    // Painting is held back while the rows are exchanged, so the grid is drawn once with the new
    // ones.
    m_grid->setUpdatesEnabled(false);
    m_model->setRows(std::move(g.rows));
    m_grid->setUpdatesEnabled(true);
    m_counters[0]->setText(QStringLiteral("Total : ") + QString::number(g.counts.total));
    m_counters[1]->setText(QString::number(g.counts.vacant));
    m_counters[2]->setText(QString::number(g.counts.willBeVacant));
    m_counters[3]->setText(QString::number(g.counts.occupied()));
    m_leaving->setText(g.leavingTicker);
    m_leaving->setScrolling(true);
    // The sorted view moves the rows: what is typed in the find field finds them again.
    if (!m_find->text().isEmpty())
        find();
}

// Searches the model's rows from the start and begins again at the first hit. The marks and
// m_foundRows are set from the same list, so the frames and the "1 of 3" text match.
void FrmItems::find()
{
    m_foundRows = findBeds(m_model->rows(), m_find->text());
    m_foundAt = 0;
    m_model->setFound(m_foundRows);
    showFound();
}

void FrmItems::findNext()
{
    if (m_foundRows.empty())
        return;
    // Goes round: with three beds found, index 2 is followed by (2 + 1) % 3 = 0, the first one.
    m_foundAt = (m_foundAt + 1) % m_foundRows.size();
    showFound();
}

// The selection is removed separately, because a search that finds nothing leaves the selected row
// as it was.
void FrmItems::clearFind()
{
    m_find->clear(); // clears the marks through find()
    m_grid->clearSelection();
    m_grid->setFocus(Qt::OtherFocusReason);
}

// m_foundAt is within the list whenever the list is not empty: find() sets it to 0 and findNext()
// takes the remainder.
int FrmItems::currentFound() const { return m_foundRows.empty() ? -1 : m_foundRows[m_foundAt]; }

// Shows the current hit in two places, as text beside the field and as the selected row in the
// grid.
void FrmItems::showFound()
{
    if (m_foundRows.empty()) {
        // An empty or blank field is no failed search, so it shows nothing.
        m_findLine->setText(m_find->text().trimmed().isEmpty() ? QString() : QStringLiteral("Not found"));
        return;
    }
    // The index counts from 0 and the text from 1.
    m_findLine->setText(QStringLiteral("%1 of %2").arg(m_foundAt + 1).arg(m_foundRows.size()));
    // The bed on view is the grid's current row, in the middle of the grid; the field keeps
    // the focus so Enter goes on to the next.
    const QModelIndex at = m_model->index(currentFound(), 0);
    // Selects the whole row and drops the selection of the hit before it.
    m_grid->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

// Reads the beds again in the other order; a search text still in the field is applied to the new
// rows.
void FrmItems::showSortedView()
{
    // The horizon is normally set by load step 0. If that has not run yet, it is worked out here
    // the same way.
    if (!m_horizon.isValid())
        m_horizon = vacancyHorizon(m_ctx.today(), m_ctx.db ? vacantShowDays(*m_ctx.db) : 0);
    fillGrid(GridView::SortedByVacancy);
}

void FrmItems::bedMenu(const QPoint& at)
{
    const QModelIndex index = m_grid->indexAt(at);
    // A click on the empty space below the last row has no bed, so no menu opens.
    if (!index.isValid())
        return;
    QMenu menu(this);
    QAction* chat = menu.addAction(QStringLiteral("&WhatsApp tenant"));
    chat->setObjectName(QStringLiteral("ActWhatsappTenant"));
    // exec() waits until the menu closes and returns null when nothing was chosen, which is not
    // equal to the action.
    if (menu.exec(m_grid->viewport()->mapToGlobal(at)) == chat)
        whatsappTenant(index.row());
}

// Returns true only when openChat() reports success. A failed read, a bed without a reachable
// tenant and a browser that does not start each get their own message and return false; a row out
// of range or no database returns false without one.
bool FrmItems::whatsappTenant(int row)
{
    const auto& rows = m_model->rows();
    if (row < 0 || row >= int(rows.size()) || !m_ctx.db)
        return false;
    const QString bed = rows[size_t(row)].bed().toString();
    std::optional<ChatOffer> offer;
    try {
        // The offers gathered during the load go along with the bed number.
        offer = board::tenantChat(*m_ctx.db, bed, m_chatOffers);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The tenant of bed ") + bed
                               + QStringLiteral(" could not be read: ") + QString::fromUtf8(e.what()));
        return false;
    }
    if (!offer) {
        m_ctx.prompt->info(QStringLiteral("Bed ") + bed
                           + QStringLiteral(" has no tenant with a mobile number."));
        return false;
    }
    if (!openChat(*offer)) {
        m_ctx.prompt->warning(QStringLiteral("The web browser could not be started for ") + offer->link);
        return false;
    }
    return true;
}

// Does nothing during an exit or without a navigator. The call to open() comes last, because the
// board may be gone once it has run.
void FrmItems::openScreen(Screen name)
{
    if (m_exiting || !m_ctx.navigator)
        return;
    // Opening the next screen closes the board.
    m_ctx.navigator->open(name);
}

// Runs when the ticker gets the focus and shows its whole text at rest; an empty ticker gives a
// fixed line instead.
void FrmItems::birthdayFocus()
{
    const QString text = m_birthdays->text();
    m_ctx.prompt->plain(text.isEmpty() ? QString::fromLatin1(kNoBirthdays) : text);
}

// Starts the way out: buttons off, progress window and black panel shown, then the timer.
// m_exiting is not set back in this code, so a second call does nothing and openScreen() refuses
// from here on.
void FrmItems::startExit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    // Nothing may close the board while its timers lead to the end of the program.
    for (QPushButton* b : m_buttons)
        b->setEnabled(false);
    QWidget* owner = m_ctx.navigator && m_ctx.navigator->frame() ? m_ctx.navigator->frame() : this;
    m_exitWindow = createProgressWindow(QStringLiteral("FrmProLoading"), owner);
    m_exitWindow->show();
    // The panel and the grid are both children of the board, so the grid's geometry fits without
    // conversion.
    m_panel->setGeometry(m_grid->geometry());
    m_panel->show();
    // The grid joined the board after the panel was made and would otherwise lie above it.
    m_panel->raise();
    m_exitStep = 0;
    m_exitTimer.start();
}

// Each tick takes one value of kExitSteps. When m_exitStep reaches 5, the values are used up and
// the backup begins.
void FrmItems::advanceExit()
{
    if (m_exitStep < int(kExitSteps.size())) {
        // The window may be gone by now; the exit goes on without it.
        if (m_exitWindow)
            m_exitWindow->setValue(kExitSteps[size_t(m_exitStep)]);
        ++m_exitStep;
        m_exitTimer.start();
        return;
    }
    m_exitTimer.stop();
    finishExit();
}

// Hands the backup two callbacks. The first puts a line on the black panel; the second ends the
// program with code 0, whatever text it is given. Both use the board, so it has to exist until the
// second has run.
void FrmItems::finishExit()
{
    backup::startExitBackup(
        m_ctx, m_exitWindow,
        [this](const QString& line) {
            m_panelPath->setText(line);
            // Paints the line at once instead of waiting for the event loop.
            m_panelPath->repaint();
        },
        [this](const QString&) { m_ctx.terminate(0); });
}

// Sends a request to leave the program through the board's own exit, so that the backup runs from
// any screen. When another screen is open, the home screen is shown first and the cast is tried
// again.
void leaveThroughExit(MainWindow& window, AppContext& ctx)
{
    auto* board = qobject_cast<FrmItems*>(window.currentScreen());
    if (!board) {
        window.showHome();
        board = qobject_cast<FrmItems*>(window.currentScreen());
    }
    if (!board) {
        // With no board even now there is nothing to run the exit steps, so the program ends
        // directly.
        ctx.terminate(0);
        return;
    }
    // A board still loading takes its Exit once its load has ended.
    if (board->isReady())
        board->startExit();
    else
        QObject::connect(board, &FrmItems::loadFinished, board, &FrmItems::startExit,
                         Qt::SingleShotConnection);
}

} // namespace kv::board
