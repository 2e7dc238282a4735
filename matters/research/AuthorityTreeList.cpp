#include "matters/research/AuthorityTreeList.h"

#include "dictionary/tables/Authority.h"

namespace zarn {

void AuthorityTreeList::addAuthorityColumns()
{
    AddColumn(1, {.FIELDNAME = "AUT:Authority", .FIELDDESC = "Authority", .PICTURESTR = "@s255",
                  .field = "Authority", .width = 30});
    AddColumn(2, {.FIELDNAME = "AUT:Citation", .FIELDDESC = "Citation", .PICTURESTR = "@s255",
                  .field = "Citation", .width = 16});
    AddColumn(3, {.FIELDNAME = "AUT:Reference", .FIELDDESC = "Reference", .PICTURESTR = "@s255",
                  .field = "Reference", .width = 16});
    AddColumn(4, {.FIELDNAME = "AUT:WebAddress", .FIELDDESC = "Web Address", .PICTURESTR = "@s255",
                  .field = "WebAddress", .width = 18});
    AddColumn(5, {.FIELDNAME = "AUT:Comment", .FIELDDESC = "Comment", .text = true, .width = 30});
    AddField({.FIELDNAME = "AUT:TopicCode", .FIELDDESC = "Topic", .field = "TopicCode"});
    AddField({.FIELDNAME = "LOC:Sort", .FIELDDESC = "Sort",
              .value = [this] { return FieldValue(topicSequence(record<Authority>().TopicCode)); }});
}

// Every load starts from the tree as it is now, so the rows' sort values
// and the headings agree.
Level AuthorityTreeList::ApplyFilter()
{
    m_tree = LoadTopicTree(context());
    m_sequence.clear();
    for (const TopicTreeEntry& t : m_tree)
        m_sequence[t.TopicCode] = t.sequence;
    return EditListClass::ApplyFilter();
}

Level AuthorityTreeList::BuildGroups()
{
    if (const ListField* sort = fieldNamed(QStringLiteral("LOC:Sort"))) {
        SetGroupField(sort->slot, QString(), QStringLiteral("Topic"), 0);
        HEADERQ.clear();
        for (const TopicTreeEntry& t : m_tree)
            AddGroupHeader(t.TopicName, FieldValue(t.sequence));
    }
    return EditListClass::BuildGroups();
}

int AuthorityTreeList::topicSequence(int32_t topicCode) const
{
    const auto it = m_sequence.find(topicCode);
    return it == m_sequence.end() ? 0 : it->second;
}

} // namespace zarn
