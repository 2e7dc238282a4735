/*
 * Tests the appointment mapping of AppointmentSyncClass between two stations from SyncServerSuite:
 * station A builds an item with SetOutlookValues and SaveItem, and station B fetches it by its
 * EntryID and rebuilds a diary record with GetOutlookValues. The fixture seeds three matters into
 * a temporary data file and keeps their job codes by short name, so each case can name the matter
 * it expects. The cases cover recurrence fields, matter references in the subject, privacy as the
 * Personal category, and how patterns the diary or the store cannot hold are mapped or reported
 * through the recorded prompts. Every test calls StartOutlook on each sync object before
 * CreateItem or GetItem.
 */
#include "diary/sync/AppointmentSync.h"

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/diary/sync/SyncServer.h"

// The two mappings of an appointment through the store control: what one
// station sends, another station reads back as the same diary record.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::prompts;
using zarn::test::TempDataFile;

namespace {

class AppointmentSync : public zarn::test::SyncServerSuite {
protected:
    // Members are built in declaration order, so `file` must stay declared before `ctx`, which
    // opens `file.path()`.
    AppointmentSync() : file(TempDataFile::withDefaults()), ctx(file.path())
    {
        // "ACME01" is the start of "ACME012" on purpose: a reference of "ACME01" then starts two
        // short names, which the matter test needs for its ambiguous case.
        for (const char* name : {"ACME01", "ACME012", "Brown"}) {
            // Each matter starts from a primed record and is set active. The code kept in `jobs`
            // is whatever JobCode holds after the insert, and the matter tests compare JOBCODE
            // against it.
            Matter m = ctx.file<Matter>().prime();
            m.ShortName = QString::fromLatin1(name);
            m.Matter = QStringLiteral("The %1 matter").arg(m.ShortName);
            m.Active = 1;
            EXPECT_TRUE(ctx.file<Matter>().insert(m).isOk());
            jobs[QString::fromLatin1(name)] = m.JobCode;
        }
    }

    // Sends `a` as a new item from station A and reads it back on station B.
    Appointment roundTrip(Appointment a, std::vector<ExceptionValues>* exceptions = nullptr)
    {
        // Both objects share the one context and differ only in station. So whatever B reads must
        // have travelled through the server, not through local state.
        AppointmentSyncClass sender(ctx, *a_, 1);
        AppointmentSyncClass reader(ctx, *b_, 1);
        EXPECT_EQ(sender.StartOutlook(), 0);
        EXPECT_EQ(reader.StartOutlook(), 0);
        EXPECT_EQ(sender.CreateItem(), 0);
        sender.SetOutlookValues(a);
        EXPECT_EQ(sender.SaveItem(), 0) << sender.GetLastErrorDescription().toStdString();
        // The EntryID is the only thing passed from sender to reader; an empty one would make the
        // GetItem below fetch nothing.
        const QString id = sender.GetProperty(QStringLiteral("EntryID"));
        EXPECT_FALSE(id.isEmpty());
        EXPECT_EQ(reader.GetItem(id), 0);
        // The record to fill starts from prime(), so any field the reader does not map keeps its
        // primed value. Exceptions go to the caller's vector when given, otherwise to a throwaway
        // one.
        Appointment back = ctx.file<Appointment>().prime();
        std::vector<ExceptionValues> none;
        reader.GetOutlookValues(back, exceptions ? *exceptions : none);
        EXPECT_EQ(back.OutlookEntryId, id);
        return back;
    }

    TempDataFile file;
    ThreadContext ctx;
    std::map<QString, int32_t> jobs;
    // Default member initialisers run after the constructor's init list, so both stations exist
    // before any test body runs.
    std::unique_ptr<Object> a_ = station(QStringLiteral("mirror-a"));
    std::unique_ptr<Object> b_ = station(QStringLiteral("mirror-b"));
};

// Builds a one-off appointment for user 1. FREQUENCY 1 is the value every recurring case below
// replaces, and each case overrides only the fields it is about.
Appointment single(int32_t date, int32_t time, int duration)
{
    Appointment a;
    a.USERCODE = 1;
    a.APPOINTMENTDATE = date;
    a.APPOINTMENTTIME = time;
    a.DURATION = duration;
    a.FREQUENCY = 1;
    a.SUBJECT = QStringLiteral("Conference");
    a.APPOINTMENTTYPE = QStringLiteral("Conference");
    a.CATEGORY = QStringLiteral("Other");
    return a;
}

TEST_F(AppointmentSync, EveryPatternAndValueComesBackAsTheSameRecord)
{
    struct Case {
        const char* name;
        std::function<void(Appointment&)> set;
    } cases[] = {
        {"single with note and place",
         [](Appointment& a) {
             a.Note = QStringLiteral("Bring the brief.\nAnd the bundle.");
             a.LOCATION = QStringLiteral("Court 4");
         }},
        {"all day",
         [](Appointment& a) {
             a.ALLDAYEVENT = 1;
             a.APPOINTMENTTIME = 0;
             a.DURATION = 1440;
         }},
        {"daily every 3 until a date",
         [](Appointment& a) {
             a.FREQUENCY = 2;
             a.DAYFREQUENCY = 3;
             a.RECURRINGUNTIL = 1;
             a.RECURRINGUNTILDATE = fromYmd(2026, 3, 1);
         }},
        {"fortnightly Mon and Wed",
         [](Appointment& a) {
             // The start is moved so that it falls on one of the chosen weekdays rather than on
             // the Tuesday used by the other cases.
             a.APPOINTMENTDATE = fromYmd(2026, 1, 12); // a Monday
             a.FREQUENCY = 3;
             a.WEEKFREQUENCY = 2;
             a.WEEKDAYMASK = 2 | 8;
         }},
        {"monthly on day 15",
         [](Appointment& a) {
             a.FREQUENCY = 4;
             a.MONTHFREQUENCY = 1;
             a.APPOINTMENTDATE = fromYmd(2026, 1, 15);
             a.MONTHOPTIONS = 3;
             a.MONTHOPTIONDAY = 15;
         }},
        {"every 2 months on the second Tuesday",
         [](Appointment& a) {
             a.FREQUENCY = 4;
             a.MONTHFREQUENCY = 2;
             a.MONTHOPTIONS = 4;
             a.MONTHWHICHWEEK = QStringLiteral("Second");
             a.MONTHWHICHDAY = QStringLiteral("Tue");
         }},
        {"yearly", [](Appointment& a) { a.FREQUENCY = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 January 2026 is the second Tuesday, so the "every 2 months on the second Tuesday"
        // case starts on an occurrence of its own pattern.
        Appointment a = single(fromYmd(2026, 1, 13), fromHms(9, 30), 45); // the second Tuesday
        c.set(a);
        const Appointment b = roundTrip(a);
        EXPECT_EQ(b.APPOINTMENTDATE, a.APPOINTMENTDATE);
        EXPECT_EQ(b.ALLDAYEVENT, a.ALLDAYEVENT);
        // Time and duration are compared only for timed items; the all-day case sets them to 0 and
        // 1440, and the round trip is not held to keep those values.
        if (!a.ALLDAYEVENT) {
            EXPECT_EQ(b.APPOINTMENTTIME, a.APPOINTMENTTIME);
            EXPECT_EQ(b.DURATION, a.DURATION);
        }
        EXPECT_EQ(b.SUBJECT, a.SUBJECT);
        EXPECT_EQ(b.Note, a.Note);
        EXPECT_EQ(b.LOCATION, a.LOCATION);
        EXPECT_EQ(b.FREQUENCY, a.FREQUENCY);
        EXPECT_EQ(b.DAYFREQUENCY, a.DAYFREQUENCY);
        EXPECT_EQ(b.WEEKFREQUENCY, a.WEEKFREQUENCY);
        EXPECT_EQ(b.WEEKDAYMASK, a.WEEKDAYMASK);
        EXPECT_EQ(b.MONTHFREQUENCY, a.MONTHFREQUENCY);
        EXPECT_EQ(b.MONTHOPTIONS, a.MONTHOPTIONS);
        EXPECT_EQ(b.MONTHOPTIONDAY, a.MONTHOPTIONDAY);
        EXPECT_EQ(b.MONTHWHICHWEEK, a.MONTHWHICHWEEK);
        EXPECT_EQ(b.MONTHWHICHDAY, a.MONTHWHICHDAY);
        EXPECT_EQ(b.RECURRINGUNTIL, a.RECURRINGUNTIL);
        EXPECT_EQ(b.RECURRINGUNTILDATE, a.RECURRINGUNTILDATE);
    }
    // No case, including the monthly and yearly ones, may raise a prompt on either side.
    EXPECT_TRUE(prompts().messages().empty());
}

// The matter travels as its short name before "::"; on the way back a
// reference that starts one short name links that matter, and one that
// starts none or several asks the user to pick.
TEST_F(AppointmentSync, TheMatterTravelsAsItsShortNameAndAnUnclearReferenceIsAskedFor)
{
    // `chosen` is returned by the pick callback, and 0 means nothing was picked. `job` names a key
    // of `jobs`.
    struct Case {
        const char* name;
        QString subject; // as another program wrote it
        int32_t chosen;  // the user's pick when asked
        bool asked;
        QString job; // the matter linked, "" for none
        const char* category;
        const char* after; // the subject stored
    } cases[] = {
        {"unique, other case", "brown::Call", 0, false, "Brown", "Billable", "Call"},
        {"start of two names", "ACME01::Meet", jobs["ACME012"], true, "ACME012", "Billable", "Meet"},
        {"no such matter, none picked", "Zed::Meet", 0, true, "", "Other", "Meet"},
        {"empty reference", "::x", jobs["Brown"], true, "Brown", "Billable", "x"},
        {"no reference", "Lunch: 1::2", 0, true, "", "Other", "2"},
        {"plain", "Lunch", 0, false, "", "Other", "Lunch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on every pass because the number of prompts is compared per case.
        prompts().clear();
        Appointment a = single(fromYmd(2026, 2, 3), fromHms(14, 0), 30);
        a.SUBJECT = c.subject;
        bool asked = false;
        AppointmentSyncClass reader(ctx, *b_, 1);
        // The comma expression records that the reader asked, then returns the case's pick.
        reader.setChooseMatter([&] { return asked = true, c.chosen; });
        AppointmentSyncClass sender(ctx, *a_, 1);
        ASSERT_EQ(sender.StartOutlook(), 0);
        ASSERT_EQ(reader.StartOutlook(), 0);
        ASSERT_EQ(sender.CreateItem(), 0);
        sender.SetOutlookValues(a);
        ASSERT_EQ(sender.SaveItem(), 0);
        ASSERT_EQ(reader.GetItem(sender.GetProperty(QStringLiteral("EntryID"))), 0);
        Appointment b = ctx.file<Appointment>().prime();
        std::vector<ExceptionValues> x;
        reader.GetOutlookValues(b, x);
        EXPECT_EQ(asked, c.asked);
        // Asking shows exactly one prompt, titled "Select Matter"; not asking shows none.
        EXPECT_EQ(prompts().messages().size(), c.asked ? 1u : 0u);
        if (c.asked && !prompts().messages().empty()) {
            EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Select Matter"));
        }
        EXPECT_EQ(b.JOBCODE, c.job.isEmpty() ? 0 : jobs[c.job]);
        EXPECT_EQ(b.CATEGORY, QString::fromLatin1(c.category));
        EXPECT_EQ(b.SUBJECT, QString::fromLatin1(c.after));
        // Only linked records are sent back. For "ACME01::Meet" the subject goes out as
        // "ACME012::Meet", the linked matter's full short name and not the text originally typed.
        if (b.JOBCODE) {
            // Sent back: the matter's whole short name.
            ASSERT_EQ(sender.CreateItem(), 0);
            sender.SetOutlookValues(b);
            EXPECT_EQ(sender.GetProperty(QStringLiteral("Subject")), c.job + QStringLiteral("::") + b.SUBJECT);
        }
    }
}

// Private items are the diary's "Personal" ones; everything else sent is
// not private, and a no longer private item stops being "Personal".
TEST_F(AppointmentSync, PrivacyIsThePersonalCategory)
{
    Appointment a = single(fromYmd(2026, 2, 4), fromHms(8, 0), 30);
    a.CATEGORY = QStringLiteral("Personal");
    // A Personal appointment is sent as private and comes back as Personal.
    EXPECT_EQ(roundTrip(a).CATEGORY, QStringLiteral("Personal"));

    AppointmentSyncClass sender(ctx, *a_, 1);
    ASSERT_EQ(sender.StartOutlook(), 0);
    ASSERT_EQ(sender.CreateItem(), 0);
    a.CATEGORY = QStringLiteral("Other");
    sender.SetOutlookValues(a);
    ASSERT_EQ(sender.SaveItem(), 0);
    AppointmentSyncClass reader(ctx, *b_, 1);
    ASSERT_EQ(reader.StartOutlook(), 0);
    ASSERT_EQ(reader.GetItem(sender.GetProperty(QStringLiteral("EntryID"))), 0);
    // The record to fill starts as Personal, to show that reading an item that is not private
    // replaces Personal with Other rather than keeping it.
    Appointment wasPersonal = ctx.file<Appointment>().prime();
    wasPersonal.CATEGORY = QStringLiteral("Personal");
    std::vector<ExceptionValues> x;
    reader.GetOutlookValues(wasPersonal, x);
    EXPECT_EQ(wasPersonal.CATEGORY, QStringLiteral("Other"));
}

// Another program's monthly patterns that the diary has no exact form for:
// "any weekday", "any weekend day" and "any day" of a week become a day of
// the month (the last day for the last week), a yearly "n-th day of a month"
// becomes every twelve months, and any other set of days becomes Monday.
TEST_F(AppointmentSync, MonthlyPatternsOfAnotherProgramBecomeTheNearestDiaryPattern)
{
    struct Case {
        const char* name;
        const char* type;
        int mask;
        int instance;
        uint8_t months; // MonthFrequency read
        uint8_t option;
        uint8_t day; // MonthOptionDay
        const char* week;
        const char* weekday;
        const char* message; // the start of the one message shown, "" for none
    } cases[] = {
        {"second of any weekday", "3", 62, 2, 1, 3, 2, "Second", "",
         "Any weekday is not supported for monthly recurrances. It has been set as the Second day."},
        {"last of any weekend day", "3", 65, 5, 1, 2, 0, "Last", "",
         "Any weekend day is not supported for monthly recurrances. It has been set as the Last day."},
        {"first of any day", "3", 127, 1, 1, 3, 1, "First", "", ""},
        {"last of any day", "3", 127, 5, 1, 2, 0, "Last", "", ""},
        {"yearly on the second Tuesday", "6", 4, 2, 12, 4, 0, "Second", "Tue", ""},
        {"first Monday or Tuesday", "3", 6, 1, 1, 4, 0, "First", "Mon",
         "Unspported DayOfWeekMask for Month 6. It has been set as the First monday."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        // `other` stands for another program: it writes raw properties instead of going through
        // SetOutlookValues.
        AppointmentSyncClass other(ctx, *a_, 1);
        ASSERT_EQ(other.StartOutlook(), 0);
        ASSERT_EQ(other.CreateItem(), 0);
        other.SetProperty(QStringLiteral("Subject"), QStringLiteral("Chambers meeting"));
        other.SetProperty(QStringLiteral("Start"), QStringLiteral("13/01/2026 09:30"));
        other.SetProperty(QStringLiteral("Duration"), QStringLiteral("45"));
        // The pattern must be opened with this call, which answers "-1", before its properties can
        // be set.
        ASSERT_EQ(other.call(QStringLiteral("GetRecurrencePattern")), QStringLiteral("-1"));
        // The property family is spelled as the sync code names it, so the spelling has to match
        // exactly.
        const QString family = QStringLiteral("Recurrance");
        other.SetItemProperty(family, QStringLiteral("RecurrenceType"), QString::fromLatin1(c.type));
        other.SetItemProperty(family, QStringLiteral("Interval"), QStringLiteral("1"));
        // Only the yearly case, RecurrenceType "6", needs a month of the year.
        if (QByteArray(c.type) == "6")
            other.SetItemProperty(family, QStringLiteral("MonthOfYear"), QStringLiteral("1"));
        other.SetItemProperty(family, QStringLiteral("Instance"), QString::number(c.instance));
        other.SetItemProperty(family, QStringLiteral("DayOfWeekMask"), QString::number(c.mask));
        ASSERT_EQ(other.SaveItem(), 0) << other.GetLastErrorDescription().toStdString();
        // Writing the pattern raises no prompt; any message about an unsupported pattern appears
        // only when B reads the item.
        ASSERT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();

        AppointmentSyncClass reader(ctx, *b_, 1);
        ASSERT_EQ(reader.StartOutlook(), 0);
        ASSERT_EQ(reader.GetItem(other.GetProperty(QStringLiteral("EntryID"))), 0);
        Appointment b = ctx.file<Appointment>().prime();
        std::vector<ExceptionValues> x;
        reader.GetOutlookValues(b, x);
        // Every case comes back as FREQUENCY 4. The yearly one becomes every 12 months on the
        // second Tuesday.
        EXPECT_EQ(b.FREQUENCY, 4);
        EXPECT_EQ(b.MONTHFREQUENCY, c.months);
        EXPECT_EQ(b.MONTHOPTIONS, c.option);
        EXPECT_EQ(b.MONTHOPTIONDAY, c.day);
        EXPECT_EQ(b.MONTHWHICHWEEK, QString::fromLatin1(c.week));
        EXPECT_EQ(b.MONTHWHICHDAY, QString::fromLatin1(c.weekday));
        const QString message = QString::fromLatin1(c.message);
        if (message.isEmpty()) {
            EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
        } else {
            ASSERT_EQ(prompts().messages().size(), 1u);
            // Messages are matched by their start and by their end, so the middle of the text is
            // free to vary.
            EXPECT_TRUE(prompts().messages()[0].text.startsWith(message)) << prompts().messages()[0].text.toStdString();
            // The item starts on its first occurrence.
            const QString where = QStringLiteral("Subject = Chambers meeting|Start Date = ")
                                  + toQDate(b.APPOINTMENTDATE).toString(QStringLiteral("dd/MM/yyyy"))
                                  + QStringLiteral("|Time = 09:30");
            // The date in the message comes from the record read back, because the start moves to
            // the first occurrence of the mapped pattern.
            EXPECT_TRUE(prompts().messages()[0].text.endsWith(where)) << prompts().messages()[0].text.toStdString();
        }
    }
}

// The diary's "last day of the month" goes as the last of any day and comes
// back as itself; a month option, week or day the store cannot take is
// reported with the appointment, and the rest of the pattern still goes.
TEST_F(AppointmentSync, MonthOptionsGoAsTheStoreHoldsThemAndBadOnesAreReported)
{
    // 31 January 2026 is the last day of its month. With MONTHOPTIONS 2, the checks below expect
    // the store to get type 3, instance 5 and mask 127, the same store values as the "last of any
    // day" case above.
    Appointment last = single(fromYmd(2026, 1, 31), fromHms(9, 30), 45);
    last.FREQUENCY = 4;
    last.MONTHFREQUENCY = 1;
    last.MONTHOPTIONS = 2;
    AppointmentSyncClass sender(ctx, *a_, 1);
    ASSERT_EQ(sender.StartOutlook(), 0);
    ASSERT_EQ(sender.CreateItem(), 0);
    sender.SetOutlookValues(last);
    ASSERT_EQ(sender.SaveItem(), 0);
    const QString family = QStringLiteral("Recurrance");
    EXPECT_EQ(sender.GetItemProperty(family, QStringLiteral("RecurrenceType")), QStringLiteral("3"));
    EXPECT_EQ(sender.GetItemProperty(family, QStringLiteral("Instance")), QStringLiteral("5"));
    EXPECT_EQ(sender.GetItemProperty(family, QStringLiteral("DayOfWeekMask")), QStringLiteral("127"));
    // roundTrip uses fresh sync objects, and reading the item back gives MONTHOPTIONS 2 again.
    const Appointment back = roundTrip(last);
    EXPECT_EQ(back.FREQUENCY, 4);
    EXPECT_EQ(back.MONTHOPTIONS, 2);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();

    struct Case {
        const char* name;
        uint8_t option;
        const char* week;
        const char* weekday;
        const char* message;
    } cases[] = {
        {"option 7", 7, "", "", "Invalid month option : 7 for appointment Conference 13/01/2026"},
        {"a fifth week", 4, "Fifth", "Tue", "Invalid month which week : Fifth for appointment Conference 13/01/2026"},
        {"no such day", 4, "Second", "Tues",
         "Unspported DayOfWeekMask for Month Tues.||Subject = Conference|Start Date = 13/01/2026|Time = 09:30"},
    };
    // The one sender from above is reused, with CreateItem starting a new item on each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        Appointment a = single(fromYmd(2026, 1, 13), fromHms(9, 30), 45);
        a.FREQUENCY = 4;
        a.MONTHFREQUENCY = 2;
        a.MONTHOPTIONS = c.option;
        a.MONTHWHICHWEEK = QString::fromLatin1(c.week);
        a.MONTHWHICHDAY = QString::fromLatin1(c.weekday);
        a.RECURRINGUNTIL = 1;
        a.RECURRINGUNTILDATE = fromYmd(2026, 12, 31);
        ASSERT_EQ(sender.CreateItem(), 0);
        sender.SetOutlookValues(a);
        // Saving still succeeds despite the bad value; the one message is the only sign of it.
        EXPECT_EQ(sender.SaveItem(), 0) << sender.GetLastErrorDescription().toStdString();
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(prompts().messages()[0].text, QString::fromLatin1(c.message));
        // The item stays recurring with its end date, showing that the rest of the pattern was
        // still sent.
        EXPECT_EQ(sender.GetProperty(QStringLiteral("IsRecurring")), QStringLiteral("True"));
        EXPECT_EQ(sender.GetItemProperty(family, QStringLiteral("PatternEndDate")).left(10),
                  QStringLiteral("31/12/2026"));
    }
}

} // namespace
