#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "framework/security/AccessArea.h"

namespace zarn {

// One check box of the user form: a right (bit) of an area, with the tab and
// group of the form that show it.
struct RightBox {
    QString tab;     // "General", "General 2", "Billing", "Documents", "Accounting", "Reports"
    QString group;   // "Matters", "Time Entries", "Templates" ...
    QString caption; // "Access", "Create", "Financial Summary" ...
    Area area;
    int32_t bit;
};

using AccessRights = std::array<int32_t, kAccessRightsElements>;

// The 123 boxes, tab by tab, each tab's groups in the order of the areas.
const std::vector<RightBox>& rightBoxes();
// The tabs in the order the form shows them.
QStringList rightTabs();

// Which boxes are ticked for these rights (one flag per box of rightBoxes()).
std::vector<bool> LoadUserRights(const AccessRights& rights);
// The rights with every element the form edits rebuilt from the ticked boxes:
// the sum of their bits, bits without a box cleared. Elements of no area keep
// what they hold.
AccessRights SaveUserRights(const AccessRights& rights, const std::vector<bool>& ticked);

// What a new user starts with: every right but none on users and no personal diary.
AccessRights newUserRights();

// Whether the signed-on user may see the matters' financial summary (the
// "Financial Summary" right of "Matters").
bool MayShowFinancialSummary();
// The right itself.
constexpr int32_t kFinancialSummaryRight = 512;

} // namespace zarn
