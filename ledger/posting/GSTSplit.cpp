/*
 * Splits an amount at a per-cent tax rate into amount, tax and total, starting from whichever one
 * is known.
 */
#include "ledger/posting/GSTSplit.h"

namespace zarn {

GSTSplit GSTSplit::fromAmount(const Decimal& amount, const Decimal& rate)
{
    GSTSplit s;
    s.Amount = amount.rounded(2);
    s.GST = (rate * s.Amount / Decimal(100)).rounded(2);
    s.Total = s.Amount + s.GST;
    return s;
}

GSTSplit GSTSplit::fromGST(const Decimal& gst, const Decimal& rate)
{
    GSTSplit s;
    s.GST = gst.rounded(2);
    s.Amount = (Decimal(100) * s.GST / rate).rounded(2);
    s.Total = s.Amount + s.GST;
    return s;
}

GSTSplit GSTSplit::fromTotal(const Decimal& total, const Decimal& rate)
{
    GSTSplit s;
    s.Total = total.rounded(2);
    // A total of 110 at rate 10 divides by 1.1 to give 100. The tax is the difference, so Amount
    // plus GST always equals Total.
    s.Amount = (s.Total / (rate / Decimal(100) + Decimal(1))).rounded(2);
    s.GST = s.Total - s.Amount;
    return s;
}

} // namespace zarn
