/*
 * Prices a time entry. Rates come from the matter, then, with several fee earners, from the user
 * and the work type, each one found replacing the last. The quantity is then charged by its
 * quantity type. priceTimeEntry turns the charge into the GST amounts, treating it as the
 * GST-inclusive price when the rates include GST. A failed read ends pricing at once, with the
 * error shown and a default price returned; a record that is simply absent only brings a message.
 */
#include "costing/pricing/CalculateTimeEntry.h"

#include <optional>

#include "costing/pricing/ConvertQuantity.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "dictionary/tables/Users.h"
#include "dictionary/tables/WorkItems.h"
#include "dictionary/tables/WorkType.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Only trailing whitespace is removed; leading spaces stay part of the id.
QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// For example, H: 1.50 x 200.00 = 300.00; M: 90 x 120.00 / 60 = 180.00; X: a quantity of 720001
// gives (720001 - 1) / 360000 = 2, times the hourly rate. Each result is rounded to 2 places.
Decimal charge(const Decimal& quantity, char type, const TimeRates& rates)
{
    switch (type) {
    case 'H': return (quantity * rates.perHour).rounded(2);
    case 'D': return (quantity * rates.perDay).rounded(2);
    case 'M': return (quantity * rates.perHour / Decimal(60)).rounded(2);
    case 'X': return ((quantity - Decimal(1)) / Decimal(360000) * rates.perHour).rounded(2);
    case 'F': return quantity.rounded(2);
    // Any other type charges 0.00.
    default: return Decimal(0, 2);
    }
}

} // namespace

PricingSettings PricingSettings::of(const System& sys)
{
    // Any nonzero MULTIFEEEARNER counts as several fee earners.
    return {.taxRate = sys.TAXRATE, .multiFeeEarner = sys.MULTIFEEEARNER != 0};
}

TimeEntryInput TimeEntryInput::of(const WorkItems& item)
{
    return {.matterCode = item.JobCode,
            .quantity = item.Quantity,
            .feeEarner = item.FEEEARNER,
            .feeType = item.FEETYPE,
            .quantityType = item.QuantityType};
}

TimeEntryPrice priceTimeEntry(const Decimal& quantity, QStringView quantityType, const TimeRates& rates,
                              const Decimal& taxRate)
{
    const Decimal amount = charge(quantity, QuantityType::code(quantityType), rates);
    return rates.gstType == GST::Inclusive ? TimeEntryPrice::fromPriceIncGST(amount, taxRate)
                                           : TimeEntryPrice::fromPrice(amount, taxRate);
}

TimeEntryPrice CalculateTimeEntry(ThreadContext& ctx, const PricingSettings& settings, const TimeEntryInput& entry,
                                  Status* readError)
{
    // Shows the read error, hands it back through readError when that is given, and yields a
    // default price.
    const auto failed = [readError](const Status& s) {
        showFileError(s);
        if (readError)
            *readError = s;
        return TimeEntryPrice{};
    };
    std::optional<TimeRates> rates;
    std::optional<Matter> matter;
    if (Status s = ctx.file<Matter>().fetch(matter, Matter::CodeKey, {entry.matterCode}); !s)
        return failed(s);
    // A matter that is absent is not a read failure: the message is shown, and a fee earner or
    // work type may still supply rates.
    if (matter)
        rates = TimeRates{matter->RatePerHour, matter->RatePerDay, matter->GSTType};
    else
        showMessage(QStringLiteral("Calculate Time Entry"),
                    QStringLiteral("No matter has been specified. Please make sure a matter has been selected"),
                    Icon::Information);

    // Fee earner and work type are looked up only with several fee earners. The work type is
    // looked up last, so it replaces any rates the user gave.
    if (settings.multiFeeEarner) {
        const QString feeEarner = rightTrimmed(entry.feeEarner);
        if (!feeEarner.isEmpty()) {
            std::optional<Users> user;
            if (Status s = ctx.file<Users>().fetch(user, Users::UserIdKey, {feeEarner}); !s)
                return failed(s);
            if (user)
                rates =
                    TimeRates{user->RATEPERHOUR, user->RATEPERDAY, GST::Exclusive}; // a user's rates never include GST
            else
                showMessage(QString(), QStringLiteral("Couldn't locate user with id : ") + feeEarner);
        }
        const QString feeType = rightTrimmed(entry.feeType);
        if (!feeType.isEmpty()) {
            std::optional<WorkType> type;
            if (Status s = ctx.file<WorkType>().fetch(type, WorkType::WorkTypeIdKey, {feeType}); !s)
                return failed(s);
            if (type)
                rates = TimeRates{type->RatePerHour, type->RatePerDay, type->GSTType};
            else
                showMessage(QString(), QStringLiteral("Couldn't locate work type with id : ") + feeType);
        }
    }
    // With no matter and no rates from a user or work type, the result is a default price.
    if (!rates)
        return {};

    // Only the matter's GST type is checked here, although the rates may have come from the user
    // or the work type.
    if (matter && matter->GSTType != GST::Exclusive && matter->GSTType != GST::Inclusive
        && matter->GSTType != GST::Free) {
        // The charge stays where the rates put it; nothing is derived from it.
        showMessage(QString(), QStringLiteral("Unknown GST Type for matter"));
        const Decimal amount = charge(entry.quantity, QuantityType::code(entry.quantityType), *rates);
        TimeEntryPrice p;
        (rates->gstType == GST::Inclusive ? p.priceIncGST : p.price) = amount;
        return p;
    }
    return priceTimeEntry(entry.quantity, entry.quantityType, *rates, settings.taxRate);
}

} // namespace zarn
