/*
 * Declares the Chronology table, whose rows each belong to an existing Matter through JobCode; its
 * TableDef is built once on the first Chronology::table() call.
 */
#include "dictionary/tables/Chronology.h"

namespace zarn {

namespace {

// ChronologyDateKey orders a matter's events by DateFrom, then TimeFrom. The defaults set Format
// to "1", and JobCode must match an existing Matter.JobCode. No relations are declared, so nothing
// here restricts or cascades a delete.
TableDecl<Chronology> chronologyDeclaration()
{
    return {
        .label = "Chronology",
        .stored = "Chronology",
        .prefix = "CHR",
        .fields =
            {
                field(&Chronology::JobCode, "JobCode", Long{}),
                field(&Chronology::CHRONOLOGYCODE, "CHRONOLOGYCODE", Long{}),
                field(&Chronology::DateFrom, "DateFrom", Long{}),
                field(&Chronology::TimeFrom, "TimeFrom", Long{}),
                field(&Chronology::DATETO, "DATETO", Long{}),
                field(&Chronology::TIMETO, "TIMETO", Long{}),
                field(&Chronology::Format, "Format", Text{1}),
                field(&Chronology::Topic, "Topic", Text{20}),
                field(&Chronology::Privileged, "Privileged", Byte{}),
                field(&Chronology::BriefPageNo, "BriefPageNo", Text{5}),
                field(&Chronology::Reference, "Reference", Text{255}),
                field(&Chronology::Comment, "Comment", Text{255}),
                field(&Chronology::Witnesses, "Witnesses", Text{255}),
                field(&Chronology::EventAgreed, "EventAgreed", Text{40}),
                field(&Chronology::DOCUMENTNAME, "DOCUMENTNAME", Text{1024}),
                field(&Chronology::AdditionalText, "AdditionalText", Memo{10000}),
            },
        .keys =
            {
                {.name = "ChronologyDateKey", .fields = {"JobCode", "DateFrom", "TimeFrom"}},
                {.name = "ChronologyKey", .fields = {"CHRONOLOGYCODE"}, .primary = true, .autoNumber = true},
            },
        .defaults = [](Chronology& r) { r.Format = QStringLiteral("1"); },
        .checks = {mustExist("JobCode", "Matter", "JobCode")},
    };
}

} // namespace

const TableDef& Chronology::table()
{
    // Built once, thread-safely, on the first call; later calls return the same object.
    static const TableDef def{chronologyDeclaration()};
    return def;
}

} // namespace zarn
