#include "dictionary/tables/MatterContact.h"

namespace zarn {

namespace {

TableDecl<MatterContact> matterContactDeclaration()
{
    return {
        .label = "MatterContact",
        .stored = "MatterContact",
        .prefix = "MTC",
        .fields = {field(&MatterContact::JobCode, "JobCode", Long{}),
                   field(&MatterContact::PERSONCODE, "PERSONCODE", Long{}),
                   field(&MatterContact::SOLICITORCODE, "SOLICITORCODE", Long{}),
                   field(&MatterContact::Order, "Order", Short{}), field(&MatterContact::Type, "Type", Byte{})},
        .keys = {{.name = "PersonMatterKey", .fields = {"PERSONCODE", "JobCode", "Type"}, .primary = true, .opt = true},
                 {.name = "MatterOrderKey", .fields = {"JobCode", "Type", "Order"}, .unique = true, .autoNumber = true}},
        // A party's solicitor may be deleted while the row names it (its
        // relation restricts nothing), so a row moved in its order keeps
        // that number: the matter form checks a solicitor it sets.
        .checks = {mustExist("JobCode", "Matter", "JobCode"), parentOrNone("PERSONCODE", "Contact", "ContactCode")}};
}

} // namespace

const TableDef& MatterContact::table()
{
    static const TableDef def{matterContactDeclaration()};
    return def;
}

} // namespace zarn
