/*
 * Two forms edit a document pack together. UpdatePack keeps a working list of items, and each item
 * read from the table also keeps its stored copy. UpdatePackItem edits one item and writes
 * nothing; it gets the pack's other items so that it can refuse a template or an order that is
 * already taken. Stored items the user deletes collect in m_removed. At Save, collectChanges turns
 * the difference between the list and the stored copies into removals and insertions in one change
 * set. changesSaved then reloads the pack record once the change set has been written.
 */
#include "documents/maintenance/UpdatePack.h"

#include <algorithm>
#include <climits>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dictionary/FileErrors.h"
#include "dictionary/tables/Emails.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Used both when taking one item out of the list and when deleting the whole pack; only a Yes
// answer goes on.
constexpr int kConfirmDelete = 11; // the standard delete confirmation

// Compares the pack code and every column the item form edits. collectChanges uses it to skip
// items that need no write, so an item opened and saved unchanged causes no removal or insertion.
bool sameItem(const KitItem& a, const KitItem& b)
{
    return a.KitCode == b.KitCode && a.ORDER == b.ORDER && a.TEMPLATEFILE == b.TEMPLATEFILE
           && a.TEMPLATETYPE == b.TEMPLATETYPE && a.PROMPTBEFOREPRINTING == b.PROMPTBEFOREPRINTING
           && a.COPIES == b.COPIES;
}

// Text key components ignore case and trailing blanks, as the table's keys do.
bool sameTemplate(const QString& a, const QString& b)
{
    // For example "Letter.dotx " and "LETTER.DOTX" count as one template; trimmed() also drops
    // leading blanks.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

// --- UpdatePackItem ------------------------------------------------------------------------

UpdatePackItem::UpdatePackItem(ThreadContext& ctx, const KitItem& item, std::vector<KitItem> others, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdatePackItem"), ctx, parent), m_record(item), m_others(std::move(others))
{
    setWindowTitle(QStringLiteral("Pack Item"));
    setHelpTopic(QStringLiteral("documentpacks"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_type = new QComboBox(this);
    // The index order (0 Document, 1 Email) is the TEMPLATETYPE value and also the tab index of
    // m_sheet, which the connection at the end of the constructor relies on.
    m_type->addItems({QStringLiteral("Document"), QStringLiteral("Email")});
    form->addRow(QStringLiteral("Template &Type:"), m_type);
    layout->addLayout(form);

    m_sheet = new QTabWidget(this);
    auto* doc = new QWidget(m_sheet);
    auto* docRow = new QHBoxLayout(doc);
    m_file = new QLineEdit(doc);
    m_file->setMaxLength(255);
    // Wide enough for about fifty average characters of a path.
    m_file->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    auto* browse = new QPushButton(QStringLiteral("..."), doc);
    browse->setToolTip(QStringLiteral("Select Template"));
    // The browse button is kept just wider than its dots.
    browse->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto* fileLabel = new QLabel(QStringLiteral("Template &File:"), doc);
    fileLabel->setBuddy(m_file);
    docRow->addWidget(fileLabel);
    docRow->addWidget(m_file, 1);
    docRow->addWidget(browse);
    m_sheet->addTab(doc, QStringLiteral("Doc"));
    auto* mail = new QWidget(m_sheet);
    auto* mailRow = new QHBoxLayout(mail);
    m_email = new QComboBox(mail);
    m_email->setMinimumContentsLength(40);
    auto* mailLabel = new QLabel(QStringLiteral("&Email Template:"), mail);
    mailLabel->setBuddy(m_email);
    mailRow->addWidget(mailLabel);
    mailRow->addWidget(m_email, 1);
    m_sheet->addTab(mail, QStringLiteral("Email"));
    layout->addWidget(m_sheet);

    auto* numbers = new QFormLayout;
    m_copies = new QSpinBox(this);
    // Copies may be zero; no upper limit short of INT_MAX.
    m_copies->setRange(0, INT_MAX);
    m_order = new QSpinBox(this);
    // Capped at 255 so the uint8_t cast in takeSave cannot wrap.
    m_order->setRange(0, 255);
    m_prompt = new QCheckBox(QStringLiteral("&Prompt Before Printing"), this);
    numbers->addRow(QStringLiteral("&Copies:"), m_copies);
    numbers->addRow(QStringLiteral("&Order:"), m_order);
    numbers->addRow(QString(), m_prompt);
    layout->addLayout(numbers);
    m_save = addSaveCancelRow(layout, &m_cancel);

    // Because combo and tab indexes coincide, choosing a type simply shows the matching tab.
    connect(m_type, &QComboBox::currentIndexChanged, m_sheet, &QTabWidget::setCurrentIndex);
    connect(browse, &QPushButton::clicked, this, &UpdatePackItem::chooseTemplate);
    connect(m_save, &QPushButton::clicked, this, &UpdatePackItem::takeSave);
}

UpdatePackItem::~UpdatePackItem() = default;

Level UpdatePackItem::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    std::vector<Emails> emails;
    // Every e-mail template is listed in name order, with its name shown and its id kept as the
    // item data.
    if (Status s = context().file<Emails>().read(emails, Emails::EmailNameKey); !s) {
        showFileError(s);
        return Level::Failed;
    }
    for (const Emails& e : emails)
        m_email->addItem(e.NAME, e.EMAILID);
    // The e-mail choice starts from the item's template, whatever its type.
    const int at = m_email->findText(m_record.TEMPLATEFILE, Qt::MatchFixedString);
    // A file that matches no template name gives -1, which leaves the combo with no choice shown.
    // MatchFixedString makes the match ignore case.
    m_email->setCurrentIndex(at);
    // Any type other than 1 is shown as Document.
    m_type->setCurrentIndex(m_record.TEMPLATETYPE == 1 ? 1 : 0);
    m_sheet->setCurrentIndex(m_type->currentIndex());
    m_file->setText(m_record.TEMPLATEFILE);
    m_copies->setValue(m_record.COPIES);
    m_order->setValue(m_record.ORDER);
    m_prompt->setChecked(m_record.PROMPTBEFOREPRINTING != 0);
    // In View the controls that decide the item are disabled, and Save only closes the form (see
    // takeSave).
    const bool viewing = request() == Request::View;
    for (QWidget* w : std::initializer_list<QWidget*>{m_type, m_sheet, m_copies, m_order, m_prompt})
        w->setEnabled(!viewing);
    return Level::Done;
}

void UpdatePackItem::chooseTemplate()
{
    // The chooser starts from the current text, and whatever it returns replaces the entry.
    const QString chosen = AppUtility().SelectFile(m_file->text(), QStringLiteral("Templates"));
    m_file->setText(chosen);
}

void UpdatePackItem::takeSave()
{
    // A viewed item is reported as cancelled, so the pack form keeps nothing from it.
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // m_record is filled from the controls before TakeCompleted, so validateFields, which reads
    // m_record and not the widgets, sees what was typed.
    m_record.TEMPLATETYPE = uint8_t(m_type->currentIndex() == 1 ? 1 : 0);
    // Switching to Document keeps the file until another is chosen.
    m_record.TEMPLATEFILE = m_record.TEMPLATETYPE == 1 ? m_email->currentText() : m_file->text();
    m_record.COPIES = m_copies->value();
    m_record.ORDER = uint8_t(m_order->value());
    m_record.PROMPTBEFOREPRINTING = m_prompt->isChecked() ? 1 : 0;
    // The pack form takes record() only when Run returns Completed.
    TakeCompleted();
}

Status UpdatePackItem::validateFields()
{
    // An item without a template would do nothing when the pack is generated.
    if (m_record.TEMPLATEFILE.trimmed().isEmpty())
        return Status::fail(Status::Code::Invalid, QStringLiteral("Pack Item"),
                            m_record.TEMPLATETYPE == 1 ? QStringLiteral("Choose the e-mail template of this item.")
                                                       : QStringLiteral("Choose the template file of this item."));
    // Each other item is checked for the template first and then the order, and the first clash
    // found is returned. For example, with others at orders 1 and 2, an item at order 2 with a new
    // template fails on the order.
    for (const KitItem& other : m_others) {
        if (sameTemplate(other.TEMPLATEFILE, m_record.TEMPLATEFILE))
            return FileErrors::duplicateKey(KitItem::table().keyMessageName(0));
        if (other.ORDER == m_record.ORDER)
            return FileErrors::duplicateKey(KitItem::table().keyMessageName(1));
    }
    return Status::ok();
}

// --- UpdatePack ----------------------------------------------------------------------------

UpdatePack::UpdatePack(ThreadContext& ctx, const Kit& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdatePack"), ctx, parent), m_record(record), m_read(record)
{
    setWindowTitle(QStringLiteral("Document Pack"));
    setHelpTopic(QStringLiteral("documentpacks"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Init matches the stored Context against these names, ignoring case.
    m_context = new QComboBox(this);
    m_context->addItems({QStringLiteral("Matter"), QStringLiteral("Invoice"), QStringLiteral("Receipt"),
                         QStringLiteral("Firm"), QStringLiteral("Contact")});
    m_name = new QLineEdit(this);
    m_name->setMaxLength(255);
    form->addRow(QStringLiteral("&Context:"), m_context);
    form->addRow(QStringLiteral("Pack &Name:"), m_name);
    layout->addLayout(form);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels(
        {QStringLiteral("Order"), QStringLiteral("Template File"), QStringLiteral("Prompt"), QStringLiteral("Copies")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    // Only the template column stretches; the others are sized to their contents in showItems.
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setMinimumSize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 12);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("&Add Pack Item"), this);
    m_edit = new QPushButton(QStringLiteral("&Edit Pack Item"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Pack Item"), this);
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_save = addSaveCancelRow(layout, &m_cancel);
    addHistoryField(m_context);
    addHistoryField(m_name);

    // Add, Edit and a double click all go through editItem, which ignores them outside Insert and
    // Change.
    connect(m_add, &QPushButton::clicked, this, [this] { editItem(Request::Insert); });
    connect(m_edit, &QPushButton::clicked, this, [this] { editItem(Request::Change); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { editItem(Request::Change); });
    connect(m_delete, &QPushButton::clicked, this, &UpdatePack::deleteItem);
    connect(m_save, &QPushButton::clicked, this, &UpdatePack::takeSave);
}

UpdatePack::~UpdatePack() = default;

Level UpdatePack::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // A new pack is primed, and m_read is set to the same record, so m_read never holds the record
    // passed in.
    if (request() == Request::Insert) {
        m_record = context().file<Kit>().prime();
        m_read = m_record;
    } else {
        std::vector<KitItem> stored;
        // Items are read for this pack code in order-key order. Each starts with rec equal to
        // stored, so fieldsChanged stays false until something is edited.
        if (Status s = context().file<KitItem>().read(stored, KitItem::KitOrderKey, {m_record.KITCODE}); !s) {
            showFileError(s);
            return Level::Failed;
        }
        for (const KitItem& i : stored)
            m_items.push_back({i, i});
    }
    // An unknown or empty context gives -1, which std::max turns into index 0, "Matter".
    m_context->setCurrentIndex(std::max(0, int(m_context->findText(m_record.Context, Qt::MatchFixedString))));
    m_name->setText(m_record.KITNAME);
    // Delete and View keep the pack's fields and the item buttons disabled.
    const bool editing = request() == Request::Insert || request() == Request::Change;
    for (QWidget* w : std::initializer_list<QWidget*>{m_context, m_name, m_add, m_edit, m_delete})
        w->setEnabled(editing);
    if (request() == Request::Delete)
        m_save->setText(QStringLiteral("&Delete"));
    // The first item is selected when there is one.
    showItems(m_items.empty() ? -1 : 0);
    return Level::Done;
}

std::vector<KitItem> UpdatePack::items() const
{
    std::vector<KitItem> out;
    for (const Item& i : m_items)
        out.push_back(i.rec);
    return out;
}

void UpdatePack::showItems(int select)
{
    // A stable sort keeps items that share an order in their current relative order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Item& a, const Item& b) { return a.rec.ORDER < b.rec.ORDER; });
    m_list->clear();
    for (const Item& i : m_items) {
        auto* row =
            new QTreeWidgetItem(QStringList{QString::number(i.rec.ORDER), i.rec.TEMPLATEFILE,
                                            i.rec.PROMPTBEFOREPRINTING ? QStringLiteral("Yes") : QStringLiteral("No"),
                                            QString::number(i.rec.COPIES)});
        row->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        m_list->addTopLevelItem(row);
    }
    // Column 1 is left out because it stretches.
    for (int c : {0, 2, 3})
        m_list->resizeColumnToContents(c);
    // The default of -1, or any index past the last row, leaves the list without a current row.
    if (select >= 0 && select < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(select));
}

int UpdatePack::currentItem() const
{
    QTreeWidgetItem* row = m_list->currentItem();
    return row ? m_list->indexOfTopLevelItem(row) : -1;
}

void UpdatePack::editItem(Request request)
{
    // Checked against the pack's own request, not the one passed in for the item form.
    if (this->request() != Request::Insert && this->request() != Request::Change)
        return;
    // Insert never uses the selection, while Change without a selected row does nothing.
    const int at = request == Request::Insert ? -1 : currentItem();
    if (request == Request::Change && at < 0)
        return;
    KitItem item;
    if (at < 0) {
        item = context().file<KitItem>().prime();
        item.KitCode = m_record.KITCODE;
        // A new item prints once unless the user says otherwise.
        item.COPIES = 1;
        // The next number of the pack, as the order key gives it on insert.
        int next = 0;
        for (const Item& i : m_items)
            next = std::max(next, int(i.rec.ORDER));
        item.ORDER = uint8_t(std::min(next + 1, 255));
    } else {
        item = m_items[std::size_t(at)].rec;
    }
    // For a new item (at is -1) every existing item is an "other"; for an edit, the edited item
    // itself is left out.
    std::vector<KitItem> others;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (int(i) != at)
            others.push_back(m_items[i].rec);
    ThreadContext& ctx = context();
    // The item form takes its request from the context. The pack's own request is put back after
    // Run, whether the item was saved or not.
    const Request outer = ctx.GlobalRequest;
    ctx.GlobalRequest = request;
    UpdatePackItem form(ctx, item, std::move(others), this);
    const bool saved = form.Run() == Response::Completed;
    ctx.GlobalRequest = outer;
    if (!saved)
        return;
    // A new item has no stored copy, which is what makes fieldsChanged and collectChanges treat it
    // as one to insert.
    if (at < 0)
        m_items.push_back({form.record(), std::nullopt});
    else
        m_items[std::size_t(at)].rec = form.record();
    // The record is copied before showItems re-sorts the list, and the row is then found again by
    // template. Templates are unique in the list, so at most one row matches.
    const KitItem kept = form.record();
    showItems();
    for (int i = 0; i < int(m_items.size()); ++i)
        if (sameTemplate(m_items[std::size_t(i)].rec.TEMPLATEFILE, kept.TEMPLATEFILE))
            m_list->setCurrentItem(m_list->topLevelItem(i));
}

bool UpdatePack::fieldsChanged() const
{
    // Pending removals alone already count as a change, even when nothing else differs.
    if (AppFormManager::fieldsChanged() || !m_removed.empty())
        return true;
    return std::any_of(m_items.begin(), m_items.end(), [](const Item& i) {
        // The KitCode column is not compared here.
        return !i.stored || i.stored->ORDER != i.rec.ORDER || i.stored->TEMPLATEFILE != i.rec.TEMPLATEFILE
               || i.stored->TEMPLATETYPE != i.rec.TEMPLATETYPE
               || i.stored->PROMPTBEFOREPRINTING != i.rec.PROMPTBEFOREPRINTING || i.stored->COPIES != i.rec.COPIES;
    });
}

void UpdatePack::deleteItem()
{
    // With nothing selected, or any answer but Yes, the list is left unchanged.
    const int at = currentItem();
    if (at < 0 || GlobalErrors().Throw(kConfirmDelete) != Button::Yes)
        return;
    Item& gone = m_items[std::size_t(at)];
    // Only items that were read from the table need a delete at Save; an unsaved new item simply
    // disappears.
    if (gone.stored)
        m_removed.push_back(*gone.stored);
    m_items.erase(m_items.begin() + at);
    // Example: with three items, deleting index 2 selects index 1. Deleting the only item gives
    // min(0, -1) = -1, so nothing is selected.
    showItems(std::min(at, int(m_items.size()) - 1));
}

void UpdatePack::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // Delete takes nothing from the fields but asks for confirmation first; a No leaves the form
    // open as cancelled.
    if (request() != Request::Delete) {
        m_record.Context = m_context->currentText();
        m_record.KITNAME = m_name->text();
    } else if (GlobalErrors().Throw(kConfirmDelete) != Button::Yes) {
        TakeCancelled();
        return;
    }
    // A refused save puts the caret back in the name.
    if (!TakeCompleted())
        m_name->setFocus();
}

Status UpdatePack::collectChanges(ChangeSet& changes)
{
    // m_ref is set only for Insert and Change, and changesSaved relies on that to know whether to
    // reload the pack.
    switch (request()) {
    case Request::Delete:
        // The relation deletes the pack's items with it.
        changes.remove(m_record);
        return Status::ok();
    case Request::Insert: m_ref = changes.insert(m_record); break;
    case Request::Change: m_ref = changes.update(m_read, m_record); break;
    // View and any other request queue nothing.
    default: return Status::ok();
    }
    // Items that changed are written again: removed first, so that a template
    // or an order moving between items never meets itself in a key.
    for (const KitItem& r : m_removed)
        changes.remove(r);
    for (const Item& i : m_items)
        if (i.stored && !sameItem(*i.stored, i.rec))
            changes.remove(*i.stored);
    // Items that are new or changed are inserted; unchanged stored items are left alone. For a new
    // pack the mapping copies the inserted pack's KITCODE into each item's KitCode.
    for (const Item& i : m_items) {
        if (i.stored && sameItem(*i.stored, i.rec))
            continue;
        // Items of a new pack take its number when it is inserted.
        if (request() == Request::Insert)
            changes.insert(i.rec, m_ref, {{QStringLiteral("KITCODE"), QStringLiteral("KitCode")}});
        else
            changes.insert(i.rec);
    }
    return Status::ok();
}

void UpdatePack::changesSaved(ChangeSet& changes)
{
    // After a Delete or a View, m_ref is still invalid and m_record stays as it was. After an
    // Insert or Change, the record is reloaded as written.
    if (m_ref.isValid())
        m_record = changes.record<Kit>(m_ref);
}

} // namespace zarn
