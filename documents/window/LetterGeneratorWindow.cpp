/*
 * Lists everything a user can generate from one record in a two-column tree: the document packs
 * that suit the record's context, the e-mail templates, the .dot templates and subfolders of the
 * current templates folder, the label templates, and the .xfdt forms. Each row carries a kind and
 * a value, and selectionChanged uses them to bring up the matching option page and enable its
 * buttons. The buttons, a double-click or the row menu then either run the DocumentDriver for the
 * record (or for each tagged record) or start a maintenance procedure, after which the list is
 * refilled. Init adds back any missing default records, prepares the driver and fills the list.
 * Runs over tagged records go through runSaving, which connects the driver's callbacks to a
 * SaveRun for the length of the run.
 */
#include "documents/window/LetterGeneratorWindow.h"

#include <functional>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "datafile/CreateDataFile.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Emails.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/KitItem.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Matter.h"
#include "documents/generator/DocumentDriver.h"
#include "documents/generator/WindowRules.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/SaveRun.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Used both as this window's procedure name and as the name registerDocumentWindows registers.
const QString kProcedure = QStringLiteral("LetterGeneratorWindow");
// Settings section for "save the generated document". Its keys are template file names without
// folders, so same-named templates in different folders share one setting.
const QString kSaveSection = QStringLiteral("PromptToSaveTemplate");

// The kind goes in Qt::UserRole and the value in UserRole + 1, where kindOf and valueOf read them
// back. A null parent makes an item that the caller must add as a top-level row.
QTreeWidgetItem* row(QTreeWidgetItem* parent, const QString& text, int kind, const QString& value,
                     const QString& second = {})
{
    auto* item = new QTreeWidgetItem(parent, {text, second});
    item->setData(0, Qt::UserRole, kind);
    item->setData(0, Qt::UserRole + 1, value);
    return item;
}

// Adds a trailing "/" so m_folder + name forms a path. An empty folder stays empty.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

// A blank context becomes "Matter". The other arguments are kept as given for every later run.
LetterGeneratorWindow::LetterGeneratorWindow(const QString& recordContext, const QStringList& extraAttachments,
                                             int32_t id, const std::vector<int32_t>& tagged, int tab)
    : AppWindowManager(kProcedure),
      m_context(recordContext.trimmed().isEmpty() ? QStringLiteral("Matter") : recordContext.trimmed()),
      m_extra(extraAttachments),
      m_id(id),
      m_tagged(tagged),
      m_tab(OpeningBranch(tab))
{
    // Files to attach (a register's "Email Document") make a window of their
    // own: the Documents window already open would come forward without them.
    setThreadId(QStringLiteral("Documents"),
                extraAttachments.isEmpty() ? QString()
                                           : QString::number(qHash(extraAttachments.join(QLatin1Char('\n'))), 16));
    setWindowTitle(QStringLiteral("Documents"));
    setSecurityArea(Area::Letters, 1);
    setHelpTopic(QStringLiteral("documentgeneration"));
    // The driver works in this window's thread context, and its progress text goes to the status
    // line through say.
    m_gen = std::make_unique<DocumentDriver>(context());
    m_gen->progress = [this](const QString& text) { say(text); };

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(makeFolderRow());
    auto* contextLine = new QLabel(QStringLiteral("Context : ") + m_context, this);
    layout->addWidget(contextLine);

    m_showTagged = new QCheckBox(QStringLiteral("Show Tagged Items"), this);
    // The check box only appears when tagged records were passed in, since only then is there a
    // tagged view to show.
    m_showTagged->setVisible(!m_tagged.empty());
    layout->addWidget(m_showTagged);

    auto* middle = new QHBoxLayout;
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    m_list->setMinimumSize(360, 320);
    middle->addWidget(m_list, 1);
    middle->addWidget(makeOptionPages());
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Both prompt boxes are set before they are mirrored at 378-379. Once connected, toggling one
    // sets the other, and the echo stops because setChecked with an unchanged value emits no
    // toggled.
    m_promptContact->setChecked(true);
    m_promptContactPacks->setChecked(true);
    // Starts with printing off: copies 0, and copies and preview hidden.
    setAutoPrint(false);
    m_preview->setVisible(false);

    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_showTagged, &QCheckBox::toggled, this, [this] { fillList(); });
    // There is one Auto Print box on the templates page and one on the packs page. setAutoPrint
    // keeps both in step.
    for (QCheckBox* box : {m_autoPrint, m_autoPrintPacks})
        connect(box, &QCheckBox::toggled, this, [this](bool on) { setAutoPrint(on); });
    connect(m_promptContact, &QCheckBox::toggled, m_promptContactPacks, &QCheckBox::setChecked);
    connect(m_promptContactPacks, &QCheckBox::toggled, m_promptContact, &QCheckBox::setChecked);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { activate(item); });
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { rowMenu(at); });
    // Must follow makeOptionPages, because connectButtons finds each button in m_buttons by its
    // text.
    connectButtons();
}

// The templates folder with its chooser and the settings' folder page.
QLayout* LetterGeneratorWindow::makeFolderRow()
{
    auto* top = new QHBoxLayout;
    m_folderLine = new QLabel(this);
    m_folderLine->setMinimumWidth(200);
    auto* dir = new QToolButton(this);
    dir->setText(QStringLiteral("..."));
    dir->setToolTip(QStringLiteral("Select Template Directory"));
    auto* config = new QPushButton(QStringLiteral("Configure Documents"), this);
    top->addWidget(m_folderLine, 1);
    top->addWidget(dir);
    top->addWidget(config);
    // A cancelled chooser returns empty and leaves the folder unchanged.
    connect(dir, &QToolButton::clicked, this, [this] {
        const QString chosen = prompt().chooseFile(
            {.kind = FileChoice::Kind::Folder, .title = QStringLiteral("Select Template Directory"), .path = m_folder});
        if (!chosen.isEmpty())
            setCurrentFolder(chosen);
    });
    // The procedure runs before the refill, so any folder it changed is picked up when fillList
    // rebuilds the list.
    connect(config, &QPushButton::clicked, this, [this] {
        // The settings' folder page; the list follows what it changed.
        AppThreadManager().StartProcedureByName(QStringLiteral("UpdateSystem"), {6});
        fillList();
    });
    return top;
}

// A page of options and buttons for each kind of template, shown beside the list.
QWidget* LetterGeneratorWindow::makeOptionPages()
{
    m_pages = new QStackedWidget(this);
    // Each call adds one page, so a page's index is its place in the call order (templates 0,
    // e-mails 1, packs 2, labels 3, forms 4). Options are laid out first, then the buttons, each
    // also recorded in m_buttons.
    const auto page = [this](const QStringList& buttons, const std::function<void(QVBoxLayout*)>& options) {
        auto* w = new QWidget(m_pages);
        auto* v = new QVBoxLayout(w);
        options(v);
        for (const QString& text : buttons) {
            auto* b = new QPushButton(text, w);
            v->addWidget(b);
            m_buttons.push_back(b);
        }
        v->addStretch(1);
        m_pages->addWidget(w);
    };
    page({QStringLiteral("Generate Document"), QStringLiteral("New/Blank Template"), QStringLiteral("Edit Template"),
          QStringLiteral("Copy Template"), QStringLiteral("Set Letterhead"), QStringLiteral("Migrate Templates"),
          QStringLiteral("Download Templates")},
         [this](QVBoxLayout* v) {
             // Made without a parent; addWidget below gives them the page as parent.
             m_autoPrint = new QCheckBox(QStringLiteral("Auto Print"));
             m_promptContact = new QCheckBox(QStringLiteral("Prompt when multi. contacts"));
             m_preview = new QCheckBox(QStringLiteral("Show Preview"));
             auto* copiesRow = new QHBoxLayout;
             m_copiesLabel = new QLabel(QStringLiteral("Copies"));
             m_copies = new QSpinBox;
             // setAutoPrint sets 1 when printing is turned on and 0 when it is turned off.
             m_copies->setRange(0, 99);
             copiesRow->addWidget(m_copiesLabel);
             copiesRow->addWidget(m_copies);
             copiesRow->addStretch(1);
             v->addWidget(m_autoPrint);
             v->addWidget(m_promptContact);
             v->addWidget(m_preview);
             v->addLayout(copiesRow);
         });
    page({QStringLiteral("Generate Email"), QStringLiteral("New Email Template"), QStringLiteral("Edit Email Template"),
          QStringLiteral("Copy Email Template"), QStringLiteral("Del. Email Template")},
         [this](QVBoxLayout* v) {
             m_autoSend = new QCheckBox(QStringLiteral("Auto Send"));
             v->addWidget(m_autoSend);
         });
    page({QStringLiteral("Generate Pack"), QStringLiteral("New Pack"), QStringLiteral("Edit Pack"),
          QStringLiteral("Delete Pack")},
         [this](QVBoxLayout* v) {
             m_autoPrintPacks = new QCheckBox(QStringLiteral("Auto Print"));
             m_promptContactPacks = new QCheckBox(QStringLiteral("Prompt when multi. contacts"));
             m_collate = new QCheckBox(QStringLiteral("Collate"));
             m_collate->setChecked(true);
             v->addWidget(m_autoPrintPacks);
             v->addWidget(m_promptContactPacks);
             v->addWidget(m_collate);
         });
    page({QStringLiteral("Generate Labels"), QStringLiteral("New Label Template"),
          QStringLiteral("Edit Label Template"), QStringLiteral("Copy Label Template"),
          QStringLiteral("Del. Label Template")},
         [](QVBoxLayout* v) { v->addWidget(new QLabel(QStringLiteral("No additional options"))); });
    page({QStringLiteral("Generate Form")},
         [](QVBoxLayout* v) { v->addWidget(new QLabel(QStringLiteral("No additional options"))); });
    return m_pages;
}

// The buttons of the pages, each to its action on the selected template.
void LetterGeneratorWindow::connectButtons()
{
    // Each text must match a button text in makeOptionPages exactly, since button() looks buttons
    // up by text.
    const auto on = [this](const QString& text, std::function<void()> act) {
        connect(button(text), &QPushButton::clicked, this, std::move(act));
    };
    // Reads the selection when a button is clicked, not when it is connected. With no selection
    // the value is empty.
    const auto selectedValue = [this] { return selected() ? valueOf(selected()) : QString(); };
    on(QStringLiteral("Generate Document"), [this] { generateDocument(); });
    on(QStringLiteral("New/Blank Template"), [this] {
        // LetterNewTemplate gets the folder and a source template. The source is empty for a blank
        // template, or the selected path for a copy.
        maintain(QStringLiteral("LetterNewTemplate"), {m_folder, QString()});
    });
    on(QStringLiteral("Edit Template"), [this, selectedValue] {
        // Started directly rather than through maintain, so finishing the editor does not refill
        // the list.
        AppThreadManager().StartProcedureByName(QStringLiteral("LaunchTemplateEditor"), {selectedValue(), false});
    });
    on(QStringLiteral("Copy Template"), [this, selectedValue] {
        maintain(QStringLiteral("LetterNewTemplate"), {m_folder, selectedValue()});
    });
    on(QStringLiteral("Set Letterhead"), [this] { maintain(QStringLiteral("LettersSetLetterhead"), {m_folder}); });
    on(QStringLiteral("Migrate Templates"), [this] { maintain(QStringLiteral("LettersTemplateMigrator"), {}); });
    on(QStringLiteral("Download Templates"), [this] { maintain(QStringLiteral("DownloadTemplates"), {m_folder}); });
    on(QStringLiteral("Generate Email"), [this] { generateEmail(); });
    // readFirst may land on a neighbouring name, so only an exact name match gives an id. A miss
    // or a failed read (its error is shown) gives 0.
    const auto emailId = [this, selectedValue]() -> int {
        std::optional<Emails> e;
        if (Status s = context().file<Emails>().readFirst(e, Emails::EmailNameKey, {selectedValue()}); !s)
            showFileError(s);
        return e && e->NAME == selectedValue() ? e->EMAILID : 0;
    };
    // The first UpdateEmail argument follows the button: 1 for new and copy, 2 for edit, 3 for
    // delete. The third argument carries the source of a copy.
    on(QStringLiteral("New Email Template"), [this] { maintain(QStringLiteral("UpdateEmail"), {1, 0, 0}); });
    on(QStringLiteral("Edit Email Template"), [this, emailId] {
        maintain(QStringLiteral("UpdateEmail"), {2, emailId(), 0});
    });
    on(QStringLiteral("Copy Email Template"), [this, emailId] {
        maintain(QStringLiteral("UpdateEmail"), {1, 0, emailId()});
    });
    on(QStringLiteral("Del. Email Template"), [this, emailId] {
        maintain(QStringLiteral("UpdateEmail"), {3, emailId(), 0});
    });
    on(QStringLiteral("Generate Pack"), [this] { generatePack(); });
    // A pack row's value is its KITCODE as text. Any other selection usually converts to 0.
    const auto kitCode = [selectedValue] { return selectedValue().toInt(); };
    on(QStringLiteral("New Pack"), [this] { maintain(QStringLiteral("UpdatePack"), {1, 0}); });
    on(QStringLiteral("Edit Pack"), [this, kitCode] { maintain(QStringLiteral("UpdatePack"), {2, kitCode()}); });
    on(QStringLiteral("Delete Pack"), [this, kitCode] { maintain(QStringLiteral("UpdatePack"), {3, kitCode()}); });
    // Gives 0 unless a label row is selected, so the label procedures get no id from other rows.
    const auto labelCode = [this, selectedValue] {
        return selected() && kindOf(selected()) == Label ? selectedValue().toInt() : 0;
    };
    on(QStringLiteral("Generate Labels"), [this, labelCode] {
        QVariantList tags;
        // Labels go to every tagged record, or to this window's record alone when none are tagged.
        for (const int32_t t : m_tagged)
            tags << t;
        if (tags.isEmpty())
            tags << m_id;
        AppThreadManager().StartProcedureByName(QStringLiteral("GenerateLabels"), {m_context, m_id, tags, labelCode()});
    });
    on(QStringLiteral("New Label Template"), [this] { maintain(QStringLiteral("UpdateLabelTemplate"), {1, 0, 0}); });
    on(QStringLiteral("Edit Label Template"), [this, labelCode] {
        maintain(QStringLiteral("UpdateLabelTemplate"), {2, labelCode(), 0});
    });
    on(QStringLiteral("Copy Label Template"), [this, labelCode] {
        maintain(QStringLiteral("UpdateLabelTemplate"), {1, 0, labelCode()});
    });
    on(QStringLiteral("Del. Label Template"), [this, labelCode] {
        maintain(QStringLiteral("UpdateLabelTemplate"), {3, labelCode(), 0});
    });
    on(QStringLiteral("Generate Form"), [this, selectedValue] {
        // Does nothing unless a form row is selected.
        if (selected() && kindOf(selected()) == Form)
            AppThreadManager().StartProcedureByName(QStringLiteral("GenerateForm"), {selectedValue(), m_context, m_id});
    });
}

LetterGeneratorWindow::~LetterGeneratorWindow() = default;

// Linear search by text; returns the first match, or null when no button has that text.
QPushButton* LetterGeneratorWindow::button(const QString& text) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// The base Init must succeed first. A failed count stops the later counts, shows the error and
// fails the window.
Level LetterGeneratorWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // A practice short of the default e-mail templates, packs or label
    // templates gets the missing ones back (existing records are kept).
    ThreadContext& ctx = context();
    int64_t emails = 0, packs = 0, labels = 0;
    Status s = ctx.file<Emails>().count(emails);
    if (s)
        s = ctx.file<Kit>().count(packs);
    if (s)
        s = ctx.file<LabelTemplate>().count(labels);
    if (!s) {
        showFileError(s);
        return Level::Failed;
    }
    if (emails < 6)
        CreateDataFile(ctx, uint8_t(CreateMode::EmailTemplates));
    if (packs < 8)
        CreateDataFile(ctx, uint8_t(CreateMode::Packs));
    if (labels < 2)
        CreateDataFile(ctx, uint8_t(CreateMode::LabelTemplates));
    // AppUtility's templates folder is the starting folder. The chooser and folder rows change it
    // later through setCurrentFolder.
    m_folder = withSlash(AppUtility().TemplatesFolder());
    m_gen->Prepare(m_folder, false, true, 1);
    // Open registers take in the entries this window's documents add.
    m_gen->registerChanged = [this] {
        AppThreadManager().TableChanged(QStringLiteral("Documents"), context().threadId());
    };
    fillList();
    return Level::Done;
}

void LetterGeneratorWindow::Kill()
{
    // The driver is stopped before the base window is killed.
    m_gen->Kill();
    AppWindowManager::Kill();
}

void LetterGeneratorWindow::Reset(bool force)
{
    AppWindowManager::Reset(force);
    fillList();
}

void LetterGeneratorWindow::setCurrentFolder(const QString& folder)
{
    // cleanPath folds ".." and drops a trailing slash, which withSlash restores: "/t/sub/.."
    // becomes "/t/".
    m_folder = withSlash(QDir::cleanPath(folder));
    fillList();
}

int LetterGeneratorWindow::kindOf(const QTreeWidgetItem* item)
{
    // A null item gives kind 0; the generate functions then do nothing.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

QString LetterGeneratorWindow::valueOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole + 1).toString() : QString();
}

// A template is saved unless its setting is exactly "0" after trimming. A missing setting defaults
// to "1". Both full paths and bare names reduce to the file name.
bool LetterGeneratorWindow::savesDocuments(const QString& templateFile)
{
    return AppUtility().GetSetting(kSaveSection, QFileInfo(templateFile).fileName(), QStringLiteral("1")).trimmed()
           != QLatin1String("0");
}

void LetterGeneratorWindow::setSavesDocuments(const QString& templateFile, bool on)
{
    AppUtility().PutSetting(kSaveSection, QFileInfo(templateFile).fileName(),
                            on ? QStringLiteral("1") : QStringLiteral("0"));
}

QTreeWidgetItem* LetterGeneratorWindow::selected() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    // Gives the first selected row, or null when nothing is selected.
    return items.isEmpty() ? nullptr : items.front();
}

// Only matter and contact contexts, compared case-insensitively, are read from the database. Any
// other context shows as its name and number, e.g. "Invoice 42".
QString LetterGeneratorWindow::taggedDescription(int32_t id)
{
    ThreadContext& ctx = context();
    const QString c = m_context.toUpper();
    // A record that cannot be read shows by its number, as one that is gone.
    if (c == QLatin1String("MATTER")) {
        std::optional<Matter> m;
        if (ctx.file<Matter>().fetch(m, Matter::CodeKey, {id}) && m)
            return m->ShortName;
    } else if (c == QLatin1String("CONTACT")) {
        std::optional<Contact> p;
        if (ctx.file<Contact>().fetch(p, Contact::CodeKey, {id}) && p)
            return p->ContactName;
    } else {
        return m_context + QLatin1Char(' ') + QString::number(id);
    }
    return QString::number(id);
}

// E-mail templates need an exact name match after readFirst. Every other kind is looked up as a
// pack by its numeric code.
bool LetterGeneratorWindow::recordExists(int kind, const QString& value)
{
    ThreadContext& ctx = context();
    if (kind == Email) {
        std::optional<Emails> e;
        return ctx.file<Emails>().readFirst(e, Emails::EmailNameKey, {value}) && e && e->NAME == value;
    }
    std::optional<Kit> k;
    return ctx.file<Kit>().fetch(k, Kit::KitKey, {value.toInt()}) && k;
}

void LetterGeneratorWindow::fillList()
{
    // m_filling makes selectionChanged ignore the selection signals raised while rows are cleared
    // and added.
    m_filling = true;
    m_list->clear();
    m_folderLine->setText(QDir::toNativeSeparators(m_folder));
    ThreadContext& ctx = context();
    // The tagged view replaces the whole list: no templates, and no current row set from m_tab.
    if (m_showTagged->isChecked() && !m_tagged.empty()) {
        auto* root = row(nullptr, QStringLiteral("Items to generate documents for ..."), TaggedRoot, {});
        m_list->addTopLevelItem(root);
        for (const int32_t id : m_tagged)
            row(root, taggedDescription(id), TaggedRecord, QString::number(id));
        root->setExpanded(true);
        m_filling = false;
        return;
    }
    // Packs suited to the context, each with its items.
    auto* packs = row(nullptr, QStringLiteral("Document Packs"), PacksRoot, {});
    m_list->addTopLevelItem(packs);
    std::vector<Kit> kits;
    Status s = ctx.file<Kit>().read(kits, Kit::KitNameKey);
    // A failed pack item read breaks this loop, and the same failed s also skips the e-mail and
    // label reads below. The folder sections still fill, and the error is shown once at the end.
    if (s)
        for (const Kit& kit : kits) {
            if (!PackSuitsContext(m_context, kit.Context))
                continue;
            auto* pack = row(packs, kit.KITNAME, Pack, QString::number(kit.KITCODE), kit.Context);
            std::vector<KitItem> items;
            if (s = ctx.file<KitItem>().read(items, KitItem::KitOrderKey, {kit.KITCODE}); !s)
                break;
            for (const KitItem& item : items) {
                // A type-1 pack item is an e-mail, and its TEMPLATEFILE is used as the template
                // name. Other items are files, shown by bare name but given their expanded path as
                // value.
                if (item.TEMPLATETYPE == 1)
                    row(pack, item.TEMPLATEFILE, Email, item.TEMPLATEFILE, QStringLiteral("E-mail"));
                else
                    row(pack, QFileInfo(item.TEMPLATEFILE).fileName(), PackTemplate,
                        AppUtility().ExpandPath(item.TEMPLATEFILE, QStringLiteral("Templates"), false));
            }
        }
    auto* emails = row(nullptr, QStringLiteral("Email Templates"), EmailsRoot, {});
    m_list->addTopLevelItem(emails);
    std::vector<Emails> mails;
    if (s)
        if (s = ctx.file<Emails>().read(mails, Emails::EmailNameKey); s)
            for (const Emails& e : mails)
                row(emails, e.NAME, Email, e.NAME, e.SUBJECT);
    auto* templates = row(nullptr, QStringLiteral("Document Templates"), TemplatesRoot, {});
    m_list->addTopLevelItem(templates);
    const QDir folder(m_folder);
    for (const QString& sub : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        row(templates, sub, SubFolder, m_folder + sub);
    // No "up" row at the file system root. Its value, e.g. "/t/sub/" + "..", cleans to "/t".
    if (!m_folder.isEmpty() && !folder.isRoot())
        row(templates, QStringLiteral("Go up one level"), FolderUp, QDir::cleanPath(m_folder + QStringLiteral("..")));
    for (const QString& file :
         folder.entryList({QStringLiteral("*.dot"), QStringLiteral("*.DOT")}, QDir::Files, QDir::Name))
        row(templates, file, Template, m_folder + file, savesDocuments(file) ? QString() : QStringLiteral("not saved"));
    auto* labels = row(nullptr, QStringLiteral("Label Templates"), LabelsRoot, {});
    m_list->addTopLevelItem(labels);
    std::vector<LabelTemplate> labelRows;
    if (s)
        if (s = ctx.file<LabelTemplate>().read(labelRows, LabelTemplate::LabelDescKey); s)
            for (const LabelTemplate& l : labelRows)
                row(labels, l.TEMPLATEDESCRIPTION, Label, QString::number(l.LABELTEMPLATEID));
    auto* forms = row(nullptr, QStringLiteral("PDF Forms"), FormsRoot, {});
    m_list->addTopLevelItem(forms);
    for (const QString& file :
         folder.entryList({QStringLiteral("*.xfdt"), QStringLiteral("*.XFDT")}, QDir::Files, QDir::Name))
        row(forms, file, Form, m_folder + file);
    if (!s)
        showFileError(s);
    templates->setExpanded(true);
    // m_tab 2 opens and selects the packs, 3 the e-mails; any other value selects the document
    // templates.
    packs->setExpanded(m_tab == 2);
    emails->setExpanded(m_tab == 3);
    m_filling = false;
    QTreeWidgetItem* first = m_tab == 2 ? packs : m_tab == 3 ? emails : templates;
    m_list->setCurrentItem(first);
    // Called directly, since the signals raised while filling were ignored, so the page and
    // buttons follow the chosen row.
    selectionChanged();
}

void LetterGeneratorWindow::selectionChanged()
{
    if (m_filling)
        return;
    const QTreeWidgetItem* item = selected();
    const int kind = kindOf(item);
    const auto enable = [this](const QStringList& names, bool on) {
        for (const QString& n : names)
            if (QPushButton* b = button(n))
                b->setEnabled(on);
    };
    const QStringList templateButtons{QStringLiteral("Generate Document"), QStringLiteral("Edit Template"),
                                      QStringLiteral("Copy Template")};
    const QStringList emailButtons{QStringLiteral("Generate Email"), QStringLiteral("Edit Email Template"),
                                   QStringLiteral("Copy Email Template"), QStringLiteral("Del. Email Template")};
    const QStringList packButtons{QStringLiteral("Generate Pack"), QStringLiteral("Edit Pack"),
                                  QStringLiteral("Delete Pack")};
    const QStringList labelButtons{QStringLiteral("Edit Label Template"), QStringLiteral("Copy Label Template"),
                                   QStringLiteral("Del. Label Template")};
    // Root and folder rows bring up their page with its buttons disabled. Label rows enable their
    // buttons without a database check, while e-mail and pack rows are checked against the
    // database each time. Tagged rows leave the page and buttons as they were.
    switch (kind) {
    case TemplatesRoot:
    case FolderUp:
    case SubFolder:
        m_pages->setCurrentIndex(TemplatesPage);
        enable(templateButtons, false);
        break;
    case Template:
    case PackTemplate:
        m_pages->setCurrentIndex(TemplatesPage);
        enable(templateButtons, true);
        break;
    case EmailsRoot:
        m_pages->setCurrentIndex(EmailsPage);
        enable(emailButtons, false);
        break;
    case Email:
        // A template deleted since the list was filled can do nothing.
        m_pages->setCurrentIndex(EmailsPage);
        enable(emailButtons, recordExists(Email, valueOf(item)));
        break;
    case PacksRoot:
        m_pages->setCurrentIndex(PacksPage);
        enable(packButtons, false);
        break;
    case Pack:
        m_pages->setCurrentIndex(PacksPage);
        enable(packButtons, recordExists(Pack, valueOf(item)));
        break;
    case LabelsRoot:
        m_pages->setCurrentIndex(LabelsPage);
        enable(labelButtons, false);
        break;
    case Label:
        m_pages->setCurrentIndex(LabelsPage);
        enable(labelButtons, true);
        break;
    case FormsRoot:
        m_pages->setCurrentIndex(FormsPage);
        button(QStringLiteral("Generate Form"))->setEnabled(false);
        break;
    case Form:
        m_pages->setCurrentIndex(FormsPage);
        // Forms are generated for this window's record only, so tagged records disable the button.
        button(QStringLiteral("Generate Form"))->setEnabled(m_tagged.empty());
        break;
    default: break;
    }
}

void LetterGeneratorWindow::activate(QTreeWidgetItem* item)
{
    // Form and label rows click their buttons, so a double-click runs the same code as the button.
    // Roots and tagged rows do nothing.
    switch (kindOf(item)) {
    case SubFolder:
    case FolderUp: setCurrentFolder(valueOf(item)); break;
    case Template:
    case PackTemplate: generateDocument(); break;
    case Email: generateEmail(); break;
    case Pack: generatePack(); break;
    case Form: button(QStringLiteral("Generate Form"))->click(); break;
    case Label: button(QStringLiteral("Generate Labels"))->click(); break;
    case TemplatesRoot:
    case EmailsRoot:
    case PacksRoot:
    case LabelsRoot:
    case FormsRoot:
    case TaggedRoot:
    case TaggedRecord: break;
    default: showMessage({}, QStringLiteral("Unknown Type"));
    }
}

void LetterGeneratorWindow::rowMenu(const QPoint& at)
{
    QTreeWidgetItem* item = m_list->itemAt(at);
    if (!item)
        return;
    // Selects the row under the cursor first, because every action reads selected() rather than
    // the clicked item.
    m_list->setCurrentItem(item);
    QMenu menu(this);
    const int kind = kindOf(item);
    if (kind == Template || kind == PackTemplate) {
        menu.addAction(QStringLiteral("Generate Document"), this, [this] { generateDocument(); });
        menu.addAction(QStringLiteral("Edit Template"), button(QStringLiteral("Edit Template")), &QPushButton::click);
        QAction* save = menu.addAction(QStringLiteral("Save document once it's generated"));
        save->setCheckable(true);
        save->setChecked(savesDocuments(valueOf(item)));
        // The setting and the row's "not saved" mark change together. item is used while menu.exec
        // below is still running.
        connect(save, &QAction::triggered, this, [item](bool on) {
            setSavesDocuments(valueOf(item), on);
            item->setText(1, on ? QString() : QStringLiteral("not saved"));
        });
    } else if (kind == Email) {
        menu.addAction(QStringLiteral("Generate Email"), this, [this] { generateEmail(); });
        menu.addAction(QStringLiteral("Edit Email"), button(QStringLiteral("Edit Email Template")),
                       &QPushButton::click);
    } else if (kind == Pack) {
        menu.addAction(QStringLiteral("Generate Pack"), this, [this] { generatePack(); });
        menu.addAction(QStringLiteral("Edit Pack"), button(QStringLiteral("Edit Pack")), &QPushButton::click);
    } else {
        // Other rows get no menu.
        return;
    }
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void LetterGeneratorWindow::setAutoPrint(bool on)
{
    // Signals are blocked so setting the boxes does not call this function again through their
    // toggled connections.
    for (QCheckBox* box : {m_autoPrint, m_autoPrintPacks}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    m_copies->setValue(on ? 1 : 0);
    m_preview->setChecked(on);
    for (QWidget* w : std::initializer_list<QWidget*>{m_copies, m_copiesLabel}) {
        w->setEnabled(on);
        w->setVisible(on);
    }
    m_preview->setEnabled(on);
    // The preview only appears with tagged records, where it shows one example before the whole
    // run.
    m_preview->setVisible(on && !m_tagged.empty());
}

void LetterGeneratorWindow::maintain(const QString& procedure, const QVariantList& args)
{
    // The list is refilled only when callForm reports success.
    if (callForm(this, procedure, args))
        fillList();
}

void LetterGeneratorWindow::say(const QString& text)
{
    m_status->setText(text);
    // Repaints the status during a long run while ignoring user input, so no button can start a
    // second run in the middle.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool LetterGeneratorWindow::confirmToScreen(int documents)
{
    // A count of zero or less asks nothing and goes ahead.
    return documents <= 0
           || ask(QStringLiteral("Generate Documents"),
                  QStringLiteral("Zarn is about to generate ") + QString::number(documents)
                      + QStringLiteral(
                          " documents to screen. Are you sure you want to generate all of them to screen?"),
                  Icon::Question, Button::Yes | Button::No)
                  == Button::Yes;
}

uint8_t LetterGeneratorWindow::saveFlags() const
{
    return m_gen->SYS.SAVEDOCUMENTS;
}

void LetterGeneratorWindow::prepareRun()
{
    // Copies the shared multi-contact choice into the driver before each run.
    m_gen->PROMPTFORCONTACT = m_promptContact->isChecked();
}

bool LetterGeneratorWindow::runSaving(const std::function<void()>& generate)
{
    // The three callbacks capture run by reference, so they are cleared before run goes out of
    // scope. Failures are named like "what for <record description>".
    SaveRun run;
    const auto named = [this](const QString& what, int32_t id) -> QString {
        return what + QStringLiteral(" for ") + taggedDescription(id).trimmed();
    };
    m_gen->goesOn = [&run] { return run.goesOn(); };
    m_gen->entryRefused = [&run, named](const Status& s, const QString& what, int32_t id) {
        run.failed(s, named(what, id));
    };
    m_gen->notReached = [&run, named](const QString& what, int32_t id) { run.notReached(named(what, id)); };
    generate();
    m_gen->goesOn = nullptr;
    m_gen->entryRefused = nullptr;
    m_gen->notReached = nullptr;
    // Returns run.tell(); generateEmail takes a true result as a complete run.
    return run.tell();
}

void LetterGeneratorWindow::generateDocument()
{
    const QTreeWidgetItem* item = selected();
    if (kindOf(item) != Template && kindOf(item) != PackTemplate)
        return;
    const QString tpl = valueOf(item);
    prepareRun();
    const bool autoPrint = m_autoPrint->isChecked();
    // Auto Print chooses closeOption 1, otherwise 0.
    DocumentOptions options{.promptBeforePrint = false,
                            .copies = m_copies->value(),
                            .closeOption = autoPrint ? 1 : 0,
                            .saveFlags = saveFlags(),
                            .documentFile = nullptr};
    if (m_tagged.empty()) {
        m_gen->GenerateDocument(tpl, m_context, m_id, options);
    } else {
        if (m_preview->isChecked()) {
            // The preview is the first tagged record, with no copies and no saving. Only a Yes
            // continues to the full run.
            m_gen->GenerateDocument(tpl, m_context, m_tagged.front(),
                                    {.copies = 0, .closeOption = 0, .saveFlags = 0, .documentFile = nullptr});
            if (ask(QStringLiteral("Document Generation"),
                    QStringLiteral("The current document is an example only of what will be generated. It will not "
                                   "be printed automatically!||Do you want Zarn to go ahead and generate all "
                                   "documents?"),
                    Icon::Question, Button::Yes | Button::No)
                != Button::Yes)
                return;
        } else if (!confirmToScreen(DocumentsToScreenQuestion(int(m_tagged.size()), 1, autoPrint, false))) {
            return;
        }
        runSaving([&] { m_gen->GenerateDocuments(tpl, m_context, m_tagged, options); });
    }
    say(QString());
}

void LetterGeneratorWindow::generateEmail()
{
    const QTreeWidgetItem* item = selected();
    if (kindOf(item) != Email)
        return;
    std::optional<Emails> e;
    // Re-reads the template by name, since it may have changed or gone since the list was filled.
    if (Status s = context().file<Emails>().readFirst(e, Emails::EmailNameKey, {valueOf(item)}); !s) {
        showFileError(s);
        return;
    }
    if (!e || e->NAME != valueOf(item))
        return;
    prepareRun();
    // The practice's address is used as both sender and reply-to. Files from a register's "Email
    // Document" are attached through m_extra.
    const QString practice = m_gen->SYS.EMAIL.trimmed();
    const EmailRequest mail{.templateName = e->NAME,
                            .to = e->TOADDRESS,
                            .cc = e->CCADDRESS,
                            .bcc = e->BCCADDRESS,
                            .from = practice,
                            .replyTo = practice,
                            .subject = e->SUBJECT,
                            .text = e->Text,
                            .attachment = e->ATTACHMENT.trimmed(),
                            .files = m_extra,
                            .html = e->HTML != 0,
                            .replaceCrLf = e->REPLACECRLF != 0,
                            .autoSend = m_autoSend->isChecked()};
    if (m_tagged.empty()) {
        // Sent at once, a failure is not shown by the generator: the user
        // learns here that the e-mail did not go, and why.
        if (m_gen->GenerateEmail(mail, m_context, m_id, saveFlags()) != 0 && mail.autoSend
            && !m_gen->EMAILERRORSTRING.isEmpty())
            showMessage(QStringLiteral("Errors"),
                        QStringLiteral("The following emails could not be sent.||") + m_gen->EMAILERRORSTRING);
    } else {
        std::vector<QString> descriptions;
        // Descriptions are built in m_tagged order, one per record.
        for (const int32_t id : m_tagged)
            descriptions.push_back(taggedDescription(id));
        const bool whole =
            runSaving([&] { m_gen->GenerateEmails(mail, m_context, m_tagged, descriptions, saveFlags()); });
        // A run that ended has named the e-mails it did not send.
        if (mail.autoSend && !m_gen->emailErrors.isEmpty())
            showMessage(QStringLiteral("Errors"), QStringLiteral("The following emails could not be sent.||")
                                                      + m_gen->emailErrors.join(QLatin1Char('|')));
        else if (mail.autoSend && whole)
            showMessage(QStringLiteral("Errors"), QStringLiteral("Every e-mail was sent."));
    }
    say(QString());
}

void LetterGeneratorWindow::generatePack()
{
    const QTreeWidgetItem* item = selected();
    // Rechecks that the pack still exists, since it may have been deleted since the list was
    // filled.
    if (kindOf(item) != Pack || !recordExists(Pack, valueOf(item)))
        return;
    prepareRun();
    const bool autoPrint = m_autoPrintPacks->isChecked();
    // The pack is loaded before PackItemCount is used in the question.
    m_gen->LoadPack(valueOf(item).toInt(), autoPrint);
    if (m_tagged.empty()) {
        // Even a single record goes through runSaving, so pack items that fail are reported.
        runSaving([&] { m_gen->GeneratePack(m_context, m_id, saveFlags()); });
    } else {
        if (!confirmToScreen(DocumentsToScreenQuestion(int(m_tagged.size()), m_gen->PackItemCount(), autoPrint, false)))
            return;
        runSaving([&] { m_gen->GeneratePacks(m_context, m_collate->isChecked(), m_tagged, saveFlags()); });
    }
    say(QString());
}

void registerDocumentWindows(ThreadManagerClass& tm)
{
    // Arguments: 0 context, 1 files to attach, 2 record id, 3 tagged ids (values that are not
    // positive are dropped), 4 opening tab. tm is captured by reference and must outlive the
    // registration.
    tm.registerProcedure(kProcedure, [&tm](const QVariantList& args) {
        std::vector<int32_t> tagged;
        for (const QVariant& v : args.value(3).toList())
            if (v.toInt() > 0)
                tagged.push_back(v.toInt());
        return tm.startWindow(new LetterGeneratorWindow(args.value(0).toString(), args.value(1).toStringList(),
                                                        args.value(2).toInt(), tagged, args.value(4).toInt()));
    });
}

} // namespace zarn
