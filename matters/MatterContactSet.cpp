/*
 * Keeps an in-memory copy of one matter's contact links, each entry pairing the row being edited
 * with the link as it was read, plus the stored links removed since loading. load fills the copy
 * and describe looks up the names shown; add, remove, move and setSolicitor change only the copy.
 * isChanged and collectChanges compare each entry's row with its stored link and turn the
 * differences into removes, updates, existence checks and inserts on a ChangeSet.
 */
#include "matters/MatterContactSet.h"

#include <algorithm>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "matters/ContactRules.h"

namespace zarn {

namespace {

// Trims trailing whitespace only, keeping leading spaces: "  Smith  " becomes "  Smith".
QString rtrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

Status MatterContactSet::load(ThreadContext& ctx, int32_t jobCode)
{
    m_entries.clear();
    m_removed.clear();
    // Code 0 is a matter with nothing stored yet, so the copy starts empty.
    if (jobCode == 0)
        return Status::ok();
    std::vector<MatterContact> links;
    if (Status s = ctx.file<MatterContact>().read(links, MatterContact::MatterOrderKey, {jobCode}); !s)
        return s;
    for (const MatterContact& link : links) {
        Entry e;
        e.row.link = link;
        e.stored = link;
        // A failed lookup drops every entry, so no half-loaded list is kept; m_removed is already
        // empty.
        if (Status s = describe(ctx, e.row); !s) {
            m_entries.clear();
            return s;
        }
        m_entries.push_back(std::move(e));
    }
    return Status::ok();
}

Status MatterContactSet::refreshNames(ThreadContext& ctx)
{
    for (Entry& e : m_entries)
        if (Status s = describe(ctx, e.row); !s)
            return s;
    return Status::ok();
}

Status MatterContactSet::describe(ThreadContext& ctx, MatterContactRow& row)
{
    // Cleared first, so a missing person, firm or solicitor leaves blanks rather than earlier
    // names; a missing record is not an error.
    row.name.clear();
    row.title.clear();
    row.firmName.clear();
    row.solicitorName.clear();
    std::optional<Person> p;
    if (Status s = ctx.file<Person>().fetch(p, Person::CodeKey, {row.link.PERSONCODE}); !s)
        return s;
    if (p) {
        row.name = rtrim(p->ContactName);
        row.title = rtrim(p->Title);
        std::optional<Contact> f;
        // A person with no firm (code 0) causes no read.
        if (p->CompanyContactCode != 0)
            if (Status s = ctx.file<Contact>().fetch(f, Contact::CodeKey, {p->CompanyContactCode}); !s)
                return s;
        if (f)
            row.firmName = rtrim(f->ContactName);
    }
    std::optional<Solicitor> solicitor;
    if (row.link.SOLICITORCODE != 0)
        if (Status s = ctx.file<Solicitor>().fetch(solicitor, Solicitor::CodeKey, {row.link.SOLICITORCODE}); !s)
            return s;
    if (solicitor)
        row.solicitorName = rtrim(solicitor->ContactName);
    return Status::ok();
}

std::vector<MatterContactSet::Entry*> MatterContactSet::ofType(uint8_t type)
{
    // Pointers into m_entries, valid only until the vector grows or shrinks. The stable sort keeps
    // load order between equal orders.
    std::vector<Entry*> out;
    for (Entry& e : m_entries)
        if (e.row.link.Type == type)
            out.push_back(&e);
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry* a, const Entry* b) { return a->row.link.Order < b->row.link.Order; });
    return out;
}

std::vector<const MatterContactSet::Entry*> MatterContactSet::ofType(uint8_t type) const
{
    std::vector<const Entry*> out;
    // The const overload reuses the non-const one and only narrows the pointers.
    for (Entry* e : const_cast<MatterContactSet*>(this)->ofType(type))
        out.push_back(e);
    return out;
}

std::vector<MatterContactRow> MatterContactSet::rows(uint8_t type) const
{
    std::vector<MatterContactRow> out;
    int place = 0;
    for (const Entry* e : ofType(type)) {
        out.push_back(e->row);
        // Ids are places from 1 in the role's order, not stored values: orders 3, 7, 9 give ids 1,
        // 2, 3.
        out.back().id = ++place;
    }
    return out;
}

int MatterContactSet::count(uint8_t type) const
{
    return int(
        std::count_if(m_entries.begin(), m_entries.end(), [type](const Entry& e) { return e.row.link.Type == type; }));
}

bool MatterContactSet::add(uint8_t type, const Contact& person)
{
    // Starting at 0 gives the first link of a role order 1.
    int16_t highest = 0;
    for (const Entry& e : m_entries) {
        if (e.row.link.Type != type)
            continue;
        // The duplicate check is per role, so the same person can hold another role in the matter.
        if (e.row.link.PERSONCODE == person.ContactCode)
            return false;
        highest = std::max(highest, e.row.link.Order);
    }
    Entry e;
    e.row.link.PERSONCODE = person.ContactCode;
    e.row.link.Type = type;
    // With orders 1, 2 and 5 in the role, the new link gets 6.
    e.row.link.Order = int16_t(highest + 1);
    e.row.name = rtrim(person.ContactName);
    e.row.title = rtrim(person.Title);
    m_entries.push_back(std::move(e));
    return true;
}

bool MatterContactSet::remove(uint8_t type, int place)
{
    const std::vector<Entry*> list = ofType(type);
    if (place < 1 || place > int(list.size()))
        return false;
    const Entry* victim = list[std::size_t(place - 1)];
    // Only a stored link is kept for removal; a link added since loading just disappears.
    if (victim->stored)
        m_removed.push_back(*victim->stored);
    // The pointer's distance from data() is its index; the list was built just above, so the
    // pointer is still valid.
    m_entries.erase(m_entries.begin() + (victim - m_entries.data()));
    return true;
}

MatterContactSet::Move MatterContactSet::move(uint8_t type, int place, bool up)
{
    const std::vector<Entry*> list = ofType(type);
    // Fewer than two rows, or a place outside 1..size, moves nothing.
    if (list.size() < 2 || place < 1 || place > int(list.size()))
        return Move::Nothing;
    const std::size_t i = std::size_t(place - 1);
    if (up && i == 0)
        return Move::First;
    if (!up && i + 1 == list.size())
        return Move::Last;
    Entry* neighbour = list[up ? i - 1 : i + 1];
    // Only the orders are swapped; entries stay where they are in the vector, and the next ofType
    // sorts them into their new places. Example: moving place 2 up with orders 1, 2 gives this row
    // 1 and its neighbour 2.
    std::swap(list[i]->row.link.Order, neighbour->row.link.Order);
    return Move::Moved;
}

bool MatterContactSet::setSolicitor(uint8_t type, int place, int32_t code, const QString& name)
{
    const std::vector<Entry*> list = ofType(type);
    if (place < 1 || place > int(list.size()))
        return false;
    Entry* e = list[std::size_t(place - 1)];
    e->row.link.SOLICITORCODE = code;
    // Code 0 clears the shown name too.
    e->row.solicitorName = code != 0 ? rtrim(name) : QString();
    return true;
}

bool MatterContactSet::isChanged() const
{
    if (!m_removed.empty())
        return true;
    for (const Entry& e : m_entries)
        if (!e.stored || e.stored->Order != e.row.link.Order || e.stored->SOLICITORCODE != e.row.link.SOLICITORCODE)
            return true;
    return false;
}

void MatterContactSet::collectChanges(ChangeSet& changes, ChangeSet::Ref pendingMatter, int32_t jobCode) const
{
    // Removes first, so that a moved row's new order and a new row's order
    // are free when the inserts come.
    for (const MatterContact& gone : m_removed)
        changes.remove(gone);
    // A moved stored row is removed under its old order, to be inserted again below with the new
    // one.
    for (const Entry& e : m_entries)
        if (e.stored && e.stored->Order != e.row.link.Order)
            changes.remove(*e.stored);
    for (const Entry& e : m_entries)
        if (e.stored && e.stored->Order == e.row.link.Order && e.stored->SOLICITORCODE != e.row.link.SOLICITORCODE) {
            MatterContact changed = *e.stored;
            changed.SOLICITORCODE = e.row.link.SOLICITORCODE;
            changes.update(changed);
        }
    // A person added, or a solicitor chosen, in this form may have been
    // deleted by another station since: named, and nothing is written.
    for (const Entry& e : m_entries) {
        if (!e.stored)
            changes.require([code = e.row.link.PERSONCODE, name = e.row.name](ThreadContext& ctx) {
                return contactStillThere(ctx, code, name);
            });
        // A new link is compared against 0, so it is checked only when it has a solicitor.
        if (e.row.link.SOLICITORCODE != (e.stored ? e.stored->SOLICITORCODE : 0))
            changes.require([code = e.row.link.SOLICITORCODE, name = e.row.solicitorName](ThreadContext& ctx) {
                return contactStillThere(ctx, code, name);
            });
    }
    for (const Entry& e : m_entries) {
        // Stored rows with an unchanged order are skipped; new rows and moved rows are inserted.
        if (e.stored && e.stored->Order == e.row.link.Order)
            continue;
        MatterContact row = e.row.link;
        // The row id is cleared so the insert is written as a new row.
        row.zRow = {};
        if (pendingMatter.isValid()) {
            // The JobCode column is filled from the pending matter's JobCode when that matter is
            // inserted.
            changes.insert(row, pendingMatter, {{QStringLiteral("JobCode"), QStringLiteral("JobCode")}});
        } else {
            row.JobCode = jobCode;
            changes.insert(row);
        }
    }
}

} // namespace zarn
