/*
 * Describes the TextNote table: an auto-numbered NOTEID as the primary key and NOTETEXT under a
 * key declared unique. TextNote::table builds the shared TableDef from it once.
 */
#include "dictionary/tables/TextNote.h"

namespace zarn {

namespace {

TableDecl<TextNote> textNoteDeclaration()
{
    return {
        .label = "TextNote",
        .stored = "TextNote",
        .prefix = "TXN",
        .fields =
            {
                field(&TextNote::NOTEID, "NOTEID", Long{}),
                field(&TextNote::NOTETEXT, "NOTETEXT", Text{255}),
            },
        .keys =
            {
                {.name = "NoteIdKey", .fields = {"NOTEID"}, .primary = true, .autoNumber = true},
                {.name = "KeyNote", .fields = {"NOTETEXT"}, .unique = true, .opt = true},
            },
    };
}

} // namespace

const TableDef& TextNote::table()
{
    static const TableDef def{textNoteDeclaration()};
    return def;
}

} // namespace zarn
