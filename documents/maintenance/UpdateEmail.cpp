/*
 * An editing form for one e-mail template record that inserts, changes, deletes or only views it.
 * The constructor builds the widgets, and Init gives a new template a default body, shows the
 * record and loads the merge-field list. The body is held in m_body in its stored form and shown
 * in either the HTML or the plain editor, depending on the "Use HTML" box. Each editor's modified
 * flag decides whether the editor or m_body supplies the saved text. takeSave copies the widgets
 * into the record and calls TakeCompleted. The overrides validateFields, collectChanges and
 * changesSaved then check the name, queue the insert, update or removal, and read back an inserted
 * record.
 */
#include "documents/maintenance/UpdateEmail.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "dictionary/tables/Fields.h"
#include "documents/engine/LetterGeneratorClass.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/Globals.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

constexpr int kConfirmDelete = 11; // the standard delete confirmation

// These tokens are offered in the To, CC and BCC boxes; because the boxes are editable, any
// address can be typed instead.
const QStringList kAddressChoices = {QStringLiteral("<i:mc-email>"), QStringLiteral("<i:f-email>"),
                                     QStringLiteral("<i:mcs-email>"), QStringLiteral("<i:s-email>")};

// NoInsert keeps typed text out of the drop-down list, and each box accepts at most 255
// characters.
QComboBox* choiceBox(QWidget* parent, const QStringList& choices)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(choices);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(255);
    box->setMinimumContentsLength(40);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// Plain text is stored with the line ends a plain body has always had.
QString storedPlainText(const QString& shown)
{
    QString text = shown;
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// This reverses storedPlainText, so stored "a\r\nb" shows as "a\nb" and is saved back as "a\r\nb"
// once edited.
QString shownPlainText(const QString& stored)
{
    QString text = stored;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// m_read keeps the record as it was read, so collectChanges can pass both the original and the
// edited record to the update.
UpdateEmail::UpdateEmail(ThreadContext& ctx, const Emails& record, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateEmail"), ctx, parent), m_record(record), m_read(record)
{
    setWindowTitle(QStringLiteral("Update Email Template"));
    setHelpTopic(QStringLiteral("emailtemplateediting"));
    setMinimumSize(520, 250);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(255);
    m_useHtml = new QCheckBox(QStringLiteral("Use &HTML"), this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_useHtml);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(m_name);
    form->addRow(nameLabel, nameRow);
    m_to = choiceBox(this, kAddressChoices);
    m_cc = choiceBox(this, kAddressChoices);
    m_bcc = choiceBox(this, kAddressChoices);
    m_subject = choiceBox(this, {QStringLiteral("<i:m-mat>")});
    m_attachment = choiceBox(this, {QStringLiteral("<i:invoice>"), QStringLiteral("<i:receipt>")});
    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(m_attachment, 1);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setToolTip(QStringLiteral("Select Attachment"));
    // The browse button is as wide as four dots plus 16 pixels.
    m_browse->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    attachRow->addWidget(m_browse);
    form->addRow(QStringLiteral("&To:"), m_to);
    form->addRow(QStringLiteral("CC:"), m_cc);
    form->addRow(QStringLiteral("BCC:"), m_bcc);
    form->addRow(QStringLiteral("&Subject:"), m_subject);
    auto* attachLabel = new QLabel(QStringLiteral("&Attachment:"), this);
    attachLabel->setBuddy(m_attachment);
    form->addRow(attachLabel, attachRow);
    top->addLayout(form, 1);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_tabs = new QTabWidget(split);
    auto* htmlPage = new QWidget(m_tabs);
    auto* htmlLayout = new QVBoxLayout(htmlPage);
    htmlLayout->setContentsMargins(2, 2, 2, 2);
    // Three rows, so that every command shows its caption at the form's size.
    auto* bar = new QToolBar(htmlPage);
    auto* bar2 = new QToolBar(htmlPage);
    auto* bar3 = new QToolBar(htmlPage);
    for (QToolBar* b : {bar, bar2, bar3})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_html = new QTextEdit(htmlPage);
    m_html->setAcceptRichText(true);
    buildToolbar(bar, bar2, bar3);
    htmlLayout->addWidget(bar);
    htmlLayout->addWidget(bar2);
    htmlLayout->addWidget(bar3);
    // The editor is never narrower than its widest bar: no command is cut
    // off or goes into a bar's overflow menu.
    int barWidth = 0;
    for (QToolBar* b : {bar, bar2, bar3})
        barWidth = std::max(barWidth, b->sizeHint().width());
    // The minimum width adds up the widest bar, the 2+2 margins, two frame widths and 8 pixels.
    // For example, a 600-pixel bar with a 1-pixel frame gives 614.
    m_tabs->setMinimumWidth(barWidth + htmlLayout->contentsMargins().left() + htmlLayout->contentsMargins().right()
                            + 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    m_editorWidth = m_tabs->minimumWidth();
    htmlLayout->addWidget(m_html, 1);
    m_tabs->addTab(htmlPage, QStringLiteral("HTML"));
    m_text = new QPlainTextEdit(m_tabs);
    m_tabs->addTab(m_text, QStringLiteral("Text"));

    auto* fieldPane = new QWidget(split);
    auto* fieldLayout = new QVBoxLayout(fieldPane);
    fieldLayout->setContentsMargins(2, 2, 2, 2);
    m_locator = new QLineEdit(fieldPane);
    m_locator->setPlaceholderText(QStringLiteral("Locate field"));
    m_fields = new QTreeWidget(fieldPane);
    m_fields->setColumnCount(2);
    m_fields->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    m_fields->setRootIsDecorated(false);
    m_fields->setUniformRowHeights(true);
    m_fields->setContextMenuPolicy(Qt::CustomContextMenu);
    // The name column is about 16 average characters wide, and the field pane is at least 45.
    m_fields->header()->resizeSection(0, fontMetrics().averageCharWidth() * 16);
    fieldPane->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
    m_fields->setToolTip(QStringLiteral("Right click a field to insert it into the email"));
    fieldLayout->addWidget(new QLabel(QStringLiteral("Fields (right click to insert):"), fieldPane));
    fieldLayout->addWidget(m_locator);
    fieldLayout->addWidget(m_fields, 1);
    split->addWidget(m_tabs);
    split->addWidget(fieldPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The form is wide enough for the editor's bars beside the field list.
    setMinimumWidth(m_editorWidth + fieldPane->minimumWidth() + split->handleWidth() + 24);
    layout->addWidget(split, 1);

    // The returned save button and the stored cancel button are the form's two closing buttons.
    m_save = addSaveCancelRow(layout, &m_cancel);
    connect(m_save, &QPushButton::clicked, this, &UpdateEmail::takeSave);
    connect(m_useHtml, &QCheckBox::toggled, this, &UpdateEmail::toggleHtml);
    connect(m_browse, &QPushButton::clicked, this, &UpdateEmail::chooseAttachment);
    connect(m_locator, &QLineEdit::textChanged, this, &UpdateEmail::locateField);
    connect(m_fields, &QTreeWidget::customContextMenuRequested, this, &UpdateEmail::fieldMenu);
    resize(900, 600);
}

UpdateEmail::~UpdateEmail() = default;

const QString& UpdateEmail::defaultBody()
{
    // The merge tokens are escaped as &lt; and &gt; because that is how a merge reads a token of
    // an HTML body. The string is built once.
    static const QString body = QStringLiteral(
        "<HTML><BODY><FONT size=2><P>Dear &lt;i:m-csal&gt;,</P><P>&nbsp;</P><P>Yours sincerely</P><P>&lt;i:s-bn&gt;"
        "</P></FONT></BODY></HTML>");
    return body;
}

// Escapes only angle brackets, not ampersands. CRLF is replaced before LF, so "a\r\nb" becomes
// "a<br>b"; in the other order it would become "a\r<br>b".
QString UpdateEmail::plainTextToHtml(const QString& text)
{
    QString html = text;
    html.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    html.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

Level UpdateEmail::Init()
{
    // If the base form fails to initialise, so does this one, and nothing is shown.
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    // An insert with an empty body, including a copied template whose text is empty, starts from
    // the default body.
    if (request() == Request::Insert && m_record.Text.isEmpty())
        m_record.Text = defaultBody();
    showRecord();
    loadFields();
    return Level::Done;
}

void UpdateEmail::showRecord()
{
    m_name->setText(m_record.NAME);
    m_to->setEditText(m_record.TOADDRESS);
    m_cc->setEditText(m_record.CCADDRESS);
    m_bcc->setEditText(m_record.BCCADDRESS);
    m_subject->setEditText(m_record.SUBJECT);
    m_attachment->setEditText(m_record.ATTACHMENT);
    {
        // The blocker keeps toggleHtml from running, and asking questions, while the stored record
        // is being shown.
        const QSignalBlocker block(m_useHtml);
        m_useHtml->setChecked(m_record.HTML != 0);
    }
    // m_body must be set before showBody, which loads it into the editor that matches the box.
    m_body = m_record.Text;
    showBody();
    // View and Delete show the record read-only; Delete also relabels the save button.
    const bool editing = request() == Request::Insert || request() == Request::Change;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_name, m_useHtml, m_to, m_cc, m_bcc, m_subject, m_attachment, m_browse})
        w->setEnabled(editing);
    m_html->setReadOnly(!editing);
    m_text->setReadOnly(!editing);
    if (request() == Request::Delete)
        m_save->setText(QStringLiteral("&Delete"));
}

void UpdateEmail::showBody()
{
    const bool html = m_useHtml->isChecked();
    // Tab 0 is the HTML page and tab 1 the plain text; only the one matching the box is visible.
    m_tabs->setTabVisible(0, html);
    m_tabs->setTabVisible(1, !html);
    m_tabs->setCurrentIndex(html ? 0 : 1);
    if (html) {
        m_html->setHtml(m_body);
        // Clearing the modified flag after loading is what lets bodyText return m_body untouched
        // until the user edits.
        m_html->document()->setModified(false);
    } else {
        m_text->setPlainText(shownPlainText(m_body));
        m_text->document()->setModified(false);
    }
}

QString UpdateEmail::bodyText() const
{
    // A body nobody edited stays exactly as stored.
    if (m_useHtml->isChecked())
        return m_html->document()->isModified() ? m_html->toHtml() : m_body;
    return m_text->document()->isModified() ? storedPlainText(m_text->toPlainText()) : m_body;
}

void UpdateEmail::toggleHtml(bool on)
{
    // The box has changed already: the body is still in the other editor.
    if (on) {
        // Switching to HTML escapes the plain body, whether edited or stored, into HTML with <br>
        // line breaks.
        m_body = plainTextToHtml(m_text->document()->isModified() ? storedPlainText(m_text->toPlainText()) : m_body);
        showBody();
        return;
    }
    const QString current = m_html->document()->isModified() ? m_html->toHtml() : m_body;
    // Switching back to plain text discards formatting and needs a yes. On no, the box is
    // re-checked with signals blocked so this handler does not run again.
    if (ask(QStringLiteral("Remove Formatting"),
            QStringLiteral("Are you sure you want to remove the formatting of the email?"), Icon::Question,
            Button::Yes | Button::No, Button::No)
        != Button::Yes) {
        const QSignalBlocker block(m_useHtml);
        m_useHtml->setChecked(true);
        return;
    }
    // The head of the editor's HTML (its style sheet) is no text of the e-mail.
    const qsizetype head = current.indexOf(QStringLiteral("</head>"), 0, Qt::CaseInsensitive);
    // The 7 skips the length of "</head>" itself.
    m_body = LetterGeneratorClass::SimplifyHtml(head < 0 ? current : current.mid(head + 7), 1);
    // The first paragraph's break is no line of the text.
    while (m_body.startsWith(QLatin1String("\r\n")))
        m_body.remove(0, 2);
    showBody();
}

void UpdateEmail::loadFields()
{
    std::vector<Fields> fields;
    // If the read fails, the error is shown and the field list stays empty.
    if (Status s = context().file<Fields>().read(fields, Fields::NameKey); !s) {
        showFileError(s);
        return;
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(fields.size()));
    for (const Fields& f : fields)
        items << new QTreeWidgetItem(QStringList{f.Name.trimmed(), f.Description});
    m_fields->addTopLevelItems(items);
}

void UpdateEmail::locateField(const QString& text)
{
    // Blank text leaves the selection alone. Otherwise the first name starting with the text,
    // ignoring case, is selected, so "ma" finds the first name beginning "Ma".
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return;
    for (int i = 0; i < m_fields->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_fields->topLevelItem(i);
        if (item->text(0).startsWith(wanted, Qt::CaseInsensitive)) {
            m_fields->setCurrentItem(item);
            m_fields->scrollToItem(item);
            return;
        }
    }
}

void UpdateEmail::fieldMenu(const QPoint& at)
{
    QTreeWidgetItem* item = m_fields->itemAt(at);
    if (!item)
        return;
    m_fields->setCurrentItem(item);
    QMenu menu(this);
    // The menu still appears, but its commands work only in HTML mode on an editable body.
    const bool allowed = m_useHtml->isChecked() && !m_html->isReadOnly();
    QAction* kinds[] = {menu.addAction(QStringLiteral("Insert")), menu.addAction(QStringLiteral("Empty")),
                        menu.addAction(QStringLiteral("Not Empty"))};
    for (QAction* a : kinds)
        a->setEnabled(allowed);
    QAction* chosen = menu.exec(m_fields->viewport()->mapToGlobal(at));
    // Menu position i gives kind i+1, which insertField maps to the letters "i", "e" and "n".
    for (int i = 0; i < 3; ++i)
        if (chosen == kinds[i])
            insertField(i + 1, item->text(0));
}

void UpdateEmail::insertField(int kind, const QString& name)
{
    static const char* const letters[] = {"i", "e", "n"};
    // A kind outside 1 to 3, or a blank name, inserts nothing.
    if (kind < 1 || kind > 3 || name.trimmed().isEmpty())
        return;
    // Typed as text, the angle brackets are kept in the HTML as &lt; and &gt;,
    // which is how a merge reads a token of an HTML body.
    m_html->textCursor().insertText(QStringLiteral("<") + QLatin1String(letters[kind - 1]) + QLatin1Char(':')
                                    + name.trimmed() + QStringLiteral(">"));
    m_html->setFocus();
}

void UpdateEmail::chooseAttachment()
{
    FileChoice c;
    c.kind = FileChoice::Kind::Open;
    c.title = QStringLiteral("Select Attachment");
    // A merge token such as "<i:invoice>" is not offered as the starting path.
    c.path = m_attachment->currentText().startsWith(QLatin1Char('<')) ? QString() : m_attachment->currentText();
    c.filter = QStringLiteral("All Files (*)");
    const QString chosen = prompt().chooseFile(c);
    if (!chosen.isEmpty())
        m_attachment->setEditText(chosen);
}

void UpdateEmail::buildToolbar(QToolBar* first, QToolBar* second, QToolBar* third)
{
    QTextEdit* e = m_html;
    QToolBar* bar = first;
    const auto add = [this, &bar, e](const QString& text, auto&& run) {
        QAction* a = bar->addAction(text);
        connect(a, &QAction::triggered, this, [e, run] {
            run();
            e->setFocus();
        });
        return a;
    };
    add(QStringLiteral("New"), [e] { e->clear(); });
    add(QStringLiteral("Save"), [this, e] {
        FileChoice c;
        c.kind = FileChoice::Kind::Save;
        c.title = QStringLiteral("Save Email");
        c.filter = QStringLiteral("Web Pages (*.htm *.html)");
        const QString path = prompt().chooseFile(c);
        if (path.isEmpty())
            return;
        QFile out(path);
        QString why;
        if (!openUserFile(out, QIODevice::WriteOnly | QIODevice::Truncate, &why)) {
            showMessage(QStringLiteral("Save Email"), why, Icon::Exclamation);
            return;
        }
        // If writing or flushing fails, the user is told and the partly written file is removed.
        if (out.write(e->toHtml().toUtf8()) < 0 || !out.flush()) {
            showMessage(QStringLiteral("Save Email"),
                        QStringLiteral("The email could not be saved to ") + path + QStringLiteral(": ")
                            + out.errorString(),
                        Icon::Exclamation);
            out.remove();
        }
    });
    add(QStringLiteral("Print"), [this, e] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            e->print(&printer);
    });
    bar->addSeparator();
    add(QStringLiteral("Bold"),
        [e] { e->setFontWeight(e->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold); });
    add(QStringLiteral("Italic"), [e] { e->setFontItalic(!e->fontItalic()); });
    add(QStringLiteral("Underline"), [e] { e->setFontUnderline(!e->fontUnderline()); });
    add(QStringLiteral("Font Settings"), [this, e] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, e->currentFont(), this, QStringLiteral("Font Settings"));
        if (ok)
            e->setCurrentFont(font);
    });
    bar = second;
    add(QStringLiteral("Select All"), [e] { e->selectAll(); });
    add(QStringLiteral("Copy"), [e] { e->copy(); });
    add(QStringLiteral("Cut"), [e] { e->cut(); });
    add(QStringLiteral("Paste"), [e] { e->paste(); });
    // This deletes the selection, or the character after the cursor when nothing is selected.
    add(QStringLiteral("Delete"), [e] { e->textCursor().deleteChar(); });
    bar->addSeparator();
    add(QStringLiteral("Undo"), [e] { e->undo(); });
    add(QStringLiteral("Redo"), [e] { e->redo(); });
    add(QStringLiteral("Find"), [this, e] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"),
                                                   QLineEdit::Normal, e->textCursor().selectedText(), &ok);
        // The search runs forward from the cursor, then once more from the start before reporting
        // that the text was not found.
        if (ok && !text.isEmpty() && !e->find(text)) {
            e->moveCursor(QTextCursor::Start);
            if (!e->find(text))
                showMessage(QStringLiteral("Find"), QStringLiteral("\"") + text + QStringLiteral("\" was not found."));
        }
    });
    bar = third;
    add(QStringLiteral("Insert Hyperlink"), [this, e] {
        bool ok = false;
        const QString address =
            QInputDialog::getText(this, QStringLiteral("Insert Hyperlink"), QStringLiteral("Address:"),
                                  QLineEdit::Normal, QStringLiteral("https://"), &ok);
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        if (!ok || !url.isValid() || url.isRelative())
            return;
        QTextCursor cursor = e->textCursor();
        // A selection becomes the link's text and is replaced by it; otherwise the address itself
        // is shown.
        const QString shown = cursor.hasSelection() ? cursor.selectedText() : address.trimmed();
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(url.toString());
        link.setForeground(Qt::blue);
        link.setFontUnderline(true);
        cursor.insertText(shown, link);
    });
    add(QStringLiteral("Insert Image"), [e] {
        FileChoice c;
        c.kind = FileChoice::Kind::Open;
        c.title = QStringLiteral("Insert Image");
        c.filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp)");
        const QString path = prompt().chooseFile(c);
        // The image is inserted as a reference to the local file's URL.
        if (!path.isEmpty())
            e->textCursor().insertImage(QUrl::fromLocalFile(path).toString());
    });
    bar->addSeparator();
    add(QStringLiteral("Indent"), [e] {
        QTextCursor cursor = e->textCursor();
        QTextBlockFormat f = cursor.blockFormat();
        // Each press indents one more level; no command takes an indent away.
        f.setIndent(f.indent() + 1);
        cursor.setBlockFormat(f);
    });
    add(QStringLiteral("Center"), [e] { e->setAlignment(Qt::AlignHCenter); });
    // AlignAbsolute keeps left and right from being mirrored in a right-to-left layout.
    add(QStringLiteral("Align Left"), [e] { e->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
    add(QStringLiteral("Align Right"), [e] { e->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
}

void UpdateEmail::takeFields()
{
    m_record.NAME = m_name->text();
    m_record.HTML = m_useHtml->isChecked() ? 1 : 0;
    m_record.TOADDRESS = m_to->currentText();
    m_record.CCADDRESS = m_cc->currentText();
    m_record.BCCADDRESS = m_bcc->currentText();
    m_record.SUBJECT = m_subject->currentText();
    m_record.ATTACHMENT = m_attachment->currentText();
    // The body comes through bodyText, so an unedited body is saved exactly as it was read.
    m_record.Text = bodyText();
}

void UpdateEmail::takeSave()
{
    // In view mode the save button simply cancels.
    if (request() == Request::View) {
        TakeCancelled();
        return;
    }
    if (request() == Request::Delete) {
        // A delete completes only after a yes to the standard confirmation.
        if (GlobalErrors().Throw(kConfirmDelete) == Button::Yes)
            TakeCompleted();
        else
            TakeCancelled();
        return;
    }
    takeFields();
    // A false result, such as a blank name failing validation, keeps the form open and moves focus
    // to the name.
    if (!TakeCompleted())
        m_name->setFocus();
}

Status UpdateEmail::validateFields()
{
    // A whitespace-only name counts as blank; deletes skip this check.
    if (request() != Request::Delete && m_record.NAME.trimmed().isEmpty())
        return Status::fail(Status::Code::Invalid, QStringLiteral("Email"),
                            QStringLiteral("You must give a name to the email"));
    return Status::ok();
}

Status UpdateEmail::collectChanges(ChangeSet& changes)
{
    switch (request()) {
    case Request::Insert:
        // The key numbers the template inside the saving transaction.
        m_record.EMAILID = 0;
        // The returned reference is kept so changesSaved can fetch the record as it was saved.
        m_ref = changes.insert(m_record);
        break;
    case Request::Change: m_ref = changes.update(m_read, m_record); break;
    case Request::Delete: changes.remove(m_record); break;
    default: break;
    }
    return Status::ok();
}

void UpdateEmail::changesSaved(ChangeSet& changes)
{
    // Only the insert case sets m_ref. Reading the record back brings in its assigned EMAILID,
    // which runUpdateEmail returns to the caller.
    if (m_ref.isValid())
        m_record = changes.record<Emails>(m_ref);
}

} // namespace zarn
