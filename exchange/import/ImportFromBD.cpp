/*
 * Imports the ten export files of another practice program into a new data file. ImportFromBD asks
 * for the data file's name, clears partial files that killed runs left, creates a data file under
 * a reserved building name, and shows ImportFromBDWindow on it, waiting in a local event loop
 * until the window is destroyed. The window holds the ten paths, the options and one preview tab
 * per loaded list. Its buttons emit requests to an ImportJob on its own thread, and m_running
 * allows only one at a time. The job's loaded and finished signals come back to refresh the
 * previews, move the file to its chosen name after a successful save, and re-enable the buttons.
 */
#include "exchange/import/ImportFromBD.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "datafile/CreateDataFile.h"
#include "datafile/SideFiles.h"
#include "dictionary/TableNames.h"
#include "exchange/import/ExportFiles.h"
#include "framework/list/RowListClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Import Brevin Desk");

// prompt labels a path row, and dialogTitle titles that row's file chooser and names its "..."
// button for accessibility.
struct FileRow {
    const char* prompt;
    const char* dialogTitle;
};

// In the order of ImportPaths::settings().
const FileRow kFiles[] = {
    {"Matter File :", "Select Matter File"},           {"Solicitor File :", "Select Solicitor File"},
    {"Transaction File :", "Select Fees File"},        {"WIP File :", "Select Time Sheet File"},
    {"Inv Lines File :", "Select Time Sheet File"},    {"Instructor File :", "Select Person File"},
    {"Accounts File :", "Select Account File"},        {"Cheque File :", "Select Cheque File"},
    {"Cheque Item File :", "Select Cheque Item File"}, {"Chronology File :", "Select Chronology File"},
};

} // namespace

// One row of a preview list: the list's own values, then its file fields.
struct PreviewRow {
    // id counts from 1 in the order the rows are made, and InitRows is given it as the row key.
    int32_t id = 0;
    std::vector<FieldValue> values;
};

struct PreviewColumn {
    QString name;
    QString picture; // "@s40", "@n-9", "@d17b", "@n-15.2"
    QString type;    // STRING, LONG, DATE, DECIMAL
    int width = 0;   // characters the values need
};

// A tab of the preview: one column per field of its list.
class PreviewTab final : public QWidget {
public:
    using Make = std::function<void(const ImportLists&, std::vector<PreviewRow>&)>;

    // Adds only a settable title to the row list, which GetTitle reports.
    class List final : public RowListClass<PreviewRow> {
    public:
        using RowListClass<PreviewRow>::RowListClass;
        QString GetTitle() override { return m_title; }
        QString m_title;
    };

    // lists points at the window's m_lists, not at a copy, so whenever the list asks for rows it
    // builds them from the last loaded lists; before the first load that pointer is null and the
    // list stays empty.
    PreviewTab(AppWindowManager& window, const QString& title, std::vector<PreviewColumn> columns, Make make,
               const std::shared_ptr<const ImportLists>* lists, QWidget* parent)
        : QWidget(parent), m_view(new QTableView(this)), m_list(this)
    {
        (new QVBoxLayout(this))->addWidget(m_view);
        m_view->setAccessibleName(title);
        m_list.m_title = title;
        m_list.InitRows(
            window, &PreviewRow::id,
            [lists, make = std::move(make)](std::vector<PreviewRow>& rows) {
                if (*lists)
                    make(**lists, rows);
                return Status::ok();
            },
            {.list = m_view}, QStringLiteral("Preview ") + title);
        // AddRowColumn numbers columns from 1, while values are indexed from 0, hence index = at -
        // 1.
        int at = 1;
        for (const PreviewColumn& c : columns) {
            const int index = at - 1;
            m_list.AddRowColumn(
                at++, QStringLiteral("LOC:") + c.name, c.name, c.picture,
                [index](const PreviewRow& r) {
                    // A row shorter than the columns shows empty text in the missing ones instead
                    // of reading past its values.
                    return index < static_cast<int>(r.values.size()) ? r.values[static_cast<size_t>(index)]
                                                                     : FieldValue(QString());
                },
                c.type, std::max(static_cast<int>(c.name.size()) + 5, std::min(c.width, 30)));
        }
    }

    int rows() const { return static_cast<int>(m_list.heldRows().size()); }

private:
    QTableView* m_view;
    List m_list;
};

namespace {

// The columns of a file's fields, after the list's own.
void addFileColumns(std::vector<PreviewColumn>& cols, const ExportLayout& layout, const QString& prefix = {})
{
    // Every file field appears as a string of its layout width, whatever its kind, with prefix put
    // before its name.
    for (const ExportField& f : layout.fields)
        cols.push_back({prefix + QString::fromLatin1(f.name), QStringLiteral("@s%1").arg(f.width),
                        QStringLiteral("STRING"), f.width});
}

void addFields(std::vector<FieldValue>& v, const QStringList& fields)
{
    for (const QString& f : fields)
        v.emplace_back(f);
}

PreviewColumn longColumn(const char* name)
{
    return {QString::fromLatin1(name), QStringLiteral("@n-9"), QStringLiteral("LONG"), 9};
}

} // namespace

ImportFromBDWindow::ImportFromBDWindow(const QString& dataFile, const QString& finalName, QWidget* parent)
    : AppWindowManager(QStringLiteral("ImportFromBD"), parent), m_dataFile(dataFile), m_finalName(finalName)
{
    setWindowTitle(kTitle);
    auto* top = new QHBoxLayout;

    // The ten files.
    auto* files = new QGridLayout;
    // Rows are made in kFiles order and pushed to m_paths in that order, so m_paths[i] pairs with
    // ImportPaths::settings()[i] in Init() and paths().
    for (int row = 0; row < 10; ++row) {
        auto* label = new QLabel(QString::fromLatin1(kFiles[row].prompt), this);
        auto* entry = new QLineEdit(this);
        entry->setMaxLength(255);
        entry->setMinimumWidth(entry->fontMetrics().averageCharWidth() * 40);
        label->setBuddy(entry);
        auto* pick = new QToolButton(this);
        pick->setText(QStringLiteral("..."));
        pick->setAccessibleName(QString::fromLatin1(kFiles[row].dialogTitle));
        // Each button passes its own row, so choose() knows which line edit to fill.
        connect(pick, &QToolButton::clicked, this, [this, row] { choose(row); });
        files->addWidget(label, row, 0);
        files->addWidget(entry, row, 1);
        files->addWidget(pick, row, 2);
        m_paths.push_back(entry);
    }
    auto* filesBox = new QGroupBox(QStringLiteral("Brevin Desk files"), this);
    filesBox->setLayout(files);
    top->addWidget(filesBox, 3);

    // Buttons, options and progress.
    auto* right = new QVBoxLayout;
    auto* buttons = new QGridLayout;
    m_load = new QPushButton(QStringLiteral("&Load the Data"), this);
    m_save = new QPushButton(QStringLiteral("&Save the Data"), this);
    m_journal = new QPushButton(QStringLiteral("Create &Journal"), this);
    m_active = new QPushButton(QStringLiteral("Set &Active Matters"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(m_load, 0, 0);
    buttons->addWidget(m_save, 0, 1);
    buttons->addWidget(m_journal, 1, 0);
    buttons->addWidget(m_active, 1, 1);
    buttons->addWidget(m_close, 2, 1);
    right->addLayout(buttons);
    m_dontImport = new QCheckBox(QStringLiteral("Dont Import Out Of Balance Matters"), this);
    m_contactsOnly = new QCheckBox(QStringLiteral("Contacts/Matters only"), this);
    m_incGST = new QCheckBox(QStringLiteral("Figures include GST"), this);
    // GST-inclusive figures are on by default and the offset starts at 30 days; options() reads
    // both when Save is pressed.
    m_incGST->setChecked(true);
    m_createDiffs = new QCheckBox(QStringLiteral("Create Invs/Recs For Balance Differences"), this);
    for (QCheckBox* box : {m_dontImport, m_contactsOnly, m_incGST, m_createDiffs})
        right->addWidget(box);
    auto* offsetRow = new QHBoxLayout;
    auto* offsetLabel = new QLabel(QStringLiteral("Active Offset Days"), this);
    m_offset = new QSpinBox(this);
    m_offset->setRange(0, 36500);
    m_offset->setValue(30);
    offsetLabel->setBuddy(m_offset);
    offsetRow->addWidget(offsetLabel);
    offsetRow->addWidget(m_offset);
    offsetRow->addStretch();
    right->addLayout(offsetRow);
    m_desc = new QLabel(this);
    m_ptext = new QLabel(this);
    m_ptext->setMinimumWidth(m_ptext->fontMetrics().averageCharWidth() * 40);
    m_records = new QProgressBar(this);
    // Init() connects progressed straight to setValue, so the job's values are read on this
    // 0..1000 scale.
    m_records->setRange(0, 1000);
    m_records->setValue(0);
    m_records->setTextVisible(false);
    m_records->setAccessibleName(QStringLiteral("Rows handled"));
    right->addWidget(m_desc);
    right->addWidget(m_ptext);
    right->addWidget(m_records);
    right->addStretch();
    top->addLayout(right, 2);

    // The preview of the loaded lists.
    m_tabs = new QTabWidget(this);
    // Every tab keeps this pointer to m_lists, so the single replacement of m_lists in the loaded
    // handler feeds all tabs.
    const auto* lists = &m_lists;
    // Each tab is parented to m_tabs and also kept in m_previews in creation order, the order
    // previewRows() indexes.
    auto add = [&](const QString& title, std::vector<PreviewColumn> cols, PreviewTab::Make make) {
        auto* tab = new PreviewTab(*this, title, std::move(cols), std::move(make), lists, m_tabs);
        m_tabs->addTab(tab, title);
        m_previews.push_back(tab);
    };
    {
        // The list's own columns come first and the file fields after, matching the order the
        // values are filled in below.
        std::vector<PreviewColumn> c{longColumn("MATTERCODE"),
                                     longColumn("FIRMCODE"),
                                     longColumn("PERSONCODE"),
                                     {QStringLiteral("INVOICEDUPTO"), QStringLiteral("@d17b"), QStringLiteral("DATE"),
                                      14},
                                     {QStringLiteral("BALANCE"), QStringLiteral("@n-15.2"), QStringLiteral("DECIMAL")}};
        addFileColumns(c, matterLayout());
        add(QStringLiteral("Matter"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const MatterRow& m : l.matters) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1)};
                r.values = {FieldValue(m.MATTERCODE), FieldValue(m.FIRMCODE), FieldValue(m.PERSONCODE),
                            FieldValue(m.INVOICEDUPTO), FieldValue(m.BALANCE)};
                addFields(r.values, m.f);
                rows.push_back(std::move(r));
            }
        });
    }
    {
        std::vector<PreviewColumn> c{longColumn("FIRMCODE")};
        addFileColumns(c, solicitorLayout());
        add(QStringLiteral("Firm"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const FirmRow& f : l.firms) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1), .values = {FieldValue(f.FIRMCODE)}};
                addFields(r.values, f.f);
                rows.push_back(std::move(r));
            }
        });
    }
    {
        std::vector<PreviewColumn> c{longColumn("MATTERCODE"),
                                     {QStringLiteral("MATTERNAME"), QStringLiteral("@s40"), QStringLiteral("STRING"),
                                      30}};
        addFileColumns(c, transactionLayout());
        // Here the derived columns follow the file fields, in the same order the values are
        // appended in the lambda.
        c.push_back(longColumn("ISRECEIPT"));
        c.push_back(longColumn("ISWRITEOFF"));
        c.push_back({QStringLiteral("AMOUNT"), QStringLiteral("@n-15.2"), QStringLiteral("DECIMAL")});
        add(QStringLiteral("Fees"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const TransactionRow& t : l.transactions) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1),
                             .values = {FieldValue(t.MATTERCODE), FieldValue(t.MATTERNAME)}};
                addFields(r.values, t.f);
                r.values.emplace_back(int32_t{t.ISRECEIPT});
                r.values.emplace_back(int32_t{t.ISWRITEOFF});
                r.values.emplace_back(t.AMOUNT);
                rows.push_back(std::move(r));
            }
        });
    }
    {
        std::vector<PreviewColumn> c;
        addFileColumns(c, wipLayout());
        c.push_back(longColumn("MATTERCODE"));
        c.push_back(longColumn("INVOICECODE"));
        c.push_back(longColumn("WORKITEMCODE"));
        c.push_back({QStringLiteral("WIPDATE"), QStringLiteral("@d17b"), QStringLiteral("DATE"), 14});
        add(QStringLiteral("Time Sheet"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const WorkRow& w : l.work) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1)};
                addFields(r.values, w.f);
                r.values.emplace_back(w.MATTERCODE);
                r.values.emplace_back(w.INVOICECODE);
                r.values.emplace_back(w.WORKITEMCODE);
                r.values.emplace_back(w.WIPDATE);
                rows.push_back(std::move(r));
            }
        });
    }
    {
        std::vector<PreviewColumn> c{longColumn("ACCOUNTCODE")};
        addFileColumns(c, accountLayout());
        add(QStringLiteral("Chart of Accounts"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const AccountRow& a : l.accounts) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1), .values = {FieldValue(a.ACCOUNTCODE)}};
                addFields(r.values, a.f);
                rows.push_back(std::move(r));
            }
        });
    }
    {
        std::vector<PreviewColumn> c;
        addFileColumns(c, chequeLayout());
        add(QStringLiteral("Cheques"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const QStringList& q : l.cheques) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1)};
                addFields(r.values, q);
                rows.push_back(std::move(r));
            }
        });
    }
    {
        std::vector<PreviewColumn> c{longColumn("EXPENSECODE"),
                                     longColumn("ACCOUNTCODE"),
                                     longColumn("HASGST"),
                                     {QStringLiteral("DATE"), QStringLiteral("@d17b"), QStringLiteral("DATE"), 14}};
        addFileColumns(c, chequeItemLayout());
        std::vector<PreviewColumn> cheque;
        addFileColumns(cheque, chequeLayout());
        // CESEQ is the cheque layout's first field. Leaving its column out matches the value loop
        // below, which starts at index 1 of i.cheque.
        for (PreviewColumn& col : cheque)
            if (col.name != QLatin1String("CESEQ"))
                c.push_back(col);
        add(QStringLiteral("Cheque Items"), std::move(c), [](const ImportLists& l, std::vector<PreviewRow>& rows) {
            for (const ChequeItemRow& i : l.items) {
                PreviewRow r{.id = static_cast<int32_t>(rows.size() + 1),
                             .values = {FieldValue(i.EXPENSECODE), FieldValue(i.ACCOUNTCODE),
                                        FieldValue(int32_t{i.HASGST}), FieldValue(i.DATE)}};
                addFields(r.values, i.item);
                for (int k = 1; k < i.cheque.size(); ++k)
                    r.values.emplace_back(i.cheque[k]);
                rows.push_back(std::move(r));
            }
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    resize(1200, 760);

    // Each button only calls start(); the work itself runs on the job's thread.
    connect(m_load, &QPushButton::clicked, this, [this] { start(ImportJob::Work::Load); });
    connect(m_save, &QPushButton::clicked, this, [this] { start(ImportJob::Work::Save); });
    connect(m_journal, &QPushButton::clicked, this, [this] { start(ImportJob::Work::Journal); });
    connect(m_active, &QPushButton::clicked, this, [this] { start(ImportJob::Work::Active); });
    // Close is disabled while a job runs, through enableButtons().
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

ImportFromBDWindow::~ImportFromBDWindow()
{
    // The thread's event loop is stopped and joined before the window's members go. The finished
    // signal connected in Init() schedules the job's deletion.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    // restore() pairs with the install() done in Init().
    if (m_prompt)
        m_prompt->restore();
}

Level ImportFromBDWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    const ImportPaths p = ImportPaths::read(AppUtility());
    // Each line edit is filled from the saved paths through the member pointer that settings()
    // lists for its row.
    for (size_t i = 0; i < m_paths.size(); ++i)
        m_paths[i]->setText(p.*ImportPaths::settings()[i].path);
    // The log is opened before the job exists; if it cannot be made, the window fails to start and
    // no thread is created.
    if (!m_log.open(ExceptionsLog::pathFor(m_dataFile))) {
        showMessage(kTitle,
                    QStringLiteral("The exceptions log %1 could not be created: %2")
                        .arg(m_log.path(), m_log.errorText()),
                    Icon::Stop);
        return Level::Failed;
    }
    m_prompt = GuiThreadPrompt::install();
    m_thread = new QThread(this);
    m_job = new ImportJob(m_dataFile, m_log);
    // Once moved, the job's slots run on m_thread, and the thread's finished signal deletes it.
    m_job->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_job, &QObject::deleteLater);
    // These connections cross threads, so each request is queued to the job with its arguments
    // copied.
    connect(this, &ImportFromBDWindow::loadRequested, m_job, &ImportJob::load);
    connect(this, &ImportFromBDWindow::saveRequested, m_job, &ImportJob::save);
    connect(this, &ImportFromBDWindow::journalRequested, m_job, &ImportJob::createJournal);
    connect(this, &ImportFromBDWindow::activeRequested, m_job, &ImportJob::setActiveMatters);
    connect(this, &ImportFromBDWindow::dataFileMoved, m_job, &ImportJob::useDataFile);
    connect(m_job, &ImportJob::stepChanged, m_desc, &QLabel::setText);
    connect(m_job, &ImportJob::recordChanged, m_ptext, &QLabel::setText);
    connect(m_job, &ImportJob::progressed, m_records, &QProgressBar::setValue);
    // The lists arrive as a shared pointer to const, so the job and the previews can hold the same
    // lists; replacing m_lists is what every preview tab then sees.
    connect(m_job, &ImportJob::loaded, this, [this](std::shared_ptr<const ImportLists> lists) {
        m_lists = std::move(lists);
        Reset(true);
    });
    connect(m_job, &ImportJob::finished, this, &ImportFromBDWindow::finished);
    // The thread starts only after every connection is made, so no signal from the job is missed.
    m_thread->start();
    enableButtons();
    return Level::Done;
}

void ImportFromBDWindow::Kill()
{
    // The paths go back whether or not they changed.
    paths().write(AppUtility());
    // The log is closed here, at the window's end, rather than left for the destructor.
    m_log.close();
    AppWindowManager::Kill();
}

bool ImportFromBDWindow::TakeCloseEvent()
{
    // Answers false while a job is running.
    return !m_running;
}

int ImportFromBDWindow::previewRows(int tab) const
{
    // tab indexes m_previews in creation order and must lie in 0..6: Matter, Firm, Fees, Time
    // Sheet, Chart of Accounts, Cheques, Cheque Items.
    return m_previews[static_cast<size_t>(tab)]->rows();
}

ImportPaths ImportFromBDWindow::paths() const
{
    ImportPaths p;
    // Paths are trimmed, so spaces around a typed path reach neither the job nor the saved
    // settings.
    for (size_t i = 0; i < m_paths.size(); ++i)
        p.*ImportPaths::settings()[i].path = m_paths[i]->text().trimmed();
    return p;
}

ImportOptions ImportFromBDWindow::options() const
{
    return {.DONTIMPORTOUTOFBALANCEMATTERS = m_dontImport->isChecked(),
            .CONTACTSONLY = m_contactsOnly->isChecked(),
            .INCGST = m_incGST->isChecked(),
            .CREATEINVSFORBALANCEDIFFS = m_createDiffs->isChecked(),
            .OFFSET = m_offset->value()};
}

void ImportFromBDWindow::choose(int row)
{
    // The chooser starts from the row's current text; a cancelled chooser returns empty and leaves
    // the path as it was.
    const QString chosen = prompt().chooseFile({.kind = FileChoice::Kind::Open,
                                                .title = QString::fromLatin1(kFiles[row].dialogTitle),
                                                .path = m_paths[static_cast<size_t>(row)]->text(),
                                                .filter = QStringLiteral("Text Files (*.txt);;All Files (*)")});
    if (!chosen.isEmpty())
        m_paths[static_cast<size_t>(row)]->setText(chosen);
}

void ImportFromBDWindow::start(ImportJob::Work work)
{
    // Ignores a click while a job runs, and any click when Init() made no job.
    if (m_running || !m_job)
        return;
    m_running = true;
    // Buttons are disabled before the request is emitted, so no second request can be queued
    // behind it.
    enableButtons();
    switch (work) {
    case ImportJob::Work::Load: Q_EMIT loadRequested(paths()); break;
    case ImportJob::Work::Save: Q_EMIT saveRequested(options()); break;
    case ImportJob::Work::Journal: Q_EMIT journalRequested(); break;
    // Active is given only the offset days, none of the other options.
    case ImportJob::Work::Active: Q_EMIT activeRequested(m_offset->value()); break;
    }
}

void ImportFromBDWindow::finished(ImportJob::Work work, bool ok, const QString& title, const QString& message,
                                  int logged)
{
    m_running = false;
    // m_saved is set even when the save failed, so Save stays disabled for the rest of the
    // window's life.
    if (work == ImportJob::Work::Save)
        m_saved = true; // a second save would write every row again
    QString text = message;
    if (work == ImportJob::Work::Save && ok && !m_finalName.isEmpty()) {
        // Every step is written: the file takes its own name, closed by all.
        context().close();
        if (const Status moved = moveImportInPlace(m_dataFile, m_finalName); moved) {
            // After the move, the window, the table names and the job all switch to the final
            // name, so later Journal and Active runs work on it.
            m_dataFile = m_finalName;
            SetTableNames(true, m_dataFile);
            Q_EMIT dataFileMoved(m_dataFile);
        } else {
            // A failed move turns the save into a failure, and its message replaces the job's.
            ok = false;
            text = moved.message;
        }
    }
    enableButtons();
    if (!ok) {
        if (work == ImportJob::Work::Save && !m_finalName.isEmpty())
            text += QStringLiteral("||The data file %1 has not been created: close this window and import again.")
                        .arg(m_finalName);
        showMessage(title.isEmpty() ? kTitle : title, text, Icon::Stop);
    }
    // Load and Save always end with this summary, after any error message.
    if (work == ImportJob::Work::Load || work == ImportJob::Work::Save) {
        const QString what = work == ImportJob::Work::Load ? QStringLiteral("Loading") : QStringLiteral("Saving");
        // logged counts the rows this step wrote to the exceptions log: 1 gives "1 row was", and 0
        // gives "0 rows were" with an information icon.
        const QString rows = logged == 1 ? QStringLiteral("1 row was") : QStringLiteral("%1 rows were").arg(logged);
        showMessage(kTitle, QStringLiteral("%1 the data is finished.|%2 logged in %3").arg(what, rows, m_log.path()),
                    logged ? Icon::Exclamation : Icon::Information);
    }
    Q_EMIT workDone();
}

void ImportFromBDWindow::enableButtons()
{
    for (QPushButton* b : {m_load, m_journal, m_active})
        b->setEnabled(!m_running);
    // Save stays off once m_saved is set; the other buttons follow m_running only.
    m_save->setEnabled(!m_running && !m_saved);
    m_close->setEnabled(!m_running);
}

namespace {

const QString kCreateTitle = QStringLiteral("Create Data File");

// The new data file's name, asked for as a create asks for it; empty when
// cancelled, or (after saying so) when a file of that name exists.
QString chooseNewDataFile()
{
    // The default folder is created first, so the chooser can open in it.
    paths::ensureFolder(paths::defaultDataFileFolder());
    QString name = prompt().chooseFile({.kind = FileChoice::Kind::Save,
                                        .title = kCreateTitle,
                                        .path = paths::defaultDataFileFolder(),
                                        .filter = QStringLiteral("Zarn Files (*.ZRN *.zrn)")});
    if (name.isEmpty())
        return {};
    // An ending of ".zrn" in any case is kept as given; otherwise ".ZRN" is added, so "Firm"
    // becomes "Firm.ZRN".
    if (name.right(4).toUpper() != QLatin1String(".ZRN"))
        name += QStringLiteral(".ZRN");
    // exists() follows links and is false for a broken one, so isSymLink() catches a dangling link
    // of that name.
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) {
        showMessage(kCreateTitle,
                    QStringLiteral("The data file ") + name
                        + QStringLiteral(" already exists, so it cannot be recreated!"),
                    Icon::Information);
        return {};
    }
    return name;
}

// The partial data files that runs killed in `folder` left, of whatever name.
void removeKilledRunsFiles(const QString& folder)
{
    // Matches one or more leading dots, a data file's name, ".partial-", digits and a dash:
    // ".Firm.ZRN.partial-123-x" gives "Firm.ZRN". QDir::Hidden is needed because these names start
    // with a dot, and the set makes removeStalePartialFiles run once per name.
    static const QRegularExpression partial(QStringLiteral("^\\.+(.+?)\\.partial-\\d+-"));
    QSet<QString> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (const QRegularExpressionMatch m = partial.match(name); m.hasMatch())
            names.insert(m.captured(1));
    for (const QString& name : names)
        removeStalePartialFiles(folder, name);
}

// A name beside `dataFile` for the file the import fills.
QString buildingName(const QString& dataFile, QString* error)
{
    // QTemporaryFile creates a file of unique name from the template, which shows the name is
    // free. The file is then removed, so CreateDataFile can make it afresh. error must not be
    // null.
    QTemporaryFile reserve(partialFileTemplate(dataFile) + QStringLiteral(".ZRN"));
    if (!reserve.open()) {
        *error = reserve.errorString();
        return {};
    }
    const QString name = reserve.fileName();
    reserve.close();
    reserve.remove();
    return name;
}

} // namespace

bool ImportFromBD()
{
    // A cancel, or a name already taken, ends here with false and nothing created.
    const QString dataFile = chooseNewDataFile();
    if (dataFile.isEmpty())
        return false;
    // Leftovers of killed runs in the chosen folder are cleared before a new name is reserved
    // there.
    removeKilledRunsFiles(QFileInfo(dataFile).absolutePath());
    QString error;
    QString building = buildingName(dataFile, &error);
    if (building.isEmpty()) {
        showMessage(kCreateTitle,
                    QStringLiteral("The data file ") + dataFile + QStringLiteral(" could not be created: ") + error,
                    Icon::Information);
        return false;
    }
    // CreateDataFile is given the building name, not the chosen one; the chosen name is taken only
    // after a successful save.
    if (!CreateDataFile(building, 0))
        return false;
    // The table names point at the building file while the window runs and are cleared after it
    // closes.
    SetTableNames(true, building);
    auto* window = new ImportFromBDWindow(building, dataFile);
    // The QPointer turns null if the window is destroyed during startWindow, so the loop is not
    // entered for a window already gone.
    QPointer<ImportFromBDWindow> watched(window);
    const bool opened = AppThreadManager().startWindow(window) == StartResult::Opened;
    if (opened && watched) {
        // The run lasts as long as the window.
        QEventLoop loop;
        QObject::connect(watched.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    SetTableNames(false, {});
    // A file that no save completed is no data file.
    if (QFileInfo::exists(building))
        removeWithSideFiles(building);
    // The result says whether the window opened, not whether anything was saved.
    return opened;
}

} // namespace zarn
