#include "diary/AppointmentQueues.h"

#include <algorithm>
#include <atomic>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

std::atomic<AppointmentQueues*> g_installed{nullptr};

// A frequency the engine does not know is a once-only appointment.
Appointment normalised(Appointment a)
{
    if (a.FREQUENCY < 2 || a.FREQUENCY > 5)
        a.FREQUENCY = 1;
    return a;
}

bool exceptionBefore(const AptmntExc& x, int32_t id, int32_t date)
{
    return x.APPOINTMENTID < id || (x.APPOINTMENTID == id && x.ExceptionDate < date);
}

// Whether the lists must reload for a stored stamp: it moved since last seen,
// or there is none and the lists were never loaded since the stamps were reset.
bool stale(const ChangeStamp& stored, bool exists, const ChangeStamp& seen)
{
    if (exists)
        return stored != seen;
    return seen.date == -1 || seen.time == -1;
}

// Whether a write found the stamp the lists last saw: the same stamp, or no
// stamp at all where the lists saw none when they loaded.
bool seenBefore(const ChangeStamp& seen, const ChangeStamp& stored)
{
    return seen == stored || (stored == ChangeStamp{} && seen == ChangeStamp{0, 0});
}

} // namespace

// --- orders ----------------------------------------------------------------------------------

std::vector<uint32_t>::const_iterator AppointmentQueues::lowerBound(const Order& o, const Key& k) const
{
    return std::lower_bound(o.pos.begin(), o.pos.end(), k,
                            [this, &o](uint32_t p, const Key& key) { return o.key(GAPTQ[p]) < key; });
}

void AppointmentQueues::indexAt(uint32_t p)
{
    for (Order& o : m_orders) {
        const auto it = lowerBound(o, o.key(GAPTQ[p]));
        o.pos.insert(o.pos.begin() + (it - o.pos.cbegin()), p);
    }
}

void AppointmentQueues::unindexAt(uint32_t p)
{
    for (Order& o : m_orders) {
        const auto it = lowerBound(o, o.key(GAPTQ[p]));
        if (it != o.pos.cend() && *it == p)
            o.pos.erase(o.pos.begin() + (it - o.pos.cbegin()));
    }
}

// Removes an entry by moving the last one into its place.
void AppointmentQueues::removeAt(uint32_t p)
{
    unindexAt(p);
    const auto last = uint32_t(GAPTQ.size() - 1);
    if (p != last) {
        for (Order& o : m_orders) {
            const auto it = lowerBound(o, o.key(GAPTQ[last]));
            o.pos[std::size_t(it - o.pos.cbegin())] = p;
        }
        GAPTQ[p] = std::move(GAPTQ[last]);
    }
    GAPTQ.pop_back();
}

AppointmentQueues::AppointmentQueues()
{
    m_orders[0].key = [](const Appointment& a) { return Key{a.AppointmentId, 0, 0, 0, 0}; };
    m_orders[1].key = [](const Appointment& a) {
        return Key{a.USERCODE, a.FREQUENCY, a.APPOINTMENTDATE, a.AppointmentId, 0};
    };
    m_orders[2].key = [](const Appointment& a) {
        return Key{a.USERCODE, a.FREQUENCY, a.RECURRINGUNTIL, a.RECURRINGUNTILDATE, a.AppointmentId};
    };
}

void AppointmentQueues::rebuildOrders()
{
    for (Order& o : m_orders) {
        o.pos.resize(GAPTQ.size());
        for (uint32_t i = 0; i < o.pos.size(); ++i)
            o.pos[i] = i;
        std::sort(o.pos.begin(), o.pos.end(),
                  [this, &o](uint32_t a, uint32_t b) { return o.key(GAPTQ[a]) < o.key(GAPTQ[b]); });
    }
}

void AppointmentQueues::replaceAll(std::vector<Appointment> appointments, std::vector<AptmntExc> exceptions)
{
    GAPTQ = std::move(appointments);
    for (Appointment& a : GAPTQ)
        a = normalised(std::move(a));
    GAXQ = std::move(exceptions);
    std::sort(GAXQ.begin(), GAXQ.end(), [](const AptmntExc& a, const AptmntExc& b) {
        return exceptionBefore(a, b.APPOINTMENTID, b.ExceptionDate);
    });
    rebuildOrders();
}

// --- look-ups --------------------------------------------------------------------------------

const Appointment* AppointmentQueues::find(int32_t id) const
{
    // The first order is by id alone: compared directly, not through its key.
    const Order& o = m_orders[0];
    const auto it = std::lower_bound(o.pos.begin(), o.pos.end(), id,
                                     [this](uint32_t p, int32_t key) { return GAPTQ[p].AppointmentId < key; });
    if (it == o.pos.cend() || GAPTQ[*it].AppointmentId != id)
        return nullptr;
    return &GAPTQ[*it];
}

const AptmntExc* AppointmentQueues::findException(int32_t id, int32_t date) const
{
    const auto it = std::lower_bound(GAXQ.begin(), GAXQ.end(), 0,
                                     [id, date](const AptmntExc& x, int) { return exceptionBefore(x, id, date); });
    if (it == GAXQ.end() || it->APPOINTMENTID != id || it->ExceptionDate != date)
        return nullptr;
    return &*it;
}

std::pair<const AptmntExc*, const AptmntExc*> AppointmentQueues::exceptionsOf(int32_t id) const
{
    const auto lo = std::lower_bound(GAXQ.begin(), GAXQ.end(), id,
                                     [](const AptmntExc& x, int32_t v) { return x.APPOINTMENTID < v; });
    const auto hi =
        std::upper_bound(lo, GAXQ.end(), id, [](int32_t v, const AptmntExc& x) { return v < x.APPOINTMENTID; });
    return {GAXQ.data() + (lo - GAXQ.begin()), GAXQ.data() + (hi - GAXQ.begin())};
}

// --- refresh and hooks -----------------------------------------------------------------------

bool AppointmentQueues::RefreshAppointmentQueues(ThreadContext& ctx)
{
    auto& stampsFile = ctx.file<TableLastChanged>();
    std::optional<TableLastChanged> apt;
    if (Status s = stampsFile.fetch(apt, TableLastChanged::TableLastChangedKey, {QStringLiteral("Appointment")}); !s) {
        showFileError(s);
        return false;
    }
    std::optional<TableLastChanged> exc;
    if (Status s = stampsFile.fetch(exc, TableLastChanged::TableLastChangedKey, {QStringLiteral("AptmntExc")}); !s) {
        showFileError(s);
        return false;
    }
    const ChangeStamp aptStamp = apt ? ChangeStamp{apt->DATECHANGED, apt->TIMECHANGED} : ChangeStamp{0, 0};
    const ChangeStamp excStamp = exc ? ChangeStamp{exc->DATECHANGED, exc->TIMECHANGED} : ChangeStamp{0, 0};
    {
        std::lock_guard lock(AppointmentQueueLock);
        if (!stale(aptStamp, apt.has_value(), m_stamps.appointment)
            && !stale(excStamp, exc.has_value(), m_stamps.exceptions))
            return false;
    }

    // Read outside the lock: the rows are at least as new as the stamps read
    // above, so at worst a later refresh loads once more.
    std::vector<Appointment> appointments;
    if (Status s = ctx.file<Appointment>().readAll(appointments); !s) {
        showFileError(s);
        return false;
    }
    std::vector<AptmntExc> exceptions;
    if (Status s = ctx.file<AptmntExc>().readAll(exceptions); !s) {
        showFileError(s);
        return false;
    }
    std::lock_guard lock(AppointmentQueueLock);
    replaceAll(std::move(appointments), std::move(exceptions));
    m_stamps = {aptStamp, excStamp};
    m_loaded = true;
    return true;
}

void AppointmentQueues::ResetAppointmentQueueStamps()
{
    std::lock_guard lock(AppointmentQueueLock);
    m_stamps = {};
    m_loaded = false;
}

void AppointmentQueues::forgetAppointmentStamp()
{
    std::lock_guard lock(AppointmentQueueLock);
    m_stamps.appointment.date = -1;
}

AppointmentQueueStamps AppointmentQueues::stamps()
{
    std::lock_guard lock(AppointmentQueueLock);
    return m_stamps;
}

void AppointmentQueues::appointmentChanged(const QueueChange& change, const Appointment& rec)
{
    std::lock_guard lock(AppointmentQueueLock);
    const Appointment* found = find(rec.AppointmentId);
    const auto at = found ? uint32_t(found - GAPTQ.data()) : UINT32_MAX;
    switch (change.action) {
    case QueueChange::Action::Added:
    case QueueChange::Action::Changed:
        if (found) {
            unindexAt(at);
            GAPTQ[at] = normalised(rec);
            indexAt(at);
        } else {
            GAPTQ.push_back(normalised(rec));
            indexAt(uint32_t(GAPTQ.size() - 1));
        }
        break;
    case QueueChange::Action::Removed:
        if (found)
            removeAt(at);
        break;
    }
    if (m_loaded && seenBefore(m_stamps.appointment, change.stored))
        m_stamps.appointment = change.written;
}

void AppointmentQueues::exceptionChanged(const QueueChange& change, const AptmntExc& rec)
{
    std::lock_guard lock(AppointmentQueueLock);
    const auto it = std::lower_bound(GAXQ.begin(), GAXQ.end(), 0, [&rec](const AptmntExc& x, int) {
        return exceptionBefore(x, rec.APPOINTMENTID, rec.ExceptionDate);
    });
    const bool found =
        it != GAXQ.end() && it->APPOINTMENTID == rec.APPOINTMENTID && it->ExceptionDate == rec.ExceptionDate;
    switch (change.action) {
    case QueueChange::Action::Added:
    case QueueChange::Action::Changed:
        if (found)
            *it = rec;
        else
            GAXQ.insert(it, rec);
        break;
    case QueueChange::Action::Removed:
        if (found)
            GAXQ.erase(it);
        break;
    }
    if (m_loaded && seenBefore(m_stamps.exceptions, change.stored))
        m_stamps.exceptions = change.written;
}

// --- the program's set -----------------------------------------------------------------------

AppointmentQueues& appointmentQueues()
{
    if (AppointmentQueues* q = g_installed.load(std::memory_order_acquire))
        return *q;
    static AppointmentQueues fallback;
    return fallback;
}

void installAppointmentQueues(AppointmentQueues* queues)
{
    g_installed.store(queues, std::memory_order_release);
}

} // namespace zarn
