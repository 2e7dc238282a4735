#include "diary/AppointmentQueues.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "dictionary/JoinedRead.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

std::atomic<AppointmentQueues*> g_installed{nullptr};
// Revisions are drawn from one count, so that no two sets of lists share one.
std::atomic<uint64_t> g_revisions{0};

// A frequency the engine does not know is a once-only appointment.
void normalise(Appointment& a)
{
    if (a.FREQUENCY < 2 || a.FREQUENCY > 5)
        a.FREQUENCY = 1;
}

bool exceptionBefore(const AptmntExc& x, int32_t id, int32_t date)
{
    return x.APPOINTMENTID < id || (x.APPOINTMENTID == id && x.ExceptionDate < date);
}

// An exception's key (appointment, date) as one number in the same order.
int64_t exceptionKey(int32_t id, int32_t date)
{
    return int64_t(id) * (int64_t(1) << 32) + (int64_t(date) - INT32_MIN);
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

// A row of the lists as the file knows it: its row id, version and key
// (the appointment's id; an exception's appointment and date).
struct RowMark {
    int64_t rowId = 0;
    int64_t version = 0;
    int32_t id = 0;
    int32_t date = 0;
};

// What changed in one table since the lists read it: the rows whose version
// moved or that are new, read whole, and the keys of those gone.
template <class R>
struct RowDelta {
    std::vector<R> changed;
    std::vector<RowMark> gone;
    std::size_t fileRows = 0;
};

// Compares the file's row versions (`versions`: row id, version, key) with
// `seen`, and reads the rows that moved through `fetch`. Stops with `tooMany`
// set when more than `most` moved: reading the table whole is then as cheap.
template <class R, class Fetch>
Status readDelta(ThreadContext& ctx, const QString& versions, std::vector<RowMark> seen, std::size_t most,
                 const Fetch& fetch, RowDelta<R>& out, bool& tooMany)
{
    std::sort(seen.begin(), seen.end(), [](const RowMark& a, const RowMark& b) { return a.rowId < b.rowId; });
    std::vector<bool> present(seen.size(), false);
    std::vector<RowMark> moved;
    JoinedRead q(ctx, versions);
    while (q.next()) {
        ++out.fileRows;
        const RowMark m{q.int64(0), q.int64(1), q.integer(2), q.integer(3)};
        const auto it = std::lower_bound(seen.begin(), seen.end(), m.rowId,
                                         [](const RowMark& r, int64_t id) { return r.rowId < id; });
        const bool known = it != seen.end() && it->rowId == m.rowId;
        if (known)
            present[std::size_t(it - seen.begin())] = true;
        // A row whose key was rewritten leaves the lists under its old key
        // and is read again under its new one.
        const bool rekeyed = known && (it->id != m.id || it->date != m.date);
        if (rekeyed)
            out.gone.push_back(*it);
        if (!known || rekeyed || it->version != m.version)
            moved.push_back(m);
    }
    if (!q.status())
        return q.status();
    if (moved.size() > most) {
        tooMany = true;
        return Status::ok();
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!present[i])
            out.gone.push_back(seen[i]);
    for (const RowMark& m : moved) {
        std::optional<R> row;
        if (Status s = fetch(m, row); !s)
            return s;
        if (row) // gone again since the versions were read: the next refresh sees it
            out.changed.push_back(std::move(*row));
    }
    return Status::ok();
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
    m_revision = ++g_revisions;
    unindexAt(p);
    const auto last = uint32_t(GAPTQ.size() - 1);
    if (p != last) {
        for (Order& o : m_orders) {
            const auto it = lowerBound(o, o.key(GAPTQ[last]));
            o.pos[std::size_t(it - o.pos.cbegin())] = p;
        }
        GAPTQ[p] = std::move(GAPTQ[last]);
        m_changedAt[p] = m_revision;
    }
    GAPTQ.pop_back();
    m_changedAt.pop_back();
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

void AppointmentQueues::keep(Appointment& a)
{
    normalise(a);
    // The few types and categories are shared by every appointment that
    // has them: a diary reads them at each occurrence, from one place.
    for (QString* text : {&a.APPOINTMENTTYPE, &a.CATEGORY}) {
        if (text->isEmpty())
            continue;
        const auto it = std::find(m_sharedTexts.begin(), m_sharedTexts.end(), *text);
        if (it != m_sharedTexts.end())
            *text = *it;
        else if (m_sharedTexts.size() < 32)
            m_sharedTexts.push_back(*text);
    }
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
    m_revision = ++g_revisions;
    GAPTQ = std::move(appointments);
    m_changedAt.assign(GAPTQ.size(), m_revision);
    m_placedAt = m_revision;
    m_sharedTexts.clear();
    for (Appointment& a : GAPTQ)
        keep(a);
    GAXQ = std::move(exceptions);
    std::sort(GAXQ.begin(), GAXQ.end(), [](const AptmntExc& a, const AptmntExc& b) {
        return exceptionBefore(a, b.APPOINTMENTID, b.ExceptionDate);
    });
    m_exceptionKeys.clear();
    m_exceptionKeys.reserve(GAXQ.size());
    m_excepted.clear();
    for (const AptmntExc& x : GAXQ) {
        m_exceptionKeys.push_back(exceptionKey(x.APPOINTMENTID, x.ExceptionDate));
        markExcepted(x.APPOINTMENTID);
    }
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

bool AppointmentQueues::mayHaveExceptions(int32_t id) const
{
    if (id < 0 || id >= kMarkedIds)
        return true;
    const auto word = std::size_t(id) / 64;
    return word < m_excepted.size() && (m_excepted[word] >> (id % 64) & 1) != 0;
}

void AppointmentQueues::markExcepted(int32_t id)
{
    if (id < 0 || id >= kMarkedIds)
        return;
    const auto word = std::size_t(id) / 64;
    if (word >= m_excepted.size())
        m_excepted.resize(word + 1, 0);
    m_excepted[word] |= uint64_t(1) << (id % 64);
}

const AptmntExc* AppointmentQueues::findException(int32_t id, int32_t date) const
{
    if (!mayHaveExceptions(id))
        return nullptr;
    const int64_t key = exceptionKey(id, date);
    const std::size_t at = exceptionAt(key);
    return at < m_exceptionKeys.size() && m_exceptionKeys[at] == key ? &GAXQ[at] : nullptr;
}

std::size_t AppointmentQueues::exceptionAt(int64_t key) const
{
    return std::size_t(std::lower_bound(m_exceptionKeys.begin(), m_exceptionKeys.end(), key) - m_exceptionKeys.begin());
}

std::pair<const AptmntExc*, const AptmntExc*> AppointmentQueues::exceptionsOf(int32_t id) const
{
    if (!mayHaveExceptions(id))
        return {GAXQ.data(), GAXQ.data()};
    const auto& keys = m_exceptionKeys;
    const auto lo = std::lower_bound(keys.begin(), keys.end(), exceptionKey(id, INT32_MIN));
    const auto hi = std::upper_bound(lo, keys.end(), exceptionKey(id, INT32_MAX));
    return {GAXQ.data() + (lo - keys.begin()), GAXQ.data() + (hi - keys.begin())};
}

// --- refresh and hooks -----------------------------------------------------------------------

bool AppointmentQueues::RefreshAppointmentQueues(ThreadContext& ctx)
{
    // Both stamps by one statement, each row told apart by a number rather
    // than its name (the key ignores case, as the column does).
    std::optional<ChangeStamp> apt, exc;
    JoinedRead stamps(ctx, QStringLiteral("SELECT {t.TABLEID} = 'Appointment' COLLATE NOCASE, {t.DATECHANGED}, "
                                          "{t.TIMECHANGED} FROM {TableLastChanged t} "
                                          "WHERE {t.TABLEID} IN ('Appointment', 'AptmntExc')"));
    while (stamps.next())
        (stamps.integer(0) != 0 ? apt : exc) = ChangeStamp{stamps.integer(1), stamps.integer(2)};
    if (!stamps.status()) {
        showFileError(stamps.status());
        return false;
    }
    const ChangeStamp aptStamp = apt.value_or(ChangeStamp{0, 0});
    const ChangeStamp excStamp = exc.value_or(ChangeStamp{0, 0});
    Changed changed;
    {
        std::lock_guard lock(AppointmentQueueLock);
        changed = {stale(aptStamp, apt.has_value(), m_stamps.appointment),
                   stale(excStamp, exc.has_value(), m_stamps.exceptions)};
        if (!changed.appointments && !changed.exceptions)
            return false;
    }

    // Read outside the lock: the rows are at least as new as the stamps read
    // above, so at worst a later refresh loads once more. Lists loaded before
    // read only the rows whose version moved (another station's change).
    if (const std::optional<bool> done = refreshChanged(ctx, aptStamp, excStamp, changed))
        return *done;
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

std::optional<bool> AppointmentQueues::refreshChanged(ThreadContext& ctx, const ChangeStamp& aptStamp,
                                                      const ChangeStamp& excStamp, Changed changed)
{
    // A table whose stamp did not move holds no other station's change.
    std::vector<RowMark> seenApt, seenExc;
    {
        std::lock_guard lock(AppointmentQueueLock);
        if (!m_loaded)
            return std::nullopt;
        if (changed.appointments) {
            seenApt.reserve(GAPTQ.size());
            for (const Appointment& a : GAPTQ)
                seenApt.push_back({a.zRow.id, a.zRow.version, a.AppointmentId, 0});
        }
        if (changed.exceptions) {
            seenExc.reserve(GAXQ.size());
            for (const AptmntExc& x : GAXQ)
                seenExc.push_back({x.zRow.id, x.zRow.version, x.APPOINTMENTID, x.ExceptionDate});
        }
    }
    // Past an eighth of the rows, a whole read costs no more.
    const auto most = [](std::size_t rows) { return std::max<std::size_t>(64, rows / 8); };
    const std::size_t mostApt = most(seenApt.size()), mostExc = most(seenExc.size());
    bool tooMany = false;
    RowDelta<Appointment> apt;
    Status s = Status::ok();
    if (changed.appointments)
        s = readDelta<Appointment>(
            ctx, QStringLiteral("SELECT a.\"zRowId\", a.\"zRowVersion\", {a.AppointmentId}, 0 FROM {Appointment a}"),
            std::move(seenApt), mostApt,
            [&ctx](const RowMark& m, std::optional<Appointment>& row) {
                return ctx.file<Appointment>().fetch(row, Appointment::AppointmentKey, {m.id});
            },
            apt, tooMany);
    RowDelta<AptmntExc> exc;
    if (s && !tooMany && changed.exceptions)
        s = readDelta<AptmntExc>(
            ctx,
            QStringLiteral("SELECT x.\"zRowId\", x.\"zRowVersion\", {x.APPOINTMENTID}, {x.ExceptionDate} "
                           "FROM {AptmntExc x}"),
            std::move(seenExc), mostExc,
            [&ctx](const RowMark& m, std::optional<AptmntExc>& row) {
                return ctx.file<AptmntExc>().fetch(row, AptmntExc::ExceptionKey, {m.id, m.date});
            },
            exc, tooMany);
    if (!s) {
        showFileError(s);
        return false; // the lists stay as they were
    }
    if (tooMany)
        return std::nullopt;
    std::lock_guard lock(AppointmentQueueLock);
    for (const RowMark& m : apt.gone)
        dropAppointment(m.id);
    for (const Appointment& a : apt.changed)
        putAppointment(a);
    for (const RowMark& m : exc.gone)
        dropException(m.id, m.date);
    for (const AptmntExc& x : exc.changed)
        putException(x);
    m_stamps = {aptStamp, excStamp};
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

void AppointmentQueues::putAppointment(const Appointment& rec)
{
    m_revision = ++g_revisions;
    const Appointment* found = find(rec.AppointmentId);
    if (found) {
        const auto at = uint32_t(found - GAPTQ.data());
        unindexAt(at);
        GAPTQ[at] = rec;
        keep(GAPTQ[at]);
        m_changedAt[at] = m_revision;
        indexAt(at);
    } else {
        const Appointment* before = GAPTQ.data();
        keep(GAPTQ.emplace_back(rec));
        if (GAPTQ.data() != before)
            m_placedAt = m_revision;
        m_changedAt.push_back(m_revision);
        indexAt(uint32_t(GAPTQ.size() - 1));
    }
}

void AppointmentQueues::dropAppointment(int32_t id)
{
    if (const Appointment* found = find(id))
        removeAt(uint32_t(found - GAPTQ.data()));
}

void AppointmentQueues::putException(const AptmntExc& rec)
{
    const int64_t key = exceptionKey(rec.APPOINTMENTID, rec.ExceptionDate);
    const std::size_t at = exceptionAt(key);
    if (at < m_exceptionKeys.size() && m_exceptionKeys[at] == key) {
        GAXQ[at] = rec;
    } else {
        GAXQ.insert(GAXQ.begin() + std::ptrdiff_t(at), rec);
        m_exceptionKeys.insert(m_exceptionKeys.begin() + std::ptrdiff_t(at), key);
        markExcepted(rec.APPOINTMENTID);
    }
}

void AppointmentQueues::dropException(int32_t id, int32_t date)
{
    const int64_t key = exceptionKey(id, date);
    const std::size_t at = exceptionAt(key);
    if (at < m_exceptionKeys.size() && m_exceptionKeys[at] == key) {
        GAXQ.erase(GAXQ.begin() + std::ptrdiff_t(at));
        m_exceptionKeys.erase(m_exceptionKeys.begin() + std::ptrdiff_t(at));
    }
}

void AppointmentQueues::appointmentChanged(const QueueChange& change, const Appointment& rec)
{
    std::lock_guard lock(AppointmentQueueLock);
    if (change.action == QueueChange::Action::Removed)
        dropAppointment(rec.AppointmentId);
    else
        putAppointment(rec);
    if (m_loaded && seenBefore(m_stamps.appointment, change.stored))
        m_stamps.appointment = change.written;
}

void AppointmentQueues::exceptionChanged(const QueueChange& change, const AptmntExc& rec)
{
    std::lock_guard lock(AppointmentQueueLock);
    if (change.action == QueueChange::Action::Removed)
        dropException(rec.APPOINTMENTID, rec.ExceptionDate);
    else
        putException(rec);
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
