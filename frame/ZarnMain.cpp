/*
 * Runs the main frame: it builds the menus and status bar, owns the loop that keeps the program
 * alive, and moves between an open data file and choosing one. Run() shows the frame and queues
 * takeOpenWindow(), which opens a file named in advance or falls into SelectDataFile(). That loop
 * shows the start window until a file opens or the user leaves. Closing goes through
 * closeWindowsAndFile(), which the closing form can refuse; CloseDataFile() then returns to
 * choosing. m_choosing and m_frameClosing stop re-entry into that loop and hold back the
 * replaced-file question until the frame is idle.
 */
#include "frame/ZarnMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <utility>

#include "datafile/BackupDataFile.h"
#include "datafile/CommandLine.h"
#include "datafile/CreateDataFile.h"
#include "datafile/OpenCloseDataFile.h"
#include "datafile/PracticeSession.h"
#include "dictionary/FileErrors.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/System.h"
#include "frame/ClosingDataFile.h"
#include "frame/DataFileFolders.h"
#include "frame/ErrorTexts.h"
#include "frame/FrameProcedures.h"
#include "frame/FrameTexts.h"
#include "frame/HelpPages.h"
#include "frame/RebuildKeys.h"
#include "frame/StartWindow.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Settings section that holds the frame's size, position and maximised state.
const QString kSection = QStringLiteral("ZarnMain");
// The toolbox shows or hides its toolbar when it receives this event.
const QEvent::Type kToolbarEvent = QEvent::Type(1025);
// Room the other status zones take beside the data file's.
constexpr int kOtherZonesWidth = 375;

// Strips only trailing whitespace and keeps leading blanks: "  Smith  " becomes "  Smith".
QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Removes mnemonic marks so menuItem() can compare captions: "&File" becomes "File".
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Pairs a rights area with the permission bit an item needs, for the optional last argument of
// addItem() and addWindowItem().
std::pair<Area, int32_t> needs(Area area, int32_t bit)
{
    return {area, bit};
}

} // namespace

// m_utility is initialised first because the Help menu and restoreFrameGeometry() both read
// settings through it.
ZarnMain::ZarnMain(QWidget* parent) : QMainWindow(parent), m_utility(std::make_unique<UtilityClass>())
{
    m_utility->Init();
    InstallProgramErrorTexts();

    setWindowTitle(QStringLiteral("Zarn"));
    setWindowIcon(iconFor(QStringLiteral("zarn.ico")));
    setMinimumSize(420, 300);
    resize(1024, 700);

    m_area = new QMdiArea(this);
    m_area->setAccessibleName(QStringLiteral("Windows"));
    setCentralWidget(m_area);
    // The thread manager opens procedure windows inside this area.
    AppThreadManager().setMdiArea(m_area);
    // With WidgetShortcut and the area as its parent, F1 fires only while the area itself has
    // focus.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), m_area, nullptr, nullptr, Qt::WidgetShortcut);
    connect(help, &QShortcut::activated, this, [] { ShowHelpTopic(QStringLiteral("zarnenvironment")); });

    buildFileMenu();
    buildViewMenu();
    buildAccountsMenu();
    buildReportsMenu();
    buildToolsMenu();
    buildHelpMenu();

    // Zone 1 is the status bar's own message line, where the items' help shows.
    const char* names[] = {nullptr, nullptr, "Data file", "User", nullptr, "Date", "Time"};
    // Only zones 2, 3, 5 and 6 get labels; the others stay null, which statusZone() allows for.
    // Zone 2 gets stretch 1, so the data file's name takes the spare width.
    for (int zone : {2, 3, 5, 6}) {
        m_zones[zone] = new QLabel(this);
        m_zones[zone]->setAccessibleName(QString::fromLatin1(names[zone]));
        statusBar()->addPermanentWidget(m_zones[zone], zone == 2 ? 1 : 0);
    }
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &ZarnMain::writeClock);
    m_clock->start();
    // Written once now, so the date and time show before the first tick.
    writeClock();

    restoreFrameGeometry();
    // The frame starts with no file: the data-file menus are hidden and zone 2 says so.
    showDataFileState(false);
    writeDataFileZone();
    // The user zone follows every sign-on and sign-off, a station signed off
    // because another station deleted its user included.
    GlobalSecurity().setUserChanged([this] { QMetaObject::invokeMethod(this, [this] { writeUserZone(); }); });
}

// Removes the user-change callback, which holds this, and detaches the MDI area only if the thread
// manager still holds this frame's.
ZarnMain::~ZarnMain()
{
    GlobalSecurity().setUserChanged({});
    if (AppThreadManager().mdiArea() == m_area)
        AppThreadManager().setMdiArea(nullptr);
}

// Runs a local event loop until closeEvent() quits it through m_runLoop, which is null outside
// Run(). The open step is queued behind a zero timer, so it starts once the frame is shown and the
// loop is running. If the frame is already closed, the loop is skipped.
void ZarnMain::Run()
{
    show();
    QTimer::singleShot(0, this, &ZarnMain::takeOpenWindow);
    QEventLoop loop;
    m_runLoop = &loop;
    if (!m_closed)
        loop.exec();
    m_runLoop = nullptr;
}

void ZarnMain::takeOpenWindow()
{
    // A file named in advance, ignoring blanks, is tried first. If it fails to open, or none was
    // named, the start window takes over.
    if (!m_fileToOpen.trimmed().isEmpty()) {
        OpenDataFile();
        if (!m_dataFileOpen)
            SelectDataFile();
        return;
    }
    SelectDataFile();
}

// --- menus ---------------------------------------------------------------------

QAction* ZarnMain::addItem(QMenu* menu, const QString& text, std::function<void()> run,
                           std::optional<std::pair<Area, int32_t>> right)
{
    // An item given a right is recorded with its area and bit, and ApplyMenuRights() then sets its
    // visibility. Items without one are never hidden by it.
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, std::move(run));
    if (right)
        m_rightItems.push_back({a, right->first, right->second});
    return a;
}

QAction* ZarnMain::addWindowItem(QMenu* menu, const QString& text, const QString& procedure,
                                 std::optional<std::pair<Area, int32_t>> right, QVariantList args)
{
    // The procedure name and its arguments are captured when the menu is built and passed
    // unchanged on each choice.
    return addItem(
        menu, text, [procedure, args] { AppThreadManager().StartProcedureByName(procedure, args); }, right);
}

void ZarnMain::buildFileMenu()
{
    // New, Open, Close and Verify are kept as members because showDataFileState() toggles them.
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_new = addItem(m_fileMenu, QStringLiteral("New Data File"), [this] { newDataFile(); });
    m_open = addItem(m_fileMenu, QStringLiteral("Open Data File"), [this] { OpenDataFile(); });
    m_close = addItem(m_fileMenu, QStringLiteral("Close Data File"), [this] { CloseDataFile(); });
    addItem(m_fileMenu, QStringLiteral("Print Setup..."), [this] { printSetup(); });
    // startSelf() launches another process of this program with a mode argument.
    addItem(m_fileMenu, QStringLiteral("Start Template Editor"),
            [this] { startSelf(QStringLiteral("mode=template")); });
    addItem(m_fileMenu, QStringLiteral("Start Brevin Desk Importer"),
            [this] { startSelf(QStringLiteral("mode=import")); });
    m_verify = addWindowItem(m_fileMenu, QStringLiteral("Verify Data File"), QStringLiteral("VerifyDataFile"));
    addItem(m_fileMenu, QStringLiteral("Re-build Keys"), [this] { rebuildKeys(); });
    // Exit goes through close(), and so through closeEvent() and the same file closing as the
    // window's close box.
    addItem(m_fileMenu, QStringLiteral("Exit"), [this] { close(); });
}

void ZarnMain::buildViewMenu()
{
    m_viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* toolboxes = m_viewMenu->addMenu(QStringLiteral("Toolboxs"));
    addWindowItem(toolboxes, QStringLiteral("Navigation Toolbox"), QStringLiteral("Navigation"));
    addWindowItem(m_viewMenu, QStringLiteral("Matters"), QStringLiteral("EditMatters"), needs(Area::Matters, 1));
    addWindowItem(m_viewMenu, QStringLiteral("Contacts"), QStringLiteral("EditContacts"), needs(Area::Contacts, 1));
    // Each separator is paired with the item just after it, and ApplyMenuRights() shows the
    // separator only while that item is visible.
    QAction* sep = m_viewMenu->addSeparator();
    m_separators.emplace_back(sep, addItem(
                                       m_viewMenu, QStringLiteral("Day Book"),
                                       [] { StartProcedureByName(QStringLiteral("Day Book")); },
                                       needs(Area::TimeCosting, 1)));
    addWindowItem(m_viewMenu, QStringLiteral("Tasks"), QStringLiteral("EditTasksAll"), needs(Area::Tasks, 1));
    addItem(
        m_viewMenu, QStringLiteral("Diary"),
        [] {
            // The Diary gets an empty first argument and the session's DataFileOpenText, read at
            // the moment the item is chosen.
            AppThreadManager().StartProcedureByName(QStringLiteral("Diary"),
                                                    {QString(), practiceSession().DataFileOpenText});
        },
        needs(Area::Diary, 1));
    sep = m_viewMenu->addSeparator();
    m_separators.emplace_back(sep,
                              addItem(
                                  m_viewMenu, QStringLiteral("Invoices"),
                                  [] { StartProcedureByName(QStringLiteral("Invoice")); }, needs(Area::Invoices, 1)));
    addItem(
        m_viewMenu, QStringLiteral("Receive Money"), [] { StartProcedureByName(QStringLiteral("Income")); },
        needs(Area::ReceiveMoney, 1));
    addItem(
        m_viewMenu, QStringLiteral("Spend Money"), [] { StartProcedureByName(QStringLiteral("Expense")); },
        needs(Area::SpendMoney, 1));
    sep = m_viewMenu->addSeparator();
    m_separators.emplace_back(sep, addWindowItem(m_viewMenu, QStringLiteral("Authorities"),
                                                 QStringLiteral("EditAuthorities"), needs(Area::Authorities, 1)));
    addWindowItem(m_viewMenu, QStringLiteral("Document Register"), QStringLiteral("EditDocuments"),
                  needs(Area::Documents, 1));
    // Manage Emails needs the same Documents right as the Document Register.
    addWindowItem(m_viewMenu, QStringLiteral("Manage Emails"), QStringLiteral("EditEmails"), needs(Area::Documents, 1));
}

void ZarnMain::buildAccountsMenu()
{
    m_accountsMenu = menuBar()->addMenu(QStringLiteral("&Accounts"));
    addWindowItem(m_accountsMenu, QStringLiteral("Chart of Accounts"), QStringLiteral("EditChartOfAccounts"),
                  needs(Area::ChartOfAccounts, 1));
    addWindowItem(m_accountsMenu, QStringLiteral("General Journal"), QStringLiteral("EditGeneralJournal"),
                  needs(Area::GeneralJournal, 1));
    addWindowItem(m_accountsMenu, QStringLiteral("Post to MYOB software"), QStringLiteral("ExportAccounts"),
                  needs(Area::ExportAccounts, 1));
    addWindowItem(m_accountsMenu, QStringLiteral("Close Year Accounts"), QStringLiteral("CloseYearAccounts"),
                  needs(Area::CloseYearAccounts, 1));
}

void ZarnMain::buildReportsMenu()
{
    m_reportsMenu = menuBar()->addMenu(QStringLiteral("&Reports"));
    // Each report needs its own bit of the Reports area's permission mask. A mask of 65 (1 + 64)
    // shows only Profit and Loss Statement and Aged Debtors Report.
    addWindowItem(m_reportsMenu, QStringLiteral("Aged Debtors Report"), QStringLiteral("PrintAgedDebtors"),
                  needs(Area::Reports, 64));
    addWindowItem(m_reportsMenu, QStringLiteral("GST Report / Cash Profit Loss"), QStringLiteral("PrintGSTStatement"),
                  needs(Area::Reports, 512));
    addWindowItem(m_reportsMenu, QStringLiteral("Solicitor Payment History"),
                  QStringLiteral("PrintSolicitorPaymentHistory"), needs(Area::Reports, 128));
    addWindowItem(m_reportsMenu, QStringLiteral("Unbilled Work"), QStringLiteral("PrintUnbilledWork"),
                  needs(Area::Reports, 256));
    m_accrualMenu = m_reportsMenu->addMenu(QStringLiteral("Accrual Reports"));
    addWindowItem(m_accrualMenu, QStringLiteral("Profit and Loss Statement"), QStringLiteral("PrintProfitAndLoss"),
                  needs(Area::Reports, 1));
    addWindowItem(m_accrualMenu, QStringLiteral("Balance Sheet"), QStringLiteral("PrintBalanceSheet"),
                  needs(Area::Reports, 2));
    addWindowItem(m_accrualMenu, QStringLiteral("Trial Balance"), QStringLiteral("PrintTrialBalance"),
                  needs(Area::Reports, 32));
    addWindowItem(m_accrualMenu, QStringLiteral("General Journal"), QStringLiteral("PrintGeneralJournal"),
                  needs(Area::Reports, 4));
    addWindowItem(m_accrualMenu, QStringLiteral("General Ledger - Summary"),
                  QStringLiteral("PrintGeneralLedgerSummary"), needs(Area::Reports, 8));
    addWindowItem(m_accrualMenu, QStringLiteral("General Ledger - Detail"), QStringLiteral("PrintGeneralLedgerDetail"),
                  needs(Area::Reports, 16));
    addWindowItem(m_reportsMenu, QStringLiteral("Snap Shot"), QStringLiteral("SnapShot"), needs(Area::SnapShot, 1));
}

void ZarnMain::buildToolsMenu()
{
    m_toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    // System Settings is the only Tools item tied to a right; the others show whenever the Tools
    // menu does.
    addItem(
        m_toolsMenu, QStringLiteral("System Settings"), [this] { systemSettings(); }, needs(Area::SystemSetup, 1));
    addItem(m_toolsMenu, QStringLiteral("Toolbar"), [this] { toolbar(); });
    addWindowItem(m_toolsMenu, QStringLiteral("Change Password"), QStringLiteral("UpdatePassword"));
    addWindowItem(m_toolsMenu, QStringLiteral("Users"), QStringLiteral("EditUsers"));
    addWindowItem(m_toolsMenu, QStringLiteral("Lookups"), QStringLiteral("EditLookups"));
}

void ZarnMain::buildHelpMenu()
{
    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    addItem(m_helpMenu, QStringLiteral("&Contents"), [] {
        ShowHelpTopic(QStringLiteral("index"));
    })->setStatusTip(QStringLiteral("View the contents of the help file"));
    addItem(m_helpMenu, QStringLiteral("&Search for Help On..."), [] {
        ShowHelpTopic(QStringLiteral("topics"));
    })->setStatusTip(QStringLiteral("Search for help on a subject"));
    addItem(m_helpMenu, QStringLiteral("&How to Use Help"), [] {
        ShowHelpTopic(QStringLiteral("usinghelp"));
    })->setStatusTip(QStringLiteral("How to use Help"));
    // The web pages are offered only where the practice has been given one.
    const QString training =
        m_utility->GetSetting(QStringLiteral("Config"), QStringLiteral("TrainingAddress")).trimmed();
    // The address was read once while the menu was built, so a later change of the setting does
    // not reach this item.
    addItem(m_helpMenu, QStringLiteral("Training Movies"), [this, training] {
        m_utility->OpenDocument(training);
    })->setVisible(!training.isEmpty());
    // Tip of the Day starts TipsWindow with "1", while OpenDataFile() starts it with an empty
    // argument.
    addWindowItem(m_helpMenu, QStringLiteral("Tip of the Day"), QStringLiteral("TipsWindow"), std::nullopt,
                  {QStringLiteral("1")});
    const QString meeting = m_utility->GetSetting(QStringLiteral("Config"), QStringLiteral("MeetingAddress")).trimmed();
    addItem(m_helpMenu, QStringLiteral("Start GoToMeeting®"), [this, meeting] {
        m_utility->OpenDocument(meeting);
    })->setVisible(!meeting.isEmpty());
    addWindowItem(m_helpMenu, QStringLiteral("About Zarn"), QStringLiteral("AboutZarn"));
}

// Walks the menu bar by caption, ignoring mnemonics. {"Reports", "Accrual Reports", "Balance
// Sheet"} finds the top menu, then its submenu, then the item. At each level the first match is
// taken. A part that matches nothing, or a further part under an item with no submenu, gives null,
// and so does an empty list.
QAction* ZarnMain::menuItem(const QStringList& parts) const
{
    QList<QAction*> actions = menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& part : parts) {
        found = nullptr;
        for (QAction* a : actions) {
            if (!a->isSeparator() && plain(a->text()) == part) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        actions = found->menu() ? found->menu()->actions() : QList<QAction*>{};
    }
    return found;
}

void ZarnMain::showDataFileState(bool open)
{
    // Nothing that works on a data file is offered while none is open.
    for (QMenu* menu : {m_viewMenu, m_accountsMenu, m_reportsMenu, m_toolsMenu})
        menu->menuAction()->setVisible(open);
    // New and Open are enabled only while no file is open, and Close only while one is.
    m_new->setEnabled(!open);
    m_open->setEnabled(!open);
    m_close->setEnabled(open);
    m_verify->setVisible(open);
}

void ZarnMain::ApplyMenuRights()
{
    const AccessRightsClass& security = GlobalSecurity();
    // Each recorded item follows the current user's permission bits, and each separator follows
    // the item after it.
    for (const RightItem& item : m_rightItems)
        item.action->setVisible((security.GetPermissions(item.area) & item.bit) != 0);
    for (const auto& [separator, item] : m_separators)
        separator->setVisible(item->isVisible());

    // A menu counts as having content when a visible right-bearing item has it among its menu
    // ancestors. The items of Accrual Reports therefore also count for Reports.
    const auto anyShown = [this](QMenu* menu) {
        for (const RightItem& item : m_rightItems) {
            if (!item.action->isVisible())
                continue;
            for (QMenu* m = qobject_cast<QMenu*>(item.action->parent()); m; m = qobject_cast<QMenu*>(m->parent()))
                if (m == menu)
                    return true;
        }
        return false;
    };
    const bool open = practiceSession().DataFileOpened;
    // Accounts and Reports are also hidden when none of their items is allowed; View and Tools
    // stay as showDataFileState() left them.
    m_accountsMenu->menuAction()->setVisible(open && anyShown(m_accountsMenu));
    m_reportsMenu->menuAction()->setVisible(open && anyShown(m_reportsMenu));
}

// --- status bar ------------------------------------------------------------------

QString ZarnMain::statusZone(int zone) const
{
    // Zones outside 0 to 6, and zones without a label, give an empty string.
    return zone >= 0 && zone < 7 && m_zones[zone] ? m_zones[zone]->text() : QString();
}

void ZarnMain::writeDataFileZone()
{
    // With no file open the name is not shortened; the fixed text is shown.
    if (!m_dataFileOpen) {
        m_zones[2]->setText(QStringLiteral("No Data File"));
        return;
    }
    const QString text = QStringLiteral("Data File : ") + practiceSession().DataFileName;
    // The text is shortened to the frame's width less the other zones' room, and never to less
    // than 40. A frame 1024 wide leaves 649 for it.
    m_zones[2]->setText(
        UtilityClass::ShortenPathForControl(m_zones[2]->font(), std::max(width() - kOtherZonesWidth, 40), text));
}

// Called every second by m_clock. The date goes through StatusDateText, and the time uses the
// system locale's long format.
void ZarnMain::writeClock()
{
    m_zones[5]->setText(StatusDateText(DateTime::today()));
    m_zones[6]->setText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
}

void ZarnMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Each move and resize goes to the thread manager's app properties at once; the settings are
    // written only by saveFrameGeometry() on close.
    AppThreadManager().SetAppProperty(AppProperty::XPos, x());
    AppThreadManager().SetAppProperty(AppProperty::YPos, y());
}

void ZarnMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    AppThreadManager().SetAppProperty(AppProperty::Width, width());
    AppThreadManager().SetAppProperty(AppProperty::Height, height());
    // The data file zone is rewritten because its shortened width depends on the frame's width.
    writeDataFileZone();
}

void ZarnMain::restoreFrameGeometry()
{
    // With no stored width and height, or zero or blank ones, the frame fills the screen's
    // available area maximised, and any stored position is ignored. Otherwise the stored size is
    // applied and a stored position is clamped to 0 or more. Maximised then restores that state.
    // Without a screen, the position and maximised settings are still read.
    const auto get = [this](const char* key) { return m_utility->GetSetting(kSection, QString::fromLatin1(key)); };
    const int w = get("Width").toInt();
    const int h = get("Height").toInt();
    if (w > 0 && h > 0) {
        resize(w, h);
    } else if (const QScreen* screen = this->screen()) {
        // The first time, the screen's whole working area, maximised.
        setGeometry(screen->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    if (!get("XPos").isEmpty() && !get("YPos").isEmpty())
        move(std::max(get("XPos").toInt(), 0), std::max(get("YPos").toInt(), 0));
    if (get("Maximised").toInt() != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void ZarnMain::saveFrameGeometry()
{
    const auto put = [this](const char* key, int value) {
        m_utility->PutSetting(kSection, QString::fromLatin1(key), QString::number(value));
    };
    // The maximised flag is always written. Position and size are written only for a normal
    // window, so the stored size stays that of the last normal state, which restoreFrameGeometry()
    // applies before maximising again.
    put("Maximised", isMaximized() ? 1 : 0);
    if (isMaximized() || isMinimized())
        return;
    put("XPos", x());
    put("YPos", y());
    put("Width", width());
    put("Height", height());
}

// --- opening, choosing and closing -----------------------------------------------

void ZarnMain::OpenDataFile()
{
    // m_dataFileOpen stays false unless every step succeeds, so callers test it after the call.
    // m_fileToOpen is forgotten on either outcome.
    m_dataFileOpen = false;
    if (!OpenCloseDataFile(1, m_fileToOpen)) {
        m_fileToOpen.clear();
        return;
    }

    AppUtilityClass& utility = AppUtility();
    const QString program = utility.ApplicationFolder();
    // Each folder is resolved from the start window's choice, the command line and the stored
    // setting, passed in that order to ResolveDataFileFolder.
    utility.setTemplatesFolder(ResolveDataFileFolder(m_chosenTemplates, commandLine().templates(),
                                                     TemplatesFolderSetting(*m_utility, program)));
    utility.setDocumentsFolder(ResolveDataFileFolder(m_chosenDocuments, commandLine().documents(),
                                                     DocumentsFolderSetting(*m_utility, program)));

    const PracticeSession session = practiceSession();
    setWindowTitle(QStringLiteral("Zarn - ") + withoutTrailingBlanks(session.SystemRecord.BARRISTERSNAME));
    showDataFileState(true);
    // The menus are first opened for a file, then narrowed to what the signed-on user may use.
    ApplyMenuRights();
    m_dataFileOpen = true;
    writeDataFileZone();
    writeUserZone();

    AppThreadManager().StartProcedureByName(QStringLiteral("TipsWindow"), {QString()});
    AppThreadManager().StartProcedureByName(QStringLiteral("Navigation"));
    m_fileToOpen.clear();
}

void ZarnMain::SelectDataFile()
{
    // A second call while the loop runs, or once the frame is closing, returns at once.
    if (m_choosing || m_frameClosing)
        return;
    m_choosing = true;
    for (;;) {
        m_fileToOpen.clear();
        m_chosenTemplates.clear();
        m_chosenDocuments.clear();
        uint8_t choice = StartWindow::None;
        {
            // The context and start window live for one pass only, so each pass builds a fresh
            // window and reads the recent-file history again.
            ThreadContext ctx;
            StartWindow start(ctx, this);
            choice = start.Choose(m_fileToOpen, m_chosenTemplates, m_chosenDocuments);
        }
        if (choice == StartWindow::Open) {
            if (!QFileInfo(m_fileToOpen).isFile()) {
                showMessage(QStringLiteral("Data File"),
                            QStringLiteral(
                                "The selected file does not exist. Please select the data file that you want "
                                "to open."),
                            Icon::Information);
                m_fileToOpen.clear();
            }
            OpenDataFile();
            if (m_dataFileOpen)
                break;
            m_fileToOpen.clear();
            // CloseDataFile() here only tidies: the SelectDataFile() it calls returns at once
            // because m_choosing is set, and this loop shows the start window again.
            CloseDataFile();
            continue;
        }
        // A created file is opened. A cancelled or failed creation, or a failed open, returns to
        // the start window.
        if (choice == StartWindow::Create) {
            QString name;
            if (CreateDataFile(name, uint8_t(CreateMode::NewFile))) {
                m_fileToOpen = name;
                OpenDataFile();
                if (m_dataFileOpen)
                    break;
            }
            continue;
        }
        // Leaving: the frame closes once this loop has ended.
        m_frameClosing = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    }
    m_choosing = false;
}

bool ZarnMain::CloseDataFile()
{
    // Returns false only when the closing form was not completed. After a close the start window
    // comes back, unless the frame itself is closing.
    if (!closeWindowsAndFile(true))
        return false;
    tidyAfterClose();
    SelectDataFile();
    return true;
}

bool ZarnMain::closeWindowsAndFile(bool backup)
{
    // With no file open there is nothing to close, and the answer is true.
    if (!m_dataFileOpen)
        return true;
    ThreadContext ctx;
    ClosingDataFile closing(ctx, this);
    // ClosingDataFile closes the open windows; any answer other than Completed keeps the file
    // open.
    if (closing.Run() != Response::Completed) {
        // The windows go on with the file, so they are no longer closing.
        ThreadManagerClass& tm = AppThreadManager();
        // The thread manager is walked under its lock, each NextThread() that returns Done giving
        // the next window, to take every window's closing flag off.
        tm.Lock();
        while (tm.NextThread() == Level::Done)
            tm.SetClosing(false);
        tm.Unlock();
        // The frame goes on whole: a toolbox closed on the way comes back.
        if (closing.closedToolbox())
            tm.StartProcedureByName(QStringLiteral("Navigation"));
        return false;
    }
    // A file moved or removed while open was told as such, and nothing of
    // it is left at its name to back up.
    if (!QFileInfo::exists(practiceSession().DataFileName))
        backup = false;
    showDataFileState(false);
    setWindowTitle(QStringLiteral("Zarn"));
    // OpenCloseDataFile with 0 closes the file.
    OpenCloseDataFile(0, {});
    // Nobody stays signed on to a file that is closed.
    GlobalSecurity().SetUser(0, {}, {}, {});
    // BackupOnExit defaults to "1", so a backup runs unless the setting holds 0. The replaced-file
    // path passes backup as false.
    if (backup
        && m_utility->GetSetting(QStringLiteral("Config"), QStringLiteral("BackupOnExit"), QStringLiteral("1")).toInt()
               != 0)
        BackupDataFile(0);
    m_dataFileOpen = false;
    return true;
}

void ZarnMain::dataFileReplaced(const QString& path)
{
    // Only the latest path is kept; a newer report made before the question is asked replaces an
    // older one.
    m_replaced = path;
    askAboutReplacedFile();
}

void ZarnMain::askAboutReplacedFile()
{
    if (m_replaced.isEmpty())
        return;
    // Not over a form (it keeps its typed work until the user gives it up),
    // a question, or an open or close under way.
    if (QApplication::activeModalWidget() || m_choosing || m_frameClosing) {
        // One single-shot timer is made on first need and restarted after that, so repeated waits
        // retry every 100 ms without piling up timers.
        if (!m_replacedWait) {
            m_replacedWait = new QTimer(this);
            m_replacedWait->setSingleShot(true);
            m_replacedWait->setInterval(100);
            connect(m_replacedWait, &QTimer::timeout, this, &ZarnMain::askAboutReplacedFile);
        }
        m_replacedWait->start();
        return;
    }
    // The path is taken and m_replaced emptied before any question. A report that arrives during
    // the dialogs therefore waits, as the modal check above holds it back, and gets a round of its
    // own.
    const QString path = std::exchange(m_replaced, {});
    // A report about any file other than the open one, compared as absolute paths, is dropped.
    if (!m_dataFileOpen
        || QFileInfo(path).absoluteFilePath() != QFileInfo(practiceSession().DataFileName).absoluteFilePath())
        return;
    const QString title = QStringLiteral("Data File Replaced");
    // No file at the name means it was moved or removed. That is only told, and the file stays
    // open here.
    if (!QFileInfo(path).isFile()) {
        const Status moved = FileErrors::dataFileMoved(path);
        showMessage(moved.title, moved.message, Icon::Exclamation);
        return;
    }
    if (ask(title,
            QStringLiteral("The data file %1 was replaced while it was open here: another station restored a backup "
                           "onto its name, converted it or moved it. Nothing more can be saved here until it is "
                           "opened again.|Do you want to close the windows and open the data file now at that name?")
                .arg(path),
            Icon::Exclamation, Button::Yes | Button::No, Button::Yes)
        != Button::Yes)
        return;
    // The file at the name is the practice's now: nothing of this station's
    // is left to back up.
    if (!closeWindowsAndFile(false))
        return;
    tidyAfterClose();
    m_fileToOpen = path;
    OpenDataFile();
    if (!m_dataFileOpen)
        SelectDataFile();
}

void ZarnMain::writeUserZone()
{
    // A user code of 0 or below means nobody is signed on, and the zone is left blank.
    if (m_dataFileOpen && GlobalSecurity().GetUserCode() > 0)
        m_zones[3]->setText(QStringLiteral("User : ") + GlobalSecurity().GetUserName());
    else
        m_zones[3]->clear();
}

void ZarnMain::tidyAfterClose()
{
    // Clears the session's file name and both folders and empties the file and user zones. Zone 2
    // stays blank, not "No Data File", until writeDataFileZone() runs again.
    PracticeSession session = practiceSession();
    session.DataFileName.clear();
    setPracticeSession(std::move(session));
    AppUtility().setTemplatesFolder({});
    AppUtility().setDocumentsFolder({});
    m_zones[2]->clear();
    m_zones[3]->clear();
}

void ZarnMain::closeEvent(QCloseEvent* event)
{
    // A close that comes after a successful one is accepted at once.
    if (m_closed) {
        event->accept();
        return;
    }
    // m_frameClosing is set before CloseDataFile(), so the SelectDataFile() inside it does not
    // show the start window. If the closing form is not completed, the flag is reset and the frame
    // stays open.
    m_frameClosing = true;
    saveFrameGeometry();
    if (!CloseDataFile()) {
        m_frameClosing = false;
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
    if (m_runLoop)
        m_runLoop->quit();
}

// --- menu actions ------------------------------------------------------------------

void ZarnMain::newDataFile()
{
    // New is enabled only while no file is open, so when no file is created, CloseDataFile() just
    // tidies and shows the start window.
    QString name;
    if (CreateDataFile(name, uint8_t(CreateMode::NewFile))) {
        m_fileToOpen = name;
        OpenDataFile();
    } else {
        CloseDataFile();
    }
}

void ZarnMain::printSetup()
{
    // The printer is made on first use and kept, so page settings carry over from one setup to the
    // next.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void ZarnMain::startSelf(const QString& mode)
{
    QString error;
    // Starts a separate process of this program's own executable with the mode as its one
    // argument; only a failure to start is reported.
    if (!process::startDetached(QCoreApplication::applicationFilePath(), {mode}, &error))
        showMessage(QStringLiteral("Zarn"), QStringLiteral("Zarn could not be started (%1).|%2").arg(mode, error),
                    Icon::Exclamation);
}

void ZarnMain::rebuildKeys()
{
    const QString title = QStringLiteral("Re-build Keys");
    // Where the practice's data file lies, not wherever the program was started.
    const QString last = practiceSession().DataFileName;
    const QString folder = last.isEmpty() ? QDir::currentPath() : QFileInfo(last).absolutePath();
    const QString path = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                              .title = QStringLiteral("Select file to rebuild keys"),
                                              .path = folder,
                                              .filter = QStringLiteral("Zarn Files (*.ZRN *.zrn);;All Files (*)")});
    if (path.isEmpty())
        return;
    const PracticeSession session = practiceSession();
    // The open file cannot be rebuilt. Paths are compared in canonical form, so another spelling
    // or a link to the same file is also caught.
    if (session.DataFileOpened
        && QFileInfo(path).canonicalFilePath() == QFileInfo(session.DataFileName).canonicalFilePath()) {
        showMessage(title, QStringLiteral("The data file %1 is open. Close it before rebuilding its keys.").arg(path),
                    Icon::Information);
        return;
    }
    if (Status s = RebuildKeys(path); !s) {
        showMessage(s.title, s.message, Icon::Exclamation);
        return;
    }
    showMessage(title, QStringLiteral("The keys of %1 have been rebuilt and the file has been checked.").arg(path),
                Icon::Information);
}

void ZarnMain::systemSettings()
{
    // Starts the settings procedure, then reads the first System record in a new context and
    // retitles the frame from it. A read error is shown and the title is left as it was.
    AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {1});
    ThreadContext ctx;
    std::optional<System> practice;
    if (Status s = ctx.file<System>().readFirst(practice, System::BarristerKey); !s)
        showFileError(s);
    else if (practice)
        setWindowTitle(QStringLiteral("Zarn - ") + withoutTrailingBlanks(practice->BARRISTERSNAME));
}

void ZarnMain::toolbar()
{
    // Finds the Navigation window among the running threads under the manager's lock and posts it
    // kToolbarEvent; nothing happens if no toolbox is running. The event is posted, so the toolbox
    // handles it from its event queue after the lock is released.
    ThreadManagerClass& tm = AppThreadManager();
    QWidget* toolbox = nullptr;
    tm.Lock();
    while (tm.NextThread() == Level::Done) {
        if (tm.GetThreadId().trimmed() == QLatin1String("Navigation")) {
            toolbox = tm.GetThreadWindow();
            break;
        }
    }
    tm.Unlock();
    if (toolbox)
        QCoreApplication::postEvent(toolbox, new QEvent(kToolbarEvent));
}

} // namespace zarn
