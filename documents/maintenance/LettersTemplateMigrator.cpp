/*
 * Implements the "Migrate Templates" form, which shows a source and a destination template folder
 * side by side. Each side is held as a vector of MigrationRow. Add, Remove and Add New pass these
 * vectors to the free zarn functions of the same names, and each is followed by showLists, which
 * rebuilds both tree widgets. Init chooses which way to copy from the data file's FileHistory
 * record. Migrate runs migrateTemplates over the destination rows and then re-reads both folders.
 * Close records a "MigrateTemplates" setting for the data file before cancelling.
 */
#include "documents/maintenance/LettersTemplateMigrator.h"

#include <QBrush>
#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "datafile/PracticeSession.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "frame/DataFileFolders.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Migrate Templates");

QTreeWidget* templateList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(1);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    return list;
}

void fill(QTreeWidget* list, const std::vector<MigrationRow>& rows)
{
    // The selected index survives the rebuild, clamped to the new count. Example: row 5 selected
    // and 3 rows now, so row 2 is selected.
    const int current = list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    list->clear();
    for (const MigrationRow& r : rows) {
        auto* item = new QTreeWidgetItem(QStringList{r.name});
        // Copy rows are shown in green and Replace rows in red; any other value keeps the default
        // colour.
        if (r.migrate == MigrationRow::Copy)
            item->setForeground(0, QColor(0, 0x80, 0));
        else if (r.migrate == MigrationRow::Replace)
            item->setForeground(0, QColor(0xff, 0, 0));
        list->addTopLevelItem(item);
    }
    if (current >= 0 && list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(std::min(current, list->topLevelItemCount() - 1)));
}

} // namespace

LettersTemplateMigrator::LettersTemplateMigrator(ThreadContext& ctx, QWidget* parent)
    : AppFormManager(QStringLiteral("LettersTemplateMigrator"), ctx, parent)
{
    setWindowTitle(kTitle);
    setHelpTopic(QStringLiteral("changeletterhead"));
    auto* layout = new QVBoxLayout(this);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);

    auto* grid = new QGridLayout;
    // Creates the read-only path field through the reference parameter. Its browse button calls
    // chooseFolder with the side it belongs to.
    const auto folderRow = [this](const QString& tip, QLineEdit*& shown, bool source) {
        auto* row = new QHBoxLayout;
        shown = new QLineEdit(this);
        shown->setReadOnly(true);
        auto* browse = new QPushButton(QStringLiteral("..."), this);
        browse->setToolTip(tip);
        browse->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
        row->addWidget(shown, 1);
        row->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, [this, source] { chooseFolder(source); });
        return row;
    };
    grid->addWidget(new QLabel(QStringLiteral("From Templates"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Destination Templates"), this), 0, 2);
    grid->addLayout(folderRow(QStringLiteral("Select From Template Directory"), m_sourceShown, true), 1, 0);
    grid->addLayout(folderRow(QStringLiteral("Select To Template Directory"), m_destinationShown, false), 1, 2);
    m_sourceList = templateList(this);
    m_destinationList = templateList(this);
    grid->addWidget(m_sourceList, 2, 0);
    grid->addWidget(m_destinationList, 2, 2);
    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add Template"), this);
    auto* remove = new QPushButton(QStringLiteral("&Remove Template"), this);
    auto* addNew = new QPushButton(QStringLiteral("Add &New Templates"), this);
    middle->addStretch(1);
    for (QPushButton* b : {add, remove, addNew})
        middle->addWidget(b);
    middle->addStretch(1);
    grid->addLayout(middle, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    layout->addLayout(grid, 1);

    auto* buttons = new QHBoxLayout;
    auto* migrateButton = new QPushButton(QStringLiteral("&Migrate Templates"), this);
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addStretch(1);
    buttons->addWidget(migrateButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    setCancelButton(closeButton);
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().height() * 28);

    // Index of the current top-level item, or -1 when none; the handlers pass -1 on and the
    // methods ignore it.
    const auto row = [](QTreeWidget* list) {
        return list->currentItem() ? list->indexOfTopLevelItem(list->currentItem()) : -1;
    };
    connect(add, &QPushButton::clicked, this, [this, row] { addTemplate(row(m_sourceList)); });
    connect(m_sourceList, &QTreeWidget::itemDoubleClicked, this, [this, row] { addTemplate(row(m_sourceList)); });
    connect(remove, &QPushButton::clicked, this, [this, row] { removeTemplate(row(m_destinationList)); });
    connect(m_destinationList, &QTreeWidget::itemDoubleClicked, this,
            [this, row] { removeTemplate(row(m_destinationList)); });
    connect(addNew, &QPushButton::clicked, this, &LettersTemplateMigrator::addNewTemplates);
    connect(migrateButton, &QPushButton::clicked, this, &LettersTemplateMigrator::migrate);
    connect(closeButton, &QPushButton::clicked, this, &LettersTemplateMigrator::takeClose);
}

LettersTemplateMigrator::~LettersTemplateMigrator() = default;

Level LettersTemplateMigrator::Init()
{
    // A failed base Init is reported as Failed without reading history.
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    const QString dataFile = practiceSession().DataFileName;
    std::vector<FileHistory> history;
    // History is read only when a data file is open. A read error is shown and Init fails, so the
    // form does not open with half-filled lists.
    if (!dataFile.isEmpty()) {
        if (Status s = context().file<FileHistory>().read(history, FileHistory::FileNameKey, {dataFile}); !s) {
            showFileError(s);
            return Level::Failed;
        }
    }
    const QString current = TemplatesFolderSetting(utility(), AppUtility().ApplicationFolder());
    // Only the first history record for this data file is used, and only if its TEMPLATEFOLDER is
    // not blank after trimming.
    const QString own = history.empty() ? QString() : history.front().TEMPLATEFOLDER.trimmed();
    // With a folder of the data file's own, templates flow from the application's folder into it.
    // Otherwise the "Defaults/TemplatePath" setting is the source and the application's folder is
    // the destination.
    if (!own.isEmpty()) {
        m_description->setText(
            QStringLiteral("Select the templates from the ZARN 5 template folder to copy into your template folder."));
        setSourceFolder(current);
        setDestinationFolder(own);
    } else {
        m_description->setText(QStringLiteral(
            "Select the templates from your previous template folder to copy into the ZARN 5 template folder."));
        // The earlier version's folder has no place on this system until the user chooses it.
        setSourceFolder(utility().GetSetting(QStringLiteral("Defaults"), QStringLiteral("TemplatePath")));
        setDestinationFolder(current);
    }
    return Level::Done;
}

QString LettersTemplateMigrator::description() const
{
    return m_description->text();
}

void LettersTemplateMigrator::setSourceFolder(const QString& folder)
{
    m_sourceFolder = folder;
    m_sourceShown->setText(folder);
    // Setting either folder re-lists it and redraws both lists.
    m_source = listTemplates(folder);
    showLists();
}

void LettersTemplateMigrator::setDestinationFolder(const QString& folder)
{
    m_destinationFolder = folder;
    m_destinationShown->setText(folder);
    m_destination = listTemplates(folder);
    showLists();
}

void LettersTemplateMigrator::chooseFolder(bool source)
{
    FileChoice c;
    c.kind = FileChoice::Kind::Folder;
    c.title =
        source ? QStringLiteral("Select From Template Directory") : QStringLiteral("Select To Template Directory");
    c.path = source ? m_sourceFolder : m_destinationFolder;
    const QString chosen = prompt().chooseFile(c);
    if (chosen.isEmpty())
        return;
    if (source)
        setSourceFolder(chosen);
    else
        setDestinationFolder(chosen);
}

void LettersTemplateMigrator::showLists()
{
    fill(m_sourceList, m_source);
    fill(m_destinationList, m_destination);
}

void LettersTemplateMigrator::addTemplate(int sourceRow)
{
    // Rows outside m_source, including -1, are ignored.
    if (sourceRow < 0 || sourceRow >= int(m_source.size()))
        return;
    zarn::addTemplate(m_source[std::size_t(sourceRow)], m_destination);
    showLists();
}

void LettersTemplateMigrator::removeTemplate(int destinationRow)
{
    // A row of -1, meaning nothing is selected, is ignored.
    if (destinationRow < 0)
        return;
    zarn::removeTemplate(m_destination, std::size_t(destinationRow));
    showLists();
}

void LettersTemplateMigrator::addNewTemplates()
{
    zarn::addNewTemplates(m_source, m_destination);
    showLists();
}

void LettersTemplateMigrator::migrate()
{
    // migrateTemplates returns the names that could not be migrated. An empty list means that
    // every row was handled.
    const QStringList failures = migrateTemplates(m_sourceFolder, m_destinationFolder, m_destination);
    if (failures.isEmpty())
        showMessage(kTitle, QStringLiteral("Templates have been migrated."));
    else
        showMessage(kTitle,
                    QStringLiteral("These templates could not be migrated; the others have been.||")
                        + failures.join(QLatin1Char('|')),
                    Icon::Exclamation);
    // Re-reading both folders shows the files now on disk. It also replaces the edited destination
    // rows with a fresh listing.
    setSourceFolder(m_sourceFolder);
    setDestinationFolder(m_destinationFolder);
}

void LettersTemplateMigrator::takeClose()
{
    // The setting is stored under the data file's name with the value "1". It is written only when
    // a data file is open, and the form is cancelled either way.
    const QString dataFile = practiceSession().DataFileName;
    if (!dataFile.isEmpty())
        utility().PutSetting(QStringLiteral("MigrateTemplates"), dataFile, QStringLiteral("1"));
    TakeCancelled();
}

} // namespace zarn
