/*
 * Declares the per-machine list of data files, kept in the side file History.dat, to the
 * dictionary. Each FileHistory member is bound to a stored field name and type, and three keys are
 * declared over those fields. FileHistory::table() turns that declaration into the TableDef the
 * rest of the program reads. The declaration is built only inside table(), so callers only ever
 * see the finished definition.
 */
#include "dictionary/tables/FileHistory.h"

namespace zarn {

namespace {

// Lists the fields in struct order: Long carries the int32_t members, Byte the uint8_t flags, and
// each Text size sets the stored width of its string.
TableDecl<FileHistory> fileHistoryDeclaration()
{
    // FILEID is numbered automatically under the primary key. LastOpenedKey runs both of its parts
    // descending, so a walk over it meets the most recently opened file first; when two dates tie,
    // the later time comes first. Only FileNameKey sets caseSensitive.
    return {.label = "FileHistory",
            .stored = "FileHistory",
            .prefix = "FH",
            .sideFile = "History.dat",
            .fields = {field(&FileHistory::FILEID, "FILEID", Long{}),
                       field(&FileHistory::DESCRIPTION, "DESCRIPTION", Text{40}),
                       field(&FileHistory::FILENAME, "FILENAME", Text{255}),
                       field(&FileHistory::TEMPLATEFOLDER, "TEMPLATEFOLDER", Text{255}),
                       field(&FileHistory::DOCUMENTSFOLDER, "DOCUMENTSFOLDER", Text{255}),
                       field(&FileHistory::LASTOPENEDDATE, "LASTOPENEDDATE", Long{}),
                       field(&FileHistory::LASTOPENEDTIME, "LASTOPENEDTIME", Long{}),
                       field(&FileHistory::SHOWREMINDERS, "SHOWREMINDERS", Byte{}),
                       field(&FileHistory::SYNCAPPOINTMENTS, "SYNCAPPOINTMENTS", Byte{}),
                       field(&FileHistory::SYNCCONTACTS, "SYNCCONTACTS", Byte{}),
                       field(&FileHistory::SYNCTASKS, "SYNCTASKS", Byte{}),
                       field(&FileHistory::SYNCMATTERS, "SYNCMATTERS", Byte{}),
                       field(&FileHistory::HOWOFTENMINUTES, "HOWOFTENMINUTES", Long{}),
                       field(&FileHistory::DAVADDRESS, "DAVADDRESS", Text{255}),
                       field(&FileHistory::DAVUSER, "DAVUSER", Text{100}),
                       field(&FileHistory::IMAPSERVER, "IMAPSERVER", Text{255}),
                       field(&FileHistory::IMAPPORT, "IMAPPORT", Long{}),
                       field(&FileHistory::IMAPUSER, "IMAPUSER", Text{100}),
                       field(&FileHistory::SMTPSERVER, "SMTPSERVER", Text{255}),
                       field(&FileHistory::SMTPPORT, "SMTPPORT", Long{})},
            .keys = {{.name = "FileHistoryKey", .fields = {"FILEID"}, .primary = true, .opt = true, .autoNumber = true},
                     // Linux paths differ by letter case, so two such paths are two files.
                     {.name = "FileNameKey", .fields = {"FILENAME"}, .unique = true, .caseSensitive = true},
                     {.name = "LastOpenedKey",
                      .fields = {{"LASTOPENEDDATE", Order::Descending}, {"LASTOPENEDTIME", Order::Descending}}}}};
}

} // namespace

const TableDef& FileHistory::table()
{
    // Built on the first call and kept for the program's life; a function-local static is
    // initialised once, even when threads race to the first call.
    static const TableDef def{fileHistoryDeclaration()};
    return def;
}

} // namespace zarn
