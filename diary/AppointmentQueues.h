#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "dictionary/Services.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"

namespace zarn {

class ThreadContext;

// The change stamps of "Appointment" and "AptmntExc" that the lists last saw.
struct AppointmentQueueStamps {
    ChangeStamp appointment;
    ChangeStamp exceptions;
};

// The process's copies of every appointment (GAPTQ) and every exception
// (GAXQ), read by the diary, the appointment form, the reminders and the
// time entries through AppointmentSourceClass. The program owns one set and
// installs it; every read and write happens inside AppointmentQueueLock,
// which nobody holds while a window waits.
//
//     AppointmentQueues& q = appointmentQueues();
//     q.RefreshAppointmentQueues(ctx);             // reloads when another user wrote
//     std::lock_guard lock(q.AppointmentQueueLock);
//     if (const Appointment* a = q.find(id)) ...
//
// This process's own writes reach the lists through the table hooks
// (appointmentChanged, exceptionChanged), which also move the stamps on, so
// they never cause a reload; another connection's write leaves the stamps
// behind the stored ones and the next refresh reads the rows whose version
// moved (both lists whole when they were never loaded or much changed).
class AppointmentQueues {
public:
    AppointmentQueues();
    AppointmentQueues(const AppointmentQueues&) = delete;
    AppointmentQueues& operator=(const AppointmentQueues&) = delete;

    // Guards the lists and the stamps.
    std::mutex AppointmentQueueLock;

    // Reloads both lists when the stored stamps differ from those last
    // seen; true when it reloaded. Takes the lock itself, and not while it
    // reads the data file. A failed read is shown and keeps the lists.
    bool RefreshAppointmentQueues(ThreadContext& ctx);
    // The next refresh reloads (a data file was opened, or a forced reload).
    void ResetAppointmentQueueStamps();
    // Forgets the appointment stamp only, as the diary's forced reload does.
    void forgetAppointmentStamp();

    // A committed write of this process (the table hooks). Take the lock themselves.
    void appointmentChanged(const QueueChange& change, const Appointment& rec);
    void exceptionChanged(const QueueChange& change, const AptmntExc& rec);

    AppointmentQueueStamps stamps();

    // --- with the lock held ---------------------------------------------------------------
    const Appointment* find(int32_t id) const;
    const AptmntExc* findException(int32_t id, int32_t date) const;
    // The exceptions of one appointment, in date order.
    std::pair<const AptmntExc*, const AptmntExc*> exceptionsOf(int32_t id) const;
    // The entries of one user's appointments of one frequency, in date order
    // from `fromDate` (frequency 1: by APPOINTMENTDATE), and of the recurring
    // ones with one until flag by until date from `fromUntilDate`.
    template <class F>
    void forOneOff(int32_t user, int32_t fromDate, int32_t toDate, F&& visit) const;
    template <class F>
    void forRecurring(int32_t user, uint8_t frequency, uint8_t until, int32_t fromUntilDate, F&& visit) const;
    std::size_t appointmentCount() const { return GAPTQ.size(); }
    // Moves with every change of GAPTQ (an appointment put, replaced or
    // dropped, or the lists loaded), and is never another set's: what a
    // reader keeps of the appointments, by their addresses, holds while it
    // stays.
    uint64_t revision() const { return m_revision; }
    // The revision at which the entry at `a`'s address took what it holds
    // (put, replaced, or another one moved there), and the revision from
    // which every entry has kept its address: a reader's copy of an entry
    // made at a revision past both still holds.
    uint64_t changedAt(const Appointment& a) const
    {
        const std::ptrdiff_t i = &a - GAPTQ.data();
        return i >= 0 && std::size_t(i) < m_changedAt.size() ? m_changedAt[std::size_t(i)] : m_revision;
    }
    uint64_t placedAt() const { return m_placedAt; }
    std::size_t exceptionCount() const { return GAXQ.size(); }

private:
    using Key = std::array<int64_t, 5>;
    // Positions in GAPTQ sorted by one order; each key ends with the id, so it is unique.
    struct Order {
        Key (*key)(const Appointment&);
        std::vector<uint32_t> pos;
    };

    std::vector<uint32_t>::const_iterator lowerBound(const Order& o, const Key& k) const;
    // A walk in an order reads entries scattered over the lists: the first
    // lines of one a few places ahead are asked for before they are read.
    void prefetchAhead(const Order& o, std::vector<uint32_t>::const_iterator it) const
    {
        constexpr std::ptrdiff_t ahead = 6;
        if (o.pos.end() - it > ahead) {
            const char* at = reinterpret_cast<const char*>(&GAPTQ[it[ahead]]);
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
        }
    }
    void indexAt(uint32_t p);
    void unindexAt(uint32_t p);
    void removeAt(uint32_t p);
    void rebuildOrders();
    // With the lock held: an appointment or exception put in (or replaced by
    // its key) and taken out.
    void putAppointment(const Appointment& rec);
    void dropAppointment(int32_t id);
    void putException(const AptmntExc& rec);
    void dropException(int32_t id, int32_t date);
    // Lists loaded before take only the rows whose version moved since, and
    // drop those gone, of the tables whose stamps moved; false when they must load whole (never loaded, or too
    // much changed); else what RefreshAppointmentQueues answers.
    struct Changed {
        bool appointments = false;
        bool exceptions = false;
    };
    std::optional<bool> refreshChanged(ThreadContext& ctx, const ChangeStamp& aptStamp, const ChangeStamp& excStamp,
                                       Changed changed);
    void replaceAll(std::vector<Appointment> appointments, std::vector<AptmntExc> exceptions);
    // An appointment as the lists keep it (its frequency made one the engine knows).
    void keep(Appointment& a);
    // Where an exception key (appointment, date) is or would go in GAXQ.
    std::size_t exceptionAt(int64_t key) const;
    // Whether the appointment may have exceptions: most have none, and are
    // answered without a search of the keys.
    bool mayHaveExceptions(int32_t id) const;
    void markExcepted(int32_t id);

    std::vector<Appointment> GAPTQ;
    std::vector<uint64_t> m_changedAt; // beside GAPTQ
    uint64_t m_placedAt = 0;
    std::vector<AptmntExc> GAXQ;        // sorted by (APPOINTMENTID, ExceptionDate)
    std::vector<QString> m_sharedTexts; // the types and categories seen, shared by keep()
    // The keys of GAXQ in its order, searched without touching the records.
    std::vector<int64_t> m_exceptionKeys;
    // A bit per appointment id that has (or had, since the lists were
    // loaded) an exception; ids from kMarkedIds on are not marked.
    static constexpr int32_t kMarkedIds = 1 << 22;
    std::vector<uint64_t> m_excepted;
    std::array<Order, 3> m_orders;
    AppointmentQueueStamps m_stamps;
    uint64_t m_revision = 0;
    // Set by a reload; until then a hook does not move the stamps on, so a
    // file that was never loaded still loads whole.
    bool m_loaded = false;
};

// The program's lists: the installed set, or a default one made on first use
// (tools, tests).
AppointmentQueues& appointmentQueues();
// Installs `queues` (nullptr: back to the default set).
void installAppointmentQueues(AppointmentQueues* queues);

// --- templates -----------------------------------------------------------------------------

template <class F>
void AppointmentQueues::forOneOff(int32_t user, int32_t fromDate, int32_t toDate, F&& visit) const
{
    const Order& o = m_orders[1];
    for (auto it = lowerBound(o, Key{user, 1, fromDate, INT64_MIN, 0}); it != o.pos.end(); ++it) {
        prefetchAhead(o, it);
        const Appointment& a = GAPTQ[*it];
        if (a.USERCODE != user || a.FREQUENCY != 1 || a.APPOINTMENTDATE > toDate)
            break;
        visit(a);
    }
}

template <class F>
void AppointmentQueues::forRecurring(int32_t user, uint8_t frequency, uint8_t until, int32_t fromUntilDate,
                                     F&& visit) const
{
    const Order& o = m_orders[2];
    for (auto it = lowerBound(o, Key{user, frequency, until, fromUntilDate, INT64_MIN}); it != o.pos.end(); ++it) {
        prefetchAhead(o, it);
        const Appointment& a = GAPTQ[*it];
        if (a.USERCODE != user || a.FREQUENCY != frequency || a.RECURRINGUNTIL != until)
            break;
        visit(a);
    }
}

} // namespace zarn
