#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/list/EditListClass.h"
#include "matters/research/TopicTree.h"

namespace zarn {

// Every authority, grouped under a heading per topic ("Topic : " and its
// name) in the order of the topic tree, topics without authorities too; the
// master authorities window edits it, a matter's authorities window reads it.
// The first column shows the tree: each heading indented by its topic's
// level, the topic's authorities one level deeper.
class AuthorityTreeList : public EditListClass {
public:
    // The columns and the sort value; call after InitFile and SetQueueFields.
    void addAuthorityColumns();
    Level ApplyFilter() override;
    Level BuildGroups() override;
    QVariant cellData(const DisplayRow& row, int listColumn, int role) const override;
    // A heading is one line: it shows in the first column, not the wrapped one.
    QStringList WrapText(const QString& text) override;
    // The authority's topic's place in the tree; 0 when the topic is missing.
    int topicSequence(int32_t topicCode) const;

private:
    std::vector<TopicTreeEntry> m_tree;
    std::map<int32_t, int> m_sequence;
    std::map<int, int> m_levelOfSequence;
    bool m_headings = false; // the rows being wrapped are headings
};

} // namespace zarn
