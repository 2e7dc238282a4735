#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QHash>
#include <QString>

#include "platform/Status.h"

namespace zarn {

// One tagged record: its id and the row's text when it was tagged.
struct TagQueue {
    int32_t RECORDID = 0;
    QString DESCRIPTION;
    uint64_t tagged = 0; // when it was tagged, for walking in tag order
};

// The records tagged in a list, one entry per record id, walked in id order
// unless sorted otherwise. A window acts on them by walking First, then Next
// while it answers Done, reading current(); sortInTagOrder() first walks
// them in the order the user tagged them. Adding and looking up a tag do not
// grow with the number of tags, so tagging every row of a long list is quick.
class TagQueueClass {
public:
    TagQueueClass();
    virtual ~TagQueueClass();
    TagQueueClass(const TagQueueClass&) = delete;
    TagQueueClass& operator=(const TagQueueClass&) = delete;

    // Failed when the id is already tagged.
    virtual Level AddTag(int32_t recordId, const QString& text);
    // Failed when the id is not tagged.
    virtual Level RemoveTag(int32_t recordId);
    // keepFound: the entry found becomes the current one.
    virtual bool IsTagged(int32_t recordId, bool keepFound = false);
    // Failed when there is no entry (First, Last) or no next one.
    virtual Level First();
    virtual Level Next();
    virtual Level Last();
    virtual int Count() const;
    virtual Level FreeTags();
    virtual Level Hook1();
    virtual Level Hook2();
    // Walks by record id (true) or by row text (false).
    virtual void SortTags(bool byId);
    // Walks in the order the records were tagged (Tag All tags in the list's order).
    void sortInTagOrder();

    // The current entry; a blank one when there is none.
    const TagQueue& current() const;
    // Every entry in walking order.
    std::vector<TagQueue> entries() const;
    // Keeps the tags of the records in `listed`, with the texts given there;
    // the others are dropped.
    void keepOnly(const QHash<int32_t, QString>& listed);

private:
    enum class Order { Id, Text, Tagged };
    const std::vector<const TagQueue*>& walk() const;
    void changed() { m_walkValid = false; }

    std::map<int32_t, TagQueue> TAGQ;
    Order m_order = Order::Id;
    mutable std::vector<const TagQueue*> m_walk;
    mutable bool m_walkValid = false;
    bool m_hasCurrent = false;
    int32_t m_currentId = 0;
    std::size_t m_pos = 0; // the current entry's place in the walk
    uint64_t m_nextTag = 0;
};

} // namespace zarn
