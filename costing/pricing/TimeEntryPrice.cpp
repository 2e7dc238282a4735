/*
 * Builds a work item's three rounded amounts from the amount the user typed, and picks which
 * amounts a save writes and a window shows for the matter's GST type.
 */
#include "costing/pricing/TimeEntryPrice.h"

namespace zarn {

TimeEntryPrice TimeEntryPrice::fromPrice(const Decimal& price, const Decimal& taxRate)
{
    TimeEntryPrice p;
    p.price = price.rounded(2);
    p.gst = (p.price * taxRate / Decimal(100)).rounded(2);
    p.priceIncGST = p.price + p.gst;
    return p;
}

TimeEntryPrice TimeEntryPrice::fromPriceIncGST(const Decimal& priceIncGST, const Decimal& taxRate)
{
    TimeEntryPrice p;
    p.priceIncGST = priceIncGST.rounded(2);
    // For example, at a rate of 10.00, a typed 110.00 gives GST of 110.00 x 10 / 110 = 10.00 and a
    // price of 100.00.
    p.gst = (p.priceIncGST * taxRate / (Decimal(100) + taxRate)).rounded(2);
    p.price = p.priceIncGST - p.gst;
    return p;
}

TimeEntryPrice TimeEntryPrice::withGST(const Decimal& price, const Decimal& gst)
{
    TimeEntryPrice p;
    p.price = price.rounded(2);
    p.gst = gst.rounded(2);
    p.priceIncGST = p.price + p.gst;
    return p;
}

TimeEntryPrice TimeEntryPrice::forSave(uint8_t matterGSTType, const Decimal& taxRate) const
{
    return matterGSTType == GST::Inclusive ? fromPriceIncGST(priceIncGST, taxRate) : fromPrice(price, taxRate);
}

TimeEntryPrice TimeEntryPrice::shownFor(uint8_t matterGSTType) const
{
    if (matterGSTType != GST::Free)
        return *this;
    // On a GST-free matter the GST is zero at two places and the price stands for both the price
    // and the price including GST.
    return {price, Decimal{0, 2}, price};
}

} // namespace zarn
