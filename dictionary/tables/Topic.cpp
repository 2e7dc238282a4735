/*
 * Describes the Topic tree table and its alias Topic1, which uses the same stored table under
 * prefix TOP1 through aliasOf. Each relation restricts deletes: a topic cannot be deleted while
 * Topic1 rows carry its code as PARENTCODE, or while Authority or Authority1 rows carry its
 * TopicCode. The two unique keys keep a name unique under one parent and also across the whole
 * tree.
 */
#include "dictionary/tables/Topic.h"

namespace zarn {

namespace {

TableDecl<Topic> topicDeclaration()
{
    return {
        .label = "Topic",
        .stored = "Topic",
        .prefix = "TOP",
        .fields =
            {
                field(&Topic::TopicCode, "TopicCode", Long{}),
                field(&Topic::PARENTCODE, "PARENTCODE", Long{}),
                field(&Topic::TopicName, "TopicName", Text{50}),
            },
        .keys =
            {
                {.name = "TopicKey", .fields = {"TopicCode"}, .primary = true, .autoNumber = true},
                {.name = "ParentTopicNameKey", .fields = {"PARENTCODE", "TopicName"}, .unique = true},
                {.name = "TopicNameKey", .fields = {"TopicName"}, .unique = true},
            },
        .relations =
            {
                {.child = "Topic1",
                 .childKey = "ParentTopicNameKey",
                 .link = {{"TopicCode", "PARENTCODE"}},
                 .onDelete = Rule::Restrict},
                {.child = "Authority",
                 .childKey = "TopicKey",
                 .link = {{"TopicCode", "TopicCode"}},
                 .onDelete = Rule::Restrict},
                {.child = "Authority1",
                 .childKey = "TopicKey",
                 .link = {{"TopicCode", "TopicCode"}},
                 .onDelete = Rule::Restrict},
            },
    };
}

TableDecl<Topic1> topicAliasDeclaration()
{
    // The alias declares no fields, keys or relations of its own. Its .stored is the same "Topic"
    // as the base, and aliasOf receives the base's table function rather than the result of
    // calling it.
    return {.label = "Topic1", .stored = "Topic", .prefix = "TOP1", .aliasOf = &Topic::table};
}

} // namespace

const TableDef& Topic::table()
{
    static const TableDef def{topicDeclaration()};
    return def;
}

const TableDef& Topic1::table()
{
    static const TableDef def{topicAliasDeclaration()};
    return def;
}

} // namespace zarn
