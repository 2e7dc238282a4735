/*
 * Builds the welcome window shown while no data file is open, and turns its buttons and menu items
 * into a single choice. Each choice that ends the window goes through choose(), which records the
 * choice with its file and folders and calls TakeCompleted(). Choose() clears that state and sets
 * the context's GlobalRequest to None for the run. It puts the request back afterwards and returns
 * the file and folders only for Open. The file menu is rebuilt from the recent-file history on
 * each click of the open button. configure() runs the Configure File form on one history entry and
 * leaves the welcome window open.
 */
#include "frame/StartWindow.h"

#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "datafile/OpenCloseDataFile.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "frame/FrameTexts.h"
#include "frame/HelpPages.h"
#include "frame/UpdateFileHistory.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/IconTable.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The width, measured with the menu's font, that ShortenPathForControl may give to the path column
// of a recent file that has a description.
constexpr int kShortPathWidth = 150;

// Makes one button of the left-hand column: the named icon at 32×32 and a minimum height of 44, so
// the four buttons built here stand the same size.
QPushButton* bigButton(const QString& text, const QString& picture, QWidget* parent)
{
    auto* b = new QPushButton(iconFor(picture), text, parent);
    b->setIconSize(QSize(32, 32));
    b->setMinimumHeight(44);
    return b;
}

// Menu texts treat "&" as the mark of a shortcut key; a path or a
// description shows it as it is.
QString literal(QString text)
{
    // Each ampersand is doubled so it stays visible. "Smith & Co" becomes "Smith && Co", which the
    // menu shows as "Smith & Co" with no underlined key.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Lays out a two-column grid. Row 0 holds the heading and the version, row 1 a rule, and row 2 the
// four buttons on the left and the welcome text with its link on the right. Each control is then
// connected to its action.
StartWindow::StartWindow(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("StartWindow"), ctx, parent)
{
    setWindowTitle(QStringLiteral("Welcome to Zarn"));
    setHelpTopic(QStringLiteral("welcomewindow"));

    auto* layout = new QGridLayout(this);
    auto* heading = new QLabel(QStringLiteral("<h2>Zarn</h2>"), this);
    layout->addWidget(heading, 0, 0);
    auto* version = new QLabel(VersionText(), this);
    version->setAccessibleName(QStringLiteral("Version"));
    layout->addWidget(version, 0, 1, Qt::AlignRight | Qt::AlignBottom);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line, 1, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    m_openButton = bigButton(QStringLiteral("&Open Your Data File"), QStringLiteral("zarn.ico"), this);
    m_createButton = bigButton(QStringLiteral("&Create a New Data File"), QStringLiteral("zarn.ico"), this);
    m_exampleButton = bigButton(QStringLiteral("&Explore the Example File"), QStringLiteral("zarn.ico"), this);
    m_exitButton = bigButton(QStringLiteral("E&xit Zarn"), QStringLiteral("~icon_close_u.ico"), this);
    for (QPushButton* b : {m_openButton, m_createButton, m_exampleButton, m_exitButton})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons, 2, 0);

    auto* picture = new QVBoxLayout;
    // The support address is asked of services() only when that hook is set; otherwise the link
    // label carries an empty address.
    const QString address = services().SupportAddress ? services().SupportAddress() : QString();
    auto* welcome = new QLabel(QStringLiteral("<h3>Welcome to Zarn</h3>"
                                              "<p>Zarn is simple and easy to use, and has<br>"
                                              "been designed specifically for barristers.</p>"
                                              "<p>If you are new to Zarn, then click on <br>"
                                              "the Getting Started button to get help </p>"),
                               this);
    welcome->setWordWrap(true);
    picture->addWidget(welcome);
    auto* started = new QPushButton(QStringLiteral("&Getting Started"), this);
    picture->addWidget(started, 0, Qt::AlignLeft);
    picture->addWidget(new QLabel(QStringLiteral("on how to use Zarn."), this));
    picture->addWidget(new QLabel(QStringLiteral("For more information visit our web site."), this));
    // %1 appears twice, so arg() fills both the href and the visible text. The address is escaped
    // because it goes into rich text.
    auto* web = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()), this);
    web->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label does not open links itself; linkActivated below sends them through
    // utility().OpenDocument.
    web->setOpenExternalLinks(false);
    web->setAccessibleName(QStringLiteral("Web site"));
    picture->addWidget(web);
    picture->addStretch();
    layout->addLayout(picture, 2, 1);

    // Shows the freshly built file menu at the mouse pointer. exec() blocks until an item is
    // picked or the menu is dismissed. A picked item reaches choose() through its own connection,
    // not through this lambda.
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        if (QMenu* menu = FileMenu())
            menu->exec(QCursor::pos());
    });
    connect(m_createButton, &QPushButton::clicked, this, [this] { choose(Create); });
    connect(m_exampleButton, &QPushButton::clicked, this, &StartWindow::openExample);
    connect(m_exitButton, &QPushButton::clicked, this, [this] { choose(Exit); });
    connect(started, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("index")); });
    connect(web, &QLabel::linkActivated, this, [this](const QString& link) { utility().OpenDocument(link); });

    // Ctrl+R fetches a window lost off the screen back to its top left corner.
    auto* fetch = new QShortcut(QKeySequence(QStringLiteral("Ctrl+R")), this);
    // WidgetWithChildrenShortcut limits Ctrl+R to this window and its children, so the key does
    // nothing while focus is in another window.
    fetch->setContext(Qt::WidgetWithChildrenShortcut);
    connect(fetch, &QShortcut::activated, this, [this] {
        if (QScreen* screen = window()->screen())
            window()->move(screen->availableGeometry().topLeft());
    });
}

StartWindow::~StartWindow() = default;

// The previous result is reset first, so a window closed without a choice answers None.
// GlobalRequest is saved, set to None for the run and put back after it, so the caller's request
// survives. The three output strings are written only for Open; for Create, Exit or None they keep
// whatever the caller passed in.
uint8_t StartWindow::Choose(QString& fileName, QString& templatesFolder, QString& documentsFolder)
{
    m_choice = None;
    m_fileName.clear();
    m_templates.clear();
    m_documents.clear();
    const Request request = context().GlobalRequest;
    context().GlobalRequest = Request::None;
    Run();
    context().GlobalRequest = request;
    if (m_choice == Open) {
        fileName = m_fileName;
        templatesFolder = m_templates;
        documentsFolder = m_documents;
    }
    return m_choice;
}

// The defaulted strings leave the folders empty for Create, Exit, the example file and a file
// picked in the open dialog. Only a recent file's menu item passes its history folders.
// TakeCompleted() then ends the run started by Choose().
void StartWindow::choose(uint8_t choice, const QString& fileName, const QString& templates, const QString& documents)
{
    m_choice = choice;
    m_fileName = fileName;
    m_templates = templates;
    m_documents = documents;
    TakeCompleted();
}

// An entry whose description is empty or only blanks shows its full file name. Otherwise the text
// is the description, a tab, then the path shortened to kShortPathWidth; a menu shows the part
// after the tab in its right-hand column. For example, description "Chambers" gives "Chambers\t"
// followed by the shortened path.
QString StartWindow::menuText(const RecentDataFile& file, const QFont& font) const
{
    if (file.description.trimmed().isEmpty())
        return literal(file.fileName);
    return literal(file.description) + QLatin1Char('\t')
           + literal(UtilityClass::ShortenPathForControl(font, kShortPathWidth, file.fileName));
}

// The previous menu is deleted before a new one is built, so only one exists at a time. m_menu is
// a QPointer, so a menu already destroyed reads as null, and deleting null does nothing.
QMenu* StartWindow::FileMenu()
{
    delete m_menu;
    m_menu = new QMenu(this);
    QMenu* menu = m_menu;
    // The same list feeds both the open items and the Configure submenu, so the two show the files
    // in the same order.
    const std::vector<RecentDataFile> recent = RecentDataFiles(context());

    for (const RecentDataFile& f : recent) {
        QAction* a = menu->addAction(menuText(f, menu->font()));
        // A file no longer on disk is still listed, but its item cannot be picked.
        a->setEnabled(f.exists);
        // Each lambda holds its own copy of the entry, so choose() receives that file's own
        // template and documents folders.
        connect(a, &QAction::triggered, this,
                [this, f] { choose(Open, f.fileName, f.templatesFolder, f.documentsFolder); });
    }
    // The separator is added only when files are listed, so an empty history starts straight with
    // the fixed items.
    if (!recent.empty())
        menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Open Existing Data File")), &QAction::triggered, this,
            &StartWindow::openExisting);
    connect(menu->addAction(QStringLiteral("Open Example Data File")), &QAction::triggered, this,
            &StartWindow::openExample);
    connect(menu->addAction(QStringLiteral("Create New Data File")), &QAction::triggered, this,
            [this] { choose(Create); });
    QMenu* configureMenu = menu->addMenu(QStringLiteral("Configure Data Files"));
    // Configure items stay enabled for missing files as well. Picking one runs configure(), which
    // does not end the welcome window.
    for (const RecentDataFile& f : recent) {
        QAction* a = configureMenu->addAction(menuText(f, configureMenu->font()));
        connect(a, &QAction::triggered, this, [this, name = f.fileName] { configure(name); });
    }
    return menu;
}

void StartWindow::openExisting()
{
    // The dialog starts in the process's current folder. Cancelling returns an empty string and
    // leaves the window open with no choice made.
    const QString chosen = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                                .title = QStringLiteral("Select File to open"),
                                                .path = QDir::currentPath(),
                                                .filter = openDialogFilter()});
    if (!chosen.isEmpty())
        choose(Open, chosen);
}

void StartWindow::openExample()
{
    // The file name is appended straight to databaseFolder(), so that folder's path has to end
    // with its separator.
    choose(Open, paths::databaseFolder() + QStringLiteral("Example.ZRN"));
}

// The entry is read again by file name, so the form edits the stored record and not the menu's
// copy. A read failure shows the file error, and a missing entry shows a message. The form runs
// with GlobalRequest set to Change and tab 1, the Folders page, and the caller's request is
// restored afterwards.
void StartWindow::configure(const QString& fileName)
{
    std::optional<FileHistory> entry;
    if (Status s = context().file<FileHistory>().fetch(entry, FileHistory::FileNameKey, {fileName}); !s) {
        showFileError(s);
        return;
    }
    if (!entry) {
        showMessage({}, QStringLiteral("Couldnt locate configuration for ") + fileName);
        return;
    }
    const Request request = context().GlobalRequest;
    context().GlobalRequest = Request::Change;
    UpdateFileHistory form(context(), *entry, 1, this);
    form.Run();
    context().GlobalRequest = request;
}

} // namespace zarn
