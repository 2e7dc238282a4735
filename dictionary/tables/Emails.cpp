/*
 * Declares the e-mail template table, with an auto-numbered EMAILID as primary key and a unique
 * key that refuses a second template with the same NAME. Emails::table() builds the definition
 * once, on first use.
 */
#include "dictionary/tables/Emails.h"

namespace zarn {

namespace {

TableDecl<Emails> emailsDeclaration()
{
    return {
        .label = "Emails",
        .stored = "Email",
        .prefix = "EMA",
        .fields =
            {
                field(&Emails::EMAILID, "EMAILID", Long{}),
                field(&Emails::NAME, "NAME", Text{255}),
                field(&Emails::HTML, "HTML", Byte{}),
                field(&Emails::REPLACECRLF, "REPLACECRLF", Byte{}),
                field(&Emails::TOADDRESS, "TOADDRESS", Text{255}),
                field(&Emails::CCADDRESS, "CCADDRESS", Text{255}),
                field(&Emails::BCCADDRESS, "BCCADDRESS", Text{255}),
                field(&Emails::SUBJECT, "SUBJECT", Text{255}),
                field(&Emails::ATTACHMENT, "ATTACHMENT", Text{255}),
                field(&Emails::Text, "Text", Memo{64000}),
            },
        .keys =
            {
                {.name = "EMAILKEY", .fields = {"EMAILID"}, .primary = true, .opt = true, .autoNumber = true},
                {.name = "EmailNameKey", .fields = {"NAME"}, .unique = true, .opt = true},
            },
        .defaults =
            [](Emails& r) {
                // A new template defaults to HTML, with template references instead of literal
                // text in To and Subject. CC, BCC, the attachment and the body start empty, and
                // REPLACECRLF starts at 0.
                r.HTML = 1;
                r.TOADDRESS = QStringLiteral("<i:m-cemail>");
                r.SUBJECT = QStringLiteral("<i:m-mat>");
            },
    };
}

} // namespace

const TableDef& Emails::table()
{
    // Built on first call only; later calls return the same definition.
    static const TableDef def{emailsDeclaration()};
    return def;
}

} // namespace zarn
