/*
 * Provides sample windows and the fixture shared by the window tests. MatterList reads every
 * Matter in code order into a one-column table on each Reset and counts those reloads, so tests
 * can see when a refresh reached it. MatterForm edits one Matter and turns its two fields into an
 * insert, update or remove in a ChangeSet, according to the form's request. WindowFixture gives
 * each test a fresh data file bound as the table source, its own installed thread manager with a
 * shown MDI area, and a user holding allRights(). TearDown undoes these steps in roughly reverse
 * order.
 */
#include "tests/framework/windows/SampleWindows.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "dictionary/ChangeSet.h"
#include "dictionary/TableNames.h"
#include "dictionary/WriteTransaction.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/Paths.h"

namespace zarn::test {

// name and subId default to Matters and empty. The tests expect the manager to tell open windows
// apart by this pair, so a second MatterList with another subId opens alongside the first.
MatterList::MatterList(const QString& name, const QString& subId) : AppWindowManager(QStringLiteral("EditMatters"))
{
    setThreadId(name, subId);
    setSecurityArea(Area::Matters);
    setWindowTitle(QStringLiteral("Matters"));
    // One column, and no rows until Reset fills it.
    list = new QTableWidget(0, 1, this);
    list->setAccessibleName(QStringLiteral("Matters"));
    newButton = new QPushButton(QStringLiteral("&New"), this);
    deleteButton = new QPushButton(QStringLiteral("&Delete"), this);
    timeButton = new QPushButton(QStringLiteral("&Time"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(timeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
}

Level MatterList::Init()
{
    // Any base result but Done counts as failure, so no controls are registered and nothing is
    // read.
    if (AppWindowManager::Init() != Level::Done)
        return Level::Failed;
    security().AddControl(newButton, Right::Create);
    security().AddControl(deleteButton, Right::Delete);
    // Unlike the other two buttons, the Time button is checked against the TimeCosting area's
    // Access right with its own 1024 argument, not against this window's area.
    security().AddControl(timeButton, 1024, Area::TimeCosting, Right::Access);
    // The first fill goes through the same Reset as later refreshes, so reloads counts it too.
    Reset(true);
    return Level::Done;
}

void MatterList::Reset(bool force)
{
    AppWindowManager::Reset(force);
    ++reloads;
    // Cleared before the read, so a failed or empty read leaves an empty list instead of stale
    // names.
    shortNames.clear();
    // A window opened with no data file has nothing to list; the failed read is the one to record.
    std::vector<Matter> rows;
    // Rows come back in CodeKey order, and shortNames and the table keep that order.
    lastReadFailure = context().file<Matter>().read(rows, Matter::CodeKey);
    for (const Matter& m : rows)
        shortNames << m.ShortName;
    // The table takes ownership of each new item it is given.
    list->setRowCount(int(shortNames.size()));
    for (int i = 0; i < shortNames.size(); ++i)
        list->setItem(i, 0, new QTableWidgetItem(shortNames[i]));
}

MatterForm::MatterForm(ThreadContext& ctx, std::optional<Matter> rec, QWidget* parent)
    : AppFormManager(QStringLiteral("UpdateMatter"), ctx, parent)
{
    // Without a record, the form starts from a default-constructed Matter.
    if (rec)
        record = *rec;
    // asRead keeps the record as opened, and a Change request updates from it to the edited copy.
    asRead = record;
    setSecurityArea(Area::Matters);
    setWindowTitle(QStringLiteral("Matter"));
    shortName = new QLineEdit(record.ShortName, this);
    shortName->setAccessibleName(QStringLiteral("Short Name"));
    reference = new QLineEdit(record.Reference, this);
    reference->setAccessibleName(QStringLiteral("Reference"));
    ok = new QPushButton(QStringLiteral("OK"), this);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shortName);
    layout->addWidget(reference);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    setOkButton(ok);
    setCancelButton(cancel);
    addHistoryField(shortName);
    addHistoryField(reference);
}

void MatterForm::PrimeFields()
{
    // Replaces the record with the file's prime() result and empties the short-name field; the
    // reference field keeps its text.
    record = context().file<Matter>().prime();
    shortName->clear();
}

Status MatterForm::validateFields()
{
    // A blank or whitespace-only short name fails with Invalid, titled Update Matter.
    if (shortName->text().trimmed().isEmpty())
        return Status::fail(Status::Code::Invalid, QStringLiteral("Update Matter"),
                            QStringLiteral("The matter needs a short name."));
    return Status::ok();
}

Status MatterForm::collectChanges(ChangeSet& changes)
{
    // The fields are copied in first, so each request below uses the edited values; a Delete also
    // removes the edited copy.
    record.ShortName = shortName->text();
    record.Reference = reference->text();
    // m_ref keeps the change's reference for changesSaved. Any other request leaves m_ref as it
    // was.
    switch (request()) {
    case Request::Insert: m_ref = changes.insert(record); break;
    case Request::Change: m_ref = changes.update(asRead, record); break;
    case Request::Delete: m_ref = changes.remove(record); break;
    default: break;
    }
    return Status::ok();
}

void MatterForm::changesSaved(ChangeSet& changes)
{
    // Only an insert reads back the JobCode, taking it from the record the ChangeSet holds for
    // m_ref after saving.
    if (m_ref.isValid() && request() == Request::Insert)
        savedCode = changes.record<Matter>(m_ref).JobCode;
}

void WindowFixture::SetUp()
{
    // Removes the ini file so that settings from an earlier test do not carry over.
    QFile::remove(paths::iniFile());
    // makeDataFile is virtual, so a derived fixture can start from other data.
    file.emplace(makeDataFile());
    SetTableNames(true, file->path());
    tm = std::make_unique<AppThreadManagerClass>();
    // Installed as the application's manager, so windows started in a test register with this one.
    installAppThreadManager(tm.get());
    area = std::make_unique<QMdiArea>();
    area->resize(800, 600);
    // Shown so that sub-windows can be activated and focus can move between them.
    area->show();
    tm->setMdiArea(area.get());
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
}

void WindowFixture::TearDown()
{
    // The MDI area goes first, while the manager still exists, and settle runs before the manager
    // itself is destroyed.
    area.reset();
    settle();
    tm.reset();
    // The table source is unbound before the data file is released.
    SetTableNames(false, QString());
    GlobalSecurity().SetUser(0, {}, {}, {});
    file.reset();
}

QMdiSubWindow* WindowFixture::subWindowOf(QWidget* w) const
{
    // A window in the MDI area is the widget of a QMdiSubWindow, which is its parent. Any other
    // parent, or a null window, gives null.
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

void WindowFixture::activate(QWidget* w)
{
    area->setActiveSubWindow(subWindowOf(w));
    settle();
}

int32_t WindowFixture::addMatter(const QString& shortName, ThreadContext* ctx)
{
    ThreadContext own;
    // Without a context, a local one is used, so the write comes from a context that no window
    // owns. Passing a window's context makes that window the writer.
    ThreadContext& c = ctx ? *ctx : own;
    Matter m = c.file<Matter>().prime();
    m.ShortName = shortName;
    WriteTransaction tx(c);
    EXPECT_TRUE(c.file<Matter>().insert(m).isOk());
    EXPECT_TRUE(tx.commit().isOk());
    return m.JobCode;
}

} // namespace zarn::test
