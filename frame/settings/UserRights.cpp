/*
 * Describes every right check box of the user form as a fixed table, and converts an AccessRights
 * array into one tick per box and back. build() fills the table once, tab by tab and group by
 * group, through add(), and rightBoxes() keeps it. LoadUserRights and SaveUserRights both walk the
 * table in that same order, so a tick flag and a box match by position. Each box names an area and
 * one bit, and index() maps the area to its array element.
 */
#include "frame/settings/UserRights.h"

#include <QStringList>

#include "framework/security/AccessRightsClass.h"

namespace zarn {

namespace {

// One right within an area: its bit value and the caption its box shows.
struct Bit {
    int32_t bit;
    const char* caption;
};

// The standard six: entry, create, edit, delete, report, export.
const std::vector<Bit> kSix{{1, "Access"}, {2, "Create"}, {4, "Edit"}, {8, "Delete"}, {16, "Report"}, {32, "Export"}};

// Appends one box per bit, in the order given, all sharing the same tab, group and area; that
// order becomes the boxes' positions.
void add(std::vector<RightBox>& out, const char* tab, const char* group, Area area, const std::vector<Bit>& bits)
{
    for (const Bit& b : bits)
        out.push_back({QLatin1String(tab), QLatin1String(group), QLatin1String(b.caption), area, b.bit});
}

// Several groups share one area and split its bits: Documents, Templates, Document Packs and Email
// all use Area::Letters, and both Reports groups use Area::Reports, so their bits must not
// overlap.
std::vector<RightBox> build()
{
    std::vector<RightBox> r;
    // General
    add(r, "General", "System Setup", Area::SystemSetup, {{1, "Access"}});
    add(r, "General", "Matters", Area::Matters,
        {{1, "Access"},
         {2, "Create"},
         {4, "Edit"},
         {8, "Delete"},
         {16, "Report"},
         {32, "Export"},
         {512, "Financial Summary"},
         {64, "Tagging"}});
    add(r, "General", "Time Entries", Area::TimeCosting,
        {{1, "Access"},
         {2, "Create Time Entries"},
         {4, "Edit"},
         {8, "Delete"},
         {16, "Report"},
         {32, "Export"},
         {512, "Create Disbursements"}});
    add(r, "General", "Estimates", Area::Estimates, kSix);
    add(r, "General", "Tasks", Area::Tasks, kSix);
    add(r, "General", "Users", Area::Users, kSix);
    // General 2
    add(r, "General 2", "Contacts", Area::Contacts,
        {{1, "Access"}, {2, "Create"}, {4, "Edit"}, {8, "Delete"}, {16, "Report"}, {32, "Export"}, {64, "Tagging"}});
    add(r, "General 2", "Diary", Area::Diary,
        {{1, "Access"}, {2, "Create"}, {4, "Edit"}, {8, "Delete"}, {16, "Personal"}});
    add(r, "General 2", "Chronology", Area::Chronology, kSix);
    add(r, "General 2", "Topics", Area::Topics, kSix);
    add(r, "General 2", "Authorities", Area::Authorities, kSix);
    // Billing
    add(r, "Billing", "Invoices", Area::Invoices,
        {{1, "Access"},
         {2, "Create"},
         {4, "Edit"},
         {8, "Delete"},
         {16, "Report"},
         {32, "Export"},
         {64, "Tagging"},
         {128, "Print"},
         {512, "Draft"},
         {4096, "Write Off"}});
    add(r, "Billing", "Receipts", Area::ReceiveMoney,
        {{1, "Access"},
         {2, "Create"},
         {4, "Edit"},
         {8, "Delete"},
         {16, "Report"},
         {32, "Export"},
         {64, "Tagging"},
         {128, "Print"}});
    // Documents
    add(r, "Documents", "Documents", Area::Letters, {{1, "Access"}});
    add(r, "Documents", "Templates", Area::Letters, {{2, "Generate"}, {4, "Create"}, {8, "Edit"}});
    add(r, "Documents", "Document Packs", Area::Letters,
        {{16, "Generate"}, {32, "Create"}, {64, "Edit"}, {128, "Delete"}});
    add(r, "Documents", "Email", Area::Letters, {{256, "Generate"}, {512, "Create"}, {1024, "Edit"}, {2048, "Delete"}});
    // Accounting
    add(r, "Accounting", "Chart of Accounts", Area::ChartOfAccounts,
        {{1, "Access"}, {2, "Create"}, {4, "Edit"}, {8, "Delete"}});
    add(r, "Accounting", "Bank Reconciliation", Area::AccountReconciliation, {{1, "Access"}});
    add(r, "Accounting", "View T Account", Area::ShowTAccount, {{1, "Access"}});
    add(r, "Accounting", "Close Year Accounts", Area::CloseYearAccounts, {{1, "Access"}});
    add(r, "Accounting", "Export Accounts", Area::ExportAccounts, {{1, "Access"}});
    add(r, "Accounting", "General Journal", Area::GeneralJournal,
        {{1, "Access"}, {2, "Create"}, {4, "Edit"}, {8, "Delete"}});
    add(r, "Accounting", "Spend Money", Area::SpendMoney, kSix);
    // Reports
    add(r, "Reports", "Snap Shot", Area::SnapShot, {{1, "Snap Shot"}});
    add(r, "Reports", "Accounting", Area::Reports,
        {{1, "Profit and Loss"},
         {2, "Balance Sheet"},
         {4, "General Journal"},
         {8, "General Ledger Summary"},
         {16, "General Ledger Detail"},
         {32, "Trial Balance"}});
    add(r, "Reports", "Business", Area::Reports,
        {{64, "Aged Debtors"}, {128, "Solicitor Payment History"}, {256, "Unbilled Work"}, {512, "GST Statement"}});
    return r;
}

// The area's element number counts from one, so subtracting one gives the zero-based index into
// AccessRights.
std::size_t index(Area area)
{
    return std::size_t(*areaElement(area) - 1);
}

} // namespace

const std::vector<RightBox>& rightBoxes()
{
    // Built on the first call only; every later call returns the same vector, so the box positions
    // stay stable.
    static const std::vector<RightBox> boxes = build();
    return boxes;
}

QStringList rightTabs()
{
    return {QStringLiteral("General"),   QStringLiteral("General 2"),  QStringLiteral("Billing"),
            QStringLiteral("Documents"), QStringLiteral("Accounting"), QStringLiteral("Reports")};
}

// One flag per box, in rightBoxes() order. A box is ticked when its bit is set in its area's
// element, whatever other bits that element holds.
std::vector<bool> LoadUserRights(const AccessRights& rights)
{
    std::vector<bool> ticked;
    ticked.reserve(rightBoxes().size());
    for (const RightBox& b : rightBoxes())
        ticked.push_back((rights[index(b.area)] & b.bit) != 0);
    return ticked;
}

// Every element that a box touches is cleared first, then the ticked bits are ORed back in, so
// groups sharing an area rebuild it together: ticking Templates Generate (2) and Email Create
// (512) leaves Letters at 514. Flags beyond the boxes are ignored, and boxes beyond the flags
// count as unticked.
AccessRights SaveUserRights(const AccessRights& rights, const std::vector<bool>& ticked)
{
    AccessRights out = rights;
    for (const RightBox& b : rightBoxes())
        out[index(b.area)] = 0;
    for (std::size_t i = 0; i < rightBoxes().size() && i < ticked.size(); ++i)
        if (ticked[i])
            out[index(rightBoxes()[i].area)] |= rightBoxes()[i].bit;
    return out;
}

AccessRights newUserRights()
{
    // Starts from allRights(), clears every Users bit, then subtracts 16, the Diary box captioned
    // Personal.
    AccessRights r = allRights();
    r[index(Area::Users)] = 0;
    r[index(Area::Diary)] -= 16;
    return r;
}

bool MayShowFinancialSummary()
{
    // Tests the signed-on user's Matters permissions for the bit build() gives the Financial
    // Summary box (512).
    return (GlobalSecurity().GetPermissions(Area::Matters) & kFinancialSummaryRight) != 0;
}

} // namespace zarn
