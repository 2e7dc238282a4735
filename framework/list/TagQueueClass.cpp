/*
 * Keeps the tags in a map keyed by record id and walks them through a cached vector of pointers
 * into that map. The vector is built in the chosen order the first time it is asked for, and
 * changed() drops it after every change of the tags or of their order. The walking cursor is the
 * current record id plus its place in that vector. Next finds the id again when the vector was
 * rebuilt, so tags can be added or removed between First and Next.
 */
#include "framework/list/TagQueueClass.h"

#include <algorithm>

namespace zarn {

TagQueueClass::TagQueueClass() = default;
TagQueueClass::~TagQueueClass() = default;

const std::vector<const TagQueue*>& TagQueueClass::walk() const
{
    // The cache stays until changed() runs. Map nodes do not move when others are added, and every
    // erase here also calls changed(), so the cached pointers never outlive their entries.
    if (m_walkValid)
        return m_walk;
    m_walk.clear();
    m_walk.reserve(TAGQ.size());
    // The map already gives id order with no sort; the other orders sort from it stably, so
    // records with equal texts stay in id order.
    for (const auto& [id, tag] : TAGQ)
        m_walk.push_back(&tag);
    if (m_order == Order::Text)
        std::stable_sort(m_walk.begin(), m_walk.end(),
                         [](const TagQueue* a, const TagQueue* b) { return a->DESCRIPTION < b->DESCRIPTION; });
    else if (m_order == Order::Tagged)
        std::stable_sort(m_walk.begin(), m_walk.end(),
                         [](const TagQueue* a, const TagQueue* b) { return a->tagged < b->tagged; });
    m_walkValid = true;
    return m_walk;
}

Level TagQueueClass::AddTag(int32_t recordId, const QString& text)
{
    // The counter rises on every call, so a later tag always walks after an earlier one in tag
    // order. An id that is already present keeps its first text and counter.
    if (!TAGQ.emplace(recordId, TagQueue{recordId, text, ++m_nextTag}).second)
        return Level::Failed;
    changed();
    return Level::Done;
}

Level TagQueueClass::RemoveTag(int32_t recordId)
{
    if (TAGQ.erase(recordId) == 0)
        return Level::Failed;
    // Removing the current record leaves no current one, so a Next after it answers Failed.
    if (m_hasCurrent && m_currentId == recordId)
        m_hasCurrent = false;
    changed();
    return Level::Done;
}

bool TagQueueClass::IsTagged(int32_t recordId, bool keepFound)
{
    if (TAGQ.find(recordId) == TAGQ.end())
        return false;
    if (keepFound) {
        // Only the id is kept, not its place in the walk; Next finds the place by searching.
        m_hasCurrent = true;
        m_currentId = recordId;
    }
    return true;
}

Level TagQueueClass::First()
{
    const auto& w = walk();
    m_hasCurrent = !w.empty();
    m_pos = 0;
    if (m_hasCurrent)
        m_currentId = w.front()->RECORDID;
    return m_hasCurrent ? Level::Done : Level::Failed;
}

Level TagQueueClass::Next()
{
    if (!m_hasCurrent)
        return Level::Failed;
    const auto& w = walk();
    // Walking with Next keeps its place; a change of the tags finds it again.
    if (m_pos >= w.size() || w[m_pos]->RECORDID != m_currentId) {
        const auto at =
            std::find_if(w.begin(), w.end(), [this](const TagQueue* t) { return t->RECORDID == m_currentId; });
        // The current record was untagged or pruned since the last step.
        if (at == w.end())
            return Level::Failed;
        m_pos = std::size_t(at - w.begin());
    }
    if (m_pos + 1 >= w.size())
        return Level::Failed;
    m_currentId = w[++m_pos]->RECORDID;
    return Level::Done;
}

Level TagQueueClass::Last()
{
    const auto& w = walk();
    m_hasCurrent = !w.empty();
    m_pos = w.empty() ? 0 : w.size() - 1;
    if (m_hasCurrent)
        m_currentId = w.back()->RECORDID;
    return m_hasCurrent ? Level::Done : Level::Failed;
}

int TagQueueClass::Count() const
{
    return int(TAGQ.size());
}

Level TagQueueClass::FreeTags()
{
    TAGQ.clear();
    m_hasCurrent = false;
    changed();
    return Level::Done;
}

Level TagQueueClass::Hook1()
{
    return Level::Done;
}

Level TagQueueClass::Hook2()
{
    return Level::Done;
}

void TagQueueClass::SortTags(bool byId)
{
    m_order = byId ? Order::Id : Order::Text;
    changed();
}

void TagQueueClass::sortInTagOrder()
{
    m_order = Order::Tagged;
    changed();
}

const TagQueue& TagQueueClass::current() const
{
    // A blank entry (id 0, empty text) answers when there is no current record.
    static const TagQueue none;
    if (!m_hasCurrent)
        return none;
    const auto it = TAGQ.find(m_currentId);
    return it == TAGQ.end() ? none : it->second;
}

std::vector<TagQueue> TagQueueClass::entries() const
{
    std::vector<TagQueue> out;
    for (const TagQueue* t : walk())
        out.push_back(*t);
    return out;
}

void TagQueueClass::keepOnly(const QHash<int32_t, QString>& listed)
{
    for (auto it = TAGQ.begin(); it != TAGQ.end();) {
        const auto found = listed.constFind(it->first);
        if (found == listed.constEnd()) {
            // Pruning the current record ends the walk.
            if (m_hasCurrent && m_currentId == it->first)
                m_hasCurrent = false;
            it = TAGQ.erase(it);
        } else {
            // Refreshing the text keeps text order in line with what the row shows now.
            it->second.DESCRIPTION = *found;
            ++it;
        }
    }
    changed();
}

} // namespace zarn
