/*
 * Finds an account's row among the list's display rows, and gathers one field's shown texts. Both
 * skip header rows and any row whose lineNo is not 1.
 */
#include "ledger/windows/AccountList.h"

namespace zarn {

bool AccountList::highlight(int32_t code)
{
    const std::vector<DisplayRow>& all = rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].header && all[i].recordId == code && all[i].lineNo == 1) {
            // SelectRow counts rows from 1, so the vector index i becomes i + 1.
            SelectRow(int(i) + 1);
            return true;
        }
    return false;
}

QStringList AccountList::columnTexts(const QString& fieldName) const
{
    const ListField* f = fieldNamed(fieldName);
    QStringList out;
    if (!f)
        return out;
    for (const DisplayRow& r : rows())
        if (!r.header && r.lineNo == 1 && f->slot >= 0 && f->slot < int(r.values.size()))
            out << formatValue(*f, r.values[std::size_t(f->slot)]).trimmed();
    return out;
}

} // namespace zarn
