/*
 * Lays out the authority list as a topic tree. ApplyFilter reloads the topic tree before each load
 * and fills two maps, from topic code to sequence and from sequence to level. The computed
 * LOC:Sort field gives each authority its topic's sequence. BuildGroups groups the rows on that
 * value under one header per topic, then sets every row's indent from the level map. cellData
 * passes that indent to the delegate as the tree level. m_headings is set only while the base
 * BuildGroups runs, so header text is not wrapped.
 */
#include "matters/research/AuthorityTreeList.h"

#include "dictionary/tables/Authority.h"
#include "framework/list/ListDelegate.h"
#include "framework/list/ListRowModel.h"
#include "platform/Prompt.h"

namespace zarn {

void AuthorityTreeList::addAuthorityColumns()
{
    // Column numbers 1 to 5 set the display order; the comment column is marked as text rather
    // than given a picture, while the topic code and the sort value are fields without a column.
    AddColumn(1, {.FIELDNAME = "AUT:Authority",
                  .FIELDDESC = "Authority",
                  .PICTURESTR = "@s255",
                  .field = "Authority",
                  .width = 40});
    AddColumn(2, {.FIELDNAME = "AUT:Citation",
                  .FIELDDESC = "Citation",
                  .PICTURESTR = "@s255",
                  .field = "Citation",
                  .width = 16});
    AddColumn(3, {.FIELDNAME = "AUT:Reference",
                  .FIELDDESC = "Reference",
                  .PICTURESTR = "@s255",
                  .field = "Reference",
                  .width = 16});
    AddColumn(4, {.FIELDNAME = "AUT:WebAddress",
                  .FIELDDESC = "Web Address",
                  .PICTURESTR = "@s255",
                  .field = "WebAddress",
                  .width = 18});
    AddColumn(5, {.FIELDNAME = "AUT:Comment", .FIELDDESC = "Comment", .text = true, .width = 30});
    AddField({.FIELDNAME = "AUT:TopicCode", .FIELDDESC = "Topic", .field = "TopicCode"});
    // The value is worked out for each record from its topic code, so an authority whose topic is
    // missing from the current tree gets 0.
    AddField({.FIELDNAME = "LOC:Sort", .FIELDDESC = "Sort", .value = [this] {
                  return FieldValue(topicSequence(record<Authority>().TopicCode));
              }});
}

// Every load starts from the tree as it is now, so the rows' sort values
// and the headings agree.
Level AuthorityTreeList::ApplyFilter()
{
    if (Status s = LoadTopicTree(context(), m_tree); !s) {
        showFileError(s);
        return Level::Failed;
    }
    // Both maps are cleared first, so topics removed since the last load leave no stale sequence
    // or level behind.
    m_sequence.clear();
    m_levelOfSequence.clear();
    for (const TopicTreeEntry& t : m_tree) {
        m_sequence[t.TopicCode] = t.sequence;
        m_levelOfSequence[t.sequence] = t.level;
    }
    return EditListClass::ApplyFilter();
}

Level AuthorityTreeList::BuildGroups()
{
    if (const ListField* sort = fieldNamed(QStringLiteral("LOC:Sort"))) {
        // Grouping is keyed on the sort slot, and the header queue is rebuilt so each topic, in
        // tree order, gets a header whose group value is its sequence.
        SetGroupField(sort->slot, QString(), QStringLiteral("Topic"), 0);
        HEADERQ.clear();
        for (const TopicTreeEntry& t : m_tree)
            AddGroupHeader(t.TopicName, FieldValue(t.sequence));
    }
    m_headings = true;
    // The flag is set only for this call, so WrapText keeps each header on a single line while the
    // base class builds the groups.
    const Level l = EditListClass::BuildGroups();
    m_headings = false;
    const ListField* sort = fieldNamed(QStringLiteral("LOC:Sort"));
    if (!sort || !model())
        return l;
    // A heading sits at its topic's level, an authority one deeper; one whose
    // topic is missing sits at the second level.
    std::vector<DisplayRow>& all = model()->rows();
    for (DisplayRow& r : all) {
        // A row whose values stop short of the sort slot is treated as sequence 0. As an example,
        // a topic at level 2 gives its heading an indent of 2 and its authorities an indent of 3.
        const int sequence = sort->slot < int(r.values.size()) ? int(r.values[std::size_t(sort->slot)].integer()) : 0;
        const auto it = m_levelOfSequence.find(sequence);
        const int level = it == m_levelOfSequence.end() ? 1 : it->second;
        r.indent = r.header ? level : level + 1;
    }
    // Any row's indent may have changed, so the whole range is reported; an empty model reports
    // nothing, because 0 to -1 is no range.
    if (!all.empty())
        model()->rowsChanged(0, int(all.size()) - 1);
    return l;
}

QStringList AuthorityTreeList::WrapText(const QString& text)
{
    return m_headings ? QStringList{text} : EditListClass::WrapText(text);
}

QVariant AuthorityTreeList::cellData(const DisplayRow& row, int listColumn, int role) const
{
    const bool treeColumn = listColumn == ListColumn(1, false);
    // Only the tree column reports a level; other columns and rows with no indent give 0.
    if (role == ListDelegate::TreeLevelRole)
        return treeColumn && row.indent > 0 ? row.indent : 0;
    // Headings read in the tree column; the wrapped comment column stays theirs only for authorities.
    if (row.header && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return treeColumn ? QVariant(row.text) : QVariant(QString());
    return EditListClass::cellData(row, listColumn, role);
}

int AuthorityTreeList::topicSequence(int32_t topicCode) const
{
    const auto it = m_sequence.find(topicCode);
    // A topic code that is not in the tree gives 0.
    return it == m_sequence.end() ? 0 : it->second;
}

} // namespace zarn
