#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "dictionary/TableDecl.h"
#include "platform/Decimal.h"

namespace zarn {

// One brief or case of the practice (table "Matter", prefix MAT). Billing
// methods 'T' time costed, 'F' fixed, 'P' pro bono, 'S' speculative; GST types
// 0 exclusive, 1 inclusive, 2 free. The four totals are kept by the matter-total
// routines that the work, invoice and allocation hooks call.
struct Matter {
    int32_t JobCode{};
    QString Matter;
    int32_t FirmCode{};
    QString Reference;
    QString ShortName;
    int32_t Date{};
    QString BillingMethod;
    Decimal RatePerHour{0, 2};
    Decimal RatePerDay{0, 2};
    Decimal FIXEDRATE{0, 2};
    int32_t FEEAGREEMENTDATE{};
    int32_t CompletedDate{};
    uint8_t Active{};
    uint8_t GSTType{};
    uint8_t ONCHARGEDISBURSEMENTGST{};
    // SUMMARYTOTALS
    Decimal ReceivedValue{0, 2};
    Decimal InvoicedValue{0, 2};
    Decimal UNBILLEDVALUE{0, 2};
    Decimal TotalValue{0, 2};
    Decimal EstimateFromTotal{0, 2};
    Decimal EstimateToTotal{0, 2};
    // LEGALDETAILS
    QString MATTERNO;
    QString ClientName;
    QString MatterType;
    QString Court;
    QString Division;
    QString COURTLIST;
    QString Registry;
    QString CLIENTSTATUS;
    // SYNCHRONISINGINFO
    int32_t CreatedDate{};
    int32_t CreatedTime{};
    int32_t ModifiedDate{};
    int32_t ModifiedTime{};
    QString OutlookEntryId;
    QString Notes; // memo
    RecordMeta zRow;

    static constexpr KeyRef CodeKey{"CodeKey", 0};
    static constexpr KeyRef ActiveKey{"ActiveKey", 1};
    static constexpr KeyRef DateKey{"DateKey", 2};
    static constexpr KeyRef FirmKey{"FirmKey", 3};
    static constexpr KeyRef MatterKey{"MatterKey", 4};
    static constexpr KeyRef ShortnameKey{"ShortnameKey", 5};
    static constexpr KeyRef OutlookEntryIdKey{"OutlookEntryIdKey", 6};
    static constexpr KeyRef DateCreatedKey{"DateCreatedKey", 7};
    static constexpr KeyRef DateModifiedKey{"DateModifiedKey", 8};

    static const TableDef& table();
};

// Alias of Matter (prefix MAT1): a second record of the same table, primed,
// numbered and checked as Matter, with no relations and no hooks.
struct Matter1 : Matter {
    static const TableDef& table();
};

// Matter `jobCode` as the file holds it now, into `out`; NotFound naming it as
// the window showed it (`shownAs`: its short name) when it is not there,
// saying whether a station deleted it as far as the file can tell. Run inside the write that names the matter, so that
// nothing is written against a matter that is gone. Matter 0 (none) passes
// with `out` empty.
Status matterStillThere(ThreadContext& ctx, int32_t jobCode, const QString& shownAs, std::optional<Matter>& out);

} // namespace zarn
