// Typed work is never thrown away unasked: a new contact given up by Escape,
// a time entry open in place when the data file closes or its window does.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "frame/ClosingDataFile.h"
#include "frame/ZarnMain.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/UpdateContact.h"
#include "matters/lists/EditContacts.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {
namespace {

const QString kChangesLost = QStringLiteral("Changes will be lost!|Are you sure you want to cancel?");
const QString kRecordChanged = QStringLiteral("Record Changed|This record has changed.|Do you want to save the record");

class TypedWork : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        open(practice->path());
    }
    int64_t sql(const QString& query, std::initializer_list<int64_t> binds = {}) const
    {
        return sqlNumber(practice->path(), query, binds);
    }
    // Whether the navigation toolbox is among the registered windows.
    static bool toolboxOpen()
    {
        ThreadManagerClass& tm = AppThreadManager();
        bool found = false;
        tm.Lock();
        while (tm.NextThread() == Level::Done)
            found = found || tm.GetThreadId().trimmed() == QLatin1String("Navigation");
        tm.Unlock();
        return found;
    }

    std::optional<TempDataFile> practice;
};

TEST_F(TypedWork, ANewContactGivenUpByEscapeAsksFirst)
{
    const int64_t contacts = sql(QStringLiteral("SELECT COUNT(*) FROM Firm"));
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    auto* list = window<EditContacts>();
    ASSERT_TRUE(list);

    QString keptName;
    QString keptEmail;
    bool stayed = false;
    whenShown<UpdateContact>([&](UpdateContact& f) {
        typeInto(f.nameEdit(), QStringLiteral("Brisbane Legal"));
        typeInto(f.field(QStringLiteral("Email")), QStringLiteral("desk@brisbane.example"));
        prompts().answer(Button::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        stayed = f.window()->isVisible();
        keptName = f.nameEdit()->toPlainText();
        keptEmail = f.field(QStringLiteral("Email"))->text();
        prompts().answer(Button::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    clickButton(list, QStringLiteral("New Contact"));
    settle();

    EXPECT_EQ(prompts().shown(), (QStringList{kChangesLost, kChangesLost}));
    EXPECT_TRUE(stayed) << "No closed the form";
    EXPECT_EQ(keptName, QStringLiteral("Brisbane Legal"));
    EXPECT_EQ(keptEmail, QStringLiteral("desk@brisbane.example"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Firm")), contacts);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Firm WHERE ContactName = 'Brisbane Legal'")), 0);
}

TEST_F(TypedWork, ClosingTheFileWithAnUnsavedTimeEntryAsksAndCancelKeepsTheFrameWhole)
{
    const int64_t job = sql(QStringLiteral("SELECT MIN(JobCode) FROM Matter"));
    ASSERT_GT(job, 0);
    const int64_t entries = sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem"));
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    auto* contacts = window<EditContacts>();
    ASSERT_TRUE(contacts);
    ASSERT_EQ(AppThreadManager().StartProcedureByName(QStringLiteral("EditMatterTimeAndBilling"),
                                                      {QString::number(job), QString()}),
              StartResult::Opened);
    settle();
    auto* work = window<EditMatterTimeAndBilling>();
    ASSERT_TRUE(work);
    work->list().finishLoading();
    prompts().answer(Button::Ok); // told of the hh:mm time format, once
    clickButton(work, QStringLiteral("New Time Entry"));
    settle();
    ASSERT_TRUE(work->list().isEditing());
    typeInto(work->quantityField(), QStringLiteral("0:30"));
    typeLongText(work->textField(), QStringLiteral("Call with Brisbane Legal"));

    // The user clicks on the Contacts window, in front of the entry.
    area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(contacts->parentWidget()));
    settle();
    ASSERT_NE(area()->activeSubWindow(), work->parentWidget());
    ASSERT_TRUE(toolboxOpen());

    // The entry is brought forward and asks; Cancel keeps everything open.
    QString waitedFor;
    whenShown<ClosingDataFile>([&waitedFor](ClosingDataFile& c) {
        QObject::connect(&c, &ClosingDataFile::remainingChanged, &c,
                         [&waitedFor, &c] { waitedFor = c.names()->text(); });
    });
    prompts().answer(Button::Cancel);
    menuItem(QStringLiteral("File>Close Data File"))->trigger();
    settle();
    EXPECT_EQ(prompts().shown().mid(prompts().shown().size() - 1), QStringList{kRecordChanged});
    EXPECT_TRUE(waitedFor.contains(QStringLiteral("Time and Billing (unsaved entry)"))) << waitedFor.toStdString();
    EXPECT_TRUE(frame->dataFileOpen());
    EXPECT_EQ(area()->activeSubWindow(), work->parentWidget()) << "the entry was not brought forward";
    EXPECT_TRUE(window<EditContacts>()) << "a window closed before the entry's user kept it";
    EXPECT_TRUE(toolboxOpen()) << "the navigation toolbox did not survive the Cancel";
    ASSERT_TRUE(work->list().isEditing());
    EXPECT_EQ(work->textField()->toPlainText(), QStringLiteral("Call with Brisbane Legal"));

    // The window's own close button asks the same; Cancel keeps it, No gives the entry up.
    prompts().clear();
    prompts().answer(Button::Cancel);
    EXPECT_FALSE(work->parentWidget()->close());
    ASSERT_TRUE(work->list().isEditing());
    prompts().answer(Button::No);
    QPointer<QWidget> sub = work->parentWidget();
    EXPECT_TRUE(sub->close());
    settle();
    EXPECT_EQ(prompts().shown(), (QStringList{kRecordChanged, kRecordChanged}));
    EXPECT_TRUE(sub.isNull() || !sub->isVisible());
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem")), entries);
}

} // namespace
} // namespace zarn::test
