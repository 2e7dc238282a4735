/*
 * Gives the list tests a matter window, a matter form, input helpers and a fixture over a fresh
 * data file. MatterWindow's list overrides the list hooks in three ways. The form run by
 * CallEditProcedure is driven by the test's onForm on the next event-loop pass. Editing in place
 * copies values between the list's record and two line edits. With noteCommands set, commands are
 * recorded in `commands` instead of carried out. SetUp binds the tables to a temporary file,
 * installs a thread manager with an MDI area and signs on a user with every right; TearDown undoes
 * these. addMatter, removeMatter and stored each use a context of their own.
 */
#include "tests/framework/list/ListFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "framework/list/ListRowModel.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Paths.h"
#include "tests/common/ReadRows.h"

namespace zarn::test {

// Unlike the sample form, this form has no length limits and no validation. Its edits are given
// accessible names so that tests can find them.
MatterForm::MatterForm(ThreadContext& ctx, const Matter& rec, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateMatter"), ctx, parent), record(rec)
{
    setSecurityArea(Area::Matters);
    setWindowTitle(QStringLiteral("Matter"));
    shortName = new QLineEdit(record.ShortName, this);
    shortName->setAccessibleName(QStringLiteral("Short Name"));
    matter = new QLineEdit(record.Matter, this);
    matter->setAccessibleName(QStringLiteral("Matter"));
    ok = new QPushButton(QStringLiteral("OK"), this);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shortName);
    layout->addWidget(matter);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    setOkButton(ok);
    setCancelButton(cancel);
}

// The texts are saved as typed, spaces included, unlike the sample form, which trims them.
Status MatterForm::collectChanges(ChangeSet& changes)
{
    record.ShortName = shortName->text();
    record.Matter = matter->text();
    m_ref = request() == Request::Insert ? changes.insert(record) : changes.update(record);
    return Status::ok();
}

// Replaces the form's copy with the record as the change set holds it after the save.
void MatterForm::changesSaved(ChangeSet& changes)
{
    record = changes.record<Matter>(m_ref);
}

// The queued call runs on a later event-loop pass, which comes while Run has the form open, so
// onForm acts on an open form. With no onForm set, the form is cancelled, and the call answers
// Failed instead of waiting for input.
Level MatterWindow::List::CallEditProcedure(Request request)
{
    context().GlobalRequest = request;
    MatterForm form(context(), record<Matter>(), &m_w);
    // The form is the timer's context object, so the queued call is dropped if the form is
    // destroyed first. That matters because the lambda holds a reference to the form.
    QTimer::singleShot(0, &form, [this, &form] {
        if (onForm)
            onForm(form);
        else
            form.cancel->click();
    });
    if (form.Run() != Response::Completed)
        return Level::Failed;
    record<Matter>() = form.record;
    return Level::Done;
}

// Loads the current record into the two edits before the base class starts editing in place.
Level MatterWindow::List::StartEdit()
{
    m_w.shortNameEdit->setText(record<Matter>().ShortName);
    m_w.matterEdit->setText(record<Matter>().Matter);
    return EditListClass::StartEdit();
}

// The reverse of StartEdit: the edits' texts go back into the record untrimmed.
void MatterWindow::List::takeEditFields()
{
    record<Matter>().ShortName = m_w.shortNameEdit->text();
    record<Matter>().Matter = m_w.matterEdit->text();
}

// A test's afterWrite replaces the base handling completely; the base class runs only when no
// afterWrite is set.
Level MatterWindow::List::AfterWrite(WriteCode code)
{
    return afterWrite ? afterWrite(code) : EditListClass::AfterWrite(code);
}

// With noteCommands set, each command override below records a name and answers Done without
// calling the base class, so key and menu dispatch can be checked with no side effects. Here the
// flag picks whether Duplicate or Insert is recorded.
Level MatterWindow::List::Insert(bool duplicate)
{
    if (noteCommands) {
        commands << (duplicate ? QStringLiteral("Duplicate") : QStringLiteral("Insert"));
        return Level::Done;
    }
    return EditListClass::Insert(duplicate);
}

Level MatterWindow::List::Change()
{
    if (noteCommands) {
        commands << QStringLiteral("Change");
        return Level::Done;
    }
    return EditListClass::Change();
}

Level MatterWindow::List::Delete()
{
    if (noteCommands) {
        commands << QStringLiteral("Delete");
        return Level::Done;
    }
    return EditListClass::Delete();
}

// When commands are only noted, ask picks whether Search or FindNext is recorded, and column is
// ignored.
Level MatterWindow::List::Search(bool ask, int column)
{
    if (!noteCommands)
        return EditListClass::Search(ask, column);
    commands << (ask ? QStringLiteral("Search") : QStringLiteral("FindNext"));
    return Level::Done;
}

Level MatterWindow::List::CopyToClipboard()
{
    if (!noteCommands)
        return EditListClass::CopyToClipboard();
    commands << QStringLiteral("Copy");
    return Level::Done;
}

Level MatterWindow::List::ExportList()
{
    if (!noteCommands)
        return EditListClass::ExportList();
    commands << QStringLiteral("Export");
    return Level::Done;
}

// When commands are only noted, the flag picks whether Landscape or Portrait is recorded.
Level MatterWindow::List::PrintList(bool landscape)
{
    if (!noteCommands)
        return EditListClass::PrintList(landscape);
    commands << (landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
    return Level::Done;
}

// Reset answers nothing, so noting the command just returns.
void MatterWindow::List::Reset(bool force)
{
    if (noteCommands) {
        commands << QStringLiteral("Reset");
        return;
    }
    EditListClass::Reset(force);
}

// useForm is kept for Init, which passes it to InitFile. The edit group and the Save and Cancel
// buttons are built whether or not the form is used.
MatterWindow::MatterWindow(bool form, const QString& subId)
    : AppWindowManager(QStringLiteral("EditMatters")), useForm(form)
{
    setThreadId(QStringLiteral("Matters"), subId);
    setSecurityArea(Area::Matters);
    setWindowTitle(QStringLiteral("Matters"));
    view = new QTableView(this);
    view->setAccessibleName(QStringLiteral("Matters"));
    insertButton = new QPushButton(QStringLiteral("&New"), this);
    changeButton = new QPushButton(QStringLiteral("&Change"), this);
    deleteButton = new QPushButton(QStringLiteral("&Delete"), this);
    saveButton = new QPushButton(QStringLiteral("&Save"), this);
    cancelButton = new QPushButton(QStringLiteral("C&ancel"), this);
    editGroup = new QWidget(this);
    shortNameEdit = new QLineEdit(editGroup);
    shortNameEdit->setAccessibleName(QStringLiteral("Short Name"));
    matterEdit = new QLineEdit(editGroup);
    matterEdit->setAccessibleName(QStringLiteral("Matter"));
    auto* edits = new QHBoxLayout(editGroup);
    edits->addWidget(shortNameEdit);
    edits->addWidget(matterEdit);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {insertButton, changeButton, deleteButton, saveButton, cancelButton})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(editGroup);
    layout->addLayout(buttons);
    resize(700, 400);
}

Level MatterWindow::Init()
{
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    // useForm decides whether insert and change open the form or edit in the fields beside the
    // list.
    list.InitFile<Matter>(*this, Matter::CodeKey, QStringLiteral("JobCode"), useForm, QStringLiteral("Notes"));
    list.InitView();
    list.SetQueueFields();
    // Unlike the sample window, this window hands over the edit group with Save and Cancel, which
    // editing in place uses.
    list.SetControls({.insert = insertButton,
                      .change = changeButton,
                      .remove = deleteButton,
                      .editGroup = editGroup,
                      .list = view,
                      .cancel = cancelButton,
                      .save = saveButton});
    // There is no tag column here, so the short name is column 1.
    list.AddColumn(1, {.FIELDNAME = "MAT:ShortName", .FIELDDESC = "Short Name", .field = "ShortName", .width = 12});
    list.AddColumn(2, {.FIELDNAME = "MAT:Matter", .FIELDDESC = "Matter", .field = "Matter", .width = 16});
    list.AddColumn(3, {.FIELDNAME = "MAT:BillingMethod", .FIELDDESC = "Billing", .field = "BillingMethod", .width = 4});
    list.AddColumn(4,
                   {.FIELDNAME = "MAT:Date", .FIELDDESC = "Date", .PICTURESTR = "@d17", .field = "Date", .width = 10});
    list.AddColumn(5, {.FIELDNAME = "MAT:TotalValue",
                       .FIELDDESC = "Total",
                       .PICTURESTR = "@n-14.2",
                       .field = "TotalValue",
                       .width = 10});
    list.AddColumn(6, {.FIELDNAME = "MAT:Notes", .FIELDDESC = "Notes", .field = "Notes", .text = true, .width = 30});
    // Three summaries of the same column write into sum, minimum and maximum, where tests read
    // them.
    list.AddSummaryColumn(QStringLiteral("MAT:TotalValue"), SummaryColumn::Operation::Sum,
                          [this](const Decimal& d) { sum = d; });
    list.AddSummaryColumn(QStringLiteral("MAT:TotalValue"), SummaryColumn::Operation::Minimum,
                          [this](const Decimal& d) { minimum = d; });
    list.AddSummaryColumn(QStringLiteral("MAT:TotalValue"), SummaryColumn::Operation::Maximum,
                          [this](const Decimal& d) { maximum = d; });
    list.AddLogoutFile(&Matter::table());
    list.SetHotKeys();
    security().AddControl(insertButton, Right::Create);
    security().AddControl(changeButton, Right::Edit);
    security().AddControl(deleteButton, Right::Delete);
    return Level::Done;
}

// Deferred deletes are sent explicitly because processEvents called outside a nested event loop
// does not run them. The second processEvents runs whatever those deletes posted.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Text is set only when Control and Alt are both up, and only for letters and digits. It is always
// lower case, so Key_B gives "b" even with Shift held, and any other key gives an empty text.
void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            text = QChar(QLatin1Char(char('a' + (key - Qt::Key_A))));
        else if (key >= Qt::Key_0 && key <= Qt::Key_9)
            text = QChar(QLatin1Char(char('0' + (key - Qt::Key_0))));
    }
    // Both events are sent straight to w, whatever widget has the focus.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

namespace {

// The release reports no buttons held, while the press and the double click report the left
// button, as a real click does.
void mouse(QWidget* w, QEvent::Type type, const QPoint& pos)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

void clickAt(QWidget* w, const QPoint& pos)
{
    mouse(w, QEvent::MouseButtonPress, pos);
    mouse(w, QEvent::MouseButtonRelease, pos);
}

// Sends the events Qt sees for a real double click, in order: press, release, double click,
// release.
void doubleClickAt(QWidget* w, const QPoint& pos)
{
    clickAt(w, pos);
    mouse(w, QEvent::MouseButtonDblClick, pos);
    mouse(w, QEvent::MouseButtonRelease, pos);
}

// The action is only queued, so whenModal must be called before the code that opens the dialog;
// the dialog's modal loop then runs the action. If no dialog is the active modal widget at that
// point, the test fails and the action never runs.
void whenModal(std::function<void(QDialog&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal window opened";
            return;
        }
        act(*dialog);
    });
}

// The settings file is removed first, so that no values saved by an earlier test carry over.
void ListFixture::SetUp()
{
    QFile::remove(paths::iniFile());
    file.emplace(TempDataFile::schemaWithSettings());
    // Binds the table names to the temporary file for every context that opens them.
    SetTableNames(true, file->path());
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    area = std::make_unique<QMdiArea>();
    area->resize(1000, 700);
    area->show();
    tm->setMdiArea(area.get());
    // Signs on user 1 with every right, so that no control is disabled for lack of a right.
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
}

// The MDI area and its windows are destroyed, and their deferred deletes are run, before the
// thread manager is reset. The tables and the user are cleared before the temporary file goes.
void ListFixture::TearDown()
{
    area.reset();
    settle();
    tm.reset();
    SetTableNames(false, QString());
    GlobalSecurity().SetUser(0, {}, {}, {});
    setBusyTimeout(1000);
    file.reset();
}

// Reports a test failure if the window does not open, but still returns it.
MatterWindow* ListFixture::open(bool useForm, const QString& subId)
{
    auto* w = new MatterWindow(useForm, subId);
    EXPECT_EQ(tm->startWindow(w), StartResult::Opened);
    settle();
    waitLoaded(w->list);
    return w;
}

// A window's parent is its MDI sub-window, and the area activates that sub-window.
void ListFixture::activate(QWidget* w)
{
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    settle();
}

// prime gives a new record before its fields are set. The total is taken in cents, so 1250 is
// stored as 12.50. The code that is returned is read from m after the insert.
int32_t ListFixture::addMatter(const QString& shortName, const QString& matter, const QString& notes,
                               const QString& billing, int64_t totalCents, int32_t date)
{
    ThreadContext c;
    Matter m = c.file<Matter>().prime();
    m.ShortName = shortName;
    m.Matter = matter;
    m.Notes = notes;
    m.BillingMethod = billing;
    m.TotalValue = Decimal(totalCents, 2);
    m.Date = date;
    WriteTransaction tx(c);
    EXPECT_TRUE(c.file<Matter>().insert(m).isOk());
    EXPECT_TRUE(tx.commit().isOk());
    return m.JobCode;
}

// Fails the test when no matter has that code. The removal goes through relate, not through the
// file.
void ListFixture::removeMatter(int32_t code)
{
    ThreadContext c;
    const std::optional<Matter> m = test::fetched(c.file<Matter>(), Matter::CodeKey, {code});
    ASSERT_TRUE(m.has_value());
    WriteTransaction tx(c);
    EXPECT_TRUE(c.relate<Matter>().remove(*m).isOk());
    EXPECT_TRUE(tx.commit().isOk());
}

std::vector<Matter> ListFixture::stored()
{
    ThreadContext c;
    return test::rowsOf(c.file<Matter>(), Matter::CodeKey);
}

// Finds the slot of the short-name field, then takes that slot from the first line of each row.
// Headings and wrapped lines (lineNo above 1) are left out. If the list has no short-name field,
// or a row has too few values, nothing is taken from that row.
QStringList ListFixture::shortNames(const EditListClass& list)
{
    QStringList names;
    const ListField* f = nullptr;
    for (const ListField& x : list.fields())
        if (x.FIELDNAME == QLatin1String("MAT:ShortName"))
            f = &x;
    for (const DisplayRow& r : list.rows())
        if (!r.header && r.lineNo == 1 && f && f->slot < int(r.values.size()))
            names << r.values[std::size_t(f->slot)].text();
    return names;
}

// Ends the list's loading, then runs the events that loading posted, so the view is up to date.
void ListFixture::waitLoaded(EditListClass& list)
{
    list.finishLoading();
    settle();
}

} // namespace zarn::test
