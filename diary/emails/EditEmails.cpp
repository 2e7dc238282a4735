/*
 * Lists the e-mails of one mailbox folder for a chosen period, read through a scripted mail
 * control, and files them or their attachments into a matter's document register. Init opens and
 * starts the control, then choosePeriod triggers LoadEmails. LoadEmails starts the control's walk,
 * and continueLoad reads it in batches on zero-length timer turns into EmailListModel, where each
 * e-mail spans several table rows. Bodies and attachment names are read later, on demand: the
 * model's data() asks for them, and the window reads them once no walk is running, because the
 * control holds one current e-mail at a time. Every action first makes its e-mail current with
 * GetItem. A save writes the file, then inserts a Documents row in a write transaction, and takes
 * the file back if the register refuses it. SaveRun gathers the outcome across the tagged e-mails.
 */
#include "diary/emails/EditEmails.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/System.h"
#include "framework/list/ListWindowCommon.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/SaveRun.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/MatterRules.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

namespace zarn {

using automation::Value;

namespace {

const QString kCaption = QStringLiteral("Manage Emails");
// Milliseconds between polls. The poll timer is single-shot and pollTick restarts it after each
// poll, so polls never overlap on a timer. pollToggled keeps whatever remains of this when polling
// is paused.
constexpr int kPollInterval = 120000; // two minutes
// Only consulted after a failed InitEmails on a poll; LoadEmails then abandons the poll and runs a
// full load instead.
constexpr int32_t kRenumbered = 410;  // the control's answer: the mailbox was renumbered
// Read through lastReadGone after a failed GetItem or attachment read. It turns a failure into
// "skip this e-mail" rather than "stop" or "retry later".
constexpr int32_t kGone = 404;        // the control's answer: the e-mail is no longer in the mailbox

// A date of 0 or below becomes an empty string, and InitEmails receives it that way as either end
// of the period. Any positive day number is written as an ISO day such as 2025-03-04.
QString isoDay(int32_t date)
{
    return date > 0 ? DateTime::toQDate(date).toString(Qt::ISODate) : QString();
}

// Takes the digits after the last '/' of an entry id: "box/INBOX/17" gives 17. With no '/',
// lastIndexOf gives -1, so the whole id is read. A tail that is not a number gives 0 from toUInt.
quint32 uidOf(const QString& entryId)
{
    return entryId.mid(entryId.lastIndexOf(QLatin1Char('/')) + 1).toUInt();
}

// One version of a file on disk: any write to it, or a file put in its
// place, gives another.
struct FileStamp {
    // Stays false when lstat fails, so a path with nothing at it compares equal to any other
    // missing path: all the other fields stay zero.
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, mtimeNs = 0;
    // Field-by-field comparison: a rewrite in place changes size or mtime, and a replacement file
    // changes the inode.
    bool operator==(const FileStamp&) const = default;
};

// Uses lstat rather than stat, so a symbolic link put at the path is stamped as the link itself,
// not as its target. Any failure gives the default stamp, with exists false.
FileStamp stampOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The modification time is folded into nanoseconds: 12 s and 500 ns give 12000000500. Two
    // writes within the same second still differ.
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// The matter a file is for, read again just before the file is written:
// another station may have deleted it while the file was chosen.
Status matterStillHere(ThreadContext& ctx, const Matter& matter)
{
    // matterStillThere fills this with the record it finds; only the returned status is used here.
    std::optional<Matter> now;
    return matterStillThere(ctx, matter.JobCode, matter.ShortName, now);
}

// The wording SaveRun uses to name one attachment it failed to save or never reached.
QString attachmentItem(const EmailRow& e, const QString& name)
{
    return QStringLiteral("the attachment \"%1\" of \"%2\"").arg(name, e.subject.trimmed());
}

// The matching wording for an e-mail saved as a file.
QString emailItem(const EmailRow& e)
{
    return QStringLiteral("the e-mail \"%1\"").arg(e.subject.trimmed());
}

// After the register refused the row of a file just written: the file goes
// too, but only while it is provably the one this window wrote (none or
// another stood there before, and nothing has touched it since).
void takeBackWritten(const QString& path, const FileStamp& before, const FileStamp& written, const QString& title)
{
    // Holds the reason the file is kept; it stays empty when the file was removed.
    QString kept;
    // Three cases keep the file. Nothing was written. The write left the same stamp as what stood
    // there before, so this window cannot prove the content is its own. Or the file has changed
    // since the write was stamped.
    if (!written.exists || written == before || stampOf(path) != written)
        kept = QStringLiteral("it has changed since it was written");
    else if (::unlink(QFile::encodeName(path).constData()) != 0)
        kept = QString::fromLocal8Bit(std::strerror(errno));
    // Only a kept file is reported. A successful unlink leaves the register failure for the
    // caller's SaveRun to tell.
    if (!kept.isEmpty())
        showMessage(title,
                    QStringLiteral("The file (") + path
                        + QStringLiteral(") is not in the register and was left where it is: ") + kept
                        + QLatin1Char('.'),
                    Icon::Exclamation);
}

// The date and time in the user's locale short formats. A receivedTime of 0 shows the date alone,
// so midnight exactly is not shown as a time.
QString receivedText(const EmailRow& e)
{
    const QLocale l;
    QString s = l.toString(DateTime::toQDate(e.receivedDate), QLocale::ShortFormat);
    if (e.receivedTime > 0)
        s += QLatin1Char(' ') + l.toString(DateTime::toQTime(e.receivedTime), QLocale::ShortFormat);
    return s;
}

} // namespace

// --- the list -------------------------------------------------------------------------------

int EmailListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, one per display line of every e-mail.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int EmailListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Wraps the whitespace-simplified body into lines of at most m_bodyWidth characters, up to as many
// lines as the e-mail spans. For example, width 10 and "aaaa bbbb cccc" break at the space at
// index 9, giving "aaaa bbbb" and then "cccc". A word longer than the width, with no space after
// pos, is cut at the width.
QStringList EmailListModel::bodyLines(const EmailRow& e) const
{
    const int lines = emailLines(e.attachmentCount);
    const QString text = e.body.simplified();
    QStringList out;
    qsizetype pos = 0;
    // Stops at the e-mail's line count, even with text left; emailLines depends on
    // attachmentCount, so the body never adds rows of its own.
    while (out.size() < lines && pos < text.size()) {
        qsizetype end = std::min<qsizetype>(pos + m_bodyWidth, text.size());
        if (end < text.size()) {
            const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), end);
            if (blank > pos)
                end = blank;
        }
        out << text.mid(pos, end - pos).trimmed();
        pos = end;
    }
    // An ellipsis marks text cut off, but only when at least one line was produced to carry it.
    if (pos < text.size() && !out.isEmpty())
        out.last() += QStringLiteral(" …");
    return out;
}

// m_lines maps a table row to (e-mail index, line within that e-mail). Each column picks its text
// from that line number.
QVariant EmailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const Line& l = m_lines[std::size_t(index.row())];
    const EmailRow& e = m_emails[std::size_t(l.email)];
    // The check box appears only on an e-mail's first line and only while tagging. It reads the
    // tag set rather than any field of the row.
    if (role == Qt::CheckStateRole && index.column() == TagColumn && l.line == 0 && m_tagging)
        return m_tags.contains(e.recordId) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::FontRole && index.column() == HeaderColumn) {
        QFont f;
        f.setBold(true);
        return f;
    }
    // Display and tooltip share the texts below. The only exception is the body column, whose
    // tooltip is the raw body.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    // The received time appears on the first line only; the other lines of the e-mail leave this
    // cell blank.
    case ReceivedColumn: return l.line == 0 ? receivedText(e) : QString();
    case HeaderColumn:
        return l.line == 0   ? QStringLiteral("From: ")
               : l.line == 1 ? QStringLiteral("To: ")
               : l.line == 2 ? QStringLiteral("Subject: ")
                             : QString();
    case AddressColumn:
        return l.line == 0 ? e.addressFrom : l.line == 1 ? e.addressTo : l.line == 2 ? e.subject : QString();
    case BodyColumn: {
        // An unread body is asked for from within data(), so a row that is merely painted starts
        // its read. The window's queued connection gathers these requests instead of reading
        // during the paint.
        if (!e.bodyRead) {
            Q_EMIT bodyWanted(e.recordId);
            return QString();
        }
        if (role == Qt::ToolTipRole)
            return e.body.left(1000);
        // The wrapping is recomputed on every call for every line, so a change of m_bodyWidth
        // takes effect on the next paint.
        const QStringList lines = bodyLines(e);
        return l.line < lines.size() ? lines[l.line] : QString();
    }
    case AttachmentColumn: {
        if (!e.bodyRead) {
            Q_EMIT bodyWanted(e.recordId);
            return QString();
        }
        // One attachment name per line. QStringList::value gives an empty string for lines past
        // the end of the list.
        return e.attachments.value(l.line);
    }
    default: return {};
    }
}

// Only horizontal display titles come from here; anything else falls back to the base class.
QVariant EmailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    // The Tag column has no title outside tagging, matching the column the window hides then.
    case TagColumn: return m_tagging ? QStringLiteral("Tag") : QString();
    case ReceivedColumn: return QStringLiteral("Received Time");
    case HeaderColumn: return QString();
    case AddressColumn: return QStringLiteral("From / To / Subject");
    case BodyColumn: return QStringLiteral("Body");
    case AttachmentColumn: return QStringLiteral("Attachments");
    }
    return {};
}

// Drops every e-mail and line in one reset. The tag set is left as it is.
void EmailListModel::clear()
{
    beginResetModel();
    m_emails.clear();
    m_lines.clear();
    endResetModel();
}

// Rebuilds the row map in e-mail order after any change that moves e-mails. The line count per
// e-mail comes from emailLines of its attachment count, so it must agree with the counts used in
// append and replace.
void EmailListModel::rebuildLines()
{
    m_lines.clear();
    for (int i = 0; i < int(m_emails.size()); ++i)
        for (int k = 0; k < emailLines(m_emails[std::size_t(i)].attachmentCount); ++k)
            m_lines.push_back({i, k});
}

// Appends at the end without a reset. The lines are counted first, so beginInsertRows announces
// exactly the rows added, and rows already shown keep their indices.
void EmailListModel::append(std::vector<EmailRow> rows)
{
    // Returning early avoids announcing an insertion whose last row would come before its first.
    if (rows.empty())
        return;
    int lines = 0;
    for (const EmailRow& r : rows)
        lines += emailLines(r.attachmentCount);
    const int first = int(m_lines.size());
    beginInsertRows({}, first, first + lines - 1);
    for (EmailRow& r : rows) {
        const int i = int(m_emails.size());
        for (int k = 0; k < emailLines(r.attachmentCount); ++k)
            m_lines.push_back({i, k});
        m_emails.push_back(std::move(r));
    }
    endInsertRows();
}

// The strict ordering used by insertSorted, sortBy and keepSorted. Subject order compares
// subjectSortKey case-insensitively and falls back to the received date and time on a tie.
// Example: descending by received, with two e-mails of the same second whose record ids are 5 and
// 6, 5 comes first.
bool EmailListModel::before(const EmailRow& a, const EmailRow& b) const
{
    if (m_order == Order::Subject) {
        const int c = QString::compare(subjectSortKey(a.subject), subjectSortKey(b.subject), Qt::CaseInsensitive);
        if (c != 0)
            return m_descending ? c > 0 : c < 0;
    }
    const auto ka = std::pair(a.receivedDate, a.receivedTime), kb = std::pair(b.receivedDate, b.receivedTime);
    if (ka != kb)
        return m_descending ? ka > kb : ka < kb;
    // Within one second, the order the mailbox listed them in (newest first).
    return m_descending ? a.recordId < b.recordId : a.recordId > b.recordId;
}

// Puts each new row after any equal ones with upper_bound. This depends on m_emails already being
// ordered by before(). A reset is used because new rows can land anywhere and shift every later
// row.
void EmailListModel::insertSorted(std::vector<EmailRow> rows)
{
    if (rows.empty())
        return;
    beginResetModel();
    for (EmailRow& r : rows) {
        auto at = std::upper_bound(m_emails.begin(), m_emails.end(), r,
                                   [this](const EmailRow& a, const EmailRow& b) { return before(a, b); });
        m_emails.insert(at, std::move(r));
    }
    rebuildLines();
    endResetModel();
}

// stable_sort keeps e-mails that compare equal in their current order, so flipping between sort
// orders is predictable.
void EmailListModel::sortBy(Order order, bool descending)
{
    beginResetModel();
    m_order = order;
    m_descending = descending;
    std::stable_sort(m_emails.begin(), m_emails.end(),
                     [this](const EmailRow& a, const EmailRow& b) { return before(a, b); });
    rebuildLines();
    endResetModel();
}

// Re-sorts only when something is out of order, which spares views a model reset after a load that
// arrived in order.
void EmailListModel::keepSorted()
{
    if (!std::is_sorted(m_emails.begin(), m_emails.end(),
                        [this](const EmailRow& a, const EmailRow& b) { return before(a, b); }))
        sortBy(m_order, m_descending);
}

// Updates one e-mail in place by record id and does nothing when the id is not listed. If the line
// count changes, such as when attachments are learned, the rows shift, so the model resets.
// Otherwise only that e-mail's rows are repainted.
void EmailListModel::replace(const EmailRow& row)
{
    for (std::size_t i = 0; i < m_emails.size(); ++i)
        if (m_emails[i].recordId == row.recordId) {
            const bool sameLines = emailLines(m_emails[i].attachmentCount) == emailLines(row.attachmentCount);
            if (!sameLines)
                beginResetModel();
            m_emails[i] = row;
            if (!sameLines) {
                rebuildLines();
                endResetModel();
                return;
            }
            const int first = firstRowOf(row.recordId);
            // Covers every column of every line of the e-mail, since body and attachment text may
            // both have changed.
            Q_EMIT dataChanged(index(first, 0), index(first + emailLines(row.attachmentCount) - 1, ColumnCount - 1));
            return;
        }
}

// Removes the e-mail and its tag together, so a deleted e-mail cannot stay tagged for a later
// tagged action.
void EmailListModel::remove(int32_t recordId)
{
    beginResetModel();
    std::erase_if(m_emails, [recordId](const EmailRow& e) { return e.recordId == recordId; });
    m_tags.remove(recordId);
    rebuildLines();
    endResetModel();
}

// Gives the index into emails(), not a record id, and -1 outside the rows. The index is only valid
// until the model next changes.
int EmailListModel::emailAt(int row) const
{
    return row >= 0 && row < int(m_lines.size()) ? m_lines[std::size_t(row)].email : -1;
}

// A linear scan for the first display line of an e-mail, or -1 if the record id is not listed.
int EmailListModel::firstRowOf(int32_t recordId) const
{
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (m_emails[std::size_t(m_lines[std::size_t(i)].email)].recordId == recordId)
            return i;
    return -1;
}

// The returned pointer points into m_emails, so any insert, remove or reset can leave it dangling.
const EmailRow* EmailListModel::find(int32_t recordId) const
{
    for (const EmailRow& e : m_emails)
        if (e.recordId == recordId)
            return &e;
    return nullptr;
}

// Refreshes the Tag heading as well as the check boxes, because both appear only while tagging.
void EmailListModel::setTagging(bool on)
{
    m_tagging = on;
    Q_EMIT headerDataChanged(Qt::Horizontal, TagColumn, TagColumn);
    tagsChanged();
}

void EmailListModel::tagsChanged()
{
    if (!m_lines.empty())
        Q_EMIT dataChanged(index(0, TagColumn), index(int(m_lines.size()) - 1, TagColumn));
}

// Keeps at least 10 characters a line. An unchanged width returns early, so repeated resize
// signals cause no repaint.
void EmailListModel::setBodyWidth(int characters)
{
    characters = std::max(10, characters);
    if (characters == m_bodyWidth)
        return;
    m_bodyWidth = characters;
    if (!m_lines.empty())
        Q_EMIT dataChanged(index(0, BodyColumn), index(int(m_lines.size()) - 1, BodyColumn));
}

// --- the window -----------------------------------------------------------------------------

EditEmails::EditEmails() : AppWindowManager(QStringLiteral("EditEmails"))
{
    // The thread id, security area and help topic are set before the widgets; Init later relies on
    // the base class set up with them.
    setThreadId(kCaption);
    setSecurityArea(Area::Documents);
    setHelpTopic(QStringLiteral("emails"));
    setWindowTitle(kCaption);
    setMinimumSize(600, 300);

    m_showWhat = new QComboBox(this);
    // The index order matters: EmailPeriodChoice is taken as index + 1, and index 4 is the Date
    // Range choice tested when a date is typed.
    m_showWhat->addItems({QStringLiteral("Today"), QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"),
                          QStringLiteral("Last 90 days"), QStringLiteral("Date Range")});
    m_showWhat->setCurrentIndex(0);
    m_showWhat->setAccessibleName(QStringLiteral("Show What?"));
    m_folder = new QComboBox(this);
    // Also index-ordered: LoadEmails casts the current index straight to EmailFolderChoice.
    m_folder->addItems({QStringLiteral("Inbox - All"), QStringLiteral("Inbox - Attachments Only"),
                        QStringLiteral("Sent Items - All"), QStringLiteral("Sent Items - Attachments Only")});
    m_folder->setAccessibleName(QStringLiteral("Folder"));
    m_dates = new QWidget(this);
    auto* dates = new QHBoxLayout(m_dates);
    dates->setContentsMargins(0, 0, 0, 0);
    m_start = new DateField(m_dates);
    m_end = new DateField(m_dates);
    m_start->edit()->setAccessibleName(QStringLiteral("from"));
    m_end->edit()->setAccessibleName(QStringLiteral("to"));
    dates->addWidget(new QLabel(QStringLiteral("from"), m_dates));
    dates->addWidget(m_start);
    dates->addWidget(new QLabel(QStringLiteral("to"), m_dates));
    dates->addWidget(m_end);
    auto* reload = new QPushButton(QStringLiteral("Reload"), this);
    m_poll = new QCheckBox(QStringLiteral("Poll for new emails"), this);
    // Polling defaults to on. Any stored value other than "0", after trimming, also counts as on.
    // Kill writes the setting back.
    m_poll->setChecked(IniFile(paths::iniFile())
                           .value(QStringLiteral("Emails"), QStringLiteral("PollForNew"), QStringLiteral("1"))
                           .trimmed()
                       != QLatin1String("0"));

    auto* top = new QHBoxLayout;
    auto* showLabel = new QLabel(QStringLiteral("Show What?"), this);
    showLabel->setBuddy(m_showWhat);
    top->addWidget(showLabel);
    top->addWidget(m_showWhat);
    top->addWidget(m_folder);
    top->addWidget(m_dates);
    top->addWidget(reload);
    top->addStretch();
    top->addWidget(m_poll);

    m_view = new QTableView(this);
    m_view->setModel(&m_model);
    m_view->setAccessibleName(kCaption);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every display line gets the same fixed height, so an e-mail of several lines takes that many
    // equal rows.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setStretchLastSection(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Column widths below are in average characters of the view's font, so they scale with it.
    const int ch = m_view->fontMetrics().averageCharWidth();
    m_view->setColumnWidth(EmailListModel::TagColumn, 4 * ch);
    // Wide enough for a long date and time, and for the bold "Subject: ".
    EmailRow sample;
    // The sample is a late day in December at 23:59:59, to measure about the widest received text
    // for the column.
    sample.receivedDate = DateTime::fromYmd(2026, 12, 28);
    sample.receivedTime = DateTime::fromHms(23, 59, 59);
    m_view->setColumnWidth(EmailListModel::ReceivedColumn,
                           m_view->fontMetrics().horizontalAdvance(receivedText(sample)) + 3 * ch);
    QFont bold = m_view->font();
    bold.setBold(true);
    m_view->setColumnWidth(EmailListModel::HeaderColumn,
                           QFontMetrics(bold).horizontalAdvance(QStringLiteral("Subject: ")) + 2 * ch);
    m_view->setColumnWidth(EmailListModel::AddressColumn, 32 * ch);
    m_view->setColumnWidth(EmailListModel::AttachmentColumn, 24 * ch);
    m_view->horizontalHeader()->setSectionResizeMode(EmailListModel::BodyColumn, QHeaderView::Stretch);
    // Hidden until tagging starts; setTagging shows it and hides it again.
    m_view->setColumnHidden(EmailListModel::TagColumn, true);
    // A child of the view, so it floats over the rows. continueLoad places it once the item count
    // is known.
    m_progress = new QProgressBar(m_view);
    m_progress->setRange(0, 100);
    // Opaque: each step repaints the bar at once, and alone rather than with the rows beneath it.
    m_progress->setAutoFillBackground(true);
    m_progress->hide();

    auto* buttons = new QHBoxLayout;
    // Every button is kept in m_buttons. button() and updateButtons then find each one by its
    // caption, so renaming a caption means changing those comparisons too.
    auto add = [&](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        m_buttons << b;
        buttons->addWidget(b);
        return b;
    };
    connect(add(QStringLiteral("Open Email")), &QPushButton::clicked, this, [this] { openEmail(); });
    connect(add(QStringLiteral("Open Attachment")), &QPushButton::clicked, this, [this] { openAttachment(); });
    connect(add(QStringLiteral("Save Attachments")), &QPushButton::clicked, this, [this] { saveAttachments(); });
    connect(add(QStringLiteral("Link Email to Register")), &QPushButton::clicked, this,
            [this] { linkEmailToRegister(); });
    connect(add(QStringLiteral("Save Email")), &QPushButton::clicked, this, [this] { saveEmail(); });
    connect(add(QStringLiteral("Delete Email")), &QPushButton::clicked, this, [this] { deleteEmail(); });
    connect(add(QStringLiteral("Save All Attachments")), &QPushButton::clicked, this, [this] { saveAllAttachments(); });
    connect(add(QStringLiteral("Link Emails to Register")), &QPushButton::clicked, this,
            [this] { linkEmailsToRegister(); });
    connect(add(QStringLiteral("Save Emails")), &QPushButton::clicked, this, [this] { saveEmails(); });
    connect(add(QStringLiteral("Delete Emails")), &QPushButton::clicked, this, [this] { deleteEmails(); });
    connect(add(QStringLiteral("Tagging")), &QPushButton::clicked, this, [this] { setTagging(true); });
    // Tags or untags the e-mail under the cursor. updateButtons runs afterwards because the tagged
    // actions depend on the selection.
    auto tagSelected = [this](bool tag) {
        if (const EmailRow* e = selected()) {
            if (tag)
                m_model.tags().insert(e->recordId);
            else
                m_model.tags().remove(e->recordId);
            m_model.tagsChanged();
            updateButtons();
        }
    };
    connect(add(QStringLiteral("Tag")), &QPushButton::clicked, this, [tagSelected] { tagSelected(true); });
    connect(add(QStringLiteral("Untag")), &QPushButton::clicked, this, [tagSelected] { tagSelected(false); });
    // Tags every listed e-mail, including any the load has not finished reading bodies for.
    connect(add(QStringLiteral("Tag All")), &QPushButton::clicked, this, [this] {
        for (const EmailRow& e : m_model.emails())
            m_model.tags().insert(e.recordId);
        m_model.tagsChanged();
        updateButtons();
    });
    connect(add(QStringLiteral("Untag All")), &QPushButton::clicked, this, [this] {
        m_model.tags().clear();
        m_model.tagsChanged();
        updateButtons();
    });
    connect(add(QStringLiteral("Finish Tagging")), &QPushButton::clicked, this, [this] { setTagging(false); });
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(close);

    m_incompleteNote =
        new QLabel(QStringLiteral("Not every e-mail could be read: this list is incomplete. Reload to read it again."),
                   this);
    m_incompleteNote->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_incompleteNote->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_incompleteNote);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    m_pollTimer = new QTimer(this);
    // A single shot: pollTick starts it again after each poll, so a slow poll never queues another
    // behind it.
    m_pollTimer->setSingleShot(true);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { pollTick(); });
    connect(m_poll, &QCheckBox::toggled, this, [this](bool on) { pollToggled(on); });
    connect(m_showWhat, &QComboBox::activated, this, [this] { choosePeriod(); });
    // Choosing a folder reloads at once, with a full load.
    connect(m_folder, &QComboBox::activated, this, [this] { LoadEmails(false); });
    for (DateField* d : {m_start, m_end}) {
        // A typed date reloads only while Date Range is chosen (index 4), while a picked date
        // always reloads.
        connect(d->edit(), &QLineEdit::editingFinished, this, [this] {
            if (m_showWhat->currentIndex() == 4)
                LoadEmails(false);
        });
        connect(d, &DateField::datePicked, this, [this] { LoadEmails(false); });
    }
    connect(reload, &QPushButton::clicked, this, [this] { LoadEmails(false); });
    connect(close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    // Whatever line is clicked, all lines of that e-mail get selected. The current index stays
    // where it was clicked, and selected() reads it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // A click on any line of an e-mail selects all its lines.
        const int e = i.isValid() ? m_model.emailAt(i.row()) : -1;
        if (e >= 0) {
            const EmailRow& row = m_model.emails()[std::size_t(e)];
            const int first = m_model.firstRowOf(row.recordId);
            const int lines = emailLines(row.attachmentCount);
            m_view->selectionModel()->select(QItemSelection(m_model.index(first, 0),
                                                            m_model.index(first + lines - 1,
                                                                          EmailListModel::ColumnCount - 1)),
                                             QItemSelectionModel::ClearAndSelect);
        }
        updateButtons();
    });
    // A click in the Tag column toggles the tag. QSet::remove returns false when the id was
    // absent, and only then is it inserted.
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& i) {
        const int e = m_model.emailAt(i.row());
        if (!m_model.tagging() || i.column() != EmailListModel::TagColumn || e < 0)
            return;
        const int32_t id = m_model.emails()[std::size_t(e)].recordId;
        if (!m_model.tags().remove(id))
            m_model.tags().insert(id);
        m_model.tagsChanged();
    });
    // A double-click acts only when Open Email could be clicked: outside tagging, with the button
    // shown and enabled.
    connect(m_view, &QTableView::doubleClicked, this, [this] {
        QPushButton* open = button(QStringLiteral("Open Email"));
        if (!m_model.tagging() && open->isVisible() && open->isEnabled())
            openEmail();
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showRowMenu(p); });
    // Only the From/To/Subject and Received headers sort. Clicking the current order again flips
    // its direction. A newly chosen order starts descending for Received (newest first) and
    // ascending for Subject.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto order =
            section == EmailListModel::AddressColumn ? EmailListModel::Order::Subject : EmailListModel::Order::Received;
        if (section != EmailListModel::AddressColumn && section != EmailListModel::ReceivedColumn)
            return;
        const bool descending =
            m_model.order() == order ? !m_model.descending() : order == EmailListModel::Order::Received;
        m_model.sortBy(order, descending);
        m_view->horizontalHeader()->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // data() emits bodyWanted during painting. The queued connection defers the handling, and the
    // first id of a batch schedules one readWantedBodies; later ids join the set it will read.
    connect(
        &m_model, &EmailListModel::bodyWanted, this,
        [this](int32_t id) {
            if (m_wanted.isEmpty())
                QTimer::singleShot(0, this, [this] { readWantedBodies(); });
            m_wanted.insert(id);
        },
        Qt::QueuedConnection);
    // Converts the body column's pixels into characters: 800 px at 8 px per character gives 100 -
    // 2 = 98. setBodyWidth then raises anything below 10 to 10.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (section == EmailListModel::BodyColumn)
            m_model.setBodyWidth(width / std::max(1, m_view->fontMetrics().averageCharWidth()) - 2);
    });
    resize(1200, 700);
}

EditEmails::~EditEmails() = default;

// Returns nullptr when no button has that caption.
QPushButton* EditEmails::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Success in this control is the answer "-1". With no control every call gives an empty string,
// which every caller reads as failure.
QString EditEmails::call(const QString& member, const QList<Value>& args)
{
    return m_control ? m_control->call(member, args).text() : QString();
}

// Prefixed with "||", as the other messages join their extra reasons. It is empty when the control
// gives no description, so callers can append it unconditionally.
QString EditEmails::controlReason()
{
    // The control leaves a failed save to its caller to tell, with its reason.
    const QString why = call(QStringLiteral("GetLastErrorDescription")).trimmed();
    return why.isEmpty() ? QString() : QStringLiteral("||") + why;
}

// Reads the attachment count and then each name by 1-based number. The row is changed only when
// every read succeeds, so a failure leaves its old names and count in place. A count of 0 gives an
// empty list and success.
bool EditEmails::readAttachments(EmailRow& row)
{
    // One name a call, by number: a name keeps every character it has.
    // The control answers a count it could not read with nothing, not "0".
    bool counted = false;
    const int count = call(QStringLiteral("GetEmailProperty"), {Value("Attachment Count")}).toInt(&counted);
    // toInt with an ok flag tells an empty answer (failure) apart from a real "0".
    if (!counted)
        return false; // the control has said why
    QStringList names;
    for (int n = 1; n <= count; ++n) {
        const QString name = call(QStringLiteral("GetEmailAttachment"), {Value::integer(n)});
        if (name.isEmpty())
            return false; // the control has said why
        names << name;
    }
    row.attachments = names;
    row.attachmentCount = int32_t(names.size());
    return true;
}

// The control must both open and answer "-1" to StartOutlook. On any failure it is dropped, so
// every later call gives an empty answer and LoadEmails returns at once.
Level EditEmails::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    QString why;
    m_control = openStoreControl(context(), &why);
    if (!m_control || call(QStringLiteral("StartOutlook")) != QLatin1String("-1")) {
        // The detail comes from the control when it opened, otherwise from the reason
        // openStoreControl gave.
        QString detail = m_control ? call(QStringLiteral("GetLastErrorDescription")) : why;
        showMessage(QStringLiteral("Start Outlook"),
                    QStringLiteral("Couldn't connect to Outlook")
                        + (detail.trimmed().isEmpty() ? QString() : QStringLiteral("||") + detail.trimmed()),
                    Icon::Exclamation);
        m_control.reset();
        return Level::Failed;
    }
    // The first load runs here, after the control is up. Polling starts only when ticked;
    // otherwise pollToggled starts it later.
    choosePeriod();
    if (m_poll->isChecked())
        m_pollTimer->start(kPollInterval);
    return Level::Done;
}

void EditEmails::Kill()
{
    // The timer stops before the control is closed, so no poll can fire against a closing control.
    m_pollTimer->stop();
    IniFile(paths::iniFile())
        .setValue(QStringLiteral("Emails"), QStringLiteral("PollForNew"),
                  m_poll->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // Only this window's own connection closes.
    if (m_control)
        call(QStringLiteral("StopOutlook"));
    m_control.reset();
    AppWindowManager::Kill();
}

void EditEmails::choosePeriod()
{
    // The combo index is 0-based and EmailPeriodChoice is taken as index + 1. When shownDates
    // gives nothing, the date fields keep what they hold.
    const auto choice = EmailPeriodChoice(m_showWhat->currentIndex() + 1);
    if (const auto shown = shownDates(choice, DateTime::today())) {
        m_start->setDate(shown->first);
        m_end->setDate(shown->second);
    }
    // The date fields can be edited only for Date Range; for other choices they just show the
    // period.
    m_dates->setEnabled(choice == EmailPeriodChoice::DateRange);
    LoadEmails(false);
}

// --- loading ------------------------------------------------------------------------------------

void EditEmails::LoadEmails(bool poll)
{
    if (!m_control)
        return;
    if (m_loading) {
        // A full load asked for while one runs starts when it ends.
        m_reloadAfter = m_reloadAfter || !poll;
        return;
    }
    // E-mails whose bodies could not be read are retried once per load, not on every repaint.
    m_unreadable.clear(); // each load tries them again
    // Only a full load re-reads the period, folder and dates. A poll keeps those chosen at the
    // last full load, even if the fields have since changed.
    if (!poll) {
        const auto choice = EmailPeriodChoice(m_showWhat->currentIndex() + 1);
        m_period = emailPeriod(choice, DateTime::today(), m_start->date(), m_end->date());
        m_folderChoice = EmailFolderChoice(m_folder->currentIndex());
        m_model.clear();
        m_highestId.clear();
        m_highestUid = 0;
        m_wanted.clear();
    }
    const QString kind = sentFolder(m_folderChoice) ? QStringLiteral("Sent Items") : QStringLiteral("Email");
    // The highest entry id is passed only on a poll; a full load passes an empty string.
    const QString answer =
        call(QStringLiteral("InitEmails"), {Value(kind), Value(isoDay(m_period.from)), Value(isoDay(m_period.before)),
                                            Value(poll ? m_highestId : QString())});
    if (answer != QLatin1String("-1")) {
        // A renumbered mailbox makes the highest entry id meaningless, so the poll becomes a full
        // load.
        if (poll && call(QStringLiteral("GetLastErrorNumber")).toInt() == kRenumbered) {
            LoadEmails(false);
            return;
        }
        showMessage(QStringLiteral("Init Emails"),
                    QStringLiteral("Couldn't initialise Emails : ") + call(QStringLiteral("GetLastErrorDescription"))
                        + QStringLiteral(" : ") + isoDay(m_period.from) + QStringLiteral(" - ")
                        + isoDay(m_period.before),
                    Icon::Exclamation);
        return;
    }
    // The walk state for continueLoad. m_startHighestId and m_startHighestUid keep where this load
    // began, so endLoad can restore them after a failure.
    m_polling = poll;
    m_loading = true;
    m_count = 0;
    m_counted = poll; // a poll shows no progress
    m_walked = 0;
    m_batch.clear();
    m_startHighestId = m_highestId;
    m_startHighestUid = m_highestUid;
    // The first batch runs immediately. Later batches come on timer turns, letting the window
    // repaint between them.
    continueLoad();
}

// Swaps the automation message handler in for the duration of read and restores it afterwards,
// keeping only the first message. Both success and a failure with no message give an empty string.
// Otherwise the control's error description is preferred over the message it raised.
QString EditEmails::heldFailure(const std::function<bool()>& read)
{
    // The control tells its failure as a message: taken here, to be told once by the load.
    QString said;
    auto previous = automation::exchangeMessageHandler([&said](const QString& text) {
        if (said.isEmpty())
            said = text;
    });
    const bool ok = read();
    automation::exchangeMessageHandler(std::move(previous));
    if (ok || said.isEmpty())
        return {};
    const QString why = call(QStringLiteral("GetLastErrorDescription")).trimmed();
    return why.isEmpty() ? said : why;
}

// True only when the control's last error number is kGone.
bool EditEmails::lastReadGone()
{
    return call(QStringLiteral("GetLastErrorNumber")).toInt() == kGone;
}

// Returns true when the control moved to an e-mail. false with an empty failure means the walk
// ended, and false with a failure means it broke. GetFirstItem is used only for the first step.
bool EditEmails::step(bool first, QString& failure)
{
    // The control answers its failure as it answers the end of the list; only a failure says why.
    bool next = false;
    failure = heldFailure([&] {
        return next = call(first ? QStringLiteral("GetFirstItem") : QStringLiteral("GetNextItem"), {Value("Email")})
                      == "-1";
    });
    return next;
}

// Fills the fields the list shows, capping their lengths (subject 255, addresses 1000). It also
// tracks the highest uid seen, for the next poll. It returns false only on a failure that must
// stop the load.
bool EditEmails::readRow(EmailRow& row, QString& failure)
{
    auto prop = [this](const char* name) {
        return call(QStringLiteral("GetEmailProperty"), {Value(QString::fromLatin1(name))});
    };
    // What the list shows; the rest comes with the body.
    row.entryId = prop("EntryID");
    row.subject = prop("Subject").left(255);
    row.addressTo = prop("To").left(1000);
    row.addressFrom = prop("SenderName").trimmed().left(1000);
    // A sender with no display name is shown by address instead.
    if (row.addressFrom.isEmpty())
        row.addressFrom = prop("SenderEmailAddress").left(1000);
    row.receivedDate = receivedDateOf(prop("ReceivedDate"));
    row.receivedTime = receivedTimeOf(prop("ReceivedTime"));
    const quint32 uid = uidOf(row.entryId);
    // The uid comes from the tail of the entry id. The id of the highest one becomes the starting
    // point a poll passes to InitEmails.
    if (uid > m_highestUid) {
        m_highestUid = uid;
        m_highestId = row.entryId;
    }
    if (!attachmentsOnly(m_folderChoice))
        return true;
    // Only these views need the whole message of every e-mail. One gone
    // meanwhile is passed over; any other failure stops the load, so the
    // e-mail is not taken as having no attachments.
    bool read = false;
    const QString why = heldFailure([&] { return read = readAttachments(row); });
    if (!read) {
        // A gone e-mail returns true with no attachments, so continueLoad's attachments-only
        // filter drops it silently.
        row.attachmentCount = 0;
        if (lastReadGone())
            return true;
        failure = why.isEmpty() ? QStringLiteral("An e-mail could not be read.") : why;
        return false;
    }
    // The body is taken while the e-mail is current anyway, and bodyRead stops a second read when
    // the row is painted.
    row.body = prop("Body").left(5000);
    row.bodyRead = true;
    return true;
}

void EditEmails::continueLoad()
{
    // A closing window, or a control that was dropped, ends the walk cleanly, so loading state is
    // never left set.
    if (!m_control || IsClosing()) {
        endLoad();
        return;
    }
    if (!m_counted && m_walked > 0) {
        // The count may wait for the mailbox's search: asked once the first screen is up.
        m_counted = true;
        m_count = call(QStringLiteral("GetItemCount"), {Value("Email")}).toInt();
        if (m_count > 0) {
            // The bar is centred over the view: half its width, a quarter in from the left, 20
            // pixels high.
            m_progress->setGeometry(m_view->width() / 4, m_view->height() / 2 - 10, m_view->width() / 2, 20);
            m_progress->setValue(0);
            m_progress->show();
        }
    }
    // A screen of rows goes up at once; then large batches between events.
    const int batch = m_walked == 0 ? 15 : 2000;
    std::vector<EmailRow> rows;
    QSet<QString> listed;
    // On a poll, e-mails already listed are skipped by entry id. This matters after a failed load,
    // when the poll restarts from an earlier highest id.
    if (m_polling)
        for (const EmailRow& e : m_model.emails())
            listed.insert(e.entryId);
    for (int n = 0; n < batch; ++n) {
        QString failure;
        EmailRow row;
        // step is told "first" only while nothing has been walked, so GetFirstItem is called once
        // per load.
        bool more = step(m_walked == 0, failure);
        if (more) {
            ++m_walked;
            more = readRow(row, failure);
        }
        // At the end of the list, or on a failure, the rows read in this batch still reach the
        // model before endLoad. An empty failure means the list was read to the end.
        if (!more) {
            if (m_polling)
                m_model.insertSorted(std::move(rows));
            else
                m_model.append(std::move(rows));
            endLoad(failure);
            return;
        }
        // Attachments-only folders drop e-mails with none, including gone ones counted as zero.
        if ((attachmentsOnly(m_folderChoice) && row.attachmentCount == 0) || listed.contains(row.entryId))
            continue;
        // Record ids only grow within the window and follow listing order. before() uses that
        // order to break ties within one second, and taggedEmails uses it to order its result.
        row.recordId = m_nextRecordId++;
        rows.push_back(std::move(row));
    }
    if (m_polling)
        m_model.insertSorted(std::move(rows));
    else
        m_model.append(std::move(rows));
    // The progress percentage: 3000 walked of 12000 gives 25. The product is taken in qint64, so a
    // large count cannot overflow int.
    if (m_count > 0)
        m_progress->setValue(int(qint64(m_walked) * 100 / m_count));
    // Yields to the event loop between batches. A LoadEmails arriving meanwhile sees m_loading and
    // only records a wanted reload.
    QTimer::singleShot(0, this, [this] { continueLoad(); });
}

void EditEmails::endLoad(const QString& failure)
{
    m_progress->hide();
    m_loading = false;
    m_polling = false;
    // After a failure the next poll reads again from where this load began
    // (skipping what is listed), so what the failure cut off is not lost.
    m_incomplete = !failure.isEmpty();
    if (m_incomplete) {
        m_highestId = m_startHighestId;
        m_highestUid = m_startHighestUid;
    }
    // The red note stays up until a later load ends without failure.
    m_incompleteNote->setVisible(m_incomplete);
    // The mailbox gives its messages by number, which is not the order they
    // were received in once messages are moved in from other folders; a poll
    // inserts into the list by the same order.
    m_model.keepSorted();
    updateButtons();
    if (m_incomplete)
        showMessage(QStringLiteral("Load Emails"),
                    QStringLiteral("Couldn't read all the Emails : ") + failure
                        + QStringLiteral("||Only the e-mails read before the failure are listed."),
                    Icon::Exclamation);
    // A full load asked for while this one ran starts now, on a fresh turn, with the period as the
    // fields now show it.
    if (m_reloadAfter) {
        m_reloadAfter = false;
        QTimer::singleShot(0, this, [this] { LoadEmails(false); });
    }
    // Bodies asked for during the walk were refused by readWantedBodies and are read now.
    if (!m_wanted.isEmpty())
        QTimer::singleShot(0, this, [this] { readWantedBodies(); });
    Q_EMIT loadFinished();
}

// Reads the body, CC and attachment names of one listed e-mail and stores them through replace. It
// returns true when they are read, now or earlier, and false when the e-mail is not listed or the
// read failed.
bool EditEmails::readBody(int32_t recordId)
{
    const EmailRow* found = m_model.find(recordId);
    if (!found)
        return false;
    if (found->bodyRead)
        return true;
    // A copy, because replace overwrites the model's row, and may reset the model, while this
    // function still needs the data.
    EmailRow e = *found;
    auto prop = [this](const char* name) {
        return call(QStringLiteral("GetEmailProperty"), {Value(QString::fromLatin1(name))});
    };
    // GetItem makes this e-mail the control's current one. It also changes what any walk in
    // progress would read next.
    bool read = call(QStringLiteral("GetItem"), {Value("Email"), Value(e.entryId)}) == QLatin1String("-1");
    if (read) {
        e.body = prop("Body").left(5000);
        e.addressCc = prop("CC").left(1000);
        read = readAttachments(e);
    }
    if (!read) {
        // Gone from the mailbox: nothing more to read. Any other failure is
        // asked again by the next load, not by every paint of the row.
        if (lastReadGone()) {
            // A gone e-mail is marked read with its old data, so its rows stop asking for it.
            EmailRow gone = *found;
            gone.bodyRead = true;
            m_model.replace(gone);
        } else {
            m_unreadable.insert(recordId);
        }
        return false;
    }
    // A success clears any earlier failure, so the e-mail is not skipped by readWantedBodies
    // again.
    m_unreadable.remove(recordId);
    e.bodyRead = true;
    m_model.replace(e);
    return true;
}

void EditEmails::readWantedBodies()
{
    // Not while a walk is under way: the control has one current e-mail.
    if (m_loading || m_wanted.isEmpty())
        return;
    // Takes the set and leaves it empty first. Ids asked for while these reads repaint the rows
    // then gather afresh, and schedule their own pass.
    const QSet<int32_t> wanted = std::exchange(m_wanted, {});
    for (const int32_t id : wanted)
        if (!m_unreadable.contains(id))
            readBody(id);
    updateButtons();
}

void EditEmails::pollToggled(bool on)
{
    // Unticking stops the count where it is; ticking goes on from there.
    if (on) {
        // QTimer::remainingTime gives -1 for a stopped timer. That is not above 0, so a timer
        // paused when already stopped resumes with a full interval.
        m_pollTimer->start(m_pollRemaining > 0 ? m_pollRemaining : kPollInterval);
    } else {
        m_pollRemaining = m_pollTimer->remainingTime();
        m_pollTimer->stop();
    }
}

void EditEmails::pollTick()
{
    // The remainder belongs to the paused count and is spent once the timer fires.
    m_pollRemaining = 0;
    if (m_poll->isChecked()) {
        // A poll asked for while a load runs is dropped rather than queued. The timer still
        // restarts for the next one.
        LoadEmails(true);
        m_pollTimer->start(kPollInterval);
    }
}

// --- the selection and the buttons -----------------------------------------------------------------

const EmailRow* EditEmails::selected() const
{
    // Read from the current index rather than the selection. The pointer points into the model's
    // storage, so callers copy the row before anything that can change the model.
    const QModelIndex i = m_view->selectionModel()->currentIndex();
    const int e = i.isValid() ? m_model.emailAt(i.row()) : -1;
    return e >= 0 ? &m_model.emails()[std::size_t(e)] : nullptr;
}

// Returns false when the record is not listed. Setting the current index triggers currentChanged,
// which widens the selection to all lines.
bool EditEmails::selectEmail(int32_t recordId)
{
    const int row = m_model.firstRowOf(recordId);
    if (row < 0)
        return false;
    m_view->selectionModel()->setCurrentIndex(m_model.index(row, EmailListModel::AddressColumn),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void EditEmails::updateButtons()
{
    const EmailRow* e = selected();
    // Attachment buttons depend on the attachment count, which is known only once the body is
    // read. selected() is asked again because readBody's replace may have reset the model.
    if (e && !e->bodyRead && !m_unreadable.contains(e->recordId))
        readBody(e->recordId), e = selected();
    const bool tagging = m_model.tagging();
    const bool withAttachments = e && e->attachmentCount > 0;
    for (QPushButton* b : m_buttons) {
        const QString t = b->text();
        // Buttons fall into groups by caption: single acts on the selected e-mail outside tagging,
        // tagged acts on tagged e-mails, and tagControl manages the tags.
        const bool single = t == QLatin1String("Open Email") || t == QLatin1String("Save Attachments")
                            || t == QLatin1String("Link Email to Register") || t == QLatin1String("Save Email")
                            || t == QLatin1String("Delete Email");
        const bool tagged = t == QLatin1String("Save All Attachments") || t == QLatin1String("Link Emails to Register")
                            || t == QLatin1String("Save Emails") || t == QLatin1String("Delete Emails");
        const bool tagControl = t == QLatin1String("Tag") || t == QLatin1String("Untag")
                                || t == QLatin1String("Tag All") || t == QLatin1String("Untag All")
                                || t == QLatin1String("Finish Tagging");
        if (single)
            b->setVisible(!tagging);
        if (tagged || tagControl)
            b->setVisible(tagging);
        if (t == QLatin1String("Tagging"))
            b->setVisible(!tagging);
        // Attachment buttons need a selected e-mail with attachments. The other single or tag
        // buttons need a selection. The rest need at least one listed e-mail, except Finish
        // Tagging, which stays enabled.
        if (t == QLatin1String("Open Attachment") || t == QLatin1String("Save Attachments"))
            b->setEnabled(withAttachments);
        else if (single || tagged || t == QLatin1String("Tag") || t == QLatin1String("Untag"))
            b->setEnabled(e != nullptr);
        else
            b->setEnabled(!m_model.emails().empty() || t == QLatin1String("Finish Tagging"));
    }
}

// Model state, column visibility and button sets change together, so none of them is out of step
// with the others.
void EditEmails::setTagging(bool on)
{
    m_model.setTagging(on);
    m_view->setColumnHidden(EmailListModel::TagColumn, !on);
    updateButtons();
}

// Returns the 1-based position of the chosen entry in items, separators included, or 0 when the
// menu is dismissed. For [A, B, "-", C], choosing C gives 4.
int EditEmails::popup(const QStringList& items)
{
    QMenu menu(this);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(items[i])->setData(i + 1);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

// Right-clicking first makes the clicked line current, so the menu's actions use selected() on
// that e-mail. Attachment entries appear only when it has attachments.
void EditEmails::showRowMenu(const QPoint& pos)
{
    const QModelIndex i = m_view->indexAt(pos);
    if (!i.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const EmailRow* e = selected();
    if (!e)
        return;
    const bool attachments = e->attachmentCount > 0;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Open Email"), this, [this] { openEmail(); });
    if (attachments) {
        menu.addAction(QStringLiteral("Open Attachment"), this, [this] { openAttachment(); });
        menu.addAction(QStringLiteral("Save Attachments"), this, [this] { saveAttachments(); });
    }
    menu.addAction(QStringLiteral("Link Email to Register"), this, [this] { linkEmailToRegister(); });
    menu.addAction(QStringLiteral("Save Email"), this, [this] { saveEmail(); });
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}

// --- the actions ---------------------------------------------------------------------------------

bool EditEmails::fetch(const EmailRow& e, const QString& title)
{
    if (call(QStringLiteral("GetItem"), {Value("Email"), Value(e.entryId.trimmed())}) != QLatin1String("-1")) {
        showMessage(title, QStringLiteral("Could not retrieve Email"), Icon::Exclamation);
        return false;
    }
    return true;
}

// Used just before a file is written. The message adds either "no longer in the mailbox" or the
// control's reason, and states that nothing was saved.
bool EditEmails::fetchToWrite(const EmailRow& e, const QString& title)
{
    if (call(QStringLiteral("GetItem"), {Value("Email"), Value(e.entryId.trimmed())}) == QLatin1String("-1"))
        return true;
    const QString why = lastReadGone() ? QStringLiteral("||It is no longer in the mailbox.") : controlReason();
    showMessage(title,
                QStringLiteral("Could not retrieve Email (") + e.subject.trimmed()
                    + QStringLiteral("). Nothing of it has been saved.") + why,
                Icon::Exclamation);
    return false;
}

std::optional<Matter> EditEmails::chooseMatter()
{
    return chooseMatterRecord(context(), this);
}

// Filing needs the Create right on documents. Without it the user is told, and the caller stops
// before any file is written.
bool EditEmails::mayFile(const QString& title)
{
    if (GlobalSecurity().GetPermissions(Area::Documents) & Right::Create)
        return true;
    showMessage(title, QStringLiteral("You do not have the right to add documents to the register."),
                Icon::Exclamation);
    return false;
}

bool EditEmails::mayDelete(const QString& title)
{
    if (GlobalSecurity().GetPermissions(Area::Documents) & Right::Delete)
        return true;
    showMessage(title, QStringLiteral("You do not have the right to delete e-mails."), Icon::Exclamation);
    return false;
}

// Reads the matter again by code, then its firm and the system record. The matter folder is
// computed and created only when SAVEDOCUMENTS is set; otherwise m_matterFolder keeps whatever it
// held.
bool EditEmails::prepareMatterFolder(const Matter& chosen)
{
    const QString title = QStringLiteral("Prepare Folder");
    std::optional<Matter> matter;
    if (Status s = context().file<Matter>().fetch(matter, Matter::CodeKey, {chosen.JobCode}); !s || !matter) {
        showMessage(title, QStringLiteral("Couldn't locate the matter."), Icon::Exclamation);
        return false;
    }
    std::optional<Contact> firm;
    if (Status s = context().file<Contact>().fetch(firm, Contact::CodeKey, {matter->FirmCode}); !s || !firm) {
        showMessage(title, QStringLiteral("Couldn't locate the firm for this matter."), Icon::Exclamation);
        return false;
    }
    System settings;
    if (Status s = readSystemRecord(context(), settings); !s) {
        showFileError(s);
        return false;
    }
    if (settings.SAVEDOCUMENTS != 0) {
        m_matterFolder = AppUtility().GetMatterFolder(settings.DIRECTORYSAVESTRATEGY, matter->ShortName,
                                                      std::optional<QString>(firm->ContactName));
        AppUtility().CreateDocumentFolder(m_matterFolder);
    }
    return true;
}

// A path under the documents root becomes its relative register name, and an empty path becomes an
// empty name. Anything else is kept as the full path if the user agrees; a refusal gives nullopt,
// and the caller stops without registering.
std::optional<QString> EditEmails::registerName(const QString& path)
{
    if (const std::optional<QString> stored = documentsRelativeName(path, AppUtility().DocumentsFolder()))
        return stored;
    if (path.trimmed().isEmpty())
        return QString();
    if (askYesNo(QStringLiteral("Save File"),
                 QStringLiteral("WARNING: You have selected a file name that is not under the document root. This "
                                "document may not be accessible to other users if it is stored in this folder (")
                     + path + QStringLiteral(").||Do you want to save this file into the Communications history?"),
                 Icon::Question, Button::Yes))
        return path;
    return std::nullopt;
}

// Inserts one Documents row inside a write transaction. Each step runs only if the previous one
// succeeded, and the matter check sits inside the same transaction as the insert. Other threads
// are told the table changed only after a commit.
Status EditEmails::insertDocument(const EmailRow& e, const Matter& matter, const QString& name, uint8_t cls,
                                  uint8_t draft)
{
    ThreadContext& ctx = context();
    Documents d = ctx.file<Documents>().prime();
    fillEmailDocument(d, e, matter.JobCode, name, cls, draft);
    Status s;
    {
        WriteTransaction tx(ctx, Documents::table());
        s = tx.status();
        // Another station may have deleted the matter since it was chosen.
        std::optional<Matter> now;
        if (s)
            s = matterStillThere(ctx, matter.JobCode, matter.ShortName, now);
        if (s)
            s = ctx.file<Documents>().insert(d);
        if (s)
            s = tx.commit();
    }
    if (s)
        AppThreadManager().TableChanged(QStringLiteral("Documents"), ctx.threadId());
    return s;
}

// Names as not reached everything a tagged e-mail would still have produced. The model's current
// row is preferred, because the tagged copy may predate reading its body.
void EditEmails::leftOf(const EmailRow& e, bool withEmail, SaveRun& run) const
{
    if (withEmail)
        run.notReached(emailItem(e));
    const EmailRow* now = m_model.find(e.recordId);
    const EmailRow& known = now ? *now : e;
    // Its attachments are known by name only once it was read whole.
    if (known.bodyRead)
        for (const QString& a : known.attachments)
            run.notReached(attachmentItem(e, a));
    else if (known.attachmentCount > 0)
        run.notReached(QStringLiteral("the attachments of \"%1\"").arg(e.subject.trimmed()));
}

// Proposes a file name distinct within this run, lets the user choose a path, writes the e-mail
// through the control and registers it. Returns true only when both the file and its register row
// exist.
bool EditEmails::saveEmailToFile(const EmailRow& e, const Matter& matter, FileNamesTaken& taken, SaveRun& run,
                                 const QString& item)
{
    const QString title = QStringLiteral("Save Email for ") + e.subject.trimmed();
    const QString proposed =
        m_matterFolder
        + distinctFileName(safeFileName(e.subject, QStringLiteral("Email")) + QStringLiteral(".eml"), taken);
    // The window asks about a file that exists, once.
    const QString path = prompt().chooseFile({.kind = FileChoice::Kind::Save,
                                              .title = title,
                                              .path = proposed,
                                              .filter = QStringLiteral("Email Files (*.eml);;All Files (*)"),
                                              .askToReplace = false});
    if (path.isEmpty())
        return false;
    // The chosen name is recorded as taken even if the save stops later, so the next proposal in
    // the run does not offer it again.
    takeFileName(QFileInfo(path).fileName(), taken);
    if (!replaceAllowed(path, QStringLiteral("Save Email")) || !fetchToWrite(e, QStringLiteral("Save Email")))
        return false;
    // The matter is checked after the user's choices and just before writing, so no file is
    // written for a matter that has since been deleted.
    if (Status s = matterStillHere(context(), matter); !s) {
        run.failed(s, item, true);
        return false;
    }
    // Stamped before and after the write, so takeBackWritten can tell this write's file from one
    // that already stood there.
    const FileStamp before = stampOf(path);
    if (call(QStringLiteral("SaveItemToFile"), {Value("Email"), Value(path)}) != QLatin1String("-1")) {
        showMessage(QStringLiteral("Save Email"), QStringLiteral("Unable to save the email to file."),
                    Icon::Exclamation);
        return false;
    }
    // Read and write for the owner and read for the group; other users get nothing.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const FileStamp written = stampOf(path);
    // The written file stays when the user declines a path outside the document root.
    const std::optional<QString> name = registerName(path);
    if (!name)
        return false;
    const Status s = insertDocument(e, matter, *name, 4, 1);
    if (s)
        return true;
    takeBackWritten(path, before, written, QStringLiteral("Save Email"));
    run.failed(s, item, true);
    return false;
}

// The filter comes from the attachment's extension: "pdf" gives "PDF Files (*.pdf);;All Files
// (*)". withExtension keeps that extension on whatever path the user types.
bool EditEmails::saveAttachmentToFile(const EmailRow& e, const EmailAttachment& a, const Matter& matter,
                                      FileNamesTaken& taken, SaveRun& run, const QString& item)
{
    const QString name = distinctFileName(safeFileName(a.name, QStringLiteral("Attachment")), taken);
    const QString ext = QFileInfo(name).suffix();
    const QString filter =
        ext.isEmpty() ? QStringLiteral("All Files (*)")
                      : ext.toUpper() + QStringLiteral(" Files (*.") + ext + QStringLiteral(");;All Files (*)");
    // The window asks about a file that exists, once, for the path it writes.
    const QString chosen = prompt().chooseFile({.kind = FileChoice::Kind::Save,
                                                .title = QStringLiteral("Save Attachment for ") + e.subject.trimmed(),
                                                .path = m_matterFolder + name,
                                                .filter = filter,
                                                .askToReplace = false});
    if (chosen.isEmpty())
        return false;
    const QString path = withExtension(chosen, ext);
    takeFileName(QFileInfo(path).fileName(), taken);
    if (!replaceAllowed(path, QStringLiteral("Save Attachment")) || !fetchToWrite(e, QStringLiteral("Save Attachment")))
        return false;
    if (Status s = matterStillHere(context(), matter); !s) {
        run.failed(s, item, true);
        return false;
    }
    const FileStamp before = stampOf(path);
    if (call(QStringLiteral("SaveEmailAttachment"), {Value::integer(a.number), Value(path)}) != QLatin1String("-1")) {
        showMessage(QStringLiteral("Save Attachment"),
                    QStringLiteral("An error occurred while trying to save the attachment (") + path
                        + QStringLiteral("). It has not been saved.") + controlReason(),
                    Icon::Exclamation);
        return false;
    }
    // A received file never becomes runnable by being saved.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const FileStamp written = stampOf(path);
    const std::optional<QString> stored = registerName(path);
    if (!stored)
        return false;
    // The register row for an attachment is inserted with a different last argument from a saved
    // e-mail's.
    if (const Status s = insertDocument(e, matter, *stored, 4, 0); !s) {
        takeBackWritten(path, before, written, QStringLiteral("Save Attachment"));
        run.failed(s, item, true);
        return false;
    }
    const QString expanded = AppUtility().ExpandPath(*stored, QStringLiteral("DOCUMENTS"), false);
    if (askYesNo(QStringLiteral("Save Attachment"),
                 QStringLiteral("Do you want to open the file (") + expanded + QStringLiteral(")"), Icon::Question,
                 Button::Yes)) {
        // The file is opened only when executableFile says it is not a program or script.
        if (executableFile(path))
            showMessage(QStringLiteral("Save Attachment"),
                        QStringLiteral("The file (") + path
                            + QStringLiteral(") is a program or script and is not opened from here."),
                        Icon::Exclamation);
        else
            AppUtility().OpenFile(path, {}, true);
    }
    return true;
}

// A link stores the entry id as the document's name; no file is written.
bool EditEmails::linkToRegister(const EmailRow& e, const Matter& matter, SaveRun& run, const QString& item)
{
    const Status s = insertDocument(e, matter, e.entryId, 5, 1);
    if (!s)
        run.failed(s, item, true);
    return s.isOk();
}

// The result is Done only when the control answers "-1" to OpenItem.
Level EditEmails::openEmail()
{
    const EmailRow* e = selected();
    if (!e || !fetch(*e, QStringLiteral("Open Email")))
        return Level::Failed;
    return call(QStringLiteral("OpenItem"), {Value("Email")}) == QLatin1String("-1") ? Level::Done : Level::Failed;
}

// choice 0 asks which attachment to open when there are several, and a single attachment is always
// choice 1. The file is written into a private temporary folder and opened from there.
Level EditEmails::openAttachment(int choice)
{
    const QString title = QStringLiteral("Open Attachment");
    const EmailRow* selectedRow = selected();
    if (!selectedRow)
        return Level::Failed;
    const EmailRow e = *selectedRow;
    if (!fetch(e, title))
        return Level::Failed;
    // Parsed from the names the row holds, which the control reports only once the body has been
    // read.
    const std::vector<EmailAttachment> all = parseAttachments(e.attachments);
    if (all.empty()) {
        showMessage(title, QStringLiteral("There are no attachments for this email"), Icon::Information);
        return Level::NotAvailable;
    }
    if (all.size() > 1 && choice == 0) {
        QStringList items;
        for (const EmailAttachment& a : all)
            items << QStringLiteral("Open \"") + a.name + QLatin1Char('"');
        choice = popup(items);
    }
    if (all.size() == 1)
        choice = 1;
    if (choice < 1 || choice > int(all.size()))
        return Level::NotAvailable;
    const EmailAttachment& a = all[std::size_t(choice - 1)];
    if (!askYesNo(title,
                  QStringLiteral("This will save the attachment (") + a.name
                      + QStringLiteral(") in a temporary folder in order to open it.||If you edit it you will need to "
                                       "save it in a more appropriate location.|Alternatively use the Save Attachment "
                                       "option and then open the file from with the Document Register.||Are you sure "
                                       "that you want to open the file?"),
                  Icon::Question, Button::Yes))
        return Level::NotAvailable;
    const QString name = safeFileName(a.name, QStringLiteral("Attachment"));
    // Checked on the sanitised name before anything is written, so no program or script reaches
    // the disk.
    if (executableFile(name)) {
        showMessage(title,
                    QStringLiteral("The attachment (") + name
                        + QStringLiteral(") is a program or script and is not opened. Save it and check it first."),
                    Icon::Exclamation);
        return Level::Failed;
    }
    // A private folder of this window's own (mode 0700), a file made new there.
    static thread_local std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zarn-attachments-XXXXXX"));
    QString path = folder->filePath(name);
    // Names already present get a number prefix, so a second "report.pdf" becomes "2-report.pdf".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder->filePath(QString::number(n) + QLatin1Char('-') + name);
    // O_CREAT with O_EXCL fails if anything exists at the path, and O_NOFOLLOW refuses a link
    // there. The control then writes into a file this process made new.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);
    // errno is read at once, before close or any other call can change it.
    const QString made = fd < 0 ? QStringLiteral("||") + QString::fromLocal8Bit(std::strerror(errno)) : QString();
    if (fd >= 0)
        ::close(fd);
    // The e-mail is fetched only after the file exists. On failure the empty file is removed
    // again.
    if (fd >= 0 && !fetchToWrite(e, title)) {
        QFile::remove(path);
        return Level::Failed;
    }
    if (fd < 0
        || call(QStringLiteral("SaveEmailAttachment"), {Value::integer(a.number), Value(path)})
               != QLatin1String("-1")) {
        const QString reason = fd < 0 ? made : controlReason();
        if (fd >= 0)
            QFile::remove(path);
        showMessage(title, QStringLiteral("Could not save attachment (") + a.name + QLatin1Char(')') + reason,
                    Icon::Exclamation);
        return Level::Failed;
    }
    // After writing, the file is left readable and writable by its owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return AppUtility().OpenFile(path, {}, true);
}

std::vector<EmailRow> EditEmails::taggedOrTold(const QString& title) const
{
    std::vector<EmailRow> tagged = taggedEmails();
    if (tagged.empty())
        showMessage(title, QStringLiteral("Nothing has been tagged. Please tag some emails first."), Icon::Information);
    return tagged;
}

// stopped becomes NotAvailable when the user picks no matter or answers no. It becomes Failed only
// when the folder could not be prepared.
std::optional<Matter> EditEmails::matterForTagged(const QString& title, const QString& question, int byDefault,
                                                  Level& stopped)
{
    stopped = Level::NotAvailable;
    std::optional<Matter> matter = chooseMatter();
    if (!matter || !askYesNo(title, question.arg(matter->ShortName.trimmed()), Icon::Question, byDefault))
        return std::nullopt;
    if (!prepareMatterFolder(*matter)) {
        stopped = Level::Failed;
        return std::nullopt;
    }
    return matter;
}

// The menu lists "all", "all and the e-mail", a separator, then one entry per attachment. Entries
// after the separator are shifted down by one, so 3 and above index the attachments. With two
// attachments, choosing the second gives 5, then 4, then all[1]. A caller passing choice directly
// uses this shifted numbering.
Level EditEmails::saveAttachments(int choice)
{
    const QString title = QStringLiteral("Save Attachment");
    const EmailRow* selectedRow = selected();
    if (!selectedRow)
        return Level::Failed;
    const EmailRow e = *selectedRow;
    const std::vector<EmailAttachment> all = parseAttachments(e.attachments);
    if (all.empty()) {
        showMessage(title, QStringLiteral("There are no attachments for this email"), Icon::Information);
        return Level::NotAvailable;
    }
    if (choice == 0) {
        QStringList items{QStringLiteral("Save All Attachments"), QStringLiteral("Save All Attachments and Email"),
                          QStringLiteral("-")};
        for (const EmailAttachment& a : all)
            items << QStringLiteral("Save \"") + a.name + QLatin1Char('"');
        choice = popup(items);
        if (choice > 3)
            --choice; // the separator is no item
    }
    if (choice < 1 || choice > 2 + int(all.size()))
        return Level::NotAvailable;
    // The e-mail is fetched once here, but each file save fetches it again just before writing.
    if (!mayFile(title) || !fetch(e, QStringLiteral("Save Attachments")))
        return Level::Failed;
    const std::optional<Matter> matter = chooseMatter();
    if (!matter || !prepareMatterFolder(*matter))
        return Level::Failed;
    FileNamesTaken taken;
    SaveRun run;
    // Choices 1 and 2 save every attachment, and choice 2 saves the e-mail first. Once the run
    // stops, the remaining attachments are listed as not reached.
    if (choice <= 2) {
        if (choice == 2)
            saveEmailToFile(e, *matter, taken, run, emailItem(e));
        for (const EmailAttachment& a : all)
            if (run.goesOn())
                saveAttachmentToFile(e, a, *matter, taken, run, attachmentItem(e, a.name));
            else
                run.notReached(attachmentItem(e, a.name));
        return run.tell() ? Level::Done : Level::Failed;
    }
    // A single attachment is passed without a SaveRun item name.
    const bool saved = saveAttachmentToFile(e, all[std::size_t(choice - 3)], *matter, taken, run);
    return run.tell() && saved ? Level::Done : Level::Failed;
}

Level EditEmails::linkEmailToRegister()
{
    const EmailRow* selectedRow = selected();
    if (!selectedRow || !mayFile(QStringLiteral("Link Email to Register")))
        return Level::Failed;
    const EmailRow e = *selectedRow;
    const std::optional<Matter> matter = chooseMatter();
    if (!matter)
        return Level::Failed;
    SaveRun run;
    const bool linked = linkToRegister(e, *matter, run);
    // Done needs both a successful insert and a run that reports success.
    return run.tell() && linked ? Level::Done : Level::Failed;
}

Level EditEmails::saveEmail()
{
    const EmailRow* selectedRow = selected();
    if (!selectedRow || !mayFile(QStringLiteral("Save Email")))
        return Level::Failed;
    const EmailRow e = *selectedRow;
    if (!fetch(e, QStringLiteral("Save Email")))
        return Level::Failed;
    const std::optional<Matter> matter = chooseMatter();
    if (!matter || !prepareMatterFolder(*matter))
        return Level::Failed;
    FileNamesTaken taken;
    SaveRun run;
    const bool saved = saveEmailToFile(e, *matter, taken, run);
    return run.tell() && saved ? Level::Done : Level::Failed;
}

// Asks for confirmation with No as the default. The row leaves the list only after the control
// reports the e-mail deleted.
Level EditEmails::deleteEmail()
{
    const QString title = QStringLiteral("Delete Email");
    const EmailRow* selectedRow = selected();
    if (!selectedRow || !mayDelete(title))
        return Level::Failed;
    const EmailRow e = *selectedRow;
    if (!askYesNo(QStringLiteral("Delete Record"),
                  QStringLiteral("You have selected to delete the record starting with :|") + e.subject.trimmed()
                      + QStringLiteral("|Are you sure you want to delete this record?"),
                  Icon::Exclamation, Button::No))
        return Level::NotAvailable;
    if (!fetch(e, title))
        return Level::Failed;
    if (call(QStringLiteral("DeleteItem"), {Value("Email")}) != QLatin1String("-1")) {
        // The e-mail is still there: so is its row.
        showMessage(title, QStringLiteral("Could not delete Email"), Icon::Exclamation);
        return Level::Failed;
    }
    m_model.remove(e.recordId);
    updateButtons();
    return Level::Done;
}

// Copies of the tagged e-mails in record-id order, which is the order they were listed in.
// const_cast is used because tags() is reached from a const function.
std::vector<EmailRow> EditEmails::taggedEmails() const
{
    std::vector<EmailRow> out;
    for (const EmailRow& e : m_model.emails())
        if (const_cast<EmailListModel&>(m_model).tags().contains(e.recordId))
            out.push_back(e);
    std::sort(out.begin(), out.end(), [](const EmailRow& a, const EmailRow& b) { return a.recordId < b.recordId; });
    return out;
}

// choice 1 saves the attachments of every tagged e-mail, and 2 also saves each e-mail. One matter
// and one set of taken names serve the whole run, so file names stay distinct across e-mails.
Level EditEmails::saveAllAttachments(int choice)
{
    const QString title = QStringLiteral("Save Attachments");
    const std::vector<EmailRow> tagged = taggedOrTold(title);
    if (tagged.empty())
        return Level::NotAvailable;
    if (choice == 0)
        choice = popup({QStringLiteral("Save All Attachments"), QStringLiteral("Save All Attachments and Emails")});
    if (choice < 1 || choice > 2 || !mayFile(title))
        return Level::NotAvailable;
    Level stopped = Level::NotAvailable;
    const std::optional<Matter> matter =
        matterForTagged(title,
                        QStringLiteral(
                            "This will save all the attachments for all the tagged emails against the %1 "
                            "matter.|Are you sure you want to save all the attachments against this matter?"),
                        Button::No, stopped);
    if (!matter)
        return stopped;
    FileNamesTaken taken;
    SaveRun run;
    for (const EmailRow& e : tagged) {
        if (!run.goesOn()) {
            leftOf(e, choice == 2, run);
            continue;
        }
        // An e-mail that cannot be fetched is reported by fetch and skipped, and the run goes on.
        if (!fetch(e, title))
            continue;
        // If saving the e-mail failed and the run has stopped, its attachments are listed as not
        // reached instead.
        if (choice == 2 && !saveEmailToFile(e, *matter, taken, run, emailItem(e)) && !run.goesOn()) {
            leftOf(e, false, run);
            continue;
        }
        // Its attachments are not known unless it is read whole.
        if (!readBody(e.recordId)) {
            showMessage(title, QStringLiteral("Could not retrieve Email"), Icon::Exclamation);
            continue;
        }
        // The tagged copies predate readBody, so the names are taken from the model's updated row
        // when it is still listed.
        const EmailRow* now = m_model.find(e.recordId);
        for (const EmailAttachment& a : parseAttachments(now ? now->attachments : e.attachments)) {
            if (!run.goesOn()) {
                run.notReached(attachmentItem(e, a.name));
                continue;
            }
            // The e-mail is made current again before each attachment. The result of this fetch is
            // not checked; saveAttachmentToFile fetches once more before it writes.
            fetch(e, title);
            saveAttachmentToFile(e, a, *matter, taken, run, attachmentItem(e, a.name));
        }
    }
    return run.tell() ? Level::Done : Level::Failed;
}

Level EditEmails::linkEmailsToRegister()
{
    const QString title = QStringLiteral("Link Emails");
    const std::vector<EmailRow> tagged = taggedOrTold(title);
    if (tagged.empty())
        return Level::NotAvailable;
    if (!mayFile(title))
        return Level::Failed;
    Level stopped = Level::NotAvailable;
    const std::optional<Matter> matter = matterForTagged(
        title,
        QStringLiteral("This will link all the tagged emails against the %1 matter.|Are you sure you want to save all "
                       "the emails against this matter?"),
        Button::Yes, stopped);
    if (!matter)
        return stopped;
    SaveRun run;
    // Each link is named by subject. After a stop, the rest are listed as not reached rather than
    // attempted.
    for (const EmailRow& e : tagged)
        if (run.goesOn())
            linkToRegister(e, *matter, run, QStringLiteral("the link to \"%1\"").arg(e.subject.trimmed()));
        else
            run.notReached(QStringLiteral("the link to \"%1\"").arg(e.subject.trimmed()));
    return run.tell() ? Level::Done : Level::Failed;
}

Level EditEmails::saveEmails()
{
    const QString title = QStringLiteral("Save Emails");
    const std::vector<EmailRow> tagged = taggedOrTold(title);
    if (tagged.empty())
        return Level::NotAvailable;
    if (!mayFile(title))
        return Level::Failed;
    Level stopped = Level::NotAvailable;
    const std::optional<Matter> matter = matterForTagged(
        title,
        QStringLiteral("This will save all the tagged emails against the %1 matter.|Are you sure you want to save all "
                       "the emails against this matter?"),
        Button::Yes, stopped);
    if (!matter)
        return stopped;
    FileNamesTaken taken;
    SaveRun run;
    // A failed fetch skips that e-mail without stopping the run; only a stop reported by SaveRun
    // ends the saving.
    for (const EmailRow& e : tagged)
        if (!run.goesOn())
            run.notReached(emailItem(e));
        else if (fetch(e, title))
            saveEmailToFile(e, *matter, taken, run, emailItem(e));
    return run.tell() ? Level::Done : Level::Failed;
}

Level EditEmails::deleteEmails()
{
    const QString title = QStringLiteral("Delete Emails");
    const std::vector<EmailRow> tagged = taggedEmails();
    if (tagged.empty()) {
        showMessage(title,
                    QStringLiteral("Nothing has been tagged to delete. Please tag some emails that you want to "
                                   "delete first."),
                    Icon::Information);
        return Level::NotAvailable;
    }
    // The right is checked before the count is confirmed, so a user without it is never asked.
    if (!mayDelete(title))
        return Level::Failed;
    if (!askYesNo(title,
                  QStringLiteral("Are you sure you want to delete the ") + QString::number(tagged.size())
                      + QStringLiteral(" selected emails?"),
                  Icon::Question, Button::No))
        return Level::NotAvailable;
    // Each failure is told separately and the loop goes on, and the result is Done whatever each
    // deletion gave. The listed rows are not removed here.
    for (const EmailRow& e : tagged)
        if (fetch(e, title) && call(QStringLiteral("DeleteItem"), {Value("Email")}) != QLatin1String("-1"))
            showMessage(title, QStringLiteral("Could not delete Email"), Icon::Exclamation);
    return Level::Done;
}

// --- outside the window -----------------------------------------------------------------------------

Status openReceivedEmail(ThreadContext& ctx, const QString& entryId)
{
    const QString title = QStringLiteral("Open Email");
    QString why;
    std::unique_ptr<automation::Object> c = openStoreControl(ctx, &why);
    if (!c || c->call(QStringLiteral("StartOutlook")).text() != QLatin1String("-1"))
        return Status::fail(Status::Code::NotFound, title, QStringLiteral("Couldn't start Outlook"));
    Status s = Status::ok();
    // NotFound covers both an unstartable control and an unknown entry id; a failure to open the
    // e-mail that was found is IoError.
    if (c->call(QStringLiteral("GetItem"), {Value("Email"), Value(entryId.trimmed())}).text() != QLatin1String("-1"))
        s = Status::fail(Status::Code::NotFound, title, QStringLiteral("Couldn't locate email"));
    else if (c->call(QStringLiteral("OpenItem"), {Value("Email")}).text() != QLatin1String("-1"))
        s = Status::fail(Status::Code::IoError, title, QStringLiteral("Couldn't open email"));
    c->call(QStringLiteral("StopOutlook"));
    // The copy handed to the desktop lives in the control's private folder:
    // the control stays until the next e-mail is opened.
    static std::unique_ptr<automation::Object> lastOpened;
    // Assigning here destroys the control kept for the previous e-mail, so only the latest opened
    // copy is guaranteed to stay.
    lastOpened = std::move(c);
    return s;
}

void registerEmailWindows(ThreadManagerClass& tm)
{
    // The procedure name matches the window's name. ThreadManagerClass takes the new window
    // through startWindow.
    tm.registerProcedure(QStringLiteral("EditEmails"), [&tm](const QVariantList& args) {
        // The registers pass their matter; the window lists the mailbox whatever it is.
        (void)args;
        return tm.startWindow(new EditEmails);
    });
}

} // namespace zarn
