/*
 * A register of document entries, either for one matter or for all matters; m_allMatters fixes the
 * mode for the window's life. The nested List subclass does the list work: filtering, priming new
 * entries, validation, writes that check the matter still exists, deletion with an optional move
 * of the file to the trash, a date-and-time sort, and a lookup of matter short names per chunk.
 * The window builds the edit group and buttons, gives the list its columns in Init, and keeps the
 * Open and Email buttons in step with the current entry. m_list.m_shortNames is shared:
 * prepareChunk and selectMatter fill it, and the Matter column and matterShownAs read it. Files
 * dropped on the window are added as external documents.
 */
#include "documents/registers/DocumentRegister.h"

#include <algorithm>
#include <numeric>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dictionary/JoinedRead.h"
#include "dictionary/Services.h"
#include "documents/registers/DocumentRegisterRules.h"
#include "framework/editor/ListWindowTools.h"
#include "framework/editor/LongTextEntry.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/ListRowModel.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/research/OpenLinkedDocument.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "platform/PromptList.h"

namespace zarn {

namespace {

// A private control bit of the "Documents" area for the control that leads into "Letters".
constexpr int32_t kEmailBit = 1 << 12;
// The right in the Letters area that the Email button is tied to, registered together with
// kEmailBit in Init.
constexpr int32_t kLettersEmailRight = 1024;

const Picture& timePicture()
{
    // Both pictures are built on first use and then shared by every call.
    static const Picture p(u"@T7");
    return p;
}

const Picture& datePicture()
{
    static const Picture p(u"@d17");
    return p;
}

QString dateText(const Documents& d)
{
    // When either part formats to blank, the outer trim drops the joining space.
    const QString text = datePicture().format(int64_t(d.GenerateDate)).trimmed() + QLatin1Char(' ')
                         + timePicture().format(int64_t(d.GenerateTime)).trimmed();
    return text.trimmed();
}

void fillChoices(QComboBox* box, const QString& choices)
{
    // Parses "label|#value" pairs. For example "Draft|#0|Complete|#1" adds "Draft" with data 0 and
    // "Complete" with data 1; mid(1) drops the '#', and a trailing unpaired part is ignored.
    const QStringList parts = choices.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        box->addItem(parts[i], parts[i + 1].mid(1).toInt());
}

void chooseData(QComboBox* box, int value)
{
    // A value that no item carries falls back to the first item rather than leaving the box blank.
    const int i = box->findData(value);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

QString signedOnUser()
{
    // Only the first five characters of the user id are stored with an entry.
    return GlobalSecurity().GetUserId().left(5);
}

// A linked e-mail is opened by the program's services; without them the
// register says so.
Level emailManagementMissing(const QString& title)
{
    // Returns NotAvailable rather than Failed, so callers can tell a missing service from a failed
    // open.
    showMessage(title, QStringLiteral("The e-mail management is not available in this version."), Icon::Information);
    return Level::NotAvailable;
}

} // namespace

// --- the list ------------------------------------------------------------------

Filter DocumentRegister::List::GetFilter()
{
    DocumentRegister& w = m_window;
    // One matter: only that matter's entries. All matters: the draft-status choice (0, 1 or 2 as
    // filled in buildControls), the All Matters box and the matter chosen in the filter.
    if (!w.m_allMatters)
        return zarn::matterFilter(w.m_jobCode);
    return registerFilter(w.m_statusFilter->currentData().toInt(), w.m_allMattersBox->isChecked(), w.chosenMatter());
}

Level DocumentRegister::List::PrimeRecord(bool duplicate)
{
    DocumentRegister& w = m_window;
    if (TagEditListClass::PrimeRecord(duplicate) != Level::Done)
        return Level::Failed;
    Documents& d = record<Documents>();
    // A new or duplicated entry always starts as a draft owned by the signed-on user; a duplicate
    // keeps its description.
    d.DraftStatus = 0;
    d.USERID = signedOnUser();
    if (!duplicate)
        d.Description.clear();
    // In the one-matter register the job is fixed. In the all-matters register a new entry asks
    // for a matter, and a cancelled choice (0) stops the insert; a duplicate keeps the matter
    // copied from its source.
    if (!w.m_allMatters) {
        d.JobCode = d.CONTEXTID = w.m_jobCode;
    } else if (!duplicate) {
        const int32_t job = w.selectMatter();
        if (job == 0)
            return Level::Failed;
        d.JobCode = d.CONTEXTID = job;
    }
    d.CONTEXT = QStringLiteral("MATTER");
    // The primed record is shown at once so the edit group matches it.
    w.showRecord();
    return Level::Done;
}

Level DocumentRegister::List::FetchRecord(int32_t recordId, int32_t subId)
{
    const Level l = TagEditListClass::FetchRecord(recordId, subId);
    // While an edit is in progress the form holds typed values, so a fetch does not overwrite
    // them.
    if (l == Level::Done && !isEditing())
        m_window.showRecord();
    return l;
}

void DocumentRegister::List::takeEditFields()
{
    DocumentRegister& w = m_window;
    Documents& d = record<Documents>();
    d.GenerateDate = w.m_date->date();
    // Time text that does not parse is stored as 0; showRecord shows 0 as an empty field.
    d.GenerateTime = timePicture().readTime(w.m_time->text()).value_or(0);
    d.DocumentClass = uint8_t(w.m_class->currentData().toInt());
    d.Description = w.m_description->toPlainText();
    d.DraftStatus = uint8_t(w.m_status->currentData().toInt());
    // A blank or non-numeric document number becomes 0.
    d.DocumentNumber = w.m_number->text().trimmed().toInt();
    d.DocumentType = uint8_t(w.m_type->currentData().toInt());
    d.DocumentAuthor = w.m_author->text();
    d.DocumentRecipients = w.m_recipients->text();
    d.DocumentName = w.m_documentName->text();
    d.Keywords = w.m_keywords->text();
}

Level DocumentRegister::List::ValidateEdit()
{
    DocumentRegister& w = m_window;
    const Documents& d = record<Documents>();
    const auto refuse = [](const QString& message, QWidget* focus) {
        showMessage(QStringLiteral("Document"), message, Icon::Information);
        focus->setFocus();
        return Level::Failed;
    };
    // A date is always required; a description only in the all-matters register.
    if (d.GenerateDate == 0)
        return refuse(QStringLiteral("You must enter a Date From for the document."), w.m_date->edit());
    if (w.m_allMatters && d.Description.trimmed().isEmpty())
        return refuse(QStringLiteral("You must enter a description for the document."), w.m_description);
    return Level::Done;
}

// The entry's matter may have been deleted meanwhile: named as the window
// shows it, and nothing is written. Added once per pending save.
Level DocumentRegister::List::WriteRecord()
{
    // Read before the base write adds its change. The matter check is then registered only by the
    // write that starts a pending save, not once per record.
    const bool first = pendingChanges().isEmpty();
    if (TagEditListClass::WriteRecord() != Level::Done)
        return Level::Failed;
    if (first)
        requireItsMatter<Documents>(Documents::DocumentKey, &Documents::DOCUMENTID, &Documents::JobCode,
                                    [this](int32_t job) { return m_window.matterShownAs(job); });
    return Level::Done;
}

Level DocumentRegister::List::ModeChanged(Mode mode)
{
    m_window.updateActions();
    // Entering Insert or Change puts the caret in the date.
    if (mode == Mode::Insert || mode == Mode::Change)
        m_window.m_date->edit()->setFocus();
    return Level::Done;
}

void DocumentRegister::List::DisableRecordButtons()
{
    TagEditListClass::DisableRecordButtons();
    // Whenever the list disables its record buttons, Open and Email go off too.
    m_window.m_open->setEnabled(false);
    m_window.updateEmailAction(false);
}

Level DocumentRegister::List::TagItem(bool tag, bool moveNext)
{
    // Tagging changes what Email would send, so its state is worked out again after each tag
    // operation.
    const Level l = TagEditListClass::TagItem(tag, moveNext);
    m_window.updateEmailAction(onEntry());
    return l;
}

Level DocumentRegister::List::TagAll(bool tag)
{
    const Level l = TagEditListClass::TagAll(tag);
    m_window.updateEmailAction(onEntry());
    return l;
}

bool DocumentRegister::List::onEntry() const
{
    // Rows are counted from 1. A heading row is not an entry even though the window still shows
    // the last entry's record.
    const int row = currentRow();
    return row >= 1 && row <= rowCount() && !rowAt(row).header;
}

// The list asks and deletes; a file of the entry that lies in the documents
// folder may then go to the desktop's trash. Files elsewhere (the desktop, a
// shared drive) were only referred to and stay where they are.
Level DocumentRegister::List::Delete()
{
    // The entry is read before the base delete, since afterwards its file name can no longer be
    // fetched.
    const int32_t id = selectedRecord();
    std::optional<Documents> before;
    if (id > 0)
        if (Status s = context().file<Documents>().fetch(before, Documents::DocumentKey, {id}); !s) {
            showFileError(s);
            return Level::Failed;
        }
    const Level l = TagEditListClass::Delete();
    // Received e-mails (class 5 in the class choices), entries without a file name, and cases
    // where the selection had no id all stop here with the base result.
    if (!before || before->DocumentClass == 5 || before->DocumentName.trimmed().isEmpty())
        return l;
    std::optional<Documents> after;
    // A failed fetch, or a record that is still there (the user said No, or the delete failed),
    // leaves the file alone.
    if (!context().file<Documents>().fetch(after, Documents::DocumentKey, {id}) || after)
        return l; // not deleted, or not known to be
    const QString path = m_window.expandedName(before->DocumentName);
    const QFileInfo file(path);
    // Only an existing regular file inside the documents folder is offered for the trash.
    if (!file.isFile() || !isUnderFolder(path, AppUtility().DocumentsFolder()))
        return l;
    // No is the default answer.
    if (ask(QStringLiteral("Delete file"),
            QStringLiteral("Do you want to delete the physical file associated with this entry?||File name : ") + path,
            Icon::Exclamation, Button::Yes | Button::No, Button::No)
        != Button::Yes)
        return l;
    // The file goes to the desktop's trash rather than being erased, so the user can still recover
    // it.
    if (!QFile::moveToTrash(path))
        showMessage(QStringLiteral("Delete file"),
                    QStringLiteral("The file ") + path
                        + QStringLiteral(" could not be moved to the trash (it may be in use, or you may not have the "
                                         "right to change its folder)."),
                    Icon::Exclamation);
    return l;
}

QString DocumentRegister::List::GetTitle()
{
    return m_window.windowTitle();
}

bool DocumentRegister::List::SetQueueRecord(DisplayRow& row)
{
    // Nothing can be tagged in the all-matters register; in one matter, isTaggable decides per
    // entry.
    row.notTaggable = m_window.m_allMatters || !isTaggable(record<Documents>());
    return TagEditListClass::SetQueueRecord(row);
}

// The Document Name column shows the entry's icon.
QVariant DocumentRegister::List::cellData(const DisplayRow& row, int listColumn, int role) const
{
    // Only the first line of an entry, never a heading or a wrapped continuation line, gets the
    // icon, and only in column 5 (tag column 1, Date 2, then Matter or Doc No., Description,
    // Document Name).
    if (role == Qt::DecorationRole && !row.header && row.lineNo == 1 && listColumn == 5) {
        const ListField* cls = fieldNamed(QStringLiteral("DOC:DocumentClass"));
        const ListField* name = fieldNamed(QStringLiteral("DOC:DocumentName"));
        // A partial Documents record is built from just the two values documentIcon reads; a field
        // that is missing or out of range falls back to the plain text.
        if (cls && name && cls->slot < int(row.values.size()) && name->slot < int(row.values.size())) {
            Documents d;
            d.DocumentClass = uint8_t(row.values[std::size_t(cls->slot)].integer());
            d.DocumentName = row.values[std::size_t(name->slot)].text();
            // The second argument of documentIcon differs between the all-matters and the
            // one-matter register.
            const QString picture = iconPicture(documentIcon(d, m_window.m_allMatters ? 20 : 8));
            if (!picture.isEmpty())
                return iconFor(picture);
        }
    }
    return TagEditListClass::cellData(row, listColumn, role);
}

Level DocumentRegister::List::SortQueue(int column, bool descending, bool useCurrentDirection)
{
    // A column of 0 or less re-sorts by the current sort column, or by column 1 when there is
    // none.
    const int sortColumn = column > 0 ? column : (sortOrder() > 0 ? sortOrder() : 1);
    const ListField* shown = fieldAtColumn(ListColumn(sortColumn, false));
    const ListField* date = fieldNamed(QStringLiteral("DOC:GenerateDate"));
    const ListField* time = fieldNamed(QStringLiteral("DOC:GenerateTime"));
    // Only the Date column gets this sort, because its text is not in date order; any other
    // column, or a list without the date and time fields or a model, uses the base sort.
    if (!shown || shown->FIELDNAME != u"LOC:Date" || !date || !time || !model())
        return TagEditListClass::SortQueue(column, descending, useCurrentDirection);
    CURRENTSORTORDER = sortColumn;
    const bool desc = useCurrentDirection ? sortDescending() : descending;
    const std::vector<DisplayRow>& all = rows();
    const std::size_t n = all.size();
    // Continuation lines of the wrapped description sort with their first line.
    std::vector<std::size_t> head(n);
    // Example: an entry whose description wraps over rows 3, 4 and 5 (lineNo 1, 2, 3, same
    // recordId) gives head 3, 3, 3, so all three rows sort by row 3's keys.
    for (std::size_t i = 0; i < n; ++i)
        head[i] = i > 0 && all[i].lineNo > 1 && all[i].recordId == all[i - 1].recordId ? head[i - 1] : i;
    // The keys of each row once: a row's group and its date and time (those
    // of its record's first line; a heading has none).
    const bool grouped = m_groupSlot >= 0;
    // The group text is upper-cased so that group order ignores case.
    std::vector<QString> groups(grouped ? n : 0);
    std::vector<std::pair<int64_t, int64_t>> when(n);
    const auto at = [](const DisplayRow& r, const ListField* f) {
        return f->slot >= 0 && f->slot < int(r.values.size()) ? r.values[std::size_t(f->slot)].integer() : 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const DisplayRow& h = all[head[i]];
        if (grouped && m_groupSlot < int(h.values.size()))
            groups[i] = h.values[std::size_t(m_groupSlot)].text().toUpper();
        // Headings keep the {0,0} key; the heading-first rule below places them within their
        // group.
        if (!h.header)
            when[i] = {at(h, date), at(h, time)};
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Grouped by type: the groups in order, each heading before its rows.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const DisplayRow& a = all[std::size_t(x)];
        const DisplayRow& b = all[std::size_t(y)];
        if (grouped) {
            if (const int c = groups[std::size_t(x)].compare(groups[std::size_t(y)]))
                return c < 0;
            if (a.header != b.header)
                return a.header;
        }
        const auto& ka = when[std::size_t(x)];
        const auto& kb = when[std::size_t(y)];
        // Only the date-time comparison is reversed for a descending sort; ties on record id and
        // line number always run ascending.
        if (ka != kb)
            return desc ? kb < ka : ka < kb;
        if (a.recordId != b.recordId)
            return a.recordId < b.recordId;
        return a.lineNo < b.lineNo;
    });
    // order[i] is the old index of the row that moves to position i.
    model()->reorder(order);
    return Level::Done;
}

// One read per chunk for the short names of its matters.
void DocumentRegister::List::prepareChunk(const std::vector<SourceRecord>& chunk)
{
    // Short names are needed only for the Matter column of the all-matters register.
    if (!m_window.m_allMatters)
        return;
    QByteArray jobs = "[";
    for (const SourceRecord& r : chunk) {
        const int32_t job = r.record.as<Documents>().JobCode;
        // Jobs already cached are skipped, so a chunk of known matters makes no read at all.
        if (!m_shortNames.contains(job))
            jobs += QByteArray::number(job) + ',';
    }
    // Only "[" is left when every job was cached.
    if (jobs.size() == 1)
        return;
    // The trailing comma becomes the closing bracket, e.g. "[12,15," becomes "[12,15]", bound as
    // one JSON array that json_each expands.
    jobs.back() = ']';
    // The short names alone, not whole matters.
    JoinedRead q(context(), uR"(SELECT {m.JobCode}, {m.ShortName} FROM {Matter m}
        WHERE {m.JobCode} IN (SELECT value FROM json_each(?1)))");
    q.bind(1, QString::fromLatin1(jobs));
    while (q.next())
        m_shortNames.insert(q.integer(0), q.text(1));
    // A failed read is reported, and those rows show no matter name.
    reportReadFailure(q.status());
}

// --- the window ------------------------------------------------------------------

DocumentRegister::DocumentRegister(const QString& procedure, int32_t jobCode, bool allMatters)
    : AppWindowManager(procedure), m_jobCode(jobCode), m_allMatters(allMatters)
{
    if (!allMatters) {
        // The fetch status is kept in m_matterRead and reported in Init. A matter that is not
        // found leaves m_matter empty, and the thread is named by the job number.
        m_matterRead = context().file<Matter>().fetch(m_matter, Matter::CodeKey, {jobCode});
        setThreadId(QStringLiteral("Register"), m_matter ? m_matter->ShortName : QString::number(jobCode));
    } else {
        setThreadId(QStringLiteral("Register - All Matters"));
    }
    setSecurityArea(Area::Documents);
    setHelpTopic(QStringLiteral("documentregister"));
    setWindowTitle(QStringLiteral("Document Register"));
    setMinimumSize(400, 200);
    setAcceptDrops(true);
    buildControls();
}

DocumentRegister::~DocumentRegister() = default;

void DocumentRegister::buildControls()
{
    auto* title = new QLabel(QStringLiteral("Document Register"), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);

    auto* top = new QVBoxLayout;
    top->addWidget(title);
    // The one-matter register shows its matter's name; the all-matters register instead gets the
    // display options that feed GetFilter.
    if (!m_allMatters) {
        m_matterName = new QLabel(m_matter ? m_matter->ShortName : QString(), this);
        auto* matterLabel = new QLabel(QStringLiteral("Matter"), this);
        matterLabel->setBuddy(m_matterName);
        auto* row = new QHBoxLayout;
        row->addWidget(matterLabel);
        row->addWidget(m_matterName, 1);
        top->addLayout(row);
    } else {
        auto* options = new QGroupBox(QStringLiteral("Display Options"), this);
        m_statusFilter = new QComboBox(options);
        fillChoices(m_statusFilter, QStringLiteral("Draft|#0|Complete|#1|All Documents|#2"));
        m_allMattersBox = new QCheckBox(QStringLiteral("All Matters"), options);
        // All Matters starts checked, so the matter filter starts disabled and the first load
        // shows every matter.
        m_allMattersBox->setChecked(true);
        m_matterFilter = new QComboBox(options);
        m_matterFilter->setToolTip(QStringLiteral("Browsing Records"));
        m_matterFilter->setMinimumContentsLength(30);
        m_matterFilter->setEnabled(false);
        auto* row = new QHBoxLayout(options);
        auto* statusLabel = new QLabel(QStringLiteral("Draft Status"), options);
        statusLabel->setBuddy(m_statusFilter);
        row->addWidget(statusLabel);
        row->addWidget(m_statusFilter);
        row->addSpacing(12);
        row->addWidget(m_allMattersBox);
        row->addWidget(m_matterFilter, 1);
        top->addWidget(options);
    }

    auto* sheet = new QTabWidget(this);
    m_view = new QTableView(sheet);
    m_view->setAccessibleName(QStringLiteral("Document Register"));
    m_view->setTextElideMode(Qt::ElideMiddle);
    sheet->addTab(m_view, QStringLiteral("Document Register"));

    // Icons are looked up by name, e.g. "tools" becomes "~icon_tools_u.ico".
    const auto button = [this](const char* text, const char* icon) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        if (icon)
            b->setIcon(iconFor(QStringLiteral("~icon_%1_u.ico").arg(QLatin1String(icon))));
        return b;
    };
    m_configure = button("Configure Documents", "tools");
    m_insert = button("New Doc Record", "template_new");
    m_change = button("Edit Doc Record", "template_edit");
    m_delete = button("Delete Doc Record", "template_delete");
    m_open = button("Open Document", "letters");
    m_email = button("Email Document", "email");
    m_save = button("Save", "save");
    m_cancel = button("Cancel", "cancel");
    // Tagging buttons exist only in one matter; elsewhere they stay null and are skipped when the
    // button column is laid out and when SetTagFields receives them.
    if (!m_allMatters) {
        m_tagging = button("Tagging", "tagall");
        m_tag = button("Tag", "tagitem");
        m_untag = button("Untag", "untagitem");
        m_tagAll = button("Tag All", "tagall");
        m_untagAll = button("Untag All", "untagall");
        m_finishTagging = button("Finish Tagging", "cancel");
    }
    m_manageEmails = button("Manage Emails", "outlook");
    m_close = button("Close", "close");

    m_group = new QWidget(this);
    m_date = new DateField(m_group);
    m_time = new QLineEdit(m_group);
    m_time->setMaximumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00XX")) + 12);
    // Narrow windows squeeze the row: the date and time still show whole.
    m_time->setMinimumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00:00 XX")) + 12);
    m_date->edit()->setMinimumWidth(m_date->edit()->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 16);
    m_class = new QComboBox(m_group);
    fillChoices(m_class, QStringLiteral("External Document|#4|Phone Call|#3|Generated Document|#1|Generated Email|#2|"
                                        "Received Email|#5"));
    m_description = new QPlainTextEdit(m_group);
    m_description->setTabChangesFocus(true);
    // Two text lines high; longer descriptions go through the long-text editor attached below.
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing() + 2 * m_description->frameWidth() + 8);
    m_status = new QComboBox(m_group);
    fillChoices(m_status, QStringLiteral("Draft|#0|Complete|#1"));
    m_number = new QLineEdit(m_group);
    // Limits the number to nine digits either way, so toInt in takeEditFields cannot overflow.
    m_number->setValidator(new QIntValidator(-999999999, 999999999, m_number));
    m_type = new QComboBox(m_group);
    fillChoices(m_type, QStringLiteral("Electronic Document|#0|Web Page|#1|Physical Document|#2|Other|#3"));
    m_author = new QLineEdit(m_group);
    m_author->setMaxLength(50);
    m_recipients = new QLineEdit(m_group);
    m_recipients->setMaxLength(255);
    m_documentName = new QLineEdit(m_group);
    m_documentName->setMaxLength(1024);
    m_keywords = new QLineEdit(m_group);
    m_keywords->setMaxLength(255);

    auto* left = new QFormLayout;
    auto* when = new QHBoxLayout;
    when->addWidget(m_date);
    auto* timeLabel = new QLabel(QStringLiteral("Time"), m_group);
    timeLabel->setBuddy(m_time);
    when->addWidget(timeLabel);
    when->addWidget(m_time);
    auto* dateLabel = new QLabel(QStringLiteral("&Date"), m_group);
    dateLabel->setBuddy(m_date->edit());
    left->addRow(dateLabel, when);
    left->addRow(QStringLiteral("C&lass"), m_class);
    left->addRow(QStringLiteral("Draft Status:"), m_status);
    left->addRow(QStringLiteral("Doc No."), m_number);
    left->addRow(QStringLiteral("T&ype"), m_type);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Author:"), m_author);
    right->addRow(QStringLiteral("Recipients"), m_recipients);
    // addFileRow returns the folder button of the row, which updateActions disables together with
    // the name.
    m_folder = addFileRow(right, QStringLiteral("Document &Name"), m_documentName);
    right->addRow(QStringLiteral("&Keywords"), m_keywords);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto* description = new QFormLayout;
    description->addRow(QStringLiteral("Descr&iption"), m_description);
    auto* form = new QVBoxLayout(m_group);
    form->setContentsMargins(0, 0, 0, 0);
    form->addLayout(columns);
    form->addLayout(description);

    // Entering the description opens the long-text editor with the entry's matter.
    LongTextEntry::attach(m_description, [this](QWidget*) {
        // In the all-matters register the matter comes from the entry being edited, not from the
        // window.
        const int32_t job = m_allMatters ? m_list.record<Documents>().JobCode : m_jobCode;
        m_description->setPlainText(UpdateAdditionalText(context(), job, QStringLiteral("Document Description"),
                                                         m_description->toPlainText(), 64000, this));
        m_documentName->setFocus();
    });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_configure, m_insert, m_change, m_delete, m_save, m_cancel, m_open, m_email, m_tagging,
                           m_tag, m_untag, m_tagAll, m_untagAll, m_finishTagging, m_manageEmails})
        if (b)
            buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* middle = new QHBoxLayout;
    middle->addWidget(sheet, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(m_group);

    connect(m_open, &QPushButton::clicked, this, [this] { openDocument(); });
    connect(m_email, &QPushButton::clicked, this, [this] { emailDocument(); });
    connect(m_manageEmails, &QPushButton::clicked, this, [this] { manageEmails(); });
    // System settings open in Change mode, and the list is reset afterwards so that changed
    // settings show.
    connect(m_configure, &QPushButton::clicked, this, [this] {
        context().GlobalRequest = Request::Change;
        // The argument 6 is passed as it stands to the UpdateSystem procedure.
        startByName(QStringLiteral("UpdateSystem"), {6});
        m_list.Reset(false);
    });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    if (m_allMatters) {
        // Unchecking All Matters enables the matter filter, and either state reloads the list.
        connect(m_allMattersBox, &QCheckBox::toggled, this, [this](bool all) {
            m_matterFilter->setEnabled(!all);
            m_list.Reset(true);
        });
        connect(m_statusFilter, &QComboBox::currentIndexChanged, this, [this] { m_list.Reset(true); });
        // While All Matters is checked the chosen matter does not affect the filter, so changing
        // it does not reload the list.
        connect(m_matterFilter, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_allMattersBox->isChecked())
                m_list.Reset(true);
        });
    }
    resize(940, 680);
}

Level DocumentRegister::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // The matter fetch failed in the constructor; this is the first point where the error can be
    // shown.
    if (!m_matterRead) {
        showFileError(m_matterRead);
        return Level::Failed;
    }
    // A matter that is missing without a read error gets its own message.
    if (!m_allMatters && !m_matter) {
        showMessage(QString(), QStringLiteral("Couldn't locate matter ") + QString::number(m_jobCode));
        return Level::Failed;
    }
    if (m_allMatters)
        fillMatterFilter();
    List& l = m_list;
    l.InitFile<Documents>(*this, Documents::DocumentKey, QStringLiteral("DOCUMENTID"), false);
    // The Description column's text comes from rowDescription, which can run over several display
    // lines.
    l.TEXTFIELD = [this] { return rowDescription(m_list.record<Documents>()); };
    l.InitView();
    l.SetQueueFields();
    // Tagging is switched on only for the one-matter register, matching SetQueueRecord.
    l.SetTagFields(!m_allMatters, {.tagItem = m_tag,
                                   .untagItem = m_untag,
                                   .tagAll = m_tagAll,
                                   .untagAll = m_untagAll,
                                   .taggingOff = m_finishTagging,
                                   .taggingOn = m_tagging});
    l.SetControls({.insert = m_insert,
                   .change = m_change,
                   .remove = m_delete,
                   .editGroup = m_group,
                   .list = m_view,
                   .cancel = m_cancel,
                   .save = m_save});
    // Column numbers go into the layout that cellData and GroupBy depend on: Date 2, Matter or Doc
    // No. 3, Description 4, Document Name 5, Keywords 6, Type 7.
    int column = 2; // the tag column is 1
    l.AddColumn(column++, {.FIELDNAME = "LOC:Date",
                           .FIELDDESC = "Date",
                           .PICTURESTR = "@s50",
                           .value = [this] { return FieldValue(dateText(m_list.record<Documents>())); },
                           .width = 24});
    if (m_allMatters)
        l.AddColumn(column++,
                    {.FIELDNAME = "MAT:ShortName",
                     .FIELDDESC = "Matter",
                     .PICTURESTR = "@s30",
                     .value =
                         [this] { return FieldValue(m_list.m_shortNames.value(m_list.record<Documents>().JobCode)); },
                     .width = 16});
    else
        l.AddColumn(column++, {.FIELDNAME = "DOC:DocumentNumber",
                               .FIELDDESC = "Doc No.",
                               .PICTURESTR = "@n-14b",
                               .field = "DocumentNumber",
                               .width = 7});
    l.AddColumn(column++, {.FIELDNAME = "LOC:Description", .FIELDDESC = "Description", .text = true, .width = 34});
    l.AddColumn(column++, {.FIELDNAME = "DOC:DocumentName",
                           .FIELDDESC = "Document Name",
                           .PICTURESTR = "@s255",
                           .field = "DocumentName",
                           .width = 34});
    l.AddColumn(column++, {.FIELDNAME = "DOC:Keywords",
                           .FIELDDESC = "Keywords",
                           .PICTURESTR = "@s255",
                           .field = "Keywords",
                           .width = 16});
    l.AddColumn(column++,
                {.FIELDNAME = "LOC:DocType",
                 .FIELDDESC = "Type",
                 .PICTURESTR = "@s20",
                 .value = [this] { return FieldValue(documentClassText(m_list.record<Documents>().DocumentClass)); },
                 .width = 1});
    // These fields have no column but are loaded with each row; SortQueue and cellData read them
    // by name.
    l.AddField({.FIELDNAME = "DOC:GenerateDate", .FIELDDESC = "Date", .PICTURESTR = "@d17", .field = "GenerateDate"});
    l.AddField({.FIELDNAME = "DOC:GenerateTime", .FIELDDESC = "Time", .PICTURESTR = "@T7", .field = "GenerateTime"});
    l.AddField({.FIELDNAME = "DOC:DocumentType", .FIELDDESC = "Type", .field = "DocumentType"});
    l.AddField(
        {.FIELDNAME = "DOC:DocumentAuthor", .FIELDDESC = "Author", .PICTURESTR = "@s50", .field = "DocumentAuthor"});
    l.AddField({.FIELDNAME = "DOC:DocumentRecipients",
                .FIELDDESC = "Recipients",
                .PICTURESTR = "@s255",
                .field = "DocumentRecipients"});
    l.AddField({.FIELDNAME = "DOC:DocumentClass", .FIELDDESC = "Class", .field = "DocumentClass"});
    l.AddField(
        {.FIELDNAME = "DOC:Description", .FIELDDESC = "Description", .PICTURESTR = "@s255", .field = "Description"});
    l.AddField({.FIELDNAME = "DOC:DraftStatus", .FIELDDESC = "Draft Status", .field = "DraftStatus"});
    l.AddField({.FIELDNAME = "DOC:DocumentID", .FIELDDESC = "Document ID", .field = "DOCUMENTID"});
    l.AddLogoutFile(&Documents::table());
    l.SetHotKeys();
    l.GROUPASREAD = false; // its own order (date and time) is had once the rows are in
    // The Email button is tied to the Letters right only in one matter, and updateEmailAction asks
    // security for its state only then.
    if (!m_allMatters)
        security().AddControl(m_email, kEmailBit, Area::Letters, kLettersEmailRight);
    // Grouped by type from the first load on: the load's one sort groups the
    // rows, and the register opens at its top.
    m_list.GroupBy(6); // counted without the tag column
    // The Type column is hidden after every finished load, and once now for the current view.
    connect(&m_list, &EditListClass::loadFinished, this, [this] { hideTypeColumn(); });
    hideTypeColumn();
    m_open->setEnabled(false);
    m_email->setEnabled(false);
    return Level::Done;
}

// The Type column only carries the grouping; the register of all matters
// does not tag, so it shows no tag column either.
void DocumentRegister::hideTypeColumn()
{
    // Column 0 is the tag column, which has no use where nothing can be tagged.
    if (m_allMatters)
        m_view->setColumnHidden(0, true);
    const QAbstractItemModel* model = m_view->model();
    // Every column whose header reads "Type" is hidden, wherever it currently stands.
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString().trimmed() == QLatin1String("Type"))
            m_view->setColumnHidden(c, true);
}

void DocumentRegister::fillMatterFilter()
{
    std::vector<Matter> matters;
    // Only active matters are offered, in short-name order; after a failed read the filter stays
    // empty and chosenMatter returns 0.
    if (Status s =
            context().file<Matter>().read(matters, Matter::ShortnameKey, {}, Filter::eq(QStringLiteral("Active"), 1));
        !s) {
        showFileError(s);
        return;
    }
    // Blocks currentIndexChanged while filling, so adding the first item does not reload the list.
    const QSignalBlocker quiet(m_matterFilter);
    for (const Matter& m : matters)
        m_matterFilter->addItem(m.ShortName, m.JobCode);
}

int32_t DocumentRegister::chosenMatter() const
{
    // The matter filter exists only in the all-matters register; the one-matter register answers
    // with its own job.
    return m_matterFilter ? m_matterFilter->currentData().toInt() : m_jobCode;
}

int32_t DocumentRegister::selectMatter()
{
    // The property is cleared first, so a cancelled choice reads as 0 and not as an earlier
    // matter.
    setProperty("JobCode", QVariant());
    if (!callForm(this, QStringLiteral("SelectMatter"), {}))
        return 0;
    // The short name is cached now, so matterShownAs can name the matter in a refusal at save time
    // even if it was not loaded with the rows.
    const int32_t job = property("JobCode").toInt();
    // Its short name, for a save that finds the matter gone.
    if (job != 0 && !m_list.m_shortNames.contains(job)) {
        std::optional<Matter> m;
        if (Status s = context().file<Matter>().fetch(m, Matter::CodeKey, {job}); !s)
            showFileError(s);
        else if (m)
            m_list.m_shortNames.insert(job, m->ShortName);
    }
    return job;
}

QString DocumentRegister::matterShownAs(int32_t job) const
{
    // The one-matter register names its own matter; the all-matters register uses the cache, which
    // is empty for a matter never loaded or chosen.
    if (!m_allMatters)
        return m_matter ? m_matter->ShortName : QString();
    return m_list.m_shortNames.value(job);
}

QString DocumentRegister::expandedName(const QString& stored) const
{
    // Stored names are trimmed and expanded against the documents folder before any file access.
    return AppUtility().ExpandPath(stored.trimmed(), QStringLiteral("Documents"), false);
}

void DocumentRegister::showRecord()
{
    const Documents& d = m_list.record<Documents>();
    m_date->setDate(d.GenerateDate);
    // A zero time or document number is shown as an empty field rather than as a zero.
    m_time->setText(d.GenerateTime == 0 ? QString() : timePicture().format(int64_t(d.GenerateTime)).trimmed());
    chooseData(m_class, d.DocumentClass);
    m_description->setPlainText(d.Description);
    chooseData(m_status, d.DraftStatus);
    m_number->setText(d.DocumentNumber == 0 ? QString() : QString::number(d.DocumentNumber));
    chooseData(m_type, d.DocumentType);
    m_author->setText(d.DocumentAuthor);
    m_recipients->setText(d.DocumentRecipients);
    m_documentName->setText(d.DocumentName);
    m_keywords->setText(d.Keywords);
    updateActions();
}

void DocumentRegister::updateActions()
{
    const Documents& d = m_list.record<Documents>();
    const bool editing = m_list.isEditing();
    // Open needs a saved entry (id above 0) that is not being edited and has a file name.
    const bool selected = !editing && d.DOCUMENTID > 0;
    const bool named = !d.DocumentName.trimmed().isEmpty();
    m_open->setEnabled(selected && named);
    updateEmailAction(true);
    // A received e-mail's name is not a file name, so it cannot be edited or browsed for.
    m_documentName->setEnabled(d.DocumentClass != 5);
    m_folder->setEnabled(d.DocumentClass != 5);
}

// The entry shown is sent, or while tagging the tagged ones, wherever the
// cursor stands (on a heading the entry shown is not the one under it).
void DocumentRegister::updateEmailAction(bool onEntry)
{
    const Documents& d = m_list.record<Documents>();
    // Generated and received e-mails (classes 2 and 5 in the class choices) are not sent as single
    // entries.
    const bool email = d.DocumentClass == 2 || d.DocumentClass == 5;
    const bool entry =
        onEntry && !m_list.isEditing() && d.DOCUMENTID > 0 && !d.DocumentName.trimmed().isEmpty() && !email;
    // While tagging in one matter, any tagged entry enables Email wherever the cursor stands.
    const bool tagged = !m_allMatters && m_list.isTagging() && m_list.tagList().Count() > 0;
    m_email->setEnabled(tagged || entry);
    // Security can still disable a button enabled here; it is asked only when the button is
    // enabled and the right is registered.
    if (m_email->isEnabled() && !m_allMatters)
        security().SetControlState(m_email);
}

Level DocumentRegister::openDocument()
{
    // Nothing opens while editing or without a selected saved entry.
    if (m_list.selectedRecord() <= 0 || m_list.isEditing())
        return Level::Failed;
    const Documents& d = m_list.record<Documents>();
    // A received e-mail is opened by the e-mail service from its stored name; a service error is
    // shown with its own message.
    if (d.DocumentClass == 5) {
        if (!services().OpenReceivedEmail)
            return emailManagementMissing(QStringLiteral("Open Email"));
        if (Status s = services().OpenReceivedEmail(d.DocumentName.trimmed()); !s) {
            showMessage(QStringLiteral("Open Email"), s.message, Icon::Information);
            return Level::Failed;
        }
        return Level::Done;
    }
    if (d.DocumentName.trimmed().isEmpty()) {
        showMessage(QStringLiteral("No Document"), QStringLiteral("No document has been specified."),
                    Icon::Information);
        return Level::Failed;
    }
    // Only a regular file without an execute bit (or a web address) is opened.
    return openLinkedDocument(AppUtility(), d.DocumentName);
}

Level DocumentRegister::emailDocument()
{
    // While editing, an entry's fields may not match what is stored, so nothing is sent.
    if (m_list.isEditing())
        return Level::Failed;
    QStringList attachments;
    // The matter passed on is the entry's own in the all-matters register.
    int32_t job = m_allMatters ? m_list.record<Documents>().JobCode : m_jobCode;
    if (!m_allMatters && m_list.isTagging()) {
        std::vector<TagQueue> tags = m_list.tagList().entries();
        // Tags are ordered by their tagged value, and the stable sort keeps equal values in list
        // order, so attachments follow that order.
        std::stable_sort(tags.begin(), tags.end(),
                         [](const TagQueue& a, const TagQueue& b) { return a.tagged < b.tagged; });
        for (const TagQueue& t : tags) {
            std::optional<Documents> d;
            if (Status s = context().file<Documents>().fetch(d, Documents::DocumentKey, {t.RECORDID}); !s) {
                showFileError(s);
                return Level::Failed;
            }
            // Entries deleted meanwhile or no longer taggable are skipped; a read error stops the
            // whole send.
            if (d && isTaggable(*d))
                attachments << expandedName(d->DocumentName);
        }
    } else {
        const Documents& d = m_list.record<Documents>();
        if (m_list.selectedRecord() <= 0 || !isTaggable(d))
            return Level::Failed;
        attachments << expandedName(d.DocumentName);
    }
    // The letter generator is started with the attachment paths and the matter; the other
    // arguments are passed as they stand.
    AppThreadManager().StartProcedureByName(QStringLiteral("LetterGeneratorWindow"),
                                            {QStringLiteral("Matter"), attachments, job, QVariantList{}, 3});
    return Level::Done;
}

Level DocumentRegister::manageEmails()
{
    // The e-mail window files into the register and says so by the
    // "Documents" notice; the register follows that like any other change.
    const StartResult r =
        AppThreadManager().StartProcedureByName(QStringLiteral("EditEmails"), {m_allMatters ? 0 : m_jobCode});
    // A window that is already open counts as success.
    return r == StartResult::Opened || r == StartResult::AlreadyOpen ? Level::Done : Level::Failed;
}

int DocumentRegister::addFiles(const QStringList& paths)
{
    // Yes is the default here, unlike the file delete.
    if (ask(QStringLiteral("Add Files"),
            QStringLiteral("Are you sure you want to add these files to the register for this matter?"),
            Icon::Exclamation, Button::Yes | Button::No, Button::Yes)
        != Button::Yes)
        return 0;
    // In the all-matters register the user picks the matter once for all the files; a cancelled
    // choice adds nothing.
    const int32_t job = m_allMatters ? selectMatter() : m_jobCode;
    if (job == 0)
        return 0;
    const QString documents = AppUtility().DocumentsFolder();
    int added = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // Blank paths are skipped and are not counted as failures.
        if (path.trimmed().isEmpty())
            continue;
        Documents d = context().file<Documents>().prime();
        // storedDocumentName receives the documents folder as well as the path.
        d.DocumentName = storedDocumentName(path, documents);
        const QFileInfo file(path);
        // The entry takes the file's modification date and time; for a path that does not exist it
        // takes the current date and time.
        if (file.exists()) {
            const QDateTime when = file.lastModified();
            d.GenerateDate = DateTime::fromQDate(when.date());
            d.GenerateTime = DateTime::fromQTime(when.time());
        } else {
            d.GenerateDate = DateTime::today();
            d.GenerateTime = DateTime::clockNow();
        }
        d.TEMPLATENAME.clear();
        d.CONTEXT = QStringLiteral("MATTER");
        d.CONTEXTID = d.JobCode = job;
        d.DraftStatus = 0;
        d.DocumentType = 0;
        // Class 4 is "External Document" in the class choices, matching the description set below.
        d.DocumentClass = 4;
        d.USERID = signedOnUser();
        d.Description = QStringLiteral("External Document");
        Status s = context().file<Documents>().insert(d);
        // Each file is inserted on its own, so files added before a failure stay added.
        if (s) {
            ++added;
            continue;
        }
        // The matter gone meanwhile is named as the register shows it; the
        // files after it would meet the same refusal and are named instead.
        if (s.code == Status::Code::NotFound) {
            std::optional<Matter> m;
            if (Status named = matterStillThere(context(), job, matterShownAs(job), m); !named)
                s = named;
        }
        // Example: with five paths where the third fails, two have been added and the failed path
        // plus the two after it are listed.
        QStringList left;
        for (qsizetype j = i; j < paths.size(); ++j)
            if (!paths[j].trimmed().isEmpty())
                left << paths[j];
        showMessageWithList(s.title, s.message + QStringLiteral("|Not added:"), left);
        break;
    }
    // Both the window and the list are reset after any attempt, even when nothing was added.
    Reset(true);
    m_list.Reset(true);
    return added;
}

void DocumentRegister::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; local files are sorted out on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DocumentRegister::dropEvent(QDropEvent* event)
{
    // A drop that carried URLs is accepted even when no file was added, e.g. when the user said
    // No.
    if (takeDrop(*event->mimeData()) > 0 || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Each dropped file arrives as a URL of its own, so a name holding "," or
// ";" stays whole.
int DocumentRegister::takeDrop(const QMimeData& data)
{
    QStringList paths;
    // Non-local URLs, such as web addresses, are ignored.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths.isEmpty() ? 0 : addFiles(paths);
}

// The one-matter register; Init fails if the job is not found.
EditMatterDocuments::EditMatterDocuments(int32_t jobCode)
    : DocumentRegister(QStringLiteral("EditMatterDocuments"), jobCode, false)
{}

// The all-matters register, with job 0 and no matter of its own.
EditDocuments::EditDocuments() : DocumentRegister(QStringLiteral("EditDocuments"), 0, true) {}

namespace {

int32_t matterCode(const QVariantList& args)
{
    // A missing or non-numeric first argument gives 0.
    return args.isEmpty() ? 0 : args.first().toString().trimmed().toInt();
}

} // namespace

void registerDocumentRegisterWindows(ThreadManagerClass& tm)
{
    // Both procedures keep the thread manager by reference, so it must outlive the procedures
    // registered with it.
    tm.registerProcedure(QStringLiteral("EditMatterDocuments"), [&tm](const QVariantList& args) {
        return tm.startWindow(new EditMatterDocuments(matterCode(args)));
    });
    tm.registerProcedure(QStringLiteral("EditDocuments"),
                         [&tm](const QVariantList&) { return tm.startWindow(new EditDocuments); });
}

} // namespace zarn
