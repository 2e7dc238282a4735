#pragma once

#include <cstdint>

#include "framework/list/EditListClass.h"

namespace zarn {

// The list of accounts that the chart of accounts and the picker stand on:
// the record in hand is an Account, and a row's texts come from it.
class AccountList : public EditListClass {
public:
    // The selected account's code; 0 when none.
    int32_t selectedCode() const { return selectedRecord(); }
    // Selects the row of that account; false when it is not listed.
    bool highlight(int32_t code);
    // Every row's value of a field as shown, in row order.
    QStringList columnTexts(const QString& fieldName) const;
};

} // namespace zarn
