/*
 * Tests the diary tables: appointments, their exceptions, tasks, task packs and task pack items.
 * It covers the schema they create, the change stamps handed to the diary lists, rollback, and the
 * rows written to DeletedOutlookItems when diary entries go. It also covers stamp suppression,
 * value-list checks and per-pack numbering. The fixture replaces the two queue callbacks in
 * services() with lambdas that append a Handed entry per call. Appointments and exceptions go into
 * separate vectors, so each test can check what was reported and in what order.
 */
#include <functional>
#include <vector>

#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/TableLastChanged.h"
#include "dictionary/tables/TaskPack.h"
#include "dictionary/tables/TaskPackItem.h"
#include "dictionary/tables/Tasks.h"
#include "platform/DateTime.h"
#include "tests/common/ReadRows.h"
#include "tests/dictionary/DictionaryFixture.h"

namespace zarn::test {
namespace {

// What the diary lists were handed, in order.
struct Handed {
    QueueChange::Action action;
    // The table's change stamp as found just before the write.
    ChangeStamp stored;
    // The stamp the write left on the table.
    ChangeStamp written;
    int32_t id;   // AppointmentId, or the exception's APPOINTMENTID
    int32_t date; // the exception's ExceptionDate
};

class DiaryTablesTest : public DictionaryTest {
protected:
    DiaryTablesTest()
    {
        // The base fixture copied services() before this body runs and restores it in its
        // destructor, so these lambdas, which capture this, are gone before the fixture is.
        services().AppointmentQueueChanged = [this](const QueueChange& c, const Appointment& a) {
            appointments.push_back({c.action, c.stored, c.written, a.AppointmentId, 0});
        };
        services().ExceptionQueueChanged = [this](const QueueChange& c, const AptmntExc& x) {
            exceptions.push_back({c.action, c.stored, c.written, x.APPOINTMENTID, x.ExceptionDate});
        };
    }

    // Every appointment gets the same date. A failed insert is reported but does not stop the
    // test, so later asserts show the knock-on effect.
    Appointment addAppointment(const QString& entryId, int32_t user)
    {
        Appointment a = ctx.file<Appointment>().prime();
        a.OutlookEntryId = entryId;
        a.USERCODE = user;
        a.APPOINTMENTDATE = DateTime::fromYmd(2024, 3, 4);
        EXPECT_TRUE(isOk(ctx.file<Appointment>().insert(a)));
        return a;
    }
    // A replacement of 0 means no other appointment stands in for the occurrence; removed 0 means
    // the occurrence still takes place.
    AptmntExc addException(int32_t appointment, int32_t date, int32_t replacement = 0, uint8_t removed = 0)
    {
        AptmntExc x = ctx.file<AptmntExc>().prime();
        x.APPOINTMENTID = appointment;
        x.ExceptionDate = date;
        x.EXCEPTIONAPPOINTMENTID = replacement;
        x.APPOINTMENTREMOVED = removed;
        EXPECT_TRUE(isOk(ctx.file<AptmntExc>().insert(x)));
        return x;
    }
    // Rows come back in insertion order, each as its five columns joined with '|', e.g.
    // "Appointment|3|R-1|0|0".
    QStringList deletedItems() const
    {
        return query(QStringLiteral("SELECT ItemType, USERCODE, OUTLOOKENTRYID, ORIGINALPARENTID, ORIGINALDATE "
                                    "FROM DeletedOutlookItems ORDER BY zRowId"));
    }

    std::vector<Handed> appointments;
    std::vector<Handed> exceptions;
};

TEST_F(DiaryTablesTest, TablesAreMadeWithTheirKeys)
{
    for (const TableDef* t :
         {&Appointment::table(), &AptmntExc::table(), &Tasks::table(), &TaskPack::table(), &TaskPackItem::table()}) {
        SCOPED_TRACE(t->label().toStdString());
        // Each table must exist under its stored name, and each declared key as an index named
        // stored name, underscore, key name.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='table' AND name='%1'")
                             .arg(t->stored())),
                  1);
        for (const TableDef::Key& k : t->keys())
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type='index' AND name='%1_%2'")
                                 .arg(t->stored(), k.name)),
                      1)
                << k.name.toStdString();
    }
}

// Each write hands the lists the stamp it found and the one it left, so the
// lists can see that another user wrote in between and reload.
TEST_F(DiaryTablesTest, ListsAreHandedTheStampEachWriteReplaced)
{
    // The table was never stamped before, so the first write finds an empty stamp.
    Appointment a = addAppointment(QString(), 1);
    ASSERT_EQ(appointments.size(), 1u);
    EXPECT_EQ(appointments[0].action, QueueChange::Action::Added);
    EXPECT_EQ(appointments[0].stored, ChangeStamp{});
    EXPECT_EQ(appointments[0].written, GetTableLastChanged(ctx, QStringLiteral("Appointment")));

    a.SUBJECT = QStringLiteral("Mention");
    ASSERT_TRUE(isOk(ctx.file<Appointment>().update(a)));
    ASSERT_EQ(appointments.size(), 2u);
    EXPECT_EQ(appointments[1].action, QueueChange::Action::Changed);
    // A write's stored stamp is exactly what the previous write left, so an unchanged chain means
    // no one else wrote.
    EXPECT_EQ(appointments[1].stored, appointments[0].written);

    // Another user's copy of the program stamps the diary.
    ThreadContext other(file.path());
    ASSERT_TRUE(isOk(SetTableLastChanged(other, QStringLiteral("Appointment"), 1234, false, 567, false)));
    ASSERT_TRUE(isOk(ctx.file<Appointment>().remove(a)));
    ASSERT_EQ(appointments.size(), 3u);
    EXPECT_EQ(appointments[2].action, QueueChange::Action::Removed);
    // The remove reports the stamp the other context set, not the one this context last wrote, so
    // the stamp is read from the file at write time.
    EXPECT_EQ(appointments[2].stored, (ChangeStamp{1234, 567}));
    EXPECT_EQ(appointments[2].written, GetTableLastChanged(ctx, QStringLiteral("Appointment")));
}

TEST_F(DiaryTablesTest, RolledBackWritesNeverReachTheLists)
{
    {
        // The transaction is destroyed without commit, so the appointment and exception are rolled
        // back. No callback fires and the stamp stays empty.
        WriteTransaction tx(ctx);
        Appointment a = ctx.file<Appointment>().prime();
        ASSERT_TRUE(isOk(ctx.file<Appointment>().insert(a)));
        addException(a.AppointmentId, 80000);
    }
    EXPECT_TRUE(appointments.empty());
    EXPECT_TRUE(exceptions.empty());
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Appointment")), ChangeStamp{});
}

// Deleting a recurring appointment removes its exceptions and, through the
// appointment's own hooks, the appointments that replaced occurrences.
TEST_F(DiaryTablesTest, DeletingARecurringAppointmentRunsTheHooksOfItsReplacements)
{
    const Appointment recurring = addAppointment(QStringLiteral("R-1"), 3);
    const Appointment moved = addAppointment(QStringLiteral("M-1"), 3);
    const int32_t day = DateTime::fromYmd(2024, 3, 11);
    // The occurrence a week after the series start is replaced by moved.
    addException(recurring.AppointmentId, day, moved.AppointmentId);
    // Clearing the logs leaves only what the delete itself reports.
    appointments.clear();
    exceptions.clear();

    WriteTransaction tx(ctx);
    // relate<> goes through the relation rules, which is what removes the exception and the
    // replacing appointment; the record is refetched from the file first.
    ASSERT_TRUE(isOk(ctx.relate<Appointment>().remove(
        *test::fetched(ctx.file<Appointment>(), Appointment::AppointmentKey, {recurring.AppointmentId}))));
    ASSERT_TRUE(isOk(tx.commit()));

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Appointment")), 0);
    // ApptCount is where exception rows are stored, and it is now empty too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ApptCount")), 0);
    // The replacement is reported removed before the recurring appointment itself.
    ASSERT_EQ(appointments.size(), 2u);
    EXPECT_EQ(appointments[0].id, moved.AppointmentId);
    EXPECT_EQ(appointments[0].action, QueueChange::Action::Removed);
    EXPECT_EQ(appointments[1].id, recurring.AppointmentId);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].action, QueueChange::Action::Removed);
    // The replacement's deleted item carries its parent's id and the replaced date; the recurring
    // one has no parent, so 0|0.
    EXPECT_EQ(deletedItems(),
              (QStringList{QStringLiteral("Appointment|3|M-1|%1|%2").arg(recurring.AppointmentId).arg(day),
                           QStringLiteral("Appointment|3|R-1|0|0")}));
}

TEST_F(DiaryTablesTest, RemovedOccurrenceIsRecordedAgainstItsOwnAppointment)
{
    const Appointment recurring = addAppointment(QStringLiteral("R-7"), 4);
    // If the exception looked up the last appointment written, the row would read
    // "Appointment|9|Other|…" instead.
    addAppointment(QStringLiteral("Other"), 9); // the last one written, a stale "current" record
    const int32_t day = DateTime::fromYmd(2024, 3, 18);
    AptmntExc x = addException(recurring.AppointmentId, day);
    // An exception whose occurrence is not removed records nothing.
    EXPECT_TRUE(deletedItems().isEmpty());

    // Setting the flag through an update is enough to record the occurrence as deleted, under user
    // 4 and entry R-7.
    x.APPOINTMENTREMOVED = 1;
    ASSERT_TRUE(isOk(ctx.file<AptmntExc>().update(x)));
    EXPECT_EQ(deletedItems(),
              QStringList{QStringLiteral("Appointment|4|R-7|%1|%2").arg(recurring.AppointmentId).arg(day)});
}

TEST_F(DiaryTablesTest, SuppressStampsSparesAppointmentsButNotExceptions)
{
    // The appointment keeps the created date and time given here, but the exception's DATEMODIFIED
    // is overwritten with the current date.
    ctx.SuppressStamps = true;
    Appointment a = ctx.file<Appointment>().prime();
    a.DATECREATED = 1000;
    a.TIMECREATED = 77;
    ASSERT_TRUE(isOk(ctx.file<Appointment>().insert(a)));
    AptmntExc x = ctx.file<AptmntExc>().prime();
    x.APPOINTMENTID = a.AppointmentId;
    x.ExceptionDate = 80000;
    x.DATEMODIFIED = 1000;
    // Taken before the insert so the later >= check holds even if the date changes in between.
    const int32_t before = DateTime::today();
    ASSERT_TRUE(isOk(ctx.file<AptmntExc>().insert(x)));

    EXPECT_EQ(query(QStringLiteral("SELECT DATECREATED, TIMECREATED FROM Appointment")), QStringList{"1000|77"});
    EXPECT_GE(scalar(QStringLiteral("SELECT DATEMODIFIED FROM ApptCount")), before);
}

TEST_F(DiaryTablesTest, TaskChecksAndTemplateOperation)
{
    struct Case {
        const char* what;
        std::function<void(Tasks&)> change;
        QString text;
    };
    // Each case changes one field of a freshly primed task and gives the exact message expected
    // with the "Value Error" title.
    const std::vector<Case> refused = {
        {"status in small letters", [](Tasks& t) { t.Status = QStringLiteral("not started"); },
         "The value of TSK:Status must be in the list : 'Not Started','In Progress','Completed','Waiting on someone "
         "else','Deferred'."},
        {"priority 3", [](Tasks& t) { t.Priority = 3; },
         "The value of TSK:Priority must be in the list : 'Low','Medium','High'."},
        {"operation 4", [](Tasks& t) { t.TemplateOperation = 4; },
         "The value of TSK:TemplateOperation must be in the list : 'No Template','Generate Document','Generate "
         "Document Pack','Generate Email'."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Tasks t = ctx.file<Tasks>().prime();
        c.change(t);
        const Status s = ctx.file<Tasks>().insert(t);
        EXPECT_EQ(s.title, QStringLiteral("Value Error"));
        EXPECT_EQ(s.message, c.text);
    }
    // None of the refused tasks reached the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tasks")), 0);

    // "Generate Email" passes the check but is stored as "No Template".
    Tasks t = ctx.file<Tasks>().prime();
    // 3 is the fourth list entry. Besides the operation becoming 0, TEMPLATE is emptied,
    // DOCUMENTPACKID becomes 0 and Status is the primed "Not Started".
    t.TemplateOperation = 3;
    t.TEMPLATE = QStringLiteral("Cover.eml");
    t.DOCUMENTPACKID = 5;
    t.OutlookEntryId = QStringLiteral("T-1");
    t.USERCODE = 2;
    ASSERT_TRUE(isOk(ctx.file<Tasks>().insert(t)));
    EXPECT_EQ(query(QStringLiteral("SELECT Status, TemplateOperation, TEMPLATE, DOCUMENTPACKID FROM Tasks")),
              QStringList{"Not Started|0||0"});

    // Deleting the task records it as "Task" with its user and entry id, and raises a "Tasks"
    // notice.
    ASSERT_TRUE(isOk(ctx.file<Tasks>().remove(*test::fetched(ctx.file<Tasks>(), Tasks::TaskKey, {t.TaskCode}))));
    EXPECT_EQ(deletedItems(), QStringList{"Task|2|T-1|0|0"});
    EXPECT_TRUE(notices.contains(QStringLiteral("Tasks")));
}

TEST_F(DiaryTablesTest, TaskPackItemsAreNumberedPerPackAndFollowTheirPack)
{
    // Returns the pack with TASKPACKID filled in by the insert.
    auto addPack = [this](const QString& name) {
        TaskPack p = ctx.file<TaskPack>().prime();
        p.TASKPACKDESCRIPTION = name;
        EXPECT_TRUE(isOk(ctx.file<TaskPack>().insert(p)));
        return p;
    };
    auto addItem = [this](int32_t pack) {
        TaskPackItem i = ctx.file<TaskPackItem>().prime();
        i.TASKPACKID = pack;
        i.UnitType = QStringLiteral("Days");
        // A primed item starts with BEFORE at 1.
        EXPECT_EQ(i.BEFORE, 1);
        EXPECT_TRUE(isOk(ctx.file<TaskPackItem>().insert(i)));
        return i.TASKPACKITEMID;
    };
    TaskPack a = addPack(QStringLiteral("Hearing"));
    const TaskPack b = addPack(QStringLiteral("Advice"));
    // Item numbers restart per pack: pack a gets 1 then 2, and pack b starts again at 1.
    EXPECT_EQ(addItem(a.TASKPACKID), 1);
    EXPECT_EQ(addItem(a.TASKPACKID), 2);
    EXPECT_EQ(addItem(b.TASKPACKID), 1);

    TaskPackItem bad = ctx.file<TaskPackItem>().prime();
    bad.TASKPACKID = b.TASKPACKID;
    // "Years" is outside the Days, Weeks, Months list.
    bad.UnitType = QStringLiteral("Years");
    EXPECT_EQ(ctx.file<TaskPackItem>().insert(bad).message,
              QStringLiteral("The value of TPI:UnitType must be in the list : 'Days','Weeks','Months'."));

    {
        WriteTransaction tx(ctx);
        // Renumbering the pack through relate<> carries its items along: 1 and 2 move to pack 50,
        // and b's item stays at 2|1.
        a.TASKPACKID = 50;
        ASSERT_TRUE(isOk(ctx.relate<TaskPack>().update(a)));
        ASSERT_TRUE(isOk(tx.commit()));
    }
    EXPECT_EQ(query(QStringLiteral("SELECT TASKPACKID, TASKPACKITEMID FROM TaskPackItem ORDER BY 1, 2")),
              (QStringList{"2|1", "50|1", "50|2"}));
    WriteTransaction tx(ctx);
    // Removing the pack through relate<> removes its items, so only b's remains.
    ASSERT_TRUE(isOk(ctx.relate<TaskPack>().remove(a)));
    ASSERT_TRUE(isOk(tx.commit()));
    EXPECT_EQ(query(QStringLiteral("SELECT TASKPACKID FROM TaskPackItem")), QStringList{"2"});
}

} // namespace
} // namespace zarn::test
