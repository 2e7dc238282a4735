/*
 * Declares the templates of a document pack, stored as PackItem, each of which must name an
 * existing Kit; KitItem::table() builds the TableDef once, on first use.
 */
#include "dictionary/tables/KitItem.h"

namespace zarn {

namespace {

TableDecl<KitItem> kitItemDeclaration()
{
    // KitItemKey lets a template file appear once per pack. KitOrderKey is unique and numbered
    // within KitCode, so two items of one pack never share an ORDER, while different packs each
    // have their own sequence.
    return {
        .label = "KitItem",
        .stored = "PackItem",
        .prefix = "KTI",
        .fields =
            {
                field(&KitItem::KitCode, "KitCode", Long{}),
                field(&KitItem::ORDER, "ORDER", Byte{}),
                field(&KitItem::TEMPLATEFILE, "TEMPLATEFILE", Text{255}),
                field(&KitItem::TEMPLATETYPE, "TEMPLATETYPE", Byte{}),
                field(&KitItem::PROMPTBEFOREPRINTING, "PROMPTBEFOREPRINTING", Byte{}),
                field(&KitItem::COPIES, "COPIES", Long{}),
            },
        .keys =
            {
                {.name = "KitItemKey", .fields = {"KitCode", "TEMPLATEFILE"}, .primary = true},
                {.name = "KitOrderKey", .fields = {"KitCode", "ORDER"}, .unique = true, .autoNumber = true},
            },
        .checks = {mustExist("KitCode", "Kit", "KITCODE")},
    };
}

} // namespace

const TableDef& KitItem::table()
{
    static const TableDef def{kitItemDeclaration()};
    return def;
}

} // namespace zarn
