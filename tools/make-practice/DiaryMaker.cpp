/*
 * Fills an existing data file with users' diaries, drawn from one seeded random engine.
 * makeDiaries opens the file and runs a Maker. For each user in turn, the Maker writes that user's
 * once-only appointments in one transaction, then the series, each series followed by its
 * exceptions. Every draw comes from the same std::mt19937 in a fixed order, so the same seed,
 * sizes and last date give the same rows on the same standard library. Adding or moving a draw
 * changes every row after it.
 */
#include "tools/make-practice/DiaryMaker.h"

#include <random>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "platform/DateTime.h"

namespace zarn {

namespace {

// pick draws uniformly from these lists; kWeeks and kDays fill a monthly series' MONTHWHICHWEEK
// and MONTHWHICHDAY.
const char* const kTypes[] = {"Conference", "Meeting", "Court Date", "Preparation", "Phone Call", "Reminder", "Other"};
const char* const kCategories[] = {"Billable", "Non-Billable", "Personal", "Other"};
const char* const kSubjects[] = {"Mention",   "Hearing",          "Conference with client",     "Directions",
                                 "Mediation", "Chambers meeting", "Call instructing solicitor", "Reading day"};
const char* const kWeeks[] = {"First", "Second", "Third", "Fourth", "Last"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

class Maker {
public:
    // The span counts 365 days a year back from lastDate: 10 years starts at lastDate - 3650.
    Maker(ThreadContext& ctx, const DiarySize& size, int32_t lastDate, uint32_t seed, DiaryCounts& counts)
        : m_ctx(ctx),
          m_size(size),
          m_last(lastDate),
          m_first(lastDate - 365 * size.years),
          m_engine(seed),
          m_counts(counts)
    {}

    Status run()
    {
        // User codes run from 1 to users; with users at 0 or below, nothing is written.
        for (int user = 1; user <= m_size.users; ++user) {
            WriteTransaction tx(m_ctx);
            if (!tx)
                return tx.status();
            for (int i = 0; i < m_size.oneOffsPerYear * m_size.years; ++i)
                if (Status s = oneOff(user); !s)
                    return s;
            for (int i = 0; i < m_size.seriesPerUser; ++i)
                if (Status s = series(user, i); !s)
                    return s;
            if (Status s = tx.commit(); !s)
                return s;
        }
        return Status::ok();
    }

private:
    // Both bounds are included, so between(8, 17) can give 8 or 17; chance(60) is true for draws 1
    // to 60 of 100.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <std::size_t N>
    QString pick(const char* const (&list)[N])
    {
        return QString::fromLatin1(list[between(0, int(N) - 1)]);
    }

    Appointment base(int user, int32_t date)
    {
        Appointment a;
        a.USERCODE = user;
        a.APPOINTMENTDATE = date;
        // Start times fall on the quarter hour from hour 8 to hour 17. DURATION is a multiple of
        // 15 from 15 to 180. On three draws in five there is a reminder, set 0 to 120 minutes
        // before in steps of 15.
        a.ALLDAYEVENT = chance(5) ? 1 : 0;
        a.APPOINTMENTTIME = DateTime::fromHms(between(8, 17), between(0, 3) * 15);
        a.DURATION = 15 * between(1, 12);
        a.SUBJECT = pick(kSubjects);
        a.LOCATION = chance(50) ? QStringLiteral("Chambers") : QStringLiteral("Court %1").arg(between(1, 12));
        a.APPOINTMENTTYPE = pick(kTypes);
        a.CATEGORY = pick(kCategories);
        a.REMINDER = chance(60) ? 1 : 0;
        a.REMINDERMINUTESBEFORE = a.REMINDER ? 15 * between(0, 8) : 0;
        // FREQUENCY 1 is the once-only kind, which series overwrite.
        a.FREQUENCY = 1;
        if (chance(30))
            a.Note = QStringLiteral("Bring the brief and the latest correspondence. ").repeated(between(1, 6));
        return a;
    }

    Status oneOff(int user)
    {
        // Once-only dates reach 90 days past the last date, so each diary has appointments still
        // to come.
        Appointment a = base(user, between(m_first, m_last + 90));
        if (Status s = m_ctx.file<Appointment>().insert(a); !s)
            return s;
        ++m_counts.appointments;
        return Status::ok();
    }

    // Every frequency and month option in turn, so each user has all of them.
    Status series(int user, int n)
    {
        Appointment a = base(user, between(m_first, m_last));
        // n % 8 walks the cases. Case 0 is frequency 2 with a day step. Cases 1–2 are frequency 3
        // with a week step and a weekday mask of 1 to 127, so never empty. Cases 3–6 are frequency
        // 4 with MONTHOPTIONS 1 to 4 in turn. Case 7 is frequency 5. Any eight consecutive series
        // cover every case.
        switch (n % 8) {
        case 0:
            a.FREQUENCY = 2;
            a.DAYFREQUENCY = between(1, 3);
            break;
        case 1:
        case 2:
            a.FREQUENCY = 3;
            a.WEEKFREQUENCY = uint8_t(between(1, 2));
            a.WEEKDAYMASK = uint8_t(between(1, 127));
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            a.FREQUENCY = 4;
            a.MONTHFREQUENCY = uint8_t(between(1, 3));
            a.MONTHOPTIONS = uint8_t(n % 8 - 2);
            a.MONTHOPTIONDAY = uint8_t(between(1, 31));
            a.MONTHWHICHWEEK = pick(kWeeks);
            a.MONTHWHICHDAY = pick(kDays);
            break;
        default: a.FREQUENCY = 5; break;
        }
        if (chance(50)) {
            a.RECURRINGUNTIL = 1;
            // A series that ends runs for 30 days to three years, and never past a year after the
            // last date.
            a.RECURRINGUNTILDATE = std::min(m_last + 365, a.APPOINTMENTDATE + between(30, 3 * 365));
        }
        if (Status s = m_ctx.file<Appointment>().insert(a); !s)
            return s;
        ++m_counts.series;
        // Exceptions on days of the series' span; their dates need not be
        // occurrences, as rows left by earlier patterns need not be.
        const int32_t end = a.RECURRINGUNTIL ? a.RECURRINGUNTILDATE : m_last;
        int32_t d = a.APPOINTMENTDATE;
        // Up to 12 exceptions are written. The first falls on the series' own start, and the rest
        // follow 7 to 60 days apart. None falls after the series' end or, for an open series,
        // after the last date.
        for (int i = 0; i < 12 && d <= end; ++i, d += between(7, 60)) {
            AptmntExc x;
            x.APPOINTMENTID = a.AppointmentId;
            x.ExceptionDate = d;
            x.USERCODE = user;
            switch (between(0, 4)) {
            case 0: x.APPOINTMENTREMOVED = 1; break;
            case 1: {
                // A once-only copy of the series. Clearing AppointmentId and zRow makes the insert
                // a new row; the insert fills its id, and the exception points at it. The copy
                // lands 0 to 2 days after the exception date, on the hour.
                Appointment moved = a;
                moved.AppointmentId = 0;
                moved.zRow = {};
                moved.FREQUENCY = 1;
                moved.DAYFREQUENCY = moved.WEEKFREQUENCY = moved.WEEKDAYMASK = moved.MONTHFREQUENCY = 0;
                moved.MONTHOPTIONS = moved.MONTHOPTIONDAY = moved.RECURRINGUNTIL = 0;
                moved.RECURRINGUNTILDATE = 0;
                moved.APPOINTMENTDATE = d + between(0, 2);
                moved.APPOINTMENTTIME = DateTime::fromHms(between(8, 17), 0);
                if (Status s = m_ctx.file<Appointment>().insert(moved); !s)
                    return s;
                ++m_counts.appointments;
                x.EXCEPTIONAPPOINTMENTID = moved.AppointmentId;
                break;
            }
            case 2:
                x.REMINDERDATE = d;
                x.REMINDERTIME = DateTime::fromHms(between(7, 17), 0);
                break;
            case 3: x.REMINDERCANCELLED = 1; break;
            // The work item number is drawn from 1 to 100000 and is not looked up.
            default: x.WORKITEMID = between(1, 100000); break;
            }
            if (Status s = m_ctx.file<AptmntExc>().insert(x); !s)
                return s;
            ++m_counts.exceptions;
        }
        return Status::ok();
    }

    ThreadContext& m_ctx;
    DiarySize m_size;
    int32_t m_last;
    int32_t m_first;
    std::mt19937 m_engine;
    DiaryCounts& m_counts;
};

} // namespace

Status makeDiaries(const QString& dataFile, const DiarySize& size, int32_t lastDate, uint32_t seed, DiaryCounts* counts)
{
    // When the caller passes no counts, they are kept in `own` and discarded.
    DiaryCounts own;
    ThreadContext ctx(dataFile);
    Maker maker(ctx, size, lastDate, seed, counts ? *counts : own);
    return maker.run();
}

} // namespace zarn
