#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "platform/Status.h"

namespace zarn {

class ThreadContext;
struct Topic;

// One topic of the tree in display order: head topics by name, each followed
// by its whole sub-tree, siblings by name. Level 1 is a head topic; sequence
// numbers count from 1 in that order.
struct TopicTreeEntry {
    QString TopicName;
    int32_t TopicCode = 0;
    int32_t ParentCode = 0;
    int level = 1;
    int sequence = 0;
};

// The topic tree from `parentCode` down, starting at `level`. Topics caught in
// a loop of parents that never reaches the top are left out, so the walk ends
// on damaged data too. A failed read leaves `out` empty and answers the failure.
[[nodiscard]] Status LoadTopicTree(ThreadContext& ctx, std::vector<TopicTreeEntry>& out, int32_t parentCode = 0,
                                   int level = 1);

// Why a topic may not be saved under its parent.
enum class TopicParentCheck : uint8_t {
    Ok,
    OwnParent,   // "A Topic cannot be its own parent!"
    OwnAncestor, // "A Topic cannot be its own ancestor!"
    Loop,        // the parents above it already go round in a loop
    ReadFailed,  // a parent could not be read (`readError` tells why)
};

// Walks the parents from `parentCode` upwards. A missing topic or a head
// topic ends the walk; the walk never visits a topic twice, so a loop among
// other topics is reported instead of followed for ever.
TopicParentCheck checkTopicParent(ThreadContext& ctx, int32_t topicCode, int32_t parentCode,
                                  Status* readError = nullptr);

// The result of the save checks of a topic or an authority: the message and
// which field takes the focus; empty message when the record may be saved.
struct SaveCheck {
    enum class Focus : uint8_t { None, Name, Parent, Citation, Topic };
    QString message;
    Focus focus = Focus::None;
    QString title; // a file error's own title; empty: the window's
    bool ok() const { return message.isEmpty(); }
    static SaveCheck readFailed(const Status& s, Focus f) { return {s.message, f, s.title}; }
};

// The checks of a topic before it is written, in their order; a head topic
// (baseTopic) has its parent set to 0 first.
SaveCheck checkTopicSave(ThreadContext& ctx, Topic& rec, bool baseTopic);

} // namespace zarn
