#include <atomic>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include <signal.h>

#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include "diary/AppointmentQueues.h"
#include "diary/AppointmentSourceClass.h"
#include "diary/sync/AppointmentSync.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/AptmntExc.h"
#include "dictionary/tables/DeletedOutlookItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/diary/sync/CuttingProxy.h"
#include "tests/diary/sync/SyncServer.h"
#include "tests/office-control/ForeignDav.h"

// Whole runs between a data file and the calendar server, with another
// calendar program (a second station with a store of its own) changing
// the server between them.

using namespace zarn;
using namespace zarn::automation;
using namespace zarn::DateTime;
using zarn::test::prompts;
using zarn::test::RestartableRadicale;
using zarn::test::TempDataFile;

namespace {

class SyncRun : public zarn::test::SyncServerSuite {
protected:
    SyncRun() : file(TempDataFile::withDefaults()), ctx(file.path()) {}

    // Each test its own calendar: its own user on the one server is not
    // possible, so each test starts by emptying the collection.
    void SetUp() override
    {
        ASSERT_TRUE(program && other);
        ASSERT_EQ(call(*other, "StartOutlook"), "-1") << call(*other, "GetLastErrorDescription").toStdString();
        for (const QString& id : otherIds()) {
            call(*other, "GetItem", {"Appointment", id});
            call(*other, "DeleteItem", {"Appointment"});
        }
    }

    // The other program's view: the entry ids of the collection's appointments.
    QStringList otherIds()
    {
        QStringList ids;
        if (call(*other, "InitItems", {"Appointment", ""}) != "-1")
            return ids;
        for (bool more = call(*other, "GetFirstItem", {"Appointment"}) == "-1"; more;
             more = call(*other, "GetNextItem", {"Appointment"}) == "-1")
            ids << call(*other, "GetAppointmentProperty", {"EntryID"});
        return ids;
    }
    QString otherProperty(const QString& id, const char* name)
    {
        if (call(*other, "GetItem", {"Appointment", id}) != "-1")
            return QStringLiteral("<gone>");
        return call(*other, "GetAppointmentProperty", {QString::fromLatin1(name)});
    }
    QString otherNew(const QString& subject, const QString& start, int minutes = 60)
    {
        call(*other, "CreateItem", {"Appointment"});
        call(*other, "SetAppointmentProperty", {"Subject", subject});
        call(*other, "SetAppointmentProperty", {"Start", start});
        call(*other, "SetAppointmentProperty", {"Duration", QString::number(minutes)});
        EXPECT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
        return call(*other, "GetAppointmentProperty", {"EntryID"});
    }

    // Another program's event put on the server as it wrote it: the lines
    // after its UID and start, at "<uid>.ics". Its entry id.
    QString foreignEvent(zarn::test::ForeignDav& dav, const char* uid, const char* start, const QByteArray& lines)
    {
        EXPECT_EQ(call(*other, "InitItems", {"Appointment", ""}), "-1"); // the collection exists
        const QString href = QStringLiteral("/%1/appointment/%2.ics").arg(zarn::test::kSyncUser, QLatin1String(uid));
        const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\nBEGIN:VEVENT\r\nUID:"
                               + QByteArray(uid) + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start
                               + "\r\nDURATION:PT1H\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
        EXPECT_EQ(dav.request("PUT", href, ics, "Content-Type: text/calendar") / 100, 2);
        return href;
    }

    // One run of the program's synchroniser; the first-run question answered Yes.
    int run(bool forced = false)
    {
        AppointmentSyncClass sync(ctx, *program, 1);
        EXPECT_TRUE(sync.Init());
        if (sync.PreviousSyncDate == 0 && !forced)
            prompts().answer(Button::Yes);
        const int r = forced ? sync.Resynchronise() : sync.Synchronise(true);
        EXPECT_FALSE(prompts().unansweredLeft());
        return r;
    }
    // A run of a second station on the data file, with a store of its own;
    // it shows nothing.
    void runAnotherStation()
    {
        ThreadContext stationB(file.path());
        const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
        prompts().clear();
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        ASSERT_EQ(sync.Synchronise(true), 0);
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    }

    Appointment add(const QString& subject, int32_t date, int32_t time, std::function<void(Appointment&)> set = {})
    {
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = 1;
        a.APPOINTMENTDATE = date;
        a.APPOINTMENTTIME = time;
        a.DURATION = 60;
        a.SUBJECT = subject;
        a.APPOINTMENTTYPE = QStringLiteral("Conference");
        a.CATEGORY = QStringLiteral("Other");
        a.FREQUENCY = 1;
        if (set)
            set(a);
        EXPECT_TRUE(ctx.file<Appointment>().insert(a).isOk());
        return a;
    }
    // A series every Monday from 6 April 2026 at nine, sent by one run.
    Appointment sentWeekly(const QString& subject)
    {
        const Appointment a = add(subject, fromYmd(2026, 4, 6), fromHms(9, 0), [](Appointment& a) {
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = 1;
            a.WEEKDAYMASK = 2;
        });
        EXPECT_EQ(run(), 0);
        return *record(a.AppointmentId);
    }
    // The other program changes a property of the series' occurrence of 13 April.
    void changeOccurrenceThere(const Appointment& series, const char* property, const char* value)
    {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", series.OutlookEntryId}), "-1");
        ASSERT_EQ(call(*other, "GetAppointmentInstance", {"13/04/2026 09:00"}), "-1");
        call(*other, "SetAppointmentProperty", {QString::fromLatin1(property), QString::fromLatin1(value)});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1")
            << call(*other, "GetLastErrorDescription").toStdString();
    }
    // `count` appointments on the days from `first`, sent by one run: their numbers.
    std::vector<int32_t> sent(const QString& subject, int count, int32_t first)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(add(QStringLiteral("%1 %2").arg(subject).arg(i), first + i, fromHms(10, 0)).AppointmentId);
        EXPECT_EQ(run(), 0);
        return ids;
    }
    std::vector<Appointment> records()
    {
        std::vector<Appointment> all;
        EXPECT_TRUE(ctx.file<Appointment>().read(all, Appointment::AppointmentKey).isOk());
        return all;
    }
    std::optional<Appointment> record(int32_t id)
    {
        std::optional<Appointment> a;
        EXPECT_TRUE(ctx.file<Appointment>().fetch(a, Appointment::AppointmentKey, {id}).isOk());
        return a;
    }
    std::vector<AptmntExc> exceptionRows()
    {
        std::vector<AptmntExc> all;
        EXPECT_TRUE(ctx.file<AptmntExc>().readAll(all).isOk());
        return all;
    }
    std::vector<DeletedOutlookItem> deletionRows()
    {
        std::vector<DeletedOutlookItem> all;
        EXPECT_TRUE(ctx.file<DeletedOutlookItem>().readAll(all).isOk());
        return all;
    }

    // The occurrences of a year as (date, start); an all-day one starts at 0.
    using Occurrences = std::set<std::pair<int32_t, int32_t>>;
    static constexpr int kYear = 2026;

    // The diary's occurrences of its user, by the entry id of the series or
    // single appointment they belong to (a replacement's by its series').
    std::map<QString, Occurrences> diaryOccurrences()
    {
        // A row on a day its series does not fall on replaces nothing: the
        // Diary lists its appointment on its own.
        std::map<int32_t, int32_t> seriesOf;
        for (const AptmntExc& x : exceptionRows())
            if (const std::optional<Appointment> series = record(x.APPOINTMENTID);
                x.EXCEPTIONAPPOINTMENTID && series && patternOccursOn(*series, x.ExceptionDate))
                seriesOf[x.EXCEPTIONAPPOINTMENTID] = x.APPOINTMENTID;
        AppointmentQueues lists;
        lists.ResetAppointmentQueueStamps();
        lists.RefreshAppointmentQueues(ctx);
        AppointmentSourceClass source;
        source.BindAppointmentQueues(lists);
        AppointmentInstanceQueue q;
        source.ExpandAppointments(q, 1, fromYmd(kYear, 1, 1), fromYmd(kYear, 12, 31),
                                  AppointmentSourceClass::Occurrences);
        std::map<QString, Occurrences> out;
        for (const AppointmentInstance& i : q) {
            const auto series = seriesOf.find(i.APPOINTMENTID);
            const std::optional<Appointment> owner =
                record(series == seriesOf.end() ? i.APPOINTMENTID : series->second);
            out[owner ? owner->OutlookEntryId : QString()].insert({i.DATE, i.ALLDAYEVENT ? 0 : i.TIME});
        }
        return out;
    }

    // The occurrences of each item as another calendar program reads its
    // iCalendar: the rule expanded by libical, less its excluded dates, with
    // its moved occurrences at their new start.
    std::map<QString, Occurrences> serverOccurrences()
    {
        std::map<QString, Occurrences> out;
        const QString path = m_dir.filePath(QStringLiteral("item.ics"));
        auto at = [](icaltimetype t) {
            return std::pair{fromYmd(t.year, t.month, t.day), t.is_date ? 0 : fromHms(t.hour, t.minute, t.second)};
        };
        const int32_t first = fromYmd(kYear, 1, 1);
        const int32_t last = fromYmd(kYear, 12, 31);
        for (const QString& id : otherIds()) {
            Occurrences& mine = out[id];
            if (call(*other, "GetItem", {"Appointment", id}) != "-1"
                || call(*other, "SaveItemToFile", {"Appointment", path}) != "-1") {
                ADD_FAILURE() << "item " << id.toStdString() << " could not be read";
                continue;
            }
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            icalcomponent* cal = icalparser_parse_string(f.readAll().constData());
            if (!cal) {
                ADD_FAILURE() << "item " << id.toStdString() << " is not iCalendar";
                continue;
            }
            icalcomponent* master = nullptr;
            std::map<int32_t, std::pair<int32_t, int32_t>> moved;
            for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
                 e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
                if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
                    moved[at(icalcomponent_get_recurrenceid(e)).first] = at(icalcomponent_get_dtstart(e));
                else
                    master = e;
            }
            EXPECT_NE(master, nullptr) << id.toStdString();
            const icaltimetype start = master ? icalcomponent_get_dtstart(master) : icaltime_null_time();
            icalproperty* rule = master ? icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) : nullptr;
            if (!rule) {
                if (master && at(start).first >= first && at(start).first <= last)
                    mine.insert(at(start));
                icalcomponent_free(cal);
                continue;
            }
            std::set<int32_t> excluded;
            for (icalproperty* x = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); x;
                 x = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY))
                excluded.insert(at(icalproperty_get_exdate(x)).first);
            icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                const auto [date, time] = at(t);
                if (date > last)
                    break;
                if (excluded.count(date))
                    continue;
                const auto m = moved.find(date);
                const std::pair<int32_t, int32_t> occurrence = m == moved.end() ? std::pair{date, time} : m->second;
                if (occurrence.first >= first && occurrence.first <= last)
                    mine.insert(occurrence);
            }
            icalrecur_iterator_free(it);
            icalcomponent_free(cal);
        }
        QFile::remove(path);
        std::erase_if(out, [](const auto& item) { return item.second.empty(); });
        return out;
    }

    // One line an item: its entry id and its occurrences.
    static std::string described(const std::map<QString, Occurrences>& items)
    {
        QStringList lines;
        for (const auto& [id, occurrences] : items) {
            QString line = id + QLatin1Char(':');
            for (const auto& [date, time] : occurrences)
                line += QLatin1Char(' ') + toQDate(date).toString(QStringLiteral("dd/MM/yyyy"))
                        + (time ? QLatin1Char(' ') + outlookTime(time) : QString());
            lines << line;
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // Nothing lost: every appointment that is not a replacement has one item,
    // every item one appointment, and each appointment's item has the same
    // occurrences over a year.
    void expectOneToOne()
    {
        EXPECT_EQ(described(diaryOccurrences()), described(serverOccurrences()));
        QStringList ids = otherIds();
        std::vector<QString> masters;
        std::set<int32_t> replacements;
        for (const AptmntExc& x : exceptionRows())
            if (const std::optional<Appointment> series = record(x.APPOINTMENTID);
                x.EXCEPTIONAPPOINTMENTID && series && patternOccursOn(*series, x.ExceptionDate))
                replacements.insert(x.EXCEPTIONAPPOINTMENTID);
        for (const Appointment& a : records())
            if (!replacements.count(a.AppointmentId)) {
                EXPECT_FALSE(a.OutlookEntryId.isEmpty()) << a.SUBJECT.toStdString();
                EXPECT_TRUE(ids.removeOne(a.OutlookEntryId)) << a.SUBJECT.toStdString();
            }
        EXPECT_TRUE(ids.isEmpty()) << ids.join(' ').toStdString();
    }

    TempDataFile file;
    ThreadContext ctx;
    std::unique_ptr<Object> program = station(QStringLiteral("mirror-program"));
    std::unique_ptr<Object> other = station(QStringLiteral("mirror-other"));
};

TEST_F(SyncRun, TheFirstRunAsksAndNoStoresNothingThenBothSidesMeetAndASecondRunChangesNothing)
{
    const Appointment weekly = add("Weekly meeting", fromYmd(2026, 1, 12), fromHms(9, 0), [](Appointment& a) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 2;
    });
    const Appointment once = add("Conference", fromYmd(2026, 1, 14), fromHms(14, 0));
    otherNew("Dentist", "20/01/2026 08:30", 30);

    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        prompts().answer(Button::No);
        EXPECT_EQ(sync.Synchronise(true), 0);
        ASSERT_EQ(prompts().messages().size(), 1u);
        EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Synchronise Appointments"));
        EXPECT_TRUE(
            prompts().messages()[0].text.endsWith(QStringLiteral("contact ZARN.||Do you want to synchronise?")));
    }
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"))->date, -1);
    EXPECT_TRUE(record(weekly.AppointmentId)->OutlookEntryId.isEmpty());
    EXPECT_EQ(otherIds().size(), 1);

    prompts().clear();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(prompts().messages().size(), 1u); // the question only
    expectOneToOne();
    EXPECT_EQ(records().size(), 3u);
    const QString weeklyId = record(weekly.AppointmentId)->OutlookEntryId;
    EXPECT_EQ(otherProperty(weeklyId, "IsRecurring"), QStringLiteral("True"));
    EXPECT_EQ(otherProperty(record(once.AppointmentId)->OutlookEntryId, "Subject"), QStringLiteral("Conference"));
    bool dentist = false;
    for (const Appointment& a : records())
        if (a.SUBJECT == QStringLiteral("Dentist")) {
            dentist = true;
            EXPECT_EQ(a.APPOINTMENTDATE, fromYmd(2026, 1, 20));
            EXPECT_EQ(a.APPOINTMENTTIME, fromHms(8, 30));
            EXPECT_EQ(a.DURATION, 30);
            EXPECT_EQ(a.USERCODE, 1);
        }
    EXPECT_TRUE(dentist);

    // Nothing changed anywhere: nothing is written on either side.
    const std::vector<Appointment> before = records();
    prompts().clear();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty());
    const std::vector<Appointment> after = records();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].DateModified, before[i].DateModified) << after[i].SUBJECT.toStdString();
        EXPECT_EQ(after[i].TimeModified, before[i].TimeModified) << after[i].SUBJECT.toStdString();
    }
    expectOneToOne();
}

TEST_F(SyncRun, AChangeOnBothSidesEndsWithTheProgramsValuesAndTheOtherProgramsAlarmKept)
{
    Appointment a = add("Call client", fromYmd(2026, 2, 2), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    a = *record(a.AppointmentId);
    const QString id = a.OutlookEntryId;

    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Their subject"});
    call(*other, "SetAppointmentProperty", {"ReminderSet", "True"});
    call(*other, "SetAppointmentProperty", {"ReminderMinutesBeforeStart", "20"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    a.SUBJECT = QStringLiteral("Our subject");
    ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(record(a.AppointmentId)->SUBJECT, QStringLiteral("Our subject"));
    EXPECT_EQ(otherProperty(id, "Subject"), QStringLiteral("Our subject"));
    EXPECT_EQ(otherProperty(id, "ReminderSet"), QStringLiteral("True"));
    EXPECT_EQ(otherProperty(id, "ReminderMinutesBeforeStart"), QStringLiteral("20"));

    // Changed only there: it comes in.
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Start", "03/02/2026 11:15"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(record(a.AppointmentId)->APPOINTMENTDATE, fromYmd(2026, 2, 3));
    EXPECT_EQ(record(a.AppointmentId)->APPOINTMENTTIME, fromHms(11, 15));
    expectOneToOne();
}

TEST_F(SyncRun, DeletionsTravelBothWaysAndADeletionWinsOverAChange)
{
    Appointment series = add("Weekly meeting", fromYmd(2026, 3, 2), fromHms(9, 0), [](Appointment& a) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 2;
    });
    Appointment single = add("Hearing", fromYmd(2026, 3, 4), fromHms(10, 0));
    Appointment theirs = add("Lunch", fromYmd(2026, 3, 5), fromHms(12, 0));
    ASSERT_EQ(run(), 0);
    series = *record(series.AppointmentId);
    single = *record(single.AppointmentId);
    theirs = *record(theirs.AppointmentId);

    // Deleted here, changed there: the deletion wins.
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", single.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Hearing moved"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    ASSERT_TRUE(ctx.relate<Appointment>().remove(series).isOk());
    ASSERT_TRUE(ctx.relate<Appointment>().remove(single).isOk());
    // Deleted there, changed here: the deletion wins too.
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", theirs.OutlookEntryId}), "-1");
    ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
    theirs.SUBJECT = QStringLiteral("Lunch with the clerk");
    ASSERT_TRUE(ctx.file<Appointment>().update(theirs).isOk());

    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(otherIds().isEmpty()) << otherIds().join(' ').toStdString();
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(deletionRows().empty());
    expectOneToOne();
}

TEST_F(SyncRun, AnOccurrenceMovedThereBecomesOneReplacementReusedWhenMovedAgain)
{
    const Appointment series = sentWeekly("Weekly meeting");
    auto moveThere = [&](const char* to) { changeOccurrenceThere(series, "Start", to); };
    moveThere("14/04/2026 15:00");
    ASSERT_EQ(run(), 0);
    std::vector<AptmntExc> rows = exceptionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].APPOINTMENTID, series.AppointmentId);
    EXPECT_EQ(rows[0].ExceptionDate, fromYmd(2026, 4, 13));
    const int32_t replacement = rows[0].EXCEPTIONAPPOINTMENTID;
    ASSERT_NE(replacement, 0);
    EXPECT_EQ(record(replacement)->APPOINTMENTDATE, fromYmd(2026, 4, 14));
    EXPECT_EQ(record(replacement)->APPOINTMENTTIME, fromHms(15, 0));
    EXPECT_EQ(record(replacement)->SUBJECT, QStringLiteral("Weekly meeting"));

    moveThere("15/04/2026 16:00");
    ASSERT_EQ(run(), 0);
    rows = exceptionRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].EXCEPTIONAPPOINTMENTID, replacement);
    EXPECT_EQ(record(replacement)->APPOINTMENTDATE, fromYmd(2026, 4, 15));
    EXPECT_EQ(records().size(), 2u);
    expectOneToOne();
}

// A replacement with no category or type of its own takes the phone's
// Location of its occurrence and keeps them empty: its series' only fill
// a replacement made now.
TEST_F(SyncRun, AReplacementTakesThePhonesLocationAndKeepsItsOwnCategoryAndType)
{
    const Appointment series = sentWeekly("Weekly mention");
    changeOccurrenceThere(series, "Start", "14/04/2026 15:00");
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(exceptionRows().size(), 1u);
    const int32_t replacement = exceptionRows().front().EXCEPTIONAPPOINTMENTID;
    ASSERT_NE(replacement, 0);
    Appointment own = *record(replacement);
    own.CATEGORY.clear();
    own.APPOINTMENTTYPE.clear();
    ASSERT_TRUE(ctx.file<Appointment>().update(own).isOk());
    ASSERT_EQ(run(), 0);

    changeOccurrenceThere(series, "Location", "Phone's court 2");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    const Appointment now = *record(replacement);
    EXPECT_EQ(now.LOCATION, QStringLiteral("Phone's court 2"));
    EXPECT_EQ(now.CATEGORY, QString());
    EXPECT_EQ(now.APPOINTMENTTYPE, QString());
    expectOneToOne();
}

// The diary's weekly meeting with a removed and a moved occurrence shows the
// same dates in the other program, and so does one removed afterwards.
TEST_F(SyncRun, ASeriesGoesWithItsRemovedAndMovedOccurrences)
{
    Appointment series = add("Weekly meeting", fromYmd(2026, 7, 6), fromHms(9, 0), [](Appointment& a) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 2;
    });
    auto except = [&](int32_t date, int32_t replacement) {
        AptmntExc x = ctx.file<AptmntExc>().prime();
        x.APPOINTMENTID = series.AppointmentId;
        x.ExceptionDate = date;
        x.APPOINTMENTREMOVED = replacement ? 0 : 1;
        x.EXCEPTIONAPPOINTMENTID = replacement;
        x.USERCODE = 1;
        ASSERT_TRUE(ctx.file<AptmntExc>().insert(x).isOk());
    };
    except(fromYmd(2026, 7, 13), 0);
    const Appointment moved = add("Weekly meeting", fromYmd(2026, 7, 21), fromHms(15, 0));
    except(fromYmd(2026, 7, 20), moved.AppointmentId);
    ASSERT_EQ(run(), 0);

    const QString id = record(series.AppointmentId)->OutlookEntryId;
    auto occurrence = [&](const char* at) {
        if (call(*other, "GetItem", {"Appointment", id}) != "-1")
            return QStringLiteral("<no series>");
        if (call(*other, "GetAppointmentInstance", {QString::fromLatin1(at)}) != "-1")
            return QStringLiteral("<none>");
        return call(*other, "GetAppointmentProperty", {"Start"});
    };
    EXPECT_EQ(occurrence("06/07/2026 09:00"), QStringLiteral("06/07/2026 09:00:00"));
    EXPECT_EQ(occurrence("13/07/2026 09:00"), QStringLiteral("<none>"));
    EXPECT_EQ(occurrence("20/07/2026 09:00"), QStringLiteral("21/07/2026 15:00:00"));
    EXPECT_EQ(occurrence("27/07/2026 09:00"), QStringLiteral("27/07/2026 09:00:00"));
    expectOneToOne();

    except(fromYmd(2026, 7, 27), 0); // removed here after it was sent
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(occurrence("27/07/2026 09:00"), QStringLiteral("<none>"));
    EXPECT_EQ(occurrence("20/07/2026 09:00"), QStringLiteral("21/07/2026 15:00:00"));
    EXPECT_TRUE(deletionRows().empty());
    EXPECT_EQ(exceptionRows().size(), 3u);
    expectOneToOne();
}

// A replacement left on a day its series no longer falls on (the pattern was
// changed after it was made) is in the Diary on its own, and travels as an
// item of its own: sent, changed there and deleted here like any other.
TEST_F(SyncRun, AReplacementOfADayTheSeriesDoesNotFallOnTravelsOnItsOwn)
{
    Appointment series = add("Weekly meeting", fromYmd(2026, 11, 2), fromHms(9, 0), [](Appointment& a) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 2; // Mondays
    });
    Appointment left = add("Weekly meeting", fromYmd(2026, 11, 11), fromHms(15, 0));
    AptmntExc x = ctx.file<AptmntExc>().prime();
    x.APPOINTMENTID = series.AppointmentId;
    x.ExceptionDate = fromYmd(2026, 11, 10); // a Tuesday
    x.EXCEPTIONAPPOINTMENTID = left.AppointmentId;
    x.USERCODE = 1;
    ASSERT_TRUE(ctx.file<AptmntExc>().insert(x).isOk());

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString(); // the question only
    series = *record(series.AppointmentId);
    left = *record(left.AppointmentId);
    ASSERT_FALSE(left.OutlookEntryId.isEmpty());
    EXPECT_NE(left.OutlookEntryId, series.OutlookEntryId);
    EXPECT_EQ(otherProperty(left.OutlookEntryId, "Start"), QStringLiteral("11/11/2026 15:00:00"));
    expectOneToOne();

    ASSERT_EQ(call(*other, "GetItem", {"Appointment", left.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Weekly meeting, moved"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(left.AppointmentId)->SUBJECT, QStringLiteral("Weekly meeting, moved"));
    EXPECT_EQ(records().size(), 2u);
    expectOneToOne();

    ASSERT_TRUE(ctx.relate<Appointment>().remove(*record(left.AppointmentId)).isOk());
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(left.OutlookEntryId, "Subject"), QStringLiteral("<gone>"));
    EXPECT_TRUE(deletionRows().empty());
    expectOneToOne();
}

// A user without the Diary's rights takes nothing from the server that the
// rights forbid, and hears which items were left.
TEST_F(SyncRun, ChangesFromTheServerStayWithinTheUsersDiaryRights)
{
    Appointment mine = add("Hearing", fromYmd(2026, 8, 3), fromHms(10, 0));
    Appointment gone = add("Lunch", fromYmd(2026, 8, 4), fromHms(12, 0));
    ASSERT_EQ(run(), 0);
    mine = *record(mine.AppointmentId);
    gone = *record(gone.AppointmentId);
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", mine.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Hearing moved"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", gone.OutlookEntryId}), "-1");
    ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
    otherNew("Dentist", "05/08/2026 08:30", 30);

    AppointmentSyncClass sync(ctx, *program, 1);
    ASSERT_TRUE(sync.Init());
    sync.setRights({false, false, false});
    prompts().clear();
    EXPECT_EQ(sync.Synchronise(true), 0);
    QStringList shown = prompts().shown();
    shown.sort();
    ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("to add appointments in the Diary, so \"Dentist\"")));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("to change appointments in the Diary, so \"Hearing moved\"")));
    EXPECT_TRUE(shown[2].contains(QStringLiteral("to delete appointments in the Diary, so \"Lunch\"")));
    EXPECT_EQ(records().size(), 2u);
    EXPECT_EQ(record(mine.AppointmentId)->SUBJECT, QStringLiteral("Hearing"));
}

// A change from the server that the data file would not take (another
// station held it for writing) is not lost: the run keeps its stamp, so the
// next run reads the change again.
TEST_F(SyncRun, AChangeTheDataFileRefusedIsTakenByTheNextRun)
{
    Appointment a = add("Hearing", fromYmd(2026, 9, 7), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    a = *record(a.AppointmentId);
    const std::optional<ChangeStamp> firstStamp = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", a.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Hearing moved"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    // Another program holds the file for writing through a connection of its
    // own while the run reads the change, and lets go before the run ends.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.path().toUtf8().constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto letGo = [&] {
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
            holder = nullptr;
        }
    };
    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        sync.setStatusLine([&](int line, const QString& text) {
            if (line == 1 && text == QStringLiteral("Synchronising New Appointments"))
                letGo();
        });
        prompts().clear();
        EXPECT_EQ(sync.Synchronise(true), 0);
        letGo();
    }
    EXPECT_EQ(prompts().shown().size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(a.AppointmentId)->SUBJECT, QStringLiteral("Hearing"));
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), firstStamp);

    prompts().clear();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(a.AppointmentId)->SUBJECT, QStringLiteral("Hearing moved"));
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), firstStamp);
}

// Another station's user saves one appointment and deletes another after the
// run has read them and before it stores their entry ids.
TEST_F(SyncRun, AnAppointmentSavedOrDeletedDuringTheRunKeepsOneItemWithTheChange)
{
    Appointment busy = add("Hearing", fromYmd(2026, 5, 4), fromHms(10, 0));
    const Appointment dropped = add("Lunch", fromYmd(2026, 5, 5), fromHms(12, 0));
    ThreadContext user(file.path());
    prompts().answer(Button::Yes);
    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        sync.setStatusLine([&](int line, const QString& text) {
            if (line != 2)
                return;
            std::optional<Appointment> a;
            if (text == QStringLiteral("Creating Hearing")) {
                ASSERT_TRUE(user.file<Appointment>().fetch(a, Appointment::AppointmentKey, {busy.AppointmentId}));
                a->SUBJECT = QStringLiteral("Hearing adjourned");
                ASSERT_TRUE(user.file<Appointment>().update(*a).isOk());
            } else if (text == QStringLiteral("Creating Lunch")) {
                ASSERT_TRUE(user.file<Appointment>().fetch(a, Appointment::AppointmentKey, {dropped.AppointmentId}));
                ASSERT_TRUE(user.relate<Appointment>().remove(*a).isOk());
            }
        });
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    EXPECT_FALSE(prompts().unansweredLeft());
    busy = *record(busy.AppointmentId);
    EXPECT_EQ(busy.SUBJECT, QStringLiteral("Hearing adjourned"));
    ASSERT_FALSE(busy.OutlookEntryId.isEmpty());
    EXPECT_EQ(otherIds(), QStringList{busy.OutlookEntryId});
    // The record is read again as its item's address is stored: the change goes with it.
    EXPECT_EQ(otherProperty(busy.OutlookEntryId, "Subject"), QStringLiteral("Hearing adjourned"));

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(busy.OutlookEntryId, "Subject"), QStringLiteral("Hearing adjourned"));
    expectOneToOne();
}

TEST_F(SyncRun, AServerGoneHalfWayLosesNothingAndTheNextRunCompletes)
{
    RestartableRadicale own;
    ASSERT_TRUE(own.running()) << own.failure().toStdString();
    repoint(*program, own.url(), QStringLiteral("own-program"));
    repoint(*other, own.url(), QStringLiteral("own-other"));

    Appointment series = add("Weekly meeting", fromYmd(2026, 6, 1), fromHms(9, 0), [](Appointment& a) {
        a.FREQUENCY = 3;
        a.WEEKFREQUENCY = 1;
        a.WEEKDAYMASK = 2;
    });
    Appointment single = add("Hearing", fromYmd(2026, 6, 3), fromHms(10, 0));
    Appointment theirs = add("Lunch", fromYmd(2026, 6, 4), fromHms(12, 0));
    ASSERT_EQ(run(), 0);
    const std::optional<ChangeStamp> firstStamp = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));
    series = *record(series.AppointmentId);
    single = *record(single.AppointmentId);
    theirs = *record(theirs.AppointmentId);

    ASSERT_TRUE(ctx.relate<Appointment>().remove(single).isOk());
    series.SUBJECT = QStringLiteral("Weekly meeting, room 2");
    ASSERT_TRUE(ctx.file<Appointment>().update(series).isOk());
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", theirs.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Lunch with the clerk"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        sync.setStatusLine([&](int line, const QString& text) {
            if (line == 1 && text == QStringLiteral("Synchronising Deleted Appointments"))
                own.stop();
        });
        prompts().answer(Button::No); // "Init Outlook": try again? No
        prompts().answer(Button::No);
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("Init Outlook|")).size(), 2)
        << prompts().shown().join('\n').toStdString();
    prompts().clear();
    EXPECT_EQ(deletionRows().size(), 1u);
    EXPECT_EQ(record(series.AppointmentId)->OutlookEntryId, series.OutlookEntryId);
    EXPECT_EQ(record(theirs.AppointmentId)->OutlookEntryId, theirs.OutlookEntryId);
    EXPECT_EQ(record(theirs.AppointmentId)->SUBJECT, QStringLiteral("Lunch"));
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), firstStamp);

    ASSERT_TRUE(own.restart()) << own.failure().toStdString();
    repoint(*program, own.url(), QStringLiteral("own-program"));
    repoint(*other, own.url(), QStringLiteral("own-other"));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(deletionRows().empty());
    EXPECT_EQ(otherProperty(single.OutlookEntryId, "Subject"), QStringLiteral("<gone>"));
    EXPECT_EQ(otherProperty(series.OutlookEntryId, "Subject"), QStringLiteral("Weekly meeting, room 2"));
    EXPECT_EQ(record(theirs.AppointmentId)->SUBJECT, QStringLiteral("Lunch with the clerk"));
    expectOneToOne();
}

// An item gone from the server without a word of it (its deletion never
// reported) while its record changed: the user creates it again, skips it
// (it stays as it is for another run), or stops the run's sending.
struct GoneCase {
    const char* name;
    std::vector<int> answers; // 1 Create, 2 Skip, 3 Stop, for the first and the second record
    bool firstSent;
    bool secondSent;
};

void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class GoneItem : public SyncRun, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneItem, IsCreatedSkippedOrStopsTheRun)
{
    const GoneCase& c = GetParam();
    Appointment first = add("Hearing", fromYmd(2026, 9, 1), fromHms(10, 0));
    Appointment second = add("Mention", fromYmd(2026, 9, 2), fromHms(11, 0));
    ASSERT_EQ(run(), 0);
    first = *record(first.AppointmentId);
    second = *record(second.AppointmentId);
    for (Appointment* a : {&first, &second}) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", a->OutlookEntryId}), "-1");
        ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
        a->SUBJECT += QStringLiteral(", moved");
        ASSERT_TRUE(ctx.file<Appointment>().update(*a).isOk());
    }

    AppointmentSyncClass sync(ctx, *program, 1);
    ASSERT_TRUE(sync.Init());
    sync.DontSyncDeletedOutlook = true; // the server's report of the deletions is never read
    prompts().clear();
    for (int answer : c.answers)
        prompts().answer(answer);
    EXPECT_EQ(sync.Synchronise(true), 0);
    EXPECT_FALSE(prompts().unansweredLeft());
    ASSERT_EQ(prompts().messages().size(), c.answers.size());
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Update Appointment"));
    EXPECT_EQ(prompts().messages()[0].customButtons, QStringLiteral("Create|Skip|Stop"));
    EXPECT_TRUE(prompts().messages()[0].text.contains(QStringLiteral("(Hearing, moved)")));

    auto check = [&](const Appointment& before, bool sent) {
        const Appointment after = *record(before.AppointmentId);
        if (sent) {
            EXPECT_NE(after.OutlookEntryId, before.OutlookEntryId) << before.SUBJECT.toStdString();
            EXPECT_EQ(otherProperty(after.OutlookEntryId, "Subject"), before.SUBJECT);
        } else {
            EXPECT_EQ(after.OutlookEntryId, before.OutlookEntryId) << before.SUBJECT.toStdString();
        }
    };
    check(first, c.firstSent);
    check(second, c.secondSent);
    EXPECT_EQ(otherIds().size(), int(c.firstSent) + int(c.secondSent));
    if (c.firstSent && c.secondSent)
        expectOneToOne();
}

INSTANTIATE_TEST_SUITE_P(SyncRun, GoneItem,
                         ::testing::Values(GoneCase{"Create", {1, 1}, true, true},
                                           GoneCase{"Skip", {2, 1}, false, true}, GoneCase{"Stop", {3}, false, false}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return info.param.name; });

// Passes every message to the test's recorder, doing something first when
// one with the title is shown.
class OnMessage final : public Prompt {
public:
    OnMessage(Prompt& next, QString title, std::function<void()> act)
        : m_next(next), m_title(std::move(title)), m_act(std::move(act))
    {}
    int message(const PromptMessage& m) override
    {
        if (m.title == m_title)
            m_act();
        return m_next.message(m);
    }
    QString chooseFile(const FileChoice& c) override { return m_next.chooseFile(c); }

private:
    Prompt& m_next;
    QString m_title;
    std::function<void()> m_act;
};

// The server goes away as the run starts reading it and is back when the
// user answers "Init Outlook" with Yes: the run reads it again and completes.
TEST_F(SyncRun, AServerBackWhenInitOutlookIsAnsweredYesLetsTheRunComplete)
{
    RestartableRadicale own;
    ASSERT_TRUE(own.running()) << own.failure().toStdString();
    repoint(*program, own.url(), QStringLiteral("own-program"));
    repoint(*other, own.url(), QStringLiteral("own-other"));
    Appointment a = add("Hearing", fromYmd(2026, 10, 5), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    a = *record(a.AppointmentId);
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", a.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Hearing moved"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    std::unique_ptr<Prompt> recorder =
        installPrompt(std::make_unique<OnMessage>(prompts(), QStringLiteral("Init Outlook"), [&] {
            ASSERT_TRUE(own.restart()) << own.failure().toStdString();
            repoint(*program, own.url(), QStringLiteral("own-program"));
        }));
    int32_t started = 0;
    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        sync.setStatusLine([&](int line, const QString& text) {
            if (line == 1 && text == QStringLiteral("Synchronising Deleted Outlook Appointments"))
                own.stop();
        });
        prompts().answer(Button::Yes);
        EXPECT_EQ(sync.Synchronise(true), 0);
        started = sync.CurrentSyncDate;
        EXPECT_EQ(sync.PreviousSyncDate, started); // the run completed
    }
    installPrompt(std::move(recorder));
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("Init Outlook|")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(a.AppointmentId)->SUBJECT, QStringLiteral("Hearing moved"));
    EXPECT_EQ(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"))->date, started);

    repoint(*other, own.url(), QStringLiteral("own-other"));
    const Appointment before = *record(a.AppointmentId);
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(a.AppointmentId)->TimeModified, before.TimeModified);
    expectOneToOne();
}

// What the data file holds, every table's rows as text, read through a
// connection of SQLite's own.
QStringList dataRows(const QString& path)
{
    QStringList rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        const QByteArray sql = "SELECT * FROM \"" + t.toUtf8() + "\"";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row = t;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row += QLatin1Char('|')
                       + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_blob(st, i)),
                                           sqlite3_column_bytes(st, i));
            rows << row;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    rows.sort();
    return rows;
}

// The server's stored items, by path (its own caches left out).
std::map<QString, QByteArray> serverFiles(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/.Radicale.cache")) || path.contains(QStringLiteral(".lock")))
            continue;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        out[path] = f.readAll();
    }
    return out;
}

using zarn::test::CuttingProxy;
using Spoil = CuttingProxy::Spoil;
using SpoilRequest = CuttingProxy::Request;

// A run through the proxy whose "Init Outlook" questions (asked when an
// answer could not be used) are answered No.
int runGivingUp(ThreadContext& ctx, Object& program)
{
    std::unique_ptr<Prompt> recorder = installPrompt(
        std::make_unique<OnMessage>(prompts(), QStringLiteral("Init Outlook"), [] { prompts().answer(Button::No); }));
    AppointmentSyncClass sync(ctx, program, 1);
    EXPECT_TRUE(sync.Init());
    const int r = sync.Synchronise(true);
    installPrompt(std::move(recorder));
    return r;
}

// A listing cut in half after a refused token, or leaving out items the
// server still holds, a cut sync report or multiget, a sync report that is
// no XML and a server error half-way: none deletes, marks or stamps
// anything, each names the answer that failed, and the next good run finds
// every appointment with its link, and the phone's new one.
TEST_F(SyncRun, ASpoiltAnswerLeavesTheDataFileAndTheServerAsTheyWere)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    const std::vector<int32_t> ids = sent(QStringLiteral("Matter"), 10, fromYmd(2026, 3, 2));
    // A change there, so that the next run fetches an item.
    const QString changed = record(ids[3])->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", changed}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Changed there"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    otherNew(QStringLiteral("Phone new"), outlookDate(fromYmd(2026, 3, 20)) + " 14:00");

    struct Case {
        const char* name;
        CuttingProxy::Rule rule;
        const char* named; // in the run's messages
    };
    const Case cases[] = {
        {"a listing cut in half",
         [](const SpoilRequest& r) {
             return r.syncReport() ? Spoil::RefuseToken : r.listing() ? Spoil::Cut : Spoil::None;
         },
         "the listing of"},
        {"a listing leaving out every other item",
         [](const SpoilRequest& r) {
             return r.syncReport() ? Spoil::RefuseToken : r.listing() ? Spoil::Thin : Spoil::None;
         },
         "the listing of"},
        {"a cut sync report", [](const SpoilRequest& r) { return r.syncReport() ? Spoil::Cut : Spoil::None; },
         "the sync report of"},
        {"a cut multiget", [](const SpoilRequest& r) { return r.multiget() ? Spoil::Cut : Spoil::None; },
         "the multiget of"},
        {"a sync report that is no XML",
         [](const SpoilRequest& r) { return r.syncReport() ? Spoil::NotXml : Spoil::None; }, "the sync report of"},
        {"a server error half-way",
         [](const SpoilRequest& r) { return r.multiget() ? Spoil::ServerError : Spoil::None; },
         "The server answered 500 to REPORT"},
    };
    const QStringList rows = dataRows(file.path());
    const std::map<QString, QByteArray> items = serverFiles(server->storageFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy.setRule(c.rule);
        const int spoilt = proxy.spoilt();
        prompts().clear();
        EXPECT_EQ(runGivingUp(ctx, *program), 0);
        EXPECT_GT(proxy.spoilt(), spoilt);
        EXPECT_EQ(dataRows(file.path()), rows);
        EXPECT_TRUE(serverFiles(server->storageFolder()) == items);
        EXPECT_FALSE(prompts().shown().filter(QString::fromLatin1(c.named)).isEmpty())
            << prompts().shown().join('\n').toStdString();
    }

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(records().size(), ids.size() + 1);
    for (const int32_t id : ids)
        EXPECT_FALSE(record(id)->OutlookEntryId.isEmpty());
    EXPECT_EQ(record(ids[3])->SUBJECT, QStringLiteral("Changed there"));
    EXPECT_EQ(records().back().SUBJECT, QStringLiteral("Phone new"));
    expectOneToOne();
}

// Twenty runs through a proxy that spoils answers at random, and drops the
// answers to saves the server made, with changes and new appointments on
// both sides between them: no appointment is lost or made twice, and once
// the answers are sound again both sides meet.
TEST_F(SyncRun, TwentyRunsThroughAProxySpoilingAtRandomLoseAndDuplicateNothing)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    const std::vector<int32_t> ids = sent(QStringLiteral("Hearing"), 12, fromYmd(2026, 5, 1));
    std::vector<int32_t> ours; // made in the diary between runs

    std::mt19937 random(77);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // A sync report is refused one time in four (a listing follows) and
        // spoilt one in four; a listing or multiget is spoilt four in five;
        // a save's answer is lost one time in three.
        proxy.setRule([&random](const SpoilRequest& r) {
            const Spoil spoils[] = {Spoil::None, Spoil::Cut, Spoil::NotXml, Spoil::ServerError, Spoil::Thin};
            if (r.put())
                return random() % 3 == 0 ? Spoil::Dropped : Spoil::None;
            if (r.syncReport()) {
                const unsigned pick = random() % 8;
                return pick < 2 ? Spoil::RefuseToken : pick < 4 ? spoils[1 + pick % 3] : Spoil::None;
            }
            if (!r.listing() && !r.multiget())
                return Spoil::None;
            // A multiget short of entries, whole as XML, is checked by the hrefs it was asked for.
            return spoils[random() % std::size(spoils)];
        });
        Appointment mine = *record(ids[size_t(round) % ids.size()]);
        mine.LOCATION = QStringLiteral("Room %1").arg(round);
        ASSERT_TRUE(ctx.file<Appointment>().update(mine).isOk());
        const QString theirs = record(ids[size_t(round + 5) % ids.size()])->OutlookEntryId;
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", theirs}), "-1");
        call(*other, "SetAppointmentProperty", {"Subject", QStringLiteral("Hearing, round %1").arg(round)});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
        ours.push_back(
            add(QStringLiteral("Zarn new %1").arg(round), fromYmd(2026, 6, 1) + round, fromHms(11, 0)).AppointmentId);
        otherNew(QStringLiteral("Phone new %1").arg(round), outlookDate(fromYmd(2026, 7, 1) + round) + " 14:00");

        prompts().clear();
        EXPECT_EQ(runGivingUp(ctx, *program), 0);
        for (const std::vector<int32_t>* made : {&ids, const_cast<const std::vector<int32_t>*>(&ours)})
            for (const int32_t id : *made)
                ASSERT_TRUE(record(id)) << "appointment " << id << " lost";
        // Nothing is made twice: at most what each side made.
        const size_t most = ids.size() + 2 * size_t(round + 1);
        EXPECT_LE(records().size(), most);
        EXPECT_LE(size_t(otherIds().size()), most);
    }
    EXPECT_GT(proxy.spoilt(), 10);
    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    // Every appointment of either side once, linked, on both sides.
    EXPECT_EQ(records().size(), ids.size() + 40);
    std::set<QString> subjects;
    for (const Appointment& a : records())
        EXPECT_TRUE(subjects.insert(a.SUBJECT).second) << a.SUBJECT.toStdString() << " twice";
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(subjects.count(QStringLiteral("Zarn new %1").arg(round))) << round;
        EXPECT_TRUE(subjects.count(QStringLiteral("Phone new %1").arg(round))) << round;
    }
    expectOneToOne();
}

// The server stores a new appointment and its answer never arrives: the
// record holds the address chosen for it, and the next run links the item
// there instead of making a second one.
TEST_F(SyncRun, ANewAppointmentWhoseSaveAnswerIsLostIsLinkedByTheNextRun)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment a = add("Answer lost", fromYmd(2026, 2, 9), fromHms(10, 0));
    proxy.setRule([](const SpoilRequest& r) { return r.put() ? Spoil::Dropped : Spoil::None; });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherIds().size(), 1);
    EXPECT_FALSE(record(a.AppointmentId)->OutlookEntryId.isEmpty());

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(records().size(), 1u);
    expectOneToOne();
}

// A run killed while it sends new appointments, then a normal run: every
// appointment has one item, none twice, on either side.
TEST_F(SyncRun, ARunKilledWhileSendingLeavesNoDuplicateAfterTheNextRun)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0);
    for (int i = 0; i < 6; ++i)
        add(QStringLiteral("Bulk %1").arg(i), fromYmd(2026, 2, 16) + i, fromHms(9, 0));

    // The third upload reaches the server after the run is killed.
    QProcess runner;
    std::atomic<qint64> pid{0};
    std::atomic<int> puts{0};
    proxy.setRule([&](const SpoilRequest& r) {
        if (r.put() && ++puts == 3 && pid)
            ::kill(pid_t(pid.load()), SIGKILL);
        return Spoil::None;
    });
    runner.start(QStringLiteral(ZARN_SYNC_RUNNER),
                 {file.path(), proxy.url(), m_dir.filePath(QStringLiteral("mirror-runner"))});
    ASSERT_TRUE(runner.waitForStarted(60000)) << runner.errorString().toStdString();
    pid = runner.processId();
    ASSERT_TRUE(runner.waitForFinished(120000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit) << runner.readAllStandardError().toStdString();
    EXPECT_GE(puts.load(), 3);

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(records().size(), 6u);
    EXPECT_EQ(otherIds().size(), 6);
    expectOneToOne();
}

// A run killed after it linked an appointment to its new address and before
// the save left: the station's reservation outlives the process, so its next
// run makes the item there unasked, once.
TEST_F(SyncRun, ARunKilledBeforeASaveLeftMakesTheItemUnaskedAtItsNextRun)
{
    CuttingProxy proxy(server->port());
    const QString mirror = QStringLiteral("mirror-runner");
    const std::unique_ptr<Object> runnerStore = station(proxy.url(), mirror);
    {
        AppointmentSyncClass first(ctx, *runnerStore, 1);
        ASSERT_TRUE(first.Init());
        prompts().answer(Button::Yes);
        ASSERT_EQ(first.Synchronise(true), 0);
    }
    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("Bulk %1").arg(i), fromYmd(2026, 2, 16) + i, fromHms(9, 0));

    // The second upload never reaches the server: the run is killed first.
    QProcess runner;
    std::atomic<qint64> pid{0};
    std::atomic<int> puts{0};
    proxy.setRule([&](const SpoilRequest& r) {
        if (r.put() && ++puts == 2 && pid) {
            ::kill(pid_t(pid.load()), SIGKILL);
            return Spoil::Full;
        }
        return Spoil::None;
    });
    runner.start(QStringLiteral(ZARN_SYNC_RUNNER), {file.path(), proxy.url(), m_dir.filePath(mirror)});
    ASSERT_TRUE(runner.waitForStarted(60000)) << runner.errorString().toStdString();
    pid = runner.processId();
    ASSERT_TRUE(runner.waitForFinished(120000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit) << runner.readAllStandardError().toStdString();
    ASSERT_EQ(otherIds().size(), 1);

    proxy.setRule({});
    prompts().clear();
    {
        AppointmentSyncClass next(ctx, *runnerStore, 1);
        ASSERT_TRUE(next.Init());
        EXPECT_EQ(next.Synchronise(true), 0);
    }
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(records().size(), 3u);
    expectOneToOne();
}

// Station A links three appointments; the phone deletes them; station B
// (the same data file, a mirror of its own made new) synchronises: a missing
// item that B never reserved is made again only when the user says so, a
// Re-Sync and a run after a change here alike, and A's next run deletes the
// records as the phone did.
TEST_F(SyncRun, AStationWithAFreshMirrorAsksBeforeBringingBackWhatThePhoneDeleted)
{
    const std::vector<int32_t> ids = sent(QStringLiteral("Hearing"), 3, fromYmd(2026, 3, 2));
    for (const int32_t id : ids) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(id)->OutlookEntryId}), "-1");
        ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
    }
    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
    auto asked = [] {
        return prompts().shown().filter(QStringLiteral("ZARN was unable to locate the Appointment (Hearing")).size();
    };

    prompts().clear();
    for (int i = 0; i < 3; ++i)
        prompts().answer(2); // Skip
    {
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Resynchronise(), 0);
    }
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(asked(), 3) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(otherIds().isEmpty());

    Appointment changed = *record(ids[0]);
    changed.LOCATION = QStringLiteral("Court 4");
    ASSERT_TRUE(ctx.file<Appointment>().update(changed).isOk());
    prompts().clear();
    prompts().answer(2); // Skip
    {
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
    }
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_EQ(asked(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(otherIds().isEmpty());

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(otherIds().isEmpty());
}

// Two stations on one data file, each with its own mirror. B changes an
// appointment's Location and synchronises; on A a Note is typed and A's
// save is refused (500). A keeps the Note, as its message says, and the
// next run sends it beside B's Location.
TEST_F(SyncRun, ANoteWhoseSaveWasRefusedIsKeptAndSentBesideAnotherStationsLocation)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment x = add("Case conference", fromYmd(2026, 4, 6), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(x.AppointmentId)->OutlookEntryId;
    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
    const auto runB = [&] {
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
    };
    runB();
    std::optional<Appointment> onB;
    ASSERT_TRUE(stationB.file<Appointment>().fetch(onB, Appointment::AppointmentKey, {x.AppointmentId}).isOk() && onB);
    onB->LOCATION = QStringLiteral("Chambers, level 3");
    ASSERT_TRUE(stationB.file<Appointment>().update(*onB).isOk());
    runB();
    ASSERT_EQ(otherProperty(id, "Location"), QStringLiteral("Chambers, level 3"));

    Appointment onA = *record(x.AppointmentId);
    onA.Note = QStringLiteral("Bring the draft orders");
    ASSERT_TRUE(ctx.file<Appointment>().update(onA).isOk());
    onA = *record(x.AppointmentId);
    proxy.setRule([](const SpoilRequest& r) { return r.put() ? Spoil::ServerError : Spoil::None; });
    prompts().clear();
    {
        // The run starts after the Note was typed, even within its hundredth.
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        sync.setClock([&] { return std::pair<int32_t, int32_t>{onA.DateModified, onA.TimeModified + 1}; });
        ASSERT_EQ(sync.Synchronise(true), 0);
    }
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("Zarn keeps them and sends them again")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(x.AppointmentId)->Note, QStringLiteral("Bring the draft orders"));
    EXPECT_EQ(record(x.AppointmentId)->LOCATION, QStringLiteral("Chambers, level 3"));

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(otherProperty(id, "Body"), QStringLiteral("Bring the draft orders"));
    EXPECT_EQ(otherProperty(id, "Location"), QStringLiteral("Chambers, level 3"));
    EXPECT_EQ(record(x.AppointmentId)->Note, QStringLiteral("Bring the draft orders"));
    expectOneToOne();
}

// The phone deletes one of two linked appointments and both are changed
// here; a station whose mirror never saw them is asked about the first and
// the user stops: the other keeps what was typed, and the next run sends it.
TEST_F(SyncRun, StopAtTheQuestionKeepsAnotherChangedAppointmentForTheNextRun)
{
    const std::vector<int32_t> ids = sent(QStringLiteral("GUI"), 2, fromYmd(2026, 4, 13));
    const int32_t gone = ids[0], kept = ids[1];
    const QString keptId = record(kept)->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(gone)->OutlookEntryId}), "-1");
    ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
    for (const int32_t id : ids) {
        Appointment a = *record(id);
        a.LOCATION = QStringLiteral("Typed for %1").arg(a.SUBJECT);
        ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());
    }
    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
    const auto runB = [&](int answer) {
        prompts().clear();
        prompts().answer(answer);
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
        EXPECT_FALSE(prompts().unansweredLeft());
        EXPECT_EQ(prompts().shown().filter(QStringLiteral("ZARN was unable to locate the Appointment (GUI 0)")).size(),
                  1)
            << prompts().shown().join('\n').toStdString();
    };

    runB(3); // Stop
    EXPECT_EQ(record(kept)->LOCATION, QStringLiteral("Typed for GUI 1"));
    runB(2); // Skip
    EXPECT_EQ(otherProperty(keptId, "Location"), QStringLiteral("Typed for GUI 1"));
    EXPECT_EQ(record(kept)->LOCATION, QStringLiteral("Typed for GUI 1"));
    EXPECT_EQ(record(gone)->LOCATION, QStringLiteral("Typed for GUI 0"));
}

// Another client saves the item between this run's read and its save
// (412), and the save made again on that version is refused too: the
// refusal is named in the server's own words, the record keeps its new
// times and note, and the next run sends them.
TEST_F(SyncRun, ASaveRefusedAfterAnotherClientsChangeIsNamedInTheServersWordsAndSentNextRun)
{
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0);
    const Appointment a = add("Mediation", fromYmd(2026, 5, 4), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(a.AppointmentId)->OutlookEntryId;

    Appointment here = *record(a.AppointmentId);
    here.APPOINTMENTTIME = fromHms(14, 30);
    here.DURATION = 90;
    here.Note = QStringLiteral("Bring the valuation");
    ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());
    int puts = 0;
    proxy.setRule([&](const SpoilRequest& r) {
        if (!r.put())
            return Spoil::None;
        if (++puts == 1) // another client's save lands first: this one meets 412
            dav.edit(id, "END:VEVENT", "CATEGORIES:Elsewhere\r\nEND:VEVENT");
        return puts == 1 ? Spoil::None : Spoil::Unavailable;
    });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(puts, 2);
    const QStringList refused = prompts().shown().filter(QStringLiteral("The server refused these changes"));
    ASSERT_EQ(refused.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(refused.front().contains(QStringLiteral("Mediation: The server answered 503")))
        << refused.front().toStdString();
    EXPECT_TRUE(refused.front().contains(QStringLiteral("It said: Down for maintenance")))
        << refused.front().toStdString();
    EXPECT_EQ(record(a.AppointmentId)->Note, QStringLiteral("Bring the valuation"));
    EXPECT_EQ(record(a.AppointmentId)->APPOINTMENTTIME, fromHms(14, 30));

    proxy.setRule({});
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(id, "Start"), QStringLiteral("04/05/2026 14:30:00"));
    EXPECT_EQ(otherProperty(id, "Duration"), QStringLiteral("90"));
    EXPECT_EQ(otherProperty(id, "Body"), QStringLiteral("Bring the valuation"));
    EXPECT_TRUE(dav.unfolded(id).contains("CATEGORIES:Elsewhere")) << dav.body.constData();
}

// A save whose answer was lost is no change made here: the phone's later
// change arrives, with no conflict named.
TEST_F(SyncRun, AfterALostAnswerThePhonesChangeArrivesWithoutAConflict)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment a = add("Answer lost", fromYmd(2026, 2, 9), fromHms(10, 0));
    proxy.setRule([](const SpoilRequest& r) { return r.put() ? Spoil::Dropped : Spoil::None; });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    proxy.setRule({});
    const QString id = record(a.AppointmentId)->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's room 7"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(a.AppointmentId)->LOCATION, QStringLiteral("Phone's room 7"));
    EXPECT_EQ(otherProperty(id, "Location"), QStringLiteral("Phone's room 7"));
    expectOneToOne();
}

// The phone changes the Location; a run starts, and a Note is saved after
// its send pass: that run leaves the appointment alone, and the next one,
// which sends it, names the phone's Location it writes over.
TEST_F(SyncRun, ANoteSavedAfterTheSendPassMeetsThePhonesLocationNamedAtTheNextRun)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment y = add("Directions hearing", fromYmd(2026, 6, 1), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(y.AppointmentId)->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's court 4"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    Appointment here = *record(y.AppointmentId);
    here.Note = QStringLiteral("Bring the affidavit");
    ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());
    here = *record(y.AppointmentId);

    prompts().clear();
    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        // The run began a hundredth before the Note was saved, and its send pass was over.
        ASSERT_TRUE(sync.PreviousSyncDate < here.DateModified || sync.PreviousSyncTime + 1 < here.TimeModified);
        sync.setClock([&] { return std::pair<int32_t, int32_t>{here.DateModified, here.TimeModified - 1}; });
        sync.DontSyncModified = true;
        ASSERT_EQ(sync.Synchronise(true), 0);
    }
    EXPECT_EQ(record(y.AppointmentId)->Note, QStringLiteral("Bring the affidavit"));
    EXPECT_EQ(otherProperty(id, "Body"), QString());

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(id, "Body"), QStringLiteral("Bring the affidavit"));
    const QStringList both = prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server"));
    ASSERT_EQ(both.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(
        both.front().contains(QStringLiteral("Directions hearing: Location kept \"\", dropped \"Phone's court 4\"")))
        << both.front().toStdString();
    EXPECT_FALSE(both.front().contains(QStringLiteral("Body"))) << both.front().toStdString();
    expectOneToOne();
}

// A deletion the server refuses is told, its appointment stays deleted
// while the phone edits the item, and the deletion goes once accepted.
TEST_F(SyncRun, ARefusedDeletionIsToldAndThePhonesEditNeverBringsTheAppointmentBack)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment a = add("Callover", fromYmd(2026, 6, 2), fromHms(9, 30));
    ASSERT_EQ(run(), 0);
    const QString id = record(a.AppointmentId)->OutlookEntryId;
    ASSERT_TRUE(ctx.relate<Appointment>().remove(*record(a.AppointmentId)).isOk());
    proxy.setRule([](const SpoilRequest& r) { return r.method == "DELETE" ? Spoil::Unavailable : Spoil::None; });

    for (const bool phoneEdits : {false, true}) {
        SCOPED_TRACE(phoneEdits ? "after the phone's edit" : "the first refusal");
        if (phoneEdits) {
            ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
            call(*other, "SetAppointmentProperty", {"Location", "Phone's court 2"});
            ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
        }
        prompts().clear();
        ASSERT_EQ(run(), 0);
        const QStringList refused = prompts().shown().filter(QStringLiteral("The server refused these changes"));
        ASSERT_EQ(refused.size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(refused.front().contains(QStringLiteral("Callover (deleted in Zarn): The server answered 503")))
            << refused.front().toStdString();
        EXPECT_TRUE(records().empty());
        EXPECT_EQ(deletionRows().size(), 1u);
        EXPECT_EQ(otherIds(), QStringList{id});
    }

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(otherIds().isEmpty()) << otherIds().join(' ').toStdString();
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(deletionRows().empty());
}

// A save whose answer was lost reached the server over the phone's
// Location: the next run, finding it there, names the Location it replaced.
TEST_F(SyncRun, ASaveWhoseAnswerWasLostNamesThePhonesLocationItWroteOver)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment x = add("Settlement conference", fromYmd(2026, 6, 3), fromHms(14, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(x.AppointmentId)->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's room 9"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    Appointment here = *record(x.AppointmentId);
    here.Note = QStringLiteral("Bring the offer");
    ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());

    proxy.setRule([](const SpoilRequest& r) { return r.put() ? Spoil::Dropped : Spoil::None; });
    ASSERT_EQ(run(), 0);
    proxy.setRule({});
    ASSERT_EQ(otherProperty(id, "Body"), QStringLiteral("Bring the offer")); // it arrived

    prompts().clear();
    ASSERT_EQ(run(), 0);
    const QStringList both = prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server"));
    ASSERT_EQ(both.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(
        both.front().contains(QStringLiteral("Settlement conference: Location kept \"\", dropped \"Phone's room 9\"")))
        << both.front().toStdString();
    EXPECT_FALSE(both.front().contains(QStringLiteral("Body"))) << both.front().toStdString();
    EXPECT_EQ(record(x.AppointmentId)->Note, QStringLiteral("Bring the offer"));
    expectOneToOne();
}

// Station A makes an appointment and sends it; station B (the same data
// file, a store folder of its own) only receives it, and that writes nothing
// to the record. The phone changes the Location; a run on B starts and a
// Note is saved after its send pass: B's next run sends the Note and names
// the phone's Location it writes over.
TEST_F(SyncRun, OnAStationThatOnlyReceivedItANoteSavedDuringARunMeetsThePhonesLocation)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment y = add("Mention", fromYmd(2026, 6, 8), fromHms(9, 15));
    ASSERT_EQ(run(), 0);
    const Appointment sentByA = *record(y.AppointmentId);
    const QString id = sentByA.OutlookEntryId;
    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(QStringLiteral("mirror-b"));
    const auto runB = [&](const std::function<void(AppointmentSyncClass&)>& prepare) {
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        if (prepare)
            prepare(sync);
        ASSERT_EQ(sync.Synchronise(true), 0);
    };
    runB({});
    EXPECT_EQ(record(y.AppointmentId)->TimeModified, sentByA.TimeModified);

    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's court 7"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    Appointment here = *record(y.AppointmentId);
    here.Note = QStringLiteral("Bring the consent orders");
    ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());
    here = *record(y.AppointmentId);

    prompts().clear();
    runB([&](AppointmentSyncClass& sync) {
        // The run began a hundredth before the Note was saved, and its send pass was over.
        ASSERT_TRUE(sync.PreviousSyncDate < here.DateModified || sync.PreviousSyncTime + 1 < here.TimeModified);
        sync.setClock([&] { return std::pair<int32_t, int32_t>{here.DateModified, here.TimeModified - 1}; });
        sync.DontSyncModified = true;
    });
    EXPECT_EQ(record(y.AppointmentId)->Note, QStringLiteral("Bring the consent orders"));
    EXPECT_EQ(otherProperty(id, "Body"), QString());

    prompts().clear();
    runB({});
    EXPECT_EQ(otherProperty(id, "Body"), QStringLiteral("Bring the consent orders"));
    const QStringList both = prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server"));
    ASSERT_EQ(both.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(both.front().contains(QStringLiteral("Mention: Location kept \"\", dropped \"Phone's court 7\"")))
        << both.front().toStdString();
    EXPECT_FALSE(both.front().contains(QStringLiteral("Body"))) << both.front().toStdString();
    expectOneToOne();
}

// On a station that only received the appointment, a save whose answer
// was lost reached the server over the phone's Location: each later run
// names that Location until one is answered, and never the Note it sent.
TEST_F(SyncRun, OnAStationThatOnlyReceivedItALostSaveNamesThePhonesLocationItWroteOver)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment x = add("Pre-trial review", fromYmd(2026, 6, 9), fromHms(11, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(x.AppointmentId)->OutlookEntryId;
    CuttingProxy proxy(server->port());
    ThreadContext stationB(file.path());
    const std::unique_ptr<Object> storeB = station(proxy.url(), QStringLiteral("mirror-b"));
    const auto runB = [&] {
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        ASSERT_EQ(sync.Synchronise(true), 0);
    };
    runB();

    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's room 2"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    Appointment here = *record(x.AppointmentId);
    here.Note = QStringLiteral("Note on the review");
    ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());

    proxy.setRule([](const SpoilRequest& r) { return r.put() ? Spoil::Dropped : Spoil::None; });
    runB();
    proxy.setRule({});
    ASSERT_EQ(otherProperty(id, "Body"), QStringLiteral("Note on the review")); // it arrived

    prompts().clear();
    runB();
    const QStringList both = prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server"));
    ASSERT_EQ(both.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(
        both.front().contains(QStringLiteral("Pre-trial review: Location kept \"\", dropped \"Phone's room 2\"")))
        << both.front().toStdString();
    EXPECT_FALSE(both.front().contains(QStringLiteral("Body"))) << both.front().toStdString();
    EXPECT_EQ(record(x.AppointmentId)->Note, QStringLiteral("Note on the review"));
    expectOneToOne();
}

// Records another station made, with no category or type of their own or
// with a matter, or that the server keeps in its own forms (an all-day
// appointment's time and length, line breaks, trailing blanks), are
// received unchanged by a station seeing them for the first time: nothing
// is written to them.
TEST_F(SyncRun, ReceivingAppointmentsThatAgreeWithTheirRecordsWritesNothing)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("Quill");
    m.Matter = QStringLiteral("Quill v Stroud");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    struct Case {
        const char* subject;
        int32_t jobCode;
        const char* category;
        const char* type;
        std::function<void(Appointment&)> more;
    };
    const Case cases[] = {
        {"No category", 0, "", "Conference", {}},
        {"No type", 0, "Other", "", {}},
        {"A matter, no category", m.JobCode, "", "Conference", {}},
        {"A matter, not billable", m.JobCode, "Other", "Conference", {}},
        {"All day from ten", 0, "Other", "Conference",
         [](Appointment& a) {
             a.ALLDAYEVENT = 1;
             a.APPOINTMENTTIME = fromHms(10, 0);
             a.DURATION = 60;
         }},
        {"Line breaks", 0, "Other", "Conference",
         [](Appointment& a) { a.Note = QStringLiteral("Bring the brief.\r\nAnd the bundle."); }},
        {"A blank after the subject ", m.JobCode, "Billable", "Conference", {}},
        {"A blank after the place", 0, "Other", "Conference",
         [](Appointment& a) { a.LOCATION = QStringLiteral("Court 3 "); }},
        {"A blank after the note", 0, "Other", "Conference",
         [](Appointment& a) { a.Note = QStringLiteral("Robes "); }},
    };
    std::vector<Appointment> made;
    for (const Case& c : cases)
        made.push_back(add(c.subject, fromYmd(2026, 6, 10), fromHms(9, 0), [&](Appointment& a) {
            a.JOBCODE = c.jobCode;
            a.CATEGORY = QString::fromLatin1(c.category);
            a.APPOINTMENTTYPE = QString::fromLatin1(c.type);
            if (c.more)
                c.more(a);
        }));
    ASSERT_EQ(run(), 0);
    // Trailing blanks, which the engine no longer writes, are put back as
    // an older program left them.
    for (size_t i = 0; i < made.size(); ++i) {
        Appointment given = made[i];
        given.SUBJECT = QString::fromLatin1(cases[i].subject);
        if (cases[i].more)
            cases[i].more(given);
        zarn::test::writeAsOlderProgram(file.path(),
                                        "UPDATE Appointment SET SUBJECT=?1, LOCATION=?2, Note=?3 WHERE AppointmentId=?4",
                                        {given.SUBJECT, given.LOCATION, given.Note}, given.AppointmentId);
        const Appointment held = *record(given.AppointmentId);
        ASSERT_EQ(std::tuple(held.SUBJECT, held.LOCATION, held.Note),
                  std::tuple(given.SUBJECT, given.LOCATION, given.Note));
    }
    std::vector<Appointment> sentByA;
    for (const Appointment& a : made)
        sentByA.push_back(*record(a.AppointmentId));

    runAnotherStation();
    for (const Appointment& was : sentByA) {
        SCOPED_TRACE(was.SUBJECT.toStdString());
        const Appointment now = *record(was.AppointmentId);
        EXPECT_EQ(now.CATEGORY, was.CATEGORY);
        EXPECT_EQ(now.APPOINTMENTTYPE, was.APPOINTMENTTYPE);
        EXPECT_EQ(now.JOBCODE, was.JOBCODE);
        EXPECT_EQ(std::tuple(now.APPOINTMENTTIME, now.DURATION), std::tuple(was.APPOINTMENTTIME, was.DURATION));
        EXPECT_EQ(std::tuple(now.SUBJECT, now.Note, now.LOCATION), std::tuple(was.SUBJECT, was.Note, was.LOCATION));
        EXPECT_EQ(std::pair(now.DateModified, now.TimeModified), std::pair(was.DateModified, was.TimeModified));
    }
}

// The phone changes only the Location of matter appointments: the Location
// comes in, and the category and type, which the item does not carry, stay
// as the diary has them.
TEST_F(SyncRun, APhonesLocationChangeKeepsTheCategoryAndTypeTheItemDoesNotCarry)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("QUILL V STROUD");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    const std::pair<const char*, const char*> kept[] = {{"Non-Billable", "Conference"}, {"Other", "Hearing"}, {"", ""}};
    std::vector<Appointment> made;
    for (const auto& [category, type] : kept)
        made.push_back(add(QStringLiteral("Hearing %1").arg(made.size()), fromYmd(2026, 7, 1), fromHms(10, 0),
                           [&](Appointment& a) {
                               a.JOBCODE = m.JobCode;
                               a.CATEGORY = QString::fromLatin1(category);
                               a.APPOINTMENTTYPE = QString::fromLatin1(type);
                           }));
    ASSERT_EQ(run(), 0);
    for (const Appointment& a : made) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(a.AppointmentId)->OutlookEntryId}), "-1");
        call(*other, "SetAppointmentProperty", {"Location", "Phone's court 9"});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    }
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kept[i].first);
        const Appointment now = *record(made[i].AppointmentId);
        EXPECT_EQ(now.LOCATION, QStringLiteral("Phone's court 9"));
        EXPECT_EQ(now.CATEGORY, QString::fromLatin1(kept[i].first));
        EXPECT_EQ(now.APPOINTMENTTYPE, QString::fromLatin1(kept[i].second));
        EXPECT_EQ(now.JOBCODE, m.JobCode);
    }
    expectOneToOne();
}

// The phone writes a subject whose matter the diary can only hold as it
// has it (taken out, or its short name in other letters): the record keeps
// its matter, and the run sends the subject back, naming the phone's.
TEST_F(SyncRun, ASubjectWhoseMatterTheRecordCannotHoldIsSentBackAndNamed)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("QUILL V STROUD");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    for (const char* phone : {"Hearing P", "quill v stroud::Hearing P"}) {
        SCOPED_TRACE(phone);
        const Appointment y = add(QStringLiteral("Hearing P"), fromYmd(2026, 7, 2), fromHms(10, 0), [&](Appointment& a) {
            a.JOBCODE = m.JobCode;
            a.CATEGORY = QStringLiteral("Billable");
        });
        ASSERT_EQ(run(), 0);
        const QString id = record(y.AppointmentId)->OutlookEntryId;
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
        call(*other, "SetAppointmentProperty", {"Subject", QString::fromLatin1(phone)});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

        prompts().clear();
        ASSERT_EQ(run(), 0);
        const Appointment now = *record(y.AppointmentId);
        EXPECT_EQ(std::pair(now.JOBCODE, now.SUBJECT), std::pair(m.JobCode, QStringLiteral("Hearing P")));
        EXPECT_EQ(otherProperty(id, "Subject"), QStringLiteral("QUILL V STROUD::Hearing P"));
        const QString named = QStringLiteral("Hearing P: Subject kept \"QUILL V STROUD::Hearing P\", dropped \"%1\"")
                                  .arg(QString::fromLatin1(phone));
        EXPECT_EQ(prompts().shown().filter(named).size(), 1) << prompts().shown().join('\n').toStdString();

        // The two agree from then on: a Note saved here goes unnamed.
        Appointment here = now;
        here.Note = QStringLiteral("Bring the bundle");
        ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());
        prompts().clear();
        ASSERT_EQ(run(), 0);
        EXPECT_EQ(otherProperty(id, "Body"), QStringLiteral("Bring the bundle"));
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    }
    expectOneToOne();
}

// The server refuses the subject sent back: the refusal is told, the
// record stays as it was, and the next run sends the subject and names the
// phone's.
TEST_F(SyncRun, ASubjectSentBackThatTheServerRefusesIsToldAndSentAgain)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("QUILL V STROUD");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    const Appointment y = add(QStringLiteral("Hearing P"), fromYmd(2026, 7, 3), fromHms(10, 0),
                              [&](Appointment& a) { a.JOBCODE = m.JobCode; });
    ASSERT_EQ(run(), 0);
    const Appointment sent = *record(y.AppointmentId);
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", sent.OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Hearing P"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    proxy.setRule([](const SpoilRequest& r) { return r.put() ? Spoil::Unavailable : Spoil::None; });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("The server refused these changes")).filter(
                  QStringLiteral("Hearing P: ")).size(),
              1)
        << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server")).isEmpty());
    // The record keeps its values, stamped after the run's start so that a later run sends them.
    const Appointment kept = *record(y.AppointmentId);
    EXPECT_EQ(std::tuple(kept.JOBCODE, kept.SUBJECT), std::tuple(sent.JOBCODE, sent.SUBJECT));
    EXPECT_GT(std::pair(kept.DateModified, kept.TimeModified), std::pair(sent.DateModified, sent.TimeModified));
    EXPECT_EQ(otherProperty(sent.OutlookEntryId, "Subject"), QStringLiteral("Hearing P"));

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(sent.OutlookEntryId, "Subject"), QStringLiteral("QUILL V STROUD::Hearing P"));
    EXPECT_EQ(prompts()
                  .shown()
                  .filter(QStringLiteral("Hearing P: Subject kept \"QUILL V STROUD::Hearing P\", dropped \"Hearing P\""))
                  .size(),
              1)
        << prompts().shown().join('\n').toStdString();
    expectOneToOne();
}

// One appointment the server refuses at every run keeps every run
// incomplete; an ordinary one made meanwhile still takes the phone's change.
TEST_F(SyncRun, AnItemRefusedAtEveryRunHoldsBackNoOtherAppointmentsChangeFromThePhone)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0);
    add("Too large", fromYmd(2026, 2, 10), fromHms(9, 0));
    proxy.setRule(
        [](const SpoilRequest& r) { return r.put() && r.body.contains("Too large") ? Spoil::TooLarge : Spoil::None; });
    ASSERT_EQ(run(), 0);
    const Appointment ordinary = add("Ordinary", fromYmd(2026, 2, 11), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(ordinary.AppointmentId)->OutlookEntryId;
    ASSERT_EQ(otherProperty(id, "Subject"), QStringLiteral("Ordinary"));
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's room 8"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server")).isEmpty())
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("for Too large||The server answered 413")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(ordinary.AppointmentId)->LOCATION, QStringLiteral("Phone's room 8"));
    EXPECT_EQ(otherProperty(id, "Location"), QStringLiteral("Phone's room 8"));
}

// Another client's item lands at the address chosen for a new appointment
// before its save (412): that item stays as it is, the appointment takes a
// new address, and a later change here never reaches the other item.
TEST_F(SyncRun, ACreateRefusedBecauseTheAddressIsTakenKeepsTheOtherItemAndTakesANewAddress)
{
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0);
    const Appointment a = add("Zarn's own", fromYmd(2026, 2, 12), fromHms(9, 0));
    QString taken;
    proxy.setRule([&](const SpoilRequest& r) {
        if (r.put() && taken.isEmpty()) {
            taken = QString::fromUtf8(r.path);
            const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\nBEGIN:VEVENT\r\n"
                                   "UID:someone-elses\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260213T100000\r\n"
                                   "DURATION:PT1H\r\nSUMMARY:Someone else's\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
            EXPECT_EQ(dav.request("PUT", taken, ics, "Content-Type: text/calendar") / 100, 2);
        }
        return Spoil::None;
    });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    proxy.setRule({});
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    const QString id = record(a.AppointmentId)->OutlookEntryId;
    EXPECT_NE(id, taken);
    EXPECT_EQ(otherProperty(taken, "Subject"), QStringLiteral("Someone else's"));
    EXPECT_EQ(otherProperty(id, "Subject"), QStringLiteral("Zarn's own"));

    Appointment changed = *record(a.AppointmentId);
    changed.LOCATION = QStringLiteral("Room 3");
    ASSERT_TRUE(ctx.file<Appointment>().update(changed).isOk());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(taken, "Subject"), QStringLiteral("Someone else's"));
    EXPECT_EQ(otherProperty(taken, "Location"), QString());
    EXPECT_EQ(otherProperty(id, "Location"), QStringLiteral("Room 3"));
    expectOneToOne();

    // The other item came into the diary as an appointment of its own, and
    // a change of it here goes to it where it is.
    for (Appointment r : records())
        if (r.SUBJECT == QStringLiteral("Someone else's")) {
            EXPECT_EQ(r.OutlookEntryId, taken);
            r.LOCATION = QStringLiteral("Room 9");
            ASSERT_TRUE(ctx.file<Appointment>().update(r).isOk());
        }
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(otherProperty(taken, "Location"), QStringLiteral("Room 9"));
    expectOneToOne();
}

// Another program's description of 19,983 characters: the diary shows its
// first 10,000 and says so, and a change of the location here leaves the
// server's description whole, byte for byte.
TEST_F(SyncRun, ADescriptionLongerThanTheDiaryKeepsSurvivesAChangeOfTheLocation)
{
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    QByteArray notes;
    for (int i = 0; notes.size() < 19983; ++i)
        notes += "Line " + QByteArray::number(i) + " of the brief. ";
    notes.truncate(19983);
    const QString href = foreignEvent(dav, "long-notes", "20260302T090000",
                                      "SUMMARY:Long brief\r\nLOCATION:Court 1\r\nDESCRIPTION:" + notes + "\r\n");

    ASSERT_EQ(run(), 0);
    ASSERT_EQ(records().size(), 1u);
    Appointment a = records().front();
    QString shown = QString::fromLatin1(notes.left(10000));
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    EXPECT_EQ(a.Note, shown);
    const QStringList told = prompts().shown().filter(QStringLiteral("Long brief: Notes (19983 characters"));
    EXPECT_EQ(told.size(), 1) << prompts().shown().join('\n').toStdString();

    a.LOCATION = QStringLiteral("Court 2");
    ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(href, "Location"), QStringLiteral("Court 2"));
    EXPECT_TRUE(otherProperty(href, "Body").toLatin1() == notes);
    EXPECT_TRUE(dav.unfolded(href).contains(QByteArray("DESCRIPTION:" + notes + "\r\n")));

    // Changed here, the notes go as the diary has them.
    a = records().front();
    a.Note.replace(0, 4, QStringLiteral("Done"));
    ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(href, "Body"), a.Note);
}

// The calendar's own messages carry its caption, not the word processor's.
TEST_F(SyncRun, ACalendarMessageCarriesTheCalendarsCaption)
{
    otherNew(QStringLiteral("Hearing"), QStringLiteral("02/03/2026 10:00"));
    prompts().clear();
    EXPECT_EQ(call(*other, "GetAppointmentProperty", {"NoSuchProperty"}), "");
    ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Calendar and Mailbox"));
    EXPECT_TRUE(prompts().messages()[0].text.contains(QStringLiteral("NoSuchProperty")));
}

// Another program's appointments gone from the server, many of the linked
// ones: a run shown to the user asks before deleting them; a hidden run
// deletes none and says so; either way the next run asks again until the
// user agrees, while the stamp moves on.
TEST_F(SyncRun, ManyAppointmentsGoneFromTheServerAreDeletedOnlyWhenTheUserAgrees)
{
    const std::vector<int32_t> all = sent(QStringLiteral("Review"), 12, fromYmd(2026, 8, 3));
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(all[size_t(i)])->OutlookEntryId}), "-1");
        ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
    }
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));

    prompts().clear();
    EXPECT_EQ(run(), 0); // hidden
    EXPECT_EQ(records().size(), 12u);
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("None of them was deleted")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    const std::optional<ChangeStamp> afterHidden = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));
    EXPECT_NE(afterHidden, stamp);

    auto shownRun = [&](int answer) {
        prompts().clear();
        prompts().answer(answer);
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(false), 0);
        EXPECT_FALSE(prompts().unansweredLeft());
        EXPECT_EQ(prompts()
                      .shown()
                      .filter(QStringLiteral("The server no longer holds 6 of the 12 appointments in the Diary"))
                      .size(),
                  1)
            << prompts().shown().join('\n').toStdString();
    };
    shownRun(Button::No);
    EXPECT_EQ(records().size(), 12u);
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), afterHidden);
    shownRun(Button::Yes);
    EXPECT_EQ(records().size(), 6u);
    for (int i = 6; i < 12; ++i)
        EXPECT_TRUE(record(all[size_t(i)]));
    expectOneToOne();
}

// A monthly series on the fifth Friday, made by another program: the Diary
// holds it as one appointment and says which rule and item; a change made
// here is never sent over it, so the server keeps its rule and every
// occurrence; and the next run says nothing more about it.
TEST_F(SyncRun, AnotherProgramsSeriesKeepsItsRuleOnTheServer)
{
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    const QString href = foreignEvent(dav, "fifth-friday", "20260130T090000",
                                      "RRULE:FREQ=MONTHLY;BYDAY=5FR\r\nSUMMARY:Chambers meeting\r\n");

    ASSERT_EQ(run(), 0);
    ASSERT_EQ(records().size(), 1u);
    Appointment kept = records().front();
    EXPECT_EQ(kept.FREQUENCY, Appointment::KeptSeries);
    EXPECT_EQ(kept.SUBJECT, QStringLiteral("Chambers meeting"));
    const QStringList told = prompts().shown().filter(QStringLiteral("BYDAY=5FR"));
    ASSERT_EQ(told.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(told.front().contains(QStringLiteral("\"Chambers meeting\""))) << told.front().toStdString();

    // Changed here all the same (another station's form, a tool): nothing goes to the server.
    kept.SUBJECT = QStringLiteral("Chambers meeting, room 2");
    kept.LOCATION = QStringLiteral("Room 2");
    ASSERT_TRUE(ctx.file<Appointment>().update(kept).isOk());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    const QByteArray now = dav.unfolded(href);
    EXPECT_TRUE(now.contains("RRULE:FREQ=MONTHLY;BYDAY=5FR")) << now.constData();
    EXPECT_TRUE(now.contains("SUMMARY:Chambers meeting\r\n")) << now.constData();
    EXPECT_EQ(records().size(), 1u);

    // Changed there, it is taken again, still as one appointment.
    dav.edit(href, "SUMMARY:Chambers meeting", "SUMMARY:Chambers meeting (all)");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(records().front().SUBJECT, QStringLiteral("Chambers meeting (all)"));
    EXPECT_EQ(records().front().FREQUENCY, Appointment::KeptSeries);
    EXPECT_TRUE(dav.unfolded(href).contains("RRULE:FREQ=MONTHLY;BYDAY=5FR"));
}

// A rule whose numbers no pattern (and no parser) holds is kept as another
// program's series and named as written, never taken as a single
// appointment, nor as the smaller rule the library would wrap it to (an
// interval of 65537 kept in 16 bits reads as a daily series).
TEST_F(SyncRun, ARuleRefusedForItsNumbersIsKeptAndNamed)
{
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    const struct {
        const char* uid;
        const char* subject;
        QByteArray rule;
    } cases[] = {
        {"huge-interval", "Reviews", "FREQ=DAILY;INTERVAL=2147483647;COUNT=5"},
        {"wrapped-interval", "Audits", "FREQ=DAILY;INTERVAL=65537"},
        {"wrapped-to-two", "Returns", "FREQ=WEEKLY;INTERVAL=65538"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.constData());
        const QString href = foreignEvent(dav, c.uid, "20260302T090000",
                                          "RRULE:" + c.rule + "\r\nSUMMARY:" + QByteArray(c.subject) + "\r\n");
        prompts().clear();
        ASSERT_EQ(run(), 0);
        std::optional<Appointment> kept;
        for (const Appointment& a : records())
            if (a.SUBJECT == QLatin1String(c.subject))
                kept = a;
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->FREQUENCY, Appointment::KeptSeries);
        const QStringList told = prompts().shown().filter(QString::fromLatin1(c.rule));
        ASSERT_EQ(told.size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(told.front().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.subject))))
            << told.front().toStdString();

        kept->LOCATION = QStringLiteral("Room 2");
        ASSERT_TRUE(ctx.file<Appointment>().update(*kept).isOk());
        prompts().clear();
        ASSERT_EQ(run(), 0);
        EXPECT_TRUE(dav.unfolded(href).contains(QByteArray(QByteArray("RRULE:") + c.rule)))
            << dav.unfolded(href).constData();
    }
}

// Both sides change a series between two runs: the diary its subject, the
// other program its location and one moved occurrence. The diary's subject
// wins and the location it wrote over is listed; the moved occurrence is
// the other program's on both sides, also in "Re-Sync Appointments Only"
// (its replacement, read before the run took the move, is not sent back
// over it); a second run changes nothing.
TEST_F(SyncRun, ASeriesChangedOnBothSidesEndsEqualAndListsWhatWasDropped)
{
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "Re-Sync" : "Synchronise");
        const QString subject = forced ? QStringLiteral("Weekly review") : QStringLiteral("Weekly meeting");
        Appointment series = add(subject, fromYmd(2026, 4, 6), fromHms(9, 0), [](Appointment& a) {
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = 1;
            a.WEEKDAYMASK = 2;
            a.LOCATION = QStringLiteral("Room 1");
        });
        ASSERT_EQ(run(), 0);
        series = *record(series.AppointmentId);
        // A moved occurrence, seen on both sides.
        changeOccurrenceThere(series, "Start", "14/04/2026 15:00");
        ASSERT_EQ(run(), 0);
        std::vector<AptmntExc> rows = exceptionRows();
        std::erase_if(rows, [&](const AptmntExc& x) { return x.APPOINTMENTID != series.AppointmentId; });
        ASSERT_EQ(rows.size(), 1u);
        const int32_t replacement = rows[0].EXCEPTIONAPPOINTMENTID;

        series = *record(series.AppointmentId);
        series.SUBJECT = subject + QStringLiteral(" (clerks)");
        ASSERT_TRUE(ctx.file<Appointment>().update(series).isOk());
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", series.OutlookEntryId}), "-1");
        call(*other, "SetAppointmentProperty", {"Location", "Room 9"});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", series.OutlookEntryId}), "-1");
        ASSERT_EQ(call(*other, "GetAppointmentInstance", {"14/04/2026 15:00"}), "-1");
        call(*other, "SetAppointmentProperty", {"Start", "14/04/2026 16:30"});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

        prompts().clear();
        ASSERT_EQ(run(forced), 0);
        const QStringList listed = prompts().shown().filter(QStringLiteral("Zarn's values were kept"));
        ASSERT_EQ(listed.size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_TRUE(listed.front().contains(QStringLiteral("Location kept \"Room 1\", dropped \"Room 9\"")))
            << listed.front().toStdString();
        EXPECT_FALSE(listed.front().contains(QStringLiteral("Subject"))) << listed.front().toStdString();
        EXPECT_EQ(otherProperty(series.OutlookEntryId, "Subject"), subject + QStringLiteral(" (clerks)"));
        EXPECT_EQ(otherProperty(series.OutlookEntryId, "Location"), QStringLiteral("Room 1"));
        EXPECT_EQ(record(replacement)->APPOINTMENTDATE, fromYmd(2026, 4, 14));
        EXPECT_EQ(record(replacement)->APPOINTMENTTIME, fromHms(16, 30));
        expectOneToOne();

        // Nothing the run wrote or took counts as changed next time.
        const std::vector<Appointment> before = records();
        prompts().clear();
        ASSERT_EQ(run(), 0);
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
        const std::vector<Appointment> after = records();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].TimeModified, before[i].TimeModified) << after[i].SUBJECT.toStdString();
        expectOneToOne();
    }
}

// A description longer than the Diary keeps, with characters of two UTF-16
// units across the cut: counted and cut in characters, never between the
// halves of one, and whole on the server after a change of another field.
TEST_F(SyncRun, ALongDescriptionIsCutInCharactersAndStaysWholeOnTheServer)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString body = QString(9999, QLatin1Char('A')) + emoji.repeated(5000);
    const QString id = otherNew(QStringLiteral("Long notes"), QStringLiteral("02/03/2027 09:00"));
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Body", body});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    prompts().clear();
    ASSERT_EQ(run(), 0);
    const QStringList told = prompts().shown().filter(QStringLiteral("longer than Zarn keeps"));
    ASSERT_EQ(told.size(), 1) << prompts().shown().join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(
        told.front().contains(QStringLiteral("Long notes: Notes (14999 characters, Zarn shows the first 10000)")))
        << told.front().toStdString();
    ASSERT_EQ(records().size(), 1u);
    Appointment a = records().front();
    EXPECT_EQ(a.Note, QString(9999, QLatin1Char('A')) + emoji);

    a.LOCATION = QStringLiteral("Room 4");
    ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(otherProperty(id, "Location"), QStringLiteral("Room 4"));
    EXPECT_EQ(otherProperty(id, "Body"), body);
}

// The phone changes appointments after they last agreed, and then comes
// "Re-Sync Appointments Only". It compares as any run does: the phone's
// Location comes in and the subject whose matter it took out is sent back
// and named; where the diary changed the appointment too, the diary's values
// go and the phone's are named. An appointment the phone left is sent again.
TEST_F(SyncRun, AForcedRunTakesOrNamesThePhonesChangesAndSendsTheRestAgain)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QStringLiteral("QUILL V STROUD");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    const Appointment phone = add(QStringLiteral("Hearing P"), fromYmd(2026, 7, 6), fromHms(10, 0), [&](Appointment& a) {
        a.JOBCODE = m.JobCode;
        a.CATEGORY = QStringLiteral("Billable");
    });
    const Appointment both = add(QStringLiteral("Conference"), fromYmd(2026, 7, 7), fromHms(10, 0));
    const Appointment left = add(QStringLiteral("Callover"), fromYmd(2026, 7, 8), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    const QString phoneId = record(phone.AppointmentId)->OutlookEntryId;
    const QString bothId = record(both.AppointmentId)->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", phoneId}), "-1");
    call(*other, "SetAppointmentProperty", {"Subject", "Hearing P"});
    call(*other, "SetAppointmentProperty", {"Location", "Phone's court"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", bothId}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's room"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    Appointment here = *record(both.AppointmentId);
    here.Note = QStringLiteral("Bring the brief");
    ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());

    QStringList sent; // the bodies of the forced run's saves
    proxy.setRule([&sent](const SpoilRequest& r) {
        if (r.put())
            sent << QString::fromUtf8(r.body);
        return Spoil::None;
    });
    prompts().clear();
    ASSERT_EQ(run(true), 0);
    proxy.setRule({});

    const Appointment taken = *record(phone.AppointmentId);
    EXPECT_EQ(std::tuple(taken.JOBCODE, taken.SUBJECT, taken.LOCATION),
              std::tuple(m.JobCode, QStringLiteral("Hearing P"), QStringLiteral("Phone's court")));
    EXPECT_EQ(otherProperty(phoneId, "Subject"), QStringLiteral("QUILL V STROUD::Hearing P"));
    EXPECT_EQ(otherProperty(phoneId, "Location"), QStringLiteral("Phone's court"));
    const Appointment kept = *record(both.AppointmentId);
    EXPECT_EQ(std::pair(kept.Note, kept.LOCATION), std::pair(QStringLiteral("Bring the brief"), QString()));
    EXPECT_EQ(otherProperty(bothId, "Body"), QStringLiteral("Bring the brief"));
    EXPECT_EQ(otherProperty(bothId, "Location"), QString());
    const QStringList named = prompts().shown().filter(QStringLiteral("changed both in Zarn and on the server"));
    ASSERT_EQ(named.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(named.front().contains(
        QStringLiteral("Hearing P: Subject kept \"QUILL V STROUD::Hearing P\", dropped \"Hearing P\"")))
        << named.front().toStdString();
    EXPECT_TRUE(named.front().contains(QStringLiteral("Conference: Location kept \"\", dropped \"Phone's room\"")))
        << named.front().toStdString();
    EXPECT_EQ(sent.filter(QStringLiteral("SUMMARY:Callover")).size(), 1) << sent.join('\n').toStdString();
    EXPECT_EQ(record(left.AppointmentId)->SUBJECT, QStringLiteral("Callover"));

    // The two sides agree from then on.
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    expectOneToOne();
}

// Saves and a deletion that reached the server but whose answers were lost
// are told as that, apart from a save the server refused: whether the
// server took them is not known. The next run settles each.
TEST_F(SyncRun, ChangesWhoseAnswersWereLostAreToldSoAndTheNextRunSettlesThem)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment lost = add(QStringLiteral("Answer lost"), fromYmd(2026, 8, 3), fromHms(10, 0));
    const Appointment refused = add(QStringLiteral("Refused"), fromYmd(2026, 8, 4), fromHms(10, 0));
    const Appointment gone = add(QStringLiteral("Deleted"), fromYmd(2026, 8, 5), fromHms(10, 0));
    ASSERT_EQ(run(), 0);
    const QString lostId = record(lost.AppointmentId)->OutlookEntryId;
    const QString refusedId = record(refused.AppointmentId)->OutlookEntryId;
    for (const Appointment& a : {lost, refused}) {
        Appointment here = *record(a.AppointmentId);
        here.LOCATION = QStringLiteral("Court 5");
        ASSERT_TRUE(ctx.file<Appointment>().update(here).isOk());
    }
    ASSERT_TRUE(ctx.relate<Appointment>().remove(*record(gone.AppointmentId)).isOk());

    proxy.setRule([](const SpoilRequest& r) {
        if (r.method == "DELETE" || (r.put() && r.body.contains("SUMMARY:Answer lost")))
            return Spoil::Dropped;
        return r.put() ? Spoil::Unavailable : Spoil::None;
    });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    proxy.setRule({});
    const QStringList refusals = prompts().shown().filter(QStringLiteral("The server refused these changes"));
    ASSERT_EQ(refusals.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(refusals.front().contains(QStringLiteral("Refused: The server answered 503")))
        << refusals.front().toStdString();
    EXPECT_FALSE(refusals.front().contains(QStringLiteral("Answer lost"))) << refusals.front().toStdString();
    EXPECT_FALSE(refusals.front().contains(QStringLiteral("Deleted"))) << refusals.front().toStdString();
    const QStringList unanswered =
        prompts().shown().filter(QStringLiteral("The server's answer to these changes was lost, so whether it took "
                                                "them is not known."));
    ASSERT_EQ(unanswered.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(unanswered.front().contains(QStringLiteral("|Answer lost: "))) << unanswered.front().toStdString();
    EXPECT_TRUE(unanswered.front().contains(QStringLiteral("|Deleted (deleted in Zarn): ")))
        << unanswered.front().toStdString();
    EXPECT_FALSE(unanswered.front().contains(QStringLiteral("Refused"))) << unanswered.front().toStdString();
    EXPECT_EQ(otherProperty(lostId, "Location"), QStringLiteral("Court 5")); // it arrived

    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(otherProperty(lostId, "Location"), QStringLiteral("Court 5"));
    EXPECT_EQ(otherProperty(refusedId, "Location"), QStringLiteral("Court 5"));
    EXPECT_TRUE(deletionRows().empty());
    expectOneToOne();
}

// A note holding a vertical tab (a break pasted from a word processor)
// reaches the server as two lines, and the record keeps its own text. Once
// the phone changes that appointment, both the station that sent it and a
// second station on its first run still read the server, and another
// appointment's Location from the phone arrives at each.
TEST_F(SyncRun, ANoteWithAVerticalTabGoesAsALineBreakAndHoldsBackNoOtherChange)
{
    // An answer that cannot be used is given up on, not asked about again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const QString note = QStringLiteral("line one\vline two\x01");
    const Appointment pasted =
        add("Pasted note", fromYmd(2026, 7, 6), fromHms(9, 0), [&](Appointment& a) { a.Note = note; });
    const Appointment neighbour = add("Neighbour", fromYmd(2026, 7, 7), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    const QString pastedId = record(pasted.AppointmentId)->OutlookEntryId;
    const QString neighbourId = record(neighbour.AppointmentId)->OutlookEntryId;
    // Another program reads two lines, and no control character.
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    const QByteArray raw = dav.unfolded(pastedId);
    EXPECT_TRUE(raw.contains("\r\nDESCRIPTION:line one\\nline two\r\n")) << raw.toStdString();
    EXPECT_EQ(record(pasted.AppointmentId)->Note, note);

    // The phone changes both: the pasted note's Location, the other's.
    for (const auto& [id, place] : {std::pair{pastedId, "Court 2"}, std::pair{neighbourId, "Phone's court"}}) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
        call(*other, "SetAppointmentProperty", {"Location", QString::fromLatin1(place)});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    }
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(neighbour.AppointmentId)->LOCATION, QStringLiteral("Phone's court"));
    EXPECT_EQ(record(pasted.AppointmentId)->LOCATION, QStringLiteral("Court 2"));
    EXPECT_EQ(record(pasted.AppointmentId)->Note, note);

    call(*other, "GetItem", {"Appointment", neighbourId});
    call(*other, "SetAppointmentProperty", {"Location", "Phone's court 4"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    const Appointment before = *record(pasted.AppointmentId);
    runAnotherStation();
    EXPECT_EQ(record(neighbour.AppointmentId)->LOCATION, QStringLiteral("Phone's court 4"));
    const Appointment after = *record(pasted.AppointmentId);
    EXPECT_EQ(after.Note, note);
    EXPECT_EQ(std::pair(after.DateModified, after.TimeModified), std::pair(before.DateModified, before.TimeModified));
    expectOneToOne();
}

// Another program stores an appointment whose note holds a control
// character, so the server's multiget is no XML: the station reads that
// item by itself and takes every other change. One it cannot read even so
// is named with what to do, deleted, marked or stamped nowhere, and read by
// the next run.
TEST_F(SyncRun, AnItemAnotherProgramStoredWithAControlCharacterIsReadAloneOrNamed)
{
    // An answer that cannot be used is given up on, not asked about again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    const std::vector<int32_t> ids = sent(QStringLiteral("Mention"), 2, fromYmd(2026, 8, 3));
    const QString href = foreignEvent(dav, "pasted", "20260805T090000",
                                      "SUMMARY:Pasted elsewhere\r\nDESCRIPTION:line one\x0bline two\r\n");
    const auto phoneSets = [&](int32_t id, const char* place) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(id)->OutlookEntryId}), "-1");
        call(*other, "SetAppointmentProperty", {"Location", QString::fromLatin1(place)});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    };
    phoneSets(ids[0], "Phone's court");
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));

    // The item that breaks the answer cannot be read by itself either.
    proxy.setRule([&](const SpoilRequest& r) {
        return r.method == "GET" && r.path.endsWith("/pasted.ics") ? Spoil::ServerError : Spoil::None;
    });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    const QStringList named = prompts().shown().filter(QStringLiteral("could not read"));
    ASSERT_EQ(named.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(named.front().contains(href + QStringLiteral(": The server answered 500 to GET")))
        << named.front().toStdString();
    EXPECT_TRUE(named.front().contains(QStringLiteral("save it again"))) << named.front().toStdString();
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("could not be used")).size(), 0);
    EXPECT_EQ(record(ids[0])->LOCATION, QStringLiteral("Phone's court"));
    EXPECT_EQ(records().size(), ids.size());
    EXPECT_TRUE(deletionRows().empty());
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), stamp); // held back: the item alone

    proxy.setRule({});
    phoneSets(ids[1], "Phone's room 9");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(ids[1])->LOCATION, QStringLiteral("Phone's room 9"));
    ASSERT_EQ(records().size(), ids.size() + 1);
    const Appointment elsewhere = records().back();
    EXPECT_EQ(elsewhere.SUBJECT, QStringLiteral("Pasted elsewhere"));
    EXPECT_EQ(elsewhere.Note, QStringLiteral("line one\nline two"));
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), stamp);
    expectOneToOne();
}

// Line breaks of a CR alone, a LF alone and a CR LF reach the server as
// lines; the phone changing only the Location brings that alone, and a
// second station's first run leaves the records as they are.
TEST_F(SyncRun, NotesBrokenByCarriageReturnsAloneKeepTheirLinesAtEveryStation)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    const QString notes[] = {QStringLiteral("line one\rline two"), QStringLiteral("line one\nline two"),
                             QStringLiteral("line one\r\nline two")};
    std::vector<int32_t> ids;
    for (const QString& note : notes)
        ids.push_back(
            add(QStringLiteral("Breaks %1").arg(ids.size()), fromYmd(2026, 9, 1), fromHms(9, 0), [&](Appointment& a) {
                a.Note = note;
            }).AppointmentId);
    ASSERT_EQ(run(), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const QString id = record(ids[i])->OutlookEntryId;
        // Another program reads two lines.
        ASSERT_EQ(dav.request("GET", id) / 100, 2);
        EXPECT_TRUE(dav.body.contains("line one\\nline two")) << dav.body.toStdString();
        EXPECT_EQ(otherProperty(id, "Body"), notes[i]);
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
        call(*other, "SetAppointmentProperty", {"Location", "Phone's court"});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    }
    ASSERT_EQ(run(), 0);
    std::vector<Appointment> sentByA;
    for (size_t i = 0; i < ids.size(); ++i) {
        sentByA.push_back(*record(ids[i]));
        EXPECT_EQ(sentByA.back().LOCATION, QStringLiteral("Phone's court")) << i;
        EXPECT_EQ(sentByA.back().Note, notes[i]) << i;
    }

    runAnotherStation();
    for (const Appointment& was : sentByA) {
        const Appointment now = *record(was.AppointmentId);
        EXPECT_EQ(now.Note, was.Note);
        EXPECT_EQ(std::pair(now.DateModified, now.TimeModified), std::pair(was.DateModified, was.TimeModified));
    }
    expectOneToOne();

    // The server holds the first note as an earlier save of the station
    // left it, its lines joined, and the two agreed so: the phone's Location
    // arrives, and the record keeps its lines.
    const QString first = sentByA.front().OutlookEntryId;
    ASSERT_EQ(dav.request("GET", first) / 100, 2);
    QByteArray joined = dav.body;
    joined.replace(";X-ZARN-BREAK=CR", "").replace("line one\\nline two", "line oneline two");
    ASSERT_EQ(dav.request("PUT", first, joined, "Content-Type: text/calendar") / 100, 2);
    ASSERT_EQ(call(*program, "StartOutlook"), "-1");
    ASSERT_EQ(call(*program, "GetItem", {"Appointment", first}), "-1");
    ASSERT_EQ(call(*program, "SetItemStamp",
                   {"Appointment", first, call(*program, "ItemStamp", {"Appointment", first})}),
              "-1");
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", first}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's court 5"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(ids[0])->LOCATION, QStringLiteral("Phone's court 5"));
    EXPECT_EQ(record(ids[0])->Note, notes[0]);
}

// All-day appointments of several days, single and weekly, are sent with
// their whole span and a second station's first run leaves them as they are.
TEST_F(SyncRun, AnAllDayAppointmentOfSeveralDaysKeepsItsSpanOnTheServerAndAtASecondStation)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    struct Case {
        const char* subject;
        int32_t minutes;
        uint8_t frequency;
    };
    const Case cases[] = {{"Two days", 2880, 1}, {"Three days", 4320, 1}, {"Two days weekly", 2880, 3}};
    std::vector<int32_t> ids;
    for (const Case& c : cases)
        ids.push_back(add(c.subject, fromYmd(2026, 10, 5), 0, [&](Appointment& a) {
                          a.ALLDAYEVENT = 1;
                          a.DURATION = c.minutes;
                          if (c.frequency == 3) {
                              a.FREQUENCY = 3;
                              a.WEEKFREQUENCY = 1;
                              a.WEEKDAYMASK = 2; // Mondays, as 5 October 2026 is
                          }
                      }).AppointmentId);
    ASSERT_EQ(run(), 0);
    std::vector<Appointment> sentByA;
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].subject);
        sentByA.push_back(*record(ids[i]));
        const QString id = sentByA.back().OutlookEntryId;
        EXPECT_EQ(otherProperty(id, "AllDayEvent"), QStringLiteral("True"));
        EXPECT_EQ(otherProperty(id, "Duration"), QString::number(cases[i].minutes));
        EXPECT_EQ(otherProperty(id, "EndDate"), outlookDate(fromYmd(2026, 10, 5) + cases[i].minutes / 1440));
    }

    runAnotherStation();
    for (const Appointment& was : sentByA) {
        SCOPED_TRACE(was.SUBJECT.toStdString());
        const Appointment now = *record(was.AppointmentId);
        EXPECT_EQ(std::tuple(now.ALLDAYEVENT, now.DURATION), std::tuple(was.ALLDAYEVENT, was.DURATION));
        EXPECT_EQ(std::pair(now.DateModified, now.TimeModified), std::pair(was.DateModified, was.TimeModified));
    }
    expectOneToOne();
}

// ---------------------------------------------------------------------------
// Texts no character cuts, on the way out and in

// A NUL in a note (an import can write one) goes as the other stray control
// characters do, the text after it kept; a Location with a leading blank
// goes as it is. A second station's first run reads both as the records
// send them and writes neither record.
TEST_F(SyncRun, ANulInANoteOrALeadingBlankLosesNoTextAndASecondStationWritesNoRecord)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const QString note = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const Appointment imported =
        add("Imported note", fromYmd(2026, 9, 7), fromHms(9, 0), [&](Appointment& a) { a.Note = note; });
    const Appointment padded =
        add("Padded place", fromYmd(2026, 9, 8), fromHms(9, 0), [](Appointment& a) { a.LOCATION = " Court 3"; });
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(record(imported.AppointmentId)->Note, note);
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    const QByteArray raw = dav.unfolded(record(imported.AppointmentId)->OutlookEntryId);
    EXPECT_TRUE(raw.contains("\r\nDESCRIPTION:ab\r\n")) << raw.toStdString();

    const std::vector<Appointment> sentByA{*record(imported.AppointmentId), *record(padded.AppointmentId)};
    runAnotherStation();
    for (const Appointment& was : sentByA) {
        SCOPED_TRACE(was.SUBJECT.toStdString());
        const Appointment now = *record(was.AppointmentId);
        EXPECT_EQ(std::pair(now.Note, now.LOCATION), std::pair(was.Note, was.LOCATION));
        EXPECT_EQ(std::pair(now.DateModified, now.TimeModified), std::pair(was.DateModified, was.TimeModified));
    }
    expectOneToOne();
}

// The phone stores events whose notes hold a NUL or a form feed: each is
// read as the station reads its own texts, the NUL left out and the form
// feed a line break, as a vertical tab is.
TEST_F(SyncRun, ThePhonesEventWithAControlCharacterIsReadAsTheStationsOwnTexts)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    struct Case {
        const char* uid;
        QByteArray description;
        QString note;
    };
    const Case cases[] = {
        {"with-nul", QByteArray("a\0b", 3), QStringLiteral("ab")},
        {"with-form-feed", "page one\fpage two", QStringLiteral("page one\npage two")},
        {"with-vertical-tab", "line one\vline two", QStringLiteral("line one\nline two")},
    };
    for (const Case& c : cases)
        foreignEvent(dav, c.uid, "20260910T090000",
                     "SUMMARY:" + QByteArray(c.uid) + "\r\nDESCRIPTION:" + c.description + "\r\n");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    std::map<QString, QString> notes;
    for (const Appointment& a : records())
        notes.emplace(a.SUBJECT, a.Note);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        const auto taken = notes.find(QLatin1String(c.uid));
        EXPECT_TRUE(taken != notes.end() && taken->second == c.note)
            << (taken == notes.end() ? "not taken" : taken->second.toStdString());
    }
    expectOneToOne();
}

// An item whose calendar data in a well-formed multiget is no iCalendar
// object at all is named with what to do, never skipped unsaid: every
// other change arrives, and the item is read once the server gives it whole.
TEST_F(SyncRun, AnItemWhoseCalendarDataIsNoICalendarIsNamedAndReadOnceItCanBe)
{
    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    const std::vector<int32_t> ids = sent(QStringLiteral("Mention"), 1, fromYmd(2026, 9, 14));
    const QString href = foreignEvent(dav, "not-calendar", "20260915T090000", "SUMMARY:Kept elsewhere\r\n");
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(ids[0])->OutlookEntryId}), "-1");
    call(*other, "SetAppointmentProperty", {"Location", "Phone's court"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");

    proxy.setRule([](const SpoilRequest& r) { return r.multiget() ? Spoil::NotCalendar : Spoil::None; });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    const QStringList named = prompts().shown().filter(QStringLiteral("could not read"));
    ASSERT_EQ(named.size(), 1) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(named.front().contains(href + QStringLiteral(": What the server holds for it is no iCalendar object.")))
        << named.front().toStdString();
    EXPECT_EQ(record(ids[0])->LOCATION, QStringLiteral("Phone's court"));
    EXPECT_EQ(records().size(), ids.size());
    EXPECT_TRUE(deletionRows().empty());

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    ASSERT_EQ(records().size(), ids.size() + 1);
    EXPECT_EQ(records().back().SUBJECT, QStringLiteral("Kept elsewhere"));
    expectOneToOne();
}

// The phone removes the break of a note of CR-only lines after its record
// and item agreed: the record takes the phone's note, and the two agree.
TEST_F(SyncRun, ThePhoneRemovingTheBreakOfANoteOfCarriageReturnsIsTaken)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment a =
        add("Broken note", fromYmd(2026, 9, 21), fromHms(9, 0), [](Appointment& a) { a.Note = "line one\rline two"; });
    ASSERT_EQ(run(), 0);
    const QString id = record(a.AppointmentId)->OutlookEntryId;
    ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
    call(*other, "SetAppointmentProperty", {"Body", "line oneline two"});
    ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(a.AppointmentId)->Note, QStringLiteral("line oneline two"));
    EXPECT_EQ(otherProperty(id, "Body"), QStringLiteral("line oneline two"));
}

// A server started for a test is the test's own: another server already
// listening on the port it was given (one with the same accounts, as every
// suite's has) is refused, never taken for it.
TEST_F(SyncRun, ATestServerNeverTakesAnotherListeningOnItsPortForItsOwn)
{
    class PortTaker : public RestartableRadicale {
    public:
        bool startOn(int port)
        {
            stop();
            return startOnce(port);
        }
    };
    PortTaker own;
    ASSERT_TRUE(own.running()) << own.failure().toStdString();
    EXPECT_FALSE(own.startOn(server->port()));
    EXPECT_FALSE(own.running());
    EXPECT_TRUE(own.failure().contains(QStringLiteral("another server answers on port %1").arg(server->port())))
        << own.failure().toStdString();
    // The suite's server is untouched, and the test's starts again on a port of its own.
    EXPECT_TRUE(server->running());
    ASSERT_TRUE(own.restart()) << own.failure().toStdString();
    EXPECT_NE(own.port(), server->port());
}

} // namespace

// ---------------------------------------------------------------------------
// Runs beside an item no station can read: another program's event whose
// text breaks the multiget, the server answering 500 to its GET.

namespace {

class BesideAnUnreadableItem : public SyncRun {
protected:
    void SetUp() override
    {
        SyncRun::SetUp();
        // A fault ends the test's run rather than asking again and again.
        prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
        repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
        proxy.setRule([this](const SpoilRequest& r) {
            if (r.put() || r.method == "DELETE")
                ++writes;
            QMutexLocker lock(&m_lock);
            const bool spoilt = std::any_of(m_unreadable.begin(), m_unreadable.end(),
                                            [&](const QByteArray& path) { return r.path.endsWith(path); });
            return unreadable && r.method == "GET" && spoilt ? Spoil::ServerError : Spoil::None;
        });
    }

    // What a run of station A (the test's own) or of station B showed.
    QStringList runA()
    {
        prompts().clear();
        EXPECT_EQ(run(), 0);
        return prompts().shown();
    }
    QStringList runB()
    {
        ThreadContext stationB(file.path());
        prompts().clear();
        AppointmentSyncClass sync(stationB, *storeB, 1);
        EXPECT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
        return prompts().shown();
    }
    // Puts the unreadable event on the server: its entry id.
    QString putUnreadable()
    {
        return foreignEvent(dav, "unreadable", "20260805T090000",
                            "SUMMARY:Kept elsewhere\r\nDESCRIPTION:line one\x0bline two\r\n");
    }
    // Another program saves the item at `id` again, unreadable.
    void spoil(const QString& id)
    {
        QByteArray ics = raw(id);
        ics.insert(ics.indexOf("END:VEVENT"), "DESCRIPTION:line one\x0bline two\r\n");
        ASSERT_EQ(dav.request("PUT", id, ics, "Content-Type: text/calendar") / 100, 2);
        refuseGet(id);
    }
    // The server answers 500 to the GET of the item at `id`.
    void refuseGet(const QString& id)
    {
        QMutexLocker lock(&m_lock);
        m_unreadable << id.toUtf8();
    }
    // The server's own bytes of an item, as its other clients read them.
    QByteArray raw(const QString& id)
    {
        EXPECT_EQ(dav.request("GET", id), 200);
        return dav.body;
    }
    // The phone sets an appointment's Location.
    void phoneSets(const QString& id, const char* place)
    {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", id}), "-1");
        call(*other, "SetAppointmentProperty", {"Location", QString::fromLatin1(place)});
        ASSERT_EQ(call(*other, "SaveItem", {"Appointment"}), "-1");
    }
    // The records' modified stamps, by number.
    std::map<int32_t, std::pair<int32_t, int32_t>> stamps()
    {
        std::map<int32_t, std::pair<int32_t, int32_t>> out;
        for (const Appointment& a : records())
            out[a.AppointmentId] = {a.DateModified, a.TimeModified};
        return out;
    }

    zarn::test::ForeignDav dav{server->url(), zarn::test::kSyncUser, zarn::test::kSyncPassword};
    CuttingProxy proxy{server->port()};
    std::unique_ptr<Object> storeB = station(proxy.url(), QStringLiteral("mirror-b"));
    std::atomic<int> writes{0};
    std::atomic<bool> unreadable{true};

private:
    QMutex m_lock;
    QList<QByteArray> m_unreadable{"/unreadable.ics"}; // the paths answered 500
};

// While the event stays unreadable, the phone changes another appointment
// twice, station B taking the first change and station A the second: the
// phone's last value reaches both and stays on the server, nothing is sent
// back and no record is written again. Once readable, the event is taken.
TEST_F(BesideAnUnreadableItem, ThePhonesLastChangeReachesEveryStationAndNothingIsSentBack)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment one = add("V one", fromYmd(2026, 8, 3), fromHms(9, 0));
    add("V two", fromYmd(2026, 8, 4), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(runB().isEmpty());
    const QString id = record(one.AppointmentId)->OutlookEntryId;
    const QString href = putUnreadable();
    // Each run names the event alone.
    const auto namedAlone = [&](const QStringList& shown) {
        EXPECT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_EQ(shown.filter(href + QStringLiteral(": The server answered 500 to GET")).size(), 1)
            << shown.join('\n').toStdString();
    };
    namedAlone(runA());
    namedAlone(runB());

    phoneSets(id, "Phone v1");
    namedAlone(runB());
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v1"));
    phoneSets(id, "Phone v2");
    writes = 0;
    {
        SCOPED_TRACE("station A");
        namedAlone(runA());
    }
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v2"));
    const auto afterA = stamps();
    {
        SCOPED_TRACE("station B");
        namedAlone(runB());
    }
    EXPECT_EQ(writes.load(), 0);
    EXPECT_EQ(stamps(), afterA);
    EXPECT_TRUE(raw(id).contains("LOCATION:Phone v2")) << raw(id).toStdString();

    unreadable = false;
    EXPECT_TRUE(runA().isEmpty()) << prompts().shown().join('\n').toStdString();
    ASSERT_EQ(records().size(), 3u);
    EXPECT_EQ(records().back().SUBJECT, QStringLiteral("Kept elsewhere"));
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(records().size(), 3u);
    EXPECT_EQ(writes.load(), 0);
    expectOneToOne();
}

} // namespace

namespace {

// A change made here to an appointment another program saved again in a
// form no station can read, and the deletion of another such, are told as
// not sent, apart from what the server refused, and sent once the items can
// be read. Meanwhile they hold back nothing else: the phone's changes reach
// every station and nothing is sent back. Each station names such an item by
// its record, one whose store never read the item too.
TEST_F(BesideAnUnreadableItem, ChangesToUnreadableItemsAreToldAsNotSentAndSentOnceTheyCanBeRead)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment hearing = add("Hearing", fromYmd(2026, 8, 3), fromHms(9, 0));
    const Appointment struck = add("Struck out", fromYmd(2026, 8, 4), fromHms(9, 0));
    const Appointment neighbour = add("Neighbour", fromYmd(2026, 8, 5), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(hearing.AppointmentId)->OutlookEntryId;
    const QString struckId = record(struck.AppointmentId)->OutlookEntryId;
    const QString neighbourId = record(neighbour.AppointmentId)->OutlookEntryId;
    spoil(id);
    spoil(struckId);
    Appointment changed = *record(hearing.AppointmentId);
    changed.LOCATION = QStringLiteral("Court 5");
    ASSERT_TRUE(ctx.file<Appointment>().update(changed).isOk());
    ASSERT_TRUE(ctx.relate<Appointment>().remove(*record(struck.AppointmentId)).isOk());
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));

    const QString named = QStringLiteral("|Hearing (%1): The server answered 500 to GET").arg(id);
    const auto toldNotSent = [&](const QStringList& shown) {
        EXPECT_TRUE(shown.filter(QStringLiteral("refused")).isEmpty()) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown.filter(QStringLiteral("changed both")).isEmpty()) << shown.join('\n').toStdString();
        const QStringList unsent = shown.filter(QStringLiteral("These changes made in Zarn were not sent"));
        ASSERT_EQ(unsent.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(unsent.front().contains(QStringLiteral("|Hearing: The server answered 500 to GET ") + id))
            << unsent.front().toStdString();
        EXPECT_TRUE(unsent.front().contains(struckId + QStringLiteral(" (deleted in Zarn): The server answered 500")))
            << unsent.front().toStdString();
        EXPECT_EQ(shown.filter(QStringLiteral("could not read")).filter(named).size(), 1)
            << shown.join('\n').toStdString();
    };
    {
        SCOPED_TRACE("station A");
        toldNotSent(runA());
    }
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), stamp);
    EXPECT_FALSE(raw(id).contains("Court 5"));

    // A station whose store never read the items tells the same; the phone's
    // change reaches it.
    phoneSets(neighbourId, "Phone v1");
    {
        SCOPED_TRACE("station C");
        ThreadContext stationC(file.path());
        const std::unique_ptr<Object> storeC = station(proxy.url(), QStringLiteral("mirror-c"));
        prompts().clear();
        AppointmentSyncClass sync(stationC, *storeC, 1);
        ASSERT_TRUE(sync.Init());
        ASSERT_EQ(sync.Synchronise(true), 0);
        toldNotSent(prompts().shown());
    }
    EXPECT_EQ(record(neighbour.AppointmentId)->LOCATION, QStringLiteral("Phone v1"));
    phoneSets(neighbourId, "Phone v2");
    writes = 0;
    {
        SCOPED_TRACE("station A again");
        toldNotSent(runA());
    }
    EXPECT_EQ(writes.load(), 0);
    EXPECT_EQ(record(neighbour.AppointmentId)->LOCATION, QStringLiteral("Phone v2"));
    EXPECT_TRUE(raw(neighbourId).contains("LOCATION:Phone v2"));

    unreadable = false;
    const QStringList later = runA();
    EXPECT_TRUE(later.filter(QStringLiteral("not sent")).isEmpty()) << later.join('\n').toStdString();
    EXPECT_TRUE(raw(id).contains("LOCATION:Court 5")) << raw(id).toStdString();
    EXPECT_EQ(record(hearing.AppointmentId)->LOCATION, QStringLiteral("Court 5"));
    EXPECT_EQ(dav.request("GET", struckId), 404);
    EXPECT_TRUE(deletionRows().empty());
    expectOneToOne();
}

// A change made here to an appointment whose GET the server refuses, though
// its lists serve it, is told as not sent, never as refused, and holds back
// nothing else; it is sent once the item can be read.
TEST_F(BesideAnUnreadableItem, AChangeToAnAppointmentWhoseGetFailsIsToldAsNotSentAndHoldsBackNothing)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment hearing = add("Hearing", fromYmd(2026, 8, 3), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    const QString id = record(hearing.AppointmentId)->OutlookEntryId;
    refuseGet(id);
    Appointment changed = *record(hearing.AppointmentId);
    changed.LOCATION = QStringLiteral("Court 5");
    ASSERT_TRUE(ctx.file<Appointment>().update(changed).isOk());
    const std::optional<ChangeStamp> stamp = GetTableLastChanged(ctx, QStringLiteral("Appointment Sync"));

    const QStringList shown = runA();
    EXPECT_TRUE(shown.filter(QStringLiteral("refused")).isEmpty()) << shown.join('\n').toStdString();
    const QStringList unsent = shown.filter(QStringLiteral("These changes made in Zarn were not sent"));
    ASSERT_EQ(unsent.size(), 1) << shown.join('\n').toStdString();
    EXPECT_TRUE(unsent.front().contains(QStringLiteral("|Hearing: The server answered 500 to GET ") + id))
        << unsent.front().toStdString();
    EXPECT_NE(GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")), stamp);
    EXPECT_FALSE(raw(id).contains("Court 5"));

    unreadable = false;
    const QStringList later = runA();
    EXPECT_TRUE(later.isEmpty()) << later.join('\n').toStdString();
    EXPECT_TRUE(raw(id).contains("LOCATION:Court 5")) << raw(id).toStdString();
}

// A run killed after it read the event, once readable, and before it took
// it, on a station whose last completed run came before another station's:
// the station's next run takes the event all the same.
TEST_F(BesideAnUnreadableItem, ARunKilledAfterReadingItLeavesItForTheNextRun)
{
    const QString mirror = QStringLiteral("mirror-runner");
    const std::unique_ptr<Object> storeR = station(proxy.url(), mirror);
    const auto runR = [&] {
        prompts().clear();
        AppointmentSyncClass sync(ctx, *storeR, 1);
        EXPECT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
        return prompts().shown();
    };
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment hearing = add("Hearing", fromYmd(2026, 8, 3), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(runR().isEmpty()) << prompts().shown().join('\n').toStdString();
    putUnreadable();
    EXPECT_EQ(runR().filter(QStringLiteral("could not read")).size(), 1) << prompts().shown().join('\n').toStdString();
    // Station B's run starts on a later hundredth than the station's read of the server.
    for (const int32_t read = clockNow(); clockNow() == read;)
        QThread::yieldCurrentThread();
    EXPECT_EQ(runB().filter(QStringLiteral("could not read")).size(), 1) << prompts().shown().join('\n').toStdString();

    // Readable now; a change here makes the run send after reading the server.
    unreadable = false;
    Appointment changed = *record(hearing.AppointmentId);
    changed.LOCATION = QStringLiteral("Court 5");
    ASSERT_TRUE(ctx.file<Appointment>().update(changed).isOk());
    QProcess runner;
    std::atomic<qint64> pid{0};
    proxy.setRule([&](const SpoilRequest& r) {
        if (!r.put() || !pid)
            return Spoil::None;
        ::kill(pid_t(pid.load()), SIGKILL);
        return Spoil::Full;
    });
    runner.start(QStringLiteral(ZARN_SYNC_RUNNER), {file.path(), proxy.url(), m_dir.filePath(mirror)});
    ASSERT_TRUE(runner.waitForStarted(60000)) << runner.errorString().toStdString();
    pid = runner.processId();
    ASSERT_TRUE(runner.waitForFinished(120000));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit) << runner.readAllStandardError().toStdString();
    EXPECT_EQ(records().size(), 1u);

    proxy.setRule({});
    EXPECT_TRUE(runR().isEmpty()) << prompts().shown().join('\n').toStdString();

    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records().back().SUBJECT, QStringLiteral("Kept elsewhere"));
    EXPECT_TRUE(raw(record(hearing.AppointmentId)->OutlookEntryId).contains("LOCATION:Court 5"));
    expectOneToOne();
}

// Two stations beside what a run cannot do (a write the server refuses,
// removals the user keeps, a run broken off), the phone changing an
// appointment twice between their runs.
class BesideWhatARunCouldNotDo : public BesideAnUnreadableItem {
protected:
    void SetUp() override
    {
        BesideAnUnreadableItem::SetUp();
        unreadable = false;
        proxy.setRule([this](const SpoilRequest& r) {
            QMutexLocker lock(&m_lock);
            if (r.put() || r.method == "DELETE")
                ++writes;
            if (r.put() && !m_refused.isEmpty() && r.path.endsWith(m_refused))
                return Spoil::Full;
            if (r.syncReport() && m_breakReport) {
                m_breakReport = false;
                return Spoil::ServerError;
            }
            return Spoil::None;
        });
    }
    // The server refuses every save of the item at `id`.
    void refusePut(const QString& id)
    {
        QMutexLocker lock(&m_lock);
        m_refused = id.toUtf8();
    }
    // The next sync report is answered 500.
    void breakNextReport()
    {
        QMutexLocker lock(&m_lock);
        m_breakReport = true;
    }
    std::optional<ChangeStamp> stamp() { return GetTableLastChanged(ctx, QStringLiteral("Appointment Sync")); }
    // Sets an appointment's Location in Zarn.
    void setHere(int32_t appointment, const char* place)
    {
        Appointment a = *record(appointment);
        a.LOCATION = QString::fromLatin1(place);
        ASSERT_TRUE(ctx.file<Appointment>().update(a).isOk());
    }

private:
    QMutex m_lock;
    QByteArray m_refused;
    bool m_breakReport = false;
};

// The server refuses every save of one appointment changed here: each run
// of either station names it alone, the stamp moves on, and the phone's two
// changes of another appointment reach both stations with nothing sent
// back. Once the server takes it, the change goes, once.
TEST_F(BesideWhatARunCouldNotDo, AWriteTheServerRefusesAtEveryRunHoldsBackNothingElse)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment one = add("V one", fromYmd(2026, 8, 3), fromHms(9, 0));
    const Appointment big = add("R big", fromYmd(2026, 8, 4), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    const QString id = record(one.AppointmentId)->OutlookEntryId;
    const QString bigId = record(big.AppointmentId)->OutlookEntryId;
    refusePut(bigId);
    setHere(big.AppointmentId, "Court 9");
    const auto refusedAlone = [&](const QStringList& shown) {
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown.front().contains(QStringLiteral("The server refused these changes")));
        EXPECT_TRUE(shown.front().contains(QStringLiteral("R big: The server answered 507")))
            << shown.front().toStdString();
    };
    std::optional<ChangeStamp> last = stamp();
    const auto stampMoved = [&] {
        EXPECT_NE(stamp(), last);
        last = stamp();
    };
    refusedAlone(runA());
    stampMoved();

    phoneSets(id, "Phone v1");
    refusedAlone(runB());
    stampMoved();
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v1"));
    phoneSets(id, "Phone v2");
    writes = 0;
    {
        SCOPED_TRACE("station A");
        refusedAlone(runA());
    }
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v2"));
    const auto afterA = stamps();
    {
        SCOPED_TRACE("station B");
        refusedAlone(runB());
    }
    stampMoved();
    EXPECT_EQ(writes.load(), 2); // the refused saves alone
    EXPECT_EQ(stamps()[one.AppointmentId], afterA.at(one.AppointmentId));
    EXPECT_TRUE(raw(id).contains("LOCATION:Phone v2")) << raw(id).toStdString();
    EXPECT_EQ(record(big.AppointmentId)->LOCATION, QStringLiteral("Court 9"));

    refusePut({});
    writes = 0;
    EXPECT_TRUE(runA().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(writes.load(), 1);
    EXPECT_TRUE(raw(bigId).contains("LOCATION:Court 9")) << raw(bigId).toStdString();
    EXPECT_TRUE(raw(id).contains("LOCATION:Phone v2")) << raw(id).toStdString();
    expectOneToOne();
}

// The phone removes many linked appointments and the user keeps them: each
// run asks again (a run in the background says so), the stamp moves on
// meanwhile, and the phone's two changes of another appointment reach both
// stations with nothing sent back.
TEST_F(BesideWhatARunCouldNotDo, RemovalsTheUserKeepsHoldBackNothingElse)
{
    const std::vector<int32_t> all = sent(QStringLiteral("Review"), 12, fromYmd(2026, 9, 1));
    const Appointment one = add("V one", fromYmd(2026, 8, 3), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    const QString id = record(one.AppointmentId)->OutlookEntryId;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(call(*other, "GetItem", {"Appointment", record(all[size_t(i)])->OutlookEntryId}), "-1");
        ASSERT_EQ(call(*other, "DeleteItem", {"Appointment"}), "-1");
    }
    const QString question = QStringLiteral("The server no longer holds 6 of the 13 appointments in the Diary");
    // Station A asks, shown to the user, who keeps them.
    const auto keptAtA = [&] {
        prompts().clear();
        prompts().answer(Button::No);
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(false), 0);
        EXPECT_FALSE(prompts().unansweredLeft());
        EXPECT_EQ(prompts().shown().size(), 1) << prompts().shown().join('\n').toStdString();
        EXPECT_EQ(prompts().shown().filter(question).size(), 1) << prompts().shown().join('\n').toStdString();
    };
    const auto toldAtB = [&] {
        const QStringList shown = runB();
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown.front().contains(question)
                    && shown.front().contains(QStringLiteral("None of them was deleted")))
            << shown.front().toStdString();
    };
    std::optional<ChangeStamp> last = stamp();
    keptAtA();
    EXPECT_NE(stamp(), last);
    last = stamp();

    phoneSets(id, "Phone v1");
    toldAtB();
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v1"));
    phoneSets(id, "Phone v2");
    writes = 0;
    {
        SCOPED_TRACE("station A");
        keptAtA();
    }
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v2"));
    {
        SCOPED_TRACE("station B");
        toldAtB();
    }
    EXPECT_NE(stamp(), last);
    EXPECT_EQ(writes.load(), 0);
    EXPECT_TRUE(raw(id).contains("LOCATION:Phone v2")) << raw(id).toStdString();
    EXPECT_EQ(records().size(), 13u);

    // Agreed at last: they go, and the next run asks nothing.
    prompts().clear();
    prompts().answer(Button::Yes);
    {
        AppointmentSyncClass sync(ctx, *program, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(false), 0);
    }
    EXPECT_EQ(records().size(), 7u);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(writes.load(), 0);
    expectOneToOne();
}

// Station B's run is broken off (the server fails its first list, and the
// user gives up) after it took the phone's first change: the stamp stays,
// yet station A takes the phone's second change and sends nothing back,
// and B's next run writes nothing.
TEST_F(BesideWhatARunCouldNotDo, AReceiptOfARunBrokenOffIsNoChangeMadeInZarn)
{
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    const Appointment one = add("V one", fromYmd(2026, 8, 3), fromHms(9, 0));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    const QString id = record(one.AppointmentId)->OutlookEntryId;

    phoneSets(id, "Phone v1");
    const std::optional<ChangeStamp> before = stamp();
    breakNextReport();
    {
        ThreadContext stationB(file.path());
        prompts().clear();
        prompts().answer(Button::No); // "Init Outlook": try again? No
        AppointmentSyncClass sync(stationB, *storeB, 1);
        ASSERT_TRUE(sync.Init());
        EXPECT_EQ(sync.Synchronise(true), 0);
        EXPECT_FALSE(prompts().unansweredLeft());
    }
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v1"));
    EXPECT_EQ(stamp(), before);

    phoneSets(id, "Phone v2");
    writes = 0;
    EXPECT_TRUE(runA().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(record(one.AppointmentId)->LOCATION, QStringLiteral("Phone v2"));
    const auto afterA = stamps();
    EXPECT_TRUE(runB().isEmpty()) << prompts().shown().join('\n').toStdString();
    EXPECT_EQ(writes.load(), 0);
    EXPECT_EQ(stamps(), afterA);
    EXPECT_TRUE(raw(id).contains("LOCATION:Phone v2")) << raw(id).toStdString();
    expectOneToOne();
}

// A new appointment whose save reached the server but whose answer was
// lost is told as that, not as one that could not be made; a save the
// server refused still is.
TEST_F(SyncRun, ANewAppointmentWhoseAnswerWasLostIsToldSoAndNotAsNotCreated)
{
    // A fault ends the test's run rather than asking again and again.
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    add("Answer lost", fromYmd(2026, 2, 9), fromHms(10, 0));
    add("Refused", fromYmd(2026, 2, 10), fromHms(10, 0));
    proxy.setRule([](const SpoilRequest& r) {
        if (!r.put())
            return Spoil::None;
        return r.body.contains("SUMMARY:Answer lost") ? Spoil::Dropped : Spoil::Unavailable;
    });
    prompts().clear();
    ASSERT_EQ(run(), 0);
    const QStringList shown = prompts().shown();
    EXPECT_TRUE(shown.filter(QStringLiteral("create the Appointment for Answer lost")).isEmpty())
        << shown.join('\n').toStdString();
    const QStringList lost = shown.filter(QStringLiteral("The server's answer to these changes was lost"));
    ASSERT_EQ(lost.size(), 1) << shown.join('\n').toStdString();
    EXPECT_TRUE(lost.front().contains(QStringLiteral("|Answer lost: The server's answer to PUT")))
        << lost.front().toStdString();
    EXPECT_FALSE(lost.front().contains(QStringLiteral("Refused"))) << lost.front().toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("Create Appointment|ZARN was unable to create the Appointment for Refused"))
                  .size(),
              1)
        << shown.join('\n').toStdString();

    proxy.setRule({});
    prompts().clear();
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join('\n').toStdString();
    expectOneToOne();
}

} // namespace

namespace {

// The phone's new event, which the server lists but does not give whole
// (its data in a propstat of 404 or left out of the multiget, its ETag left
// out of a listing), is read by itself and taken in the same run. One whose
// GET the server refuses as well is named, makes no record, and is taken by
// the next run the server gives it whole: never passed by unsaid.
TEST_F(SyncRun, AnItemListedButNotGivenWholeIsReadByItselfOrNamedAndTakenLater)
{
    CuttingProxy proxy(server->port());
    repoint(*program, proxy.url(), QStringLiteral("mirror-proxy"));
    ASSERT_EQ(run(), 0); // the first run's question, before the case
    struct Case {
        const char* subject;
        CuttingProxy::Rule lists; // how the run's lists are spoilt
        bool getRefused;          // the item's own GET answers 500
    };
    const Case cases[] = {
        {"Data in a 404 propstat, GET refused",
         [](const SpoilRequest& r) { return r.multiget() ? Spoil::DataNotFound : Spoil::None; }, true},
        {"Data left out", [](const SpoilRequest& r) { return r.multiget() ? Spoil::DataLeftOut : Spoil::None; }, false},
        {"ETag not in the listing",
         [](const SpoilRequest& r) {
             return r.syncReport() ? Spoil::RefuseToken : r.listing() ? Spoil::EtagNotFound : Spoil::None;
         },
         false},
    };
    int32_t day = fromYmd(2026, 10, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const size_t before = records().size();
        const QString id = otherNew(QString::fromLatin1(c.subject), outlookDate(day++) + " 09:00");
        proxy.setRule([&](const SpoilRequest& r) {
            if (r.method == "GET" && r.path.endsWith(id.toUtf8()))
                return c.getRefused ? Spoil::ServerError : Spoil::None;
            return c.lists(r);
        });
        const int spoilt = proxy.spoilt();
        prompts().clear();
        ASSERT_EQ(run(), 0);
        EXPECT_GT(proxy.spoilt(), spoilt);
        if (c.getRefused) {
            const QStringList named =
                prompts().shown().filter(QStringLiteral("Zarn could not read these appointments from the server."));
            ASSERT_EQ(named.size(), 1) << prompts().shown().join('\n').toStdString();
            EXPECT_TRUE(named.front().contains(id + QStringLiteral(": The server answered 500 to GET")))
                << named.front().toStdString();
            EXPECT_EQ(records().size(), before);
            proxy.setRule({});
            prompts().clear();
            ASSERT_EQ(run(), 0);
        }
        EXPECT_TRUE(prompts().shown().isEmpty()) << prompts().shown().join('\n').toStdString();
        ASSERT_EQ(records().size(), before + 1);
        EXPECT_EQ(records().back().SUBJECT, QString::fromLatin1(c.subject));
        EXPECT_EQ(records().back().OutlookEntryId, id);
    }
    expectOneToOne();
}

} // namespace
