/*
 * Declares the downloadable-template list, held in the side file Templates.lst, to the dictionary;
 * FileList::table() builds its TableDef once, on first use.
 */
#include "dictionary/tables/FileList.h"

namespace zarn {

namespace {

TableDecl<FileList> fileListDeclaration()
{
    // FileKey is the only key and is numbered automatically, so Destination and FILEORIGIN may
    // repeat. SHA256 is sized at 64 characters, one per hex digit of a 256-bit digest.
    return {.label = "FileList",
            .stored = "FileList",
            .prefix = "FL",
            .sideFile = "Templates.lst",
            .fields = {field(&FileList::FILEID, "FILEID", Long{}), field(&FileList::Group, "Group", Text{20}),
                       field(&FileList::Description, "Description", Text{255}),
                       field(&FileList::FILEORIGIN, "FILEORIGIN", Text{255}),
                       field(&FileList::Destination, "Destination", Text{255}), field(&FileList::SIZE, "SIZE", Long{}),
                       field(&FileList::REPLACE, "REPLACE", Byte{}), field(&FileList::VERSION, "VERSION", Text{10}),
                       field(&FileList::SHA256, "SHA256", Text{64})},
            .keys = {{.name = "FileKey", .fields = {"FILEID"}, .primary = true, .autoNumber = true}}};
}

} // namespace

const TableDef& FileList::table()
{
    static const TableDef def{fileListDeclaration()};
    return def;
}

} // namespace zarn
