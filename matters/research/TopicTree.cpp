/*
 * Builds the topic tree in display order and checks a topic before it is saved. LoadTopicTree
 * reads every topic once, indexes them by parent code, and addChildren walks depth first,
 * appending each topic and then its sub-tree. checkTopicParent walks upwards from a proposed
 * parent, and checkTopicSave runs the name checks and then that walk, turning the first problem
 * into a message and the field to focus.
 */
#include "matters/research/TopicTree.h"

#include <algorithm>
#include <map>
#include <set>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Topic.h"

namespace zarn {

namespace {

// The sequence is the entry's place in out plus one, so head A with child B, then head C, gives A
// (level 1, sequence 1), B (level 2, sequence 2), C (level 1, sequence 3).
void addChildren(const std::multimap<int32_t, const Topic*>& byParent, int32_t parent, int level,
                 std::set<int32_t>& seen, std::vector<TopicTreeEntry>& out)
{
    // The children come in the order of ParentTopicNameKey, so by name.
    auto [from, to] = byParent.equal_range(parent);
    for (auto it = from; it != to; ++it) {
        const Topic& t = *it->second;
        // A code already placed is skipped together with its sub-tree, so the recursion never
        // enters the same topic twice.
        if (!seen.insert(t.TopicCode).second)
            continue;
        out.push_back({t.TopicName, t.TopicCode, t.PARENTCODE, level, int(out.size()) + 1});
        addChildren(byParent, t.TopicCode, level + 1, seen, out);
    }
}

} // namespace

Status LoadTopicTree(ThreadContext& ctx, std::vector<TopicTreeEntry>& out, int32_t parentCode, int level)
{
    out.clear();
    // One read of every topic, then the tree in memory: a positioned read per
    // topic would cost a statement each.
    std::vector<Topic> all;
    if (Status s = ctx.file<Topic>().read(all, Topic::ParentTopicNameKey); !s)
        return s;
    // The map holds pointers into all, which is not changed afterwards; the map must not outlive
    // it.
    std::multimap<int32_t, const Topic*> byParent;
    for (const Topic& t : all)
        byParent.emplace(t.PARENTCODE, &t);
    std::set<int32_t> seen;
    addChildren(byParent, parentCode, level, seen, out);
    return Status::ok();
}

TopicParentCheck checkTopicParent(ThreadContext& ctx, int32_t topicCode, int32_t parentCode, Status* readError)
{
    // A parent of 0 marks a head topic and needs no walk. Example: topic 5 with proposed parent 7
    // whose parent is 5 gives OwnAncestor; parents 7, 8, 7 give Loop at the second 7.
    if (parentCode != 0 && parentCode == topicCode)
        return TopicParentCheck::OwnParent;
    auto& topics = ctx.file<Topic>();
    std::set<int32_t> visited;
    int32_t code = parentCode;
    while (code != 0) {
        if (!visited.insert(code).second)
            return TopicParentCheck::Loop;
        std::optional<Topic> t;
        if (Status s = topics.fetch(t, Topic::TopicKey, {code}); !s) {
            if (readError)
                *readError = s;
            return TopicParentCheck::ReadFailed;
        }
        // A parent code that names no topic ends the walk as Ok rather than as a failure.
        if (!t || t->PARENTCODE == 0)
            return TopicParentCheck::Ok;
        if (t->PARENTCODE == topicCode)
            return TopicParentCheck::OwnAncestor;
        code = t->PARENTCODE;
    }
    return TopicParentCheck::Ok;
}

SaveCheck checkTopicSave(ThreadContext& ctx, Topic& rec, bool baseTopic)
{
    using F = SaveCheck::Focus;
    if (baseTopic)
        rec.PARENTCODE = 0;
    // The duplicate search uses the trimmed name; a read failure or a clash focuses the name
    // field, and the parent is checked only once the name has passed.
    const QString name = rec.TopicName.trimmed();
    if (!name.isEmpty()) {
        std::vector<Topic> same;
        if (Status s = ctx.file<Topic>().read(same, Topic::TopicNameKey, {name}); !s)
            return SaveCheck::readFailed(s, F::Name);
        for (const Topic& other : same)
            if (other.TopicCode != rec.TopicCode)
                return {QStringLiteral("There is already a topic of this name, please enter a different topic"),
                        F::Name};
    }
    if (name.isEmpty())
        return {QStringLiteral("The Topic name cannot be blank, please enter a different topic"), F::Name};
    Status readError;
    switch (checkTopicParent(ctx, rec.TopicCode, rec.PARENTCODE, &readError)) {
    case TopicParentCheck::ReadFailed: return SaveCheck::readFailed(readError, F::Parent);
    case TopicParentCheck::OwnParent: return {QStringLiteral("A Topic cannot be its own parent!"), F::Parent};
    case TopicParentCheck::OwnAncestor: return {QStringLiteral("A Topic cannot be its own ancestor!"), F::None};
    case TopicParentCheck::Loop:
        return {QStringLiteral("The topics above this one form a loop. Please make one of them a head topic first."),
                F::Parent};
    case TopicParentCheck::Ok: break;
    }
    return {};
}

} // namespace zarn
