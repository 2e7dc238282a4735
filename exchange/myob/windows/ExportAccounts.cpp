/*
 * Runs the "Post to MYOB software" window: the constructor builds the controls and wires each
 * choice to choiceChanged, and Init loads the journal rows into a tagging list, subscribes to
 * ledger change notices and, once the window is up, tags every row and recovers a post that
 * stopped part way. Every later read goes through reloadRows, which rebuilds m_rows and m_held
 * from filterOfControls; it is reached from a changed choice, a forced Reset, GainFocus while
 * m_stale is set, the held-entries timer and Post. Through letEndedGo and watchHeld, m_held and
 * m_endedLeft decide whether the two-second timer runs. Post sends the tagged journal ids and kind
 * flags to PostToMYOB, then reads the rows again.
 */
#include "exchange/myob/windows/ExportAccounts.h"

#include <algorithm>
#include <iterator>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "dictionary/TableNotices.h"
#include "exchange/myob/MYOBExportFile.h"
#include "exchange/myob/PostToMYOB.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/report/PageModel.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/IconTable.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Order shared with m_kinds, the filter flags in filterOfControls and the numbering of kindBox.
const char* const kKinds[] = {"Customers", "Invoices", "Receipts", "Expenses", "Income", "General Journal"};

// The ledger's words whose changes elsewhere make the list read again.
bool showsWord(const QString& word)
{
    // Whole words are matched, ignoring case, so "invoice" counts but "Invoices" does not.
    for (const char* w : {"Journal", "Invoice", "Receipt", "Income", "Expenses", "Disbursement", "Contact", "Matter"})
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool ExportAccounts::List::CheckAccess(int32_t right)
{
    // The Tag right is granted here whatever the base list allows; every other right is left to
    // TagEditListClass.
    return right == Right::Tag || TagEditListClass::CheckAccess(right);
}

void ExportAccounts::List::sortByDateFirst()
{
    if (m_window.GetWindowSetting(QStringLiteral("ListSortOrder")).isEmpty())
        CURRENTSORTORDER = 2; // the Date column; the tag column comes first
}

QString ExportAccounts::List::GetTitle()
{
    return QStringLiteral("Post to MYOB software");
}

ExportAccounts::ExportAccounts() : AppWindowManager(QStringLiteral("ExportAccounts"))
{
    setThreadId(QStringLiteral("Post to MYOB software"));
    setSecurityArea(Area::ExportAccounts);
    setHelpTopic(QStringLiteral("posttomyob"));
    setWindowTitle(QStringLiteral("Post to MYOB software"));
    setWindowIcon(iconFor(QStringLiteral("zarn.ico")));

    auto* show = new QGroupBox(QStringLiteral("Show What"), this);
    auto* showLayout = new QVBoxLayout(show);
    m_notPosted = new QRadioButton(QStringLiteral("Items that haven't been posted yet"), show);
    m_dateRange = new QRadioButton(QStringLiteral("Items that are in the date range"), show);
    showLayout->addWidget(m_notPosted);
    showLayout->addWidget(m_dateRange);
    showLayout->addStretch();
    // Not-posted is the starting choice, so the date group is disabled further down to match.
    m_notPosted->setChecked(true);

    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    auto* formatLayout = new QVBoxLayout(format);
    m_formats = new QListWidget(format);
    m_formats->setAccessibleName(QStringLiteral("Format"));
    for (const MYOBFormat& f : myobFormats())
        m_formats->addItem(f.MQ_DESC);
    // Wide enough for a long product name plus 40 pixels; the height fits five rows and the frame.
    m_formats->setMinimumWidth(m_formats->fontMetrics().horizontalAdvance(QStringLiteral("MYOB Accounting Plus 13.5"))
                               + 40);
    m_formats->setFixedHeight(m_formats->sizeHintForRow(0) * 5 + 2 * m_formats->frameWidth());
    formatLayout->addWidget(m_formats);

    m_dateGroup = new QGroupBox(QStringLiteral("Date"), this);
    auto* dateLayout = new QGridLayout(m_dateGroup);
    m_from = new DateField(m_dateGroup);
    m_to = new DateField(m_dateGroup);
    auto* fromLabel = new QLabel(QStringLiteral("From Date "), m_dateGroup);
    fromLabel->setBuddy(m_from->edit());
    auto* toLabel = new QLabel(QStringLiteral("To Date "), m_dateGroup);
    toLabel->setBuddy(m_to->edit());
    dateLayout->addWidget(fromLabel, 0, 0);
    dateLayout->addWidget(m_from, 0, 1);
    dateLayout->addWidget(toLabel, 1, 0);
    dateLayout->addWidget(m_to, 1, 1);
    dateLayout->setRowStretch(2, 1);

    auto* what = new QGroupBox(QStringLiteral("Post What"), this);
    auto* whatLayout = new QGridLayout(what);
    // Row i%3 and column i/3: Customers, Invoices and Receipts fill the first column, the other
    // three the second.
    for (int i = 0; i < 6; ++i) {
        m_kinds[std::size_t(i)] = new QCheckBox(QString::fromLatin1(kKinds[i]), what);
        m_kinds[std::size_t(i)]->setChecked(true);
        whatLayout->addWidget(m_kinds[std::size_t(i)], i % 3, i / 3);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(show);
    top->addWidget(format);
    top->addWidget(m_dateGroup);
    top->addWidget(what);
    top->addStretch();

    m_view = new QTableView(this);
    m_view->setAccessibleName(QStringLiteral("Journal Entries"));
    const auto button = [this](const char* text, const char* icon) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setIcon(iconFor(QString::fromLatin1(icon)));
        return b;
    };
    m_tag = button("Tag", "icon_tagitem");
    m_untag = button("Untag", "icon_untagitem");
    m_tagAll = button("Tag All", "icon_tagall");
    m_untagAll = button("Untag All", "icon_untagall");
    m_post = button("Post", "icon_export");
    m_close = button("Close", "icon_close");
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_tag, m_untag, m_tagAll, m_untagAll, m_post})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_view, 1);
    middle->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    // The range starts as the current month, though it only counts once the date-range option is
    // chosen.
    const auto [first, last] = currentMonth(DateTime::today());
    m_from->setDate(first);
    m_to->setDate(last);
    m_dateGroup->setEnabled(false);

    connect(m_notPosted, &QRadioButton::toggled, this, [this] { choiceChanged(); });
    for (DateField* d : {m_from, m_to}) {
        // editingFinished also fires when focus leaves an unchanged field; only a modified field
        // reloads, and clearing the flag keeps Post from reloading for the same edit again.
        connect(d->edit(), &QLineEdit::editingFinished, this, [this, d] {
            if (d->edit()->isModified()) {
                d->edit()->setModified(false);
                choiceChanged();
            }
        });
        connect(d, &DateField::datePicked, this, [this] { choiceChanged(); });
    }
    // The loop starts at 1, so ticking Customers does not read the list again; the other five
    // boxes do.
    for (int i = 1; i < 6; ++i)
        connect(m_kinds[std::size_t(i)], &QCheckBox::toggled, this, [this] { choiceChanged(); });
    // A row out of range, such as -1 when no row is current, leaves m_version unchanged.
    connect(m_formats, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < int(myobFormats().size()))
            m_version = myobFormats()[std::size_t(row)].MQ_VERSION;
    });
    offerCopyPastePopup(this);
    connect(m_post, &QPushButton::clicked, this, [this] { Post(); });
    connect(m_close, &QPushButton::clicked, this, [this] { frameWidget()->close(); });
    // Runs only while watchHeld finds held entries or an ended post still to let go.
    m_heldWatch = new QTimer(this);
    m_heldWatch->setInterval(2000);
    connect(m_heldWatch, &QTimer::timeout, this, [this] { checkHeldEntries(); });
    resize(1000, 620);
}

ExportAccounts::~ExportAccounts()
{
    // Kill sets the id to -1, so a window killed first is not unsubscribed twice.
    if (m_subscription >= 0)
        TableNotices::unsubscribe(m_subscription);
}

Level ExportAccounts::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;

    // The version setting picks its product; a version no product has is
    // used as it is, with no row chosen.
    m_version = myobVersionSetting(utility());
    // Choosing a row fires currentRowChanged, which writes that row's MQ_VERSION into m_version;
    // putting the saved value back keeps the setting's exact version.
    const Decimal version = m_version;
    if (const std::optional<int> row = myobFormatRow(version))
        m_formats->setCurrentRow(*row);
    else
        m_formats->setCurrentRow(-1);
    m_version = version;

    QStringList missing;
    bool ended = false;
    // The first read uses the controls' starting state: items not posted, with every kind ticked.
    if (const Status s = readExportAccountsRows(context(), ExportAccountsFilter::journalFilter(filterOfControls()),
                                                m_rows, &missing, &m_held, &ended);
        !s)
        showFileError(s);
    letEndedGo(ended);
    // Rows are keyed by JournalId; Post later gathers the tagged ids from the tag list.
    m_list.InitQueue<ExportAccountsRow>(*this, m_rows, &ExportAccountsRow::JournalId, false,
                                        [](const ExportAccountsRow& r) { return r.Description; });
    m_list.sortByDateFirst();
    m_list.INITIALMODE = uint8_t(EditListClass::Mode::Tagging);
    m_list.SetQueueFields();
    m_list.SetTagFields(true, {.tagItem = m_tag, .untagItem = m_untag, .tagAll = m_tagAll, .untagAll = m_untagAll});
    m_list.SetControls({.list = m_view});
    auto rowOf = [this]() -> const ExportAccountsRow& { return m_list.record<ExportAccountsRow>(); };
    m_list.AddColumn(2, {.FIELDNAME = "LOC:Type",
                         .FIELDDESC = "Type",
                         .PICTURESTR = "@s20",
                         .value = [rowOf] { return FieldValue(rowOf().Type); },
                         .width = 18});
    m_list.AddColumn(3, {.FIELDNAME = "JRN:Date",
                         .FIELDDESC = "Date",
                         .FIELDDATATYPE = "DATE",
                         .PICTURESTR = "@d17b",
                         .value = [rowOf] { return FieldValue(rowOf().Date); },
                         .width = 13,
                         .alignment = Qt::AlignCenter});
    m_list.AddColumn(4, {.FIELDNAME = "LOC:Amount",
                         .FIELDDESC = "Amount",
                         .FIELDDATATYPE = "DECIMAL",
                         .PICTURESTR = "@n-17.2b",
                         .value = [rowOf] { return FieldValue(rowOf().Amount); },
                         .width = 13});
    m_list.AddColumn(5, {.FIELDNAME = "LOC:Description", .FIELDDESC = "Description", .text = true, .width = 40});
    // Hidden LONG fields; which indexes the values array in the same order, so JRN:Closed (3)
    // reads r.Closed.
    for (const auto& [name, member] : {std::pair{"JRN:LinkType", 0},
                                       {"JRN:LinkCode", 1},
                                       {"JRN:ExportedDate", 2},
                                       {"JRN:Closed", 3},
                                       {"JRN:JournalId", 4}}) {
        const int which = member;
        m_list.AddField({.FIELDID = -1,
                         .FIELDNAME = QString::fromLatin1(name),
                         .FIELDDATATYPE = QStringLiteral("LONG"),
                         .value = [rowOf, which] {
                             const ExportAccountsRow& r = rowOf();
                             const int32_t values[] = {r.LinkType, r.LinkCode, r.ExportedDate, r.Closed, r.JournalId};
                             return FieldValue(values[which]);
                         }});
    }
    m_list.SetHotKeys();
    m_list.FitTextColumn(false);

    // Changes other windows make to what the list shows mark it to be read
    // again when it comes forward.
    const QPointer<ExportAccounts> self(this);
    const int own = context().threadId();
    m_subscription = TableNotices::subscribe([self, own](const QString& word, int thread) {
        // Notices raised by this window's own thread are ignored, as are words the list doesn't
        // show.
        if (thread == own || !showsWord(word))
            return;
        // The flag is set later through a queued call on qApp, and the QPointer skips it if the
        // window has gone; the reload itself waits for GainFocus.
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self)
                    self->m_stale = true;
            },
            Qt::QueuedConnection);
    });

    // Once the window is up: every row tagged, then the word of warning.
    QTimer::singleShot(0, this, [this, missing] {
        m_list.finishLoading();
        m_list.TagAll(true);
        if (!missing.isEmpty())
            showMessage(QString(), messageLines(missing));
        showMessage(QStringLiteral("Post to MYOB Software"),
                    QStringLiteral("Before using the Post to MYOB software, please make sure that you have read and "
                                   "fully understand how to post data from ZARN to MYOB software."),
                    Icon::Exclamation);
        // A post stopped part way is finished or undone now, and the user told.
        RecoverStoppedPost(context(), myobExportFolder(utility()));
    });
    return Level::Done;
}

void ExportAccounts::Kill()
{
    // The timer stops and the subscription ends before the base Kill, so no tick or notice reaches
    // a window being torn down.
    m_heldWatch->stop();
    if (m_subscription >= 0) {
        TableNotices::unsubscribe(m_subscription);
        m_subscription = -1;
    }
    AppWindowManager::Kill();
}

ExportAccountsFilter ExportAccounts::filterOfControls() const
{
    ExportAccountsFilter f;
    f.UseDateRange = m_dateRange->isChecked();
    f.FromDate = m_from->date();
    f.ToDate = m_to->date();
    // Same order as kKinds and m_kinds, so box i sets flag i.
    bool* boxes[] = {&f.Customers, &f.Invoices, &f.Receipts, &f.Expenses, &f.Income, &f.GeneralJournal};
    for (std::size_t i = 0; i < 6; ++i)
        *boxes[i] = m_kinds[i]->isChecked();
    return f;
}

QString ExportAccounts::chosenFormatName() const
{
    // A version that no product has is named "MYOB " followed by its version text.
    if (const std::optional<int> row = myobFormatRow(m_version))
        return myobFormats()[std::size_t(*row)].MQ_DESC;
    return QStringLiteral("MYOB ") + myobVersionText(m_version);
}

void ExportAccounts::choiceChanged()
{
    m_dateGroup->setEnabled(m_dateRange->isChecked());
    reloadRows(true);
}

void ExportAccounts::reloadRows(bool retag, const std::set<int32_t>& back)
{
    // Nothing is read while a list row is being edited; m_stale and the tags stay as they are.
    if (m_list.isEditing())
        return;
    std::vector<ExportAccountsRow> rows;
    QStringList missing;
    std::set<int32_t> held;
    bool ended = false;
    const Status s = readExportAccountsRows(context(), ExportAccountsFilter::journalFilter(filterOfControls()), rows,
                                            &missing, &held, &ended);
    if (!s)
        showFileError(s);
    // The rows are replaced even when the read failed and its error was shown.
    m_rows = std::move(rows);
    m_held = std::move(held);
    letEndedGo(ended);
    m_stale = false;
    // Entries another computer's post held come back tagged, as every entry
    // is when the window opens.
    for (int32_t id : back)
        if (!m_held.contains(id))
            m_list.tagList().AddTag(id, QString());
    m_list.Reset(true);
    m_list.finishLoading();
    if (retag)
        m_list.TagAll(true);
    if (!missing.isEmpty())
        showMessage(QString(), messageLines(missing));
}

void ExportAccounts::Reset(bool force)
{
    // A forced reset reads the rows again but keeps the user's tags; any other reset goes to the
    // base class.
    if (force) {
        reloadRows(false);
        return;
    }
    AppWindowManager::Reset(force);
}

void ExportAccounts::GainFocus()
{
    AppWindowManager::GainFocus();
    // m_stale is set by the change notices subscribed to in Init.
    if (m_stale)
        reloadRows(false);
}

void ExportAccounts::checkHeldEntries()
{
    if (m_list.isEditing())
        return;
    std::set<int32_t> now;
    bool ended = false;
    // A look that fails (the data file busy) is made again at the next tick.
    if (!EntriesBeingPosted(context(), thisStation(), now, &ended))
        return;
    // With the same entries held there is nothing to reload, but ended posts are still let go,
    // which may stop the timer.
    if (now == m_held) {
        letEndedGo(ended);
        return;
    }
    std::set<int32_t> back;
    // std::set keeps both sides sorted, as set_difference needs; held {5, 7} before and {7} now
    // gives back {5}, which the reload tags again.
    std::set_difference(m_held.begin(), m_held.end(), now.begin(), now.end(), std::inserter(back, back.end()));
    reloadRows(false, back);
}

void ExportAccounts::letEndedGo(bool ended)
{
    // A station signed off writes nothing: its next opening lets them go.
    m_endedLeft = false;
    // Only a Locked status keeps m_endedLeft true so the timer tries again; any other result
    // counts as done.
    if (ended && !GlobalSecurity().SignedOff())
        m_endedLeft = ClearEndedPosts(context()).code == Status::Code::Locked;
    watchHeld();
}

void ExportAccounts::watchHeld()
{
    // With nothing held and nothing left to clear, the timer stops; otherwise it is started unless
    // it is already running.
    if (m_held.empty() && !m_endedLeft)
        m_heldWatch->stop();
    else if (!m_heldWatch->isActive())
        m_heldWatch->start();
}

void ExportAccounts::Post()
{
    // Loading is finished first so that the tag list holds every row before its ids are gathered.
    m_list.finishLoading();
    // A date typed and not yet left counts.
    for (DateField* d : {m_from, m_to})
        if (d->edit()->isModified()) {
            d->edit()->setModified(false);
            // Reloading tags every row again, so the ids sent match the dates as typed.
            reloadRows(true);
        }
    const ExportAccountsFilter f = filterOfControls();
    PostToMYOBRequest rq;
    // The tag list's record ids are the journal ids posted, in the tag list's order.
    for (const TagQueue& t : m_list.tagList().entries())
        rq.JournalIds.push_back(t.RECORDID);
    rq.Version = m_version;
    rq.FormatName = chosenFormatName();
    rq.Customers = f.Customers;
    rq.Invoices = f.Invoices;
    rq.Receipts = f.Receipts;
    rq.Expenses = f.Expenses;
    rq.Income = f.Income;
    rq.GeneralJournal = f.GeneralJournal;
    rq.Folder = myobExportFolder(utility());

    // A range of 0 to 0 shows a busy indicator, and the null cancel text leaves the dialog with no
    // cancel button.
    QProgressDialog progress(QStringLiteral("Posting to MYOB. Please wait!"), QString(), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Post to MYOB"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    // Lets the dialog paint before PostToMYOB blocks, without letting the user act in the
    // meantime.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PostToMYOBHooks hooks;
    // The dialog closes once the files are written, before any write-offs preview appears; the
    // close after the call covers runs that never reach that point.
    hooks.filesWritten = [&progress] { progress.close(); };
    hooks.previewWriteOffs = [this](std::shared_ptr<const PageModel> pages) { showWriteOffs(std::move(pages)); };
    PostToMYOB(context(), rq, hooks);
    progress.close();

    // The list is read again with every row tagged, and the version is saved as text under MYOB
    // and Version.
    reloadRows(true);
    utility().PutSetting(QStringLiteral("MYOB"), QStringLiteral("Version"), myobVersionText(m_version));
}

void ExportAccounts::showWriteOffs(std::shared_ptr<const PageModel> pages)
{
    auto* preview = new ThreadPrintPreviewClass;
    // The preview belongs to this window's entry: it only tells the thread
    // manager when it is the active window, and holds no busy flag.
    const QPointer<ExportAccounts> owner(this);
    PreviewThreadLink link;
    // Each link call checks the QPointer, so a preview that outlives the window reaches no thread
    // entry.
    link.SetThreadWindow = [owner](QWidget* window, const QString& name, const QString& subId) {
        if (owner)
            AppThreadManager().SetThreadWindow(owner->context(), window, name, subId);
    };
    link.SetActiveThread = [owner](const QString& name, const QString& subId) {
        if (owner)
            AppThreadManager().SetActiveThread(owner->context(), name, subId);
    };
    preview->InitThreaded(std::move(pages), std::move(link), QStringLiteral("Window Report"), QString());
    preview->Display(AppThreadManager().mdiArea());
}

void registerExportAccountsWindow(ThreadManagerClass& tm)
{
    // Arguments are ignored; each start makes a new window and hands it to the thread manager.
    tm.registerProcedure(QStringLiteral("ExportAccounts"),
                         [&tm](const QVariantList&) { return tm.startWindow(new ExportAccounts); });
}

} // namespace zarn
