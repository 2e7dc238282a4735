/*
 * Helpers and a fixture shared by the diary tests: isOk turns a Status into a gtest assertion that
 * reports its title and message, and ymd and hm wrap DateTime. DiaryTest opens a temporary data
 * file with defaults, installs its own AppointmentQueues and the diary services, and loads the
 * lists once. Its add and except helpers insert rows so that the installed hooks update the lists.
 * The destructor clears those hooks and the installed pointer so that no test leaves them set.
 */
#pragma once

#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "datafile/LifecycleServices.h"
#include "diary/AppointmentQueues.h"
#include "diary/DiaryServices.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "platform/DateTime.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

inline ::testing::AssertionResult isOk(const Status& s)
{
    if (s)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s.title.toStdString() << ": " << s.message.toStdString();
}

inline int32_t ymd(int y, int m, int d)
{
    return DateTime::fromYmd(y, m, d);
}

inline int32_t hm(int h, int m)
{
    return DateTime::fromHms(h, m);
}

// A practice's data file with the diary's lists of its own, kept current
// through the table hooks as the program keeps them.
class DiaryTest : public ::testing::Test {
protected:
    // Members start in declaration order, so `file` exists before `ctx` opens its path.
    DiaryTest() : file(TempDataFile::withDefaults()), ctx(file.path())
    {
        installAppointmentQueues(&lists);
        installDiaryServices(services(), lifecycleServices());
        // The initial load follows the install, so the lists start in step with the file.
        lists.RefreshAppointmentQueues(ctx);
    }
    ~DiaryTest() override
    {
        services().AppointmentQueueChanged = nullptr;
        services().ExceptionQueueChanged = nullptr;
        services().RefreshAppointmentQueues = nullptr;
        lifecycleServices().ResetAppointmentQueueStamps = nullptr;
        installAppointmentQueues(nullptr);
    }

    // A once-only appointment of user 1 at 10:00 for an hour, with a
    // reminder 15 minutes before; `change` sets the pattern.
    template <class F>
    Appointment add(int32_t date, F&& change)
    {
        Appointment a = ctx.file<Appointment>().prime();
        a.USERCODE = 1;
        a.APPOINTMENTDATE = date;
        a.APPOINTMENTTIME = hm(10, 0);
        a.DURATION = 60;
        a.SUBJECT = QStringLiteral("Conference");
        a.APPOINTMENTTYPE = QStringLiteral("Conference");
        a.CATEGORY = QStringLiteral("Other");
        a.REMINDER = 1;
        a.REMINDERMINUTESBEFORE = 15;
        a.FREQUENCY = 1;
        // `change` runs after the defaults, so a case can override any of them before the insert.
        change(a);
        EXPECT_TRUE(isOk(ctx.file<Appointment>().insert(a)));
        return a;
    }
    Appointment add(int32_t date)
    {
        return add(date, [](Appointment&) {});
    }
    // An exception written through `on` (another connection), or the fixture's own.
    template <class F>
    AptmntExc except(ThreadContext& on, int32_t id, int32_t date, F&& change)
    {
        // prime gives a fresh row. The id, date and `change` are applied on top of it.
        AptmntExc x = on.file<AptmntExc>().prime();
        x.APPOINTMENTID = id;
        x.ExceptionDate = date;
        change(x);
        EXPECT_TRUE(isOk(on.file<AptmntExc>().insert(x)));
        return x;
    }
    template <class F>
    AptmntExc except(int32_t id, int32_t date, F&& change)
    {
        return except(ctx, id, date, std::forward<F>(change));
    }

    TempDataFile file;
    ThreadContext ctx;
    AppointmentQueues lists;
};

} // namespace zarn::test
