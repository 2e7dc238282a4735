/*
 * Edits one label template: its name and its text, beside a list of the fields from the Fields
 * file, any of which can be put into the text as an <i:Name> token. The locator moves the list's
 * highlight as the user types, and a double-click on a field offers Insert at the text cursor. The
 * text is held to kTemplateSize characters when typed, when a field is inserted and when saved.
 * Init chooses the record and whether it can be edited from the request. takeSave demands a name
 * before the base form completes the request, and collectChanges and changesSaved queue the change
 * and take back the stored record.
 */
#include "documents/labels/windows/UpdateLabelTemplate.h"

#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/Prompt.h"

namespace zarn {

UpdateLabelTemplate::UpdateLabelTemplate(ThreadContext& ctx, const LabelTemplate& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateLabelTemplate"), ctx, parent), m_record(record), m_asRead(record)
{
    setWindowTitle(QStringLiteral("Label Template"));
    setHelpTopic(QStringLiteral("emailtemplateediting.htm"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(255);
    form->addRow(QStringLiteral("Template &Name:"), m_name);
    layout->addLayout(form);

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QHBoxLayout(page);
    m_text = new QPlainTextEdit(page);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    pageLayout->addWidget(m_text, 1);

    auto* fieldSide = new QVBoxLayout;
    auto* locateRow = new QHBoxLayout;
    m_locator = new QLineEdit(page);
    auto* locateLabel = new QLabel(QStringLiteral("&Locate:"), page);
    locateLabel->setBuddy(m_locator);
    locateRow->addWidget(locateLabel);
    locateRow->addWidget(m_locator, 1);
    fieldSide->addLayout(locateRow);
    m_fields = new QTableWidget(0, 2, page);
    m_fields->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fields->verticalHeader()->hide();
    m_fields->horizontalHeader()->setStretchLastSection(true);
    m_fields->setColumnWidth(0, fontMetrics().averageCharWidth() * 28);
    m_fields->setMinimumWidth(fontMetrics().averageCharWidth() * 70);
    fieldSide->addWidget(m_fields, 1);
    pageLayout->addLayout(fieldSide, 1);
    tabs->addTab(page, QStringLiteral("Template Definition"));
    layout->addWidget(tabs, 1);
    m_save = addSaveCancelRow(layout, &m_cancel);
    resize(fontMetrics().averageCharWidth() * 130, fontMetrics().height() * 30);

    addHistoryField(m_name);
    connect(m_save, &QPushButton::clicked, this, &UpdateLabelTemplate::takeSave);
    connect(m_fields, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { offerInsert(row); });
    connect(m_locator, &QLineEdit::textChanged, this, &UpdateLabelTemplate::locate);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // The stored text holds kTemplateSize characters.
        if (m_text->toPlainText().size() > kTemplateSize) {
            // When a paste or typing goes past the limit, the text is cut and the cursor is put
            // back where it was, capped at the limit. The nested textChanged this causes finds the
            // text within the limit and does nothing.
            QTextCursor c = m_text->textCursor();
            const int at = std::min(c.position(), kTemplateSize);
            m_text->setPlainText(m_text->toPlainText().left(kTemplateSize));
            c = m_text->textCursor();
            c.setPosition(at);
            m_text->setTextCursor(c);
        }
    });
}

UpdateLabelTemplate::~UpdateLabelTemplate() = default;

Level UpdateLabelTemplate::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // The field list is filled whatever the request, though it is disabled below unless the
    // template can be edited.
    loadFields();
    if (request() == Request::Insert) {
        // A copy keeps the text of the template it was made from.
        const LabelTemplate from = m_record;
        m_record = context().file<LabelTemplate>().prime();
        m_record.TEMPLATEDESCRIPTION = from.TEMPLATEDESCRIPTION;
        m_record.Template = from.Template;
    }
    m_name->setText(m_record.TEMPLATEDESCRIPTION);
    m_text->setPlainText(m_record.Template);
    const bool editable = request() == Request::Insert || request() == Request::Change;
    // Name and text are made read-only rather than disabled, so a viewed or deleted template can
    // still be scrolled and selected.
    m_name->setReadOnly(!editable);
    m_text->setReadOnly(!editable);
    m_fields->setEnabled(editable);
    m_locator->setEnabled(editable);
    if (request() == Request::Delete)
        m_save->setText(QStringLiteral("&Delete"));
    return Level::Done;
}

void UpdateLabelTemplate::loadFields()
{
    m_catalogue.clear();
    if (const Status s = context().file<Fields>().read(m_catalogue, Fields::NameKey); !s) {
        showFileError(s);
        // On a failed read the list is emptied rather than showing part of the catalogue.
        m_catalogue.clear();
    }
    m_fields->setRowCount(int(m_catalogue.size()));
    for (int i = 0; i < int(m_catalogue.size()); ++i) {
        m_fields->setItem(i, 0, new QTableWidgetItem(m_catalogue[std::size_t(i)].Name.trimmed()));
        m_fields->setItem(i, 1, new QTableWidgetItem(m_catalogue[std::size_t(i)].Description.trimmed()));
    }
    if (!m_catalogue.empty())
        m_fields->selectRow(0);
}

void UpdateLabelTemplate::locate(const QString& text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < m_fields->rowCount(); ++i)
        if (m_fields->item(i, 0)->text().compare(wanted, Qt::CaseInsensitive) >= 0) {
            m_fields->selectRow(i);
            m_fields->scrollToItem(m_fields->item(i, 0));
            return;
        }
}

void UpdateLabelTemplate::offerInsert(int row)
{
    // No menu is shown for a row outside the list, or while the text is read-only.
    if (row < 0 || row >= m_fields->rowCount() || m_text->isReadOnly())
        return;
    const QString name = m_fields->item(row, 0)->text();
    QMenu menu(this);
    QAction* insert = menu.addAction(QStringLiteral("Insert"));
    // Only choosing Insert adds the token; dismissing the menu does nothing.
    if (menu.exec(QCursor::pos()) == insert)
        insertField(name);
}

void UpdateLabelTemplate::insertField(const QString& name)
{
    // Surrounding spaces are dropped, so " City " becomes <i:City>.
    const QString token = QStringLiteral("<i:") + name.trimmed() + u'>';
    const QTextCursor cursor = m_text->textCursor();
    const QString text = m_text->toPlainText();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // The token replaces any selection: "ABCD" with the cursor after "AB" becomes "AB<i:City>CD".
    // The result is cut to kTemplateSize, which can lose the end of the token itself.
    const QString merged = QString(text.left(start) + token + text.mid(end)).left(kTemplateSize);
    m_text->setPlainText(merged);
    QTextCursor after = m_text->textCursor();
    // The cursor goes just after the token, or to the end when the cut shortened the text.
    after.setPosition(std::min(int(start + token.size()), int(merged.size())));
    m_text->setTextCursor(after);
    m_text->setFocus();
}

void UpdateLabelTemplate::takeSave()
{
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    // A template must have a name unless it is being deleted; the user is told and the name entry
    // gets focus.
    if (request() != Request::Delete && m_name->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Label Template"), QStringLiteral("You must give a name to the template"),
                    Icon::Information);
        m_name->setFocus();
        return;
    }
    if (!TakeCompleted())
        m_name->setFocus();
}

Status UpdateLabelTemplate::collectChanges(ChangeSet& changes)
{
    if (request() == Request::Delete) {
        changes.remove(m_record);
        return Status::ok();
    }
    LabelTemplate r = m_record;
    r.TEMPLATEDESCRIPTION = m_name->text().trimmed();
    // The stored text never exceeds kTemplateSize characters.
    r.Template = m_text->toPlainText().left(kTemplateSize);
    // An update passes the template as read as its old value.
    m_ref = request() == Request::Insert ? changes.insert(r) : changes.update(m_asRead, r);
    return Status::ok();
}

void UpdateLabelTemplate::changesSaved(ChangeSet& changes)
{
    // After a delete, collectChanges never set m_ref, so the record stays as read.
    if (m_ref.isValid())
        m_record = changes.record<LabelTemplate>(m_ref);
}

} // namespace zarn
