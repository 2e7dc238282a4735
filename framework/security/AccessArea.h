#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>
#include <QStringView>

namespace zarn {

// The areas of the system that rights are kept for. The value of a restricted
// area is its element of USR:AccessRights (1..40); elements 5, 8, 11, 21 and
// 28-40 belong to no area. Documents and Outlook are the two areas that are
// deliberately unrestricted: every signed-on user has every right in them.
//
// The list is closed: code names an area by this enum, or by its text through
// area("Matters"), which fails to compile for a name outside the list, so a
// misspelt area can never quietly grant every right.
enum class Area : uint8_t {
    SystemSetup = 1,
    SnapShot = 2,
    Matters = 3,
    TimeCosting = 4,
    Estimates = 6,
    Tasks = 7,
    Invoices = 9,
    ReceiveMoney = 10,
    Contacts = 12,
    Letters = 13,
    ChartOfAccounts = 14,
    AccountReconciliation = 15,
    ShowTAccount = 16,
    CloseYearAccounts = 17,
    ExportAccounts = 18,
    GeneralJournal = 19,
    SpendMoney = 20,
    Reports = 22,
    Diary = 23,
    Users = 24,
    Chronology = 25,
    Topics = 26,
    Authorities = 27,
    Documents = 41,
    Outlook = 42,
};

// Elements of USR:AccessRights.
constexpr int kAccessRightsElements = 40;
// Every bit but the sign bit: the mask of a right that is not restricted.
constexpr int32_t kAllRights = 2147483647;

// Bits with one meaning across the areas; the bits an area does not use are
// free for its windows' private control bits.
namespace Right {
constexpr int32_t Access = 1; // open the area's windows
constexpr int32_t Create = 2;
constexpr int32_t Edit = 4;
constexpr int32_t Delete = 8;
constexpr int32_t Report = 16; // print a list
constexpr int32_t Export = 32; // export and copy rows
constexpr int32_t Tag = 64;
constexpr int32_t Print = 128; // print a document
} // namespace Right

struct AreaName {
    Area area;
    std::string_view name;
};

inline constexpr std::array<AreaName, 25> kAreaNames{{
    {Area::SystemSetup, "System Setup"},
    {Area::SnapShot, "Snap Shot"},
    {Area::Matters, "Matters"},
    {Area::TimeCosting, "Time Costing"},
    {Area::Estimates, "Estimates"},
    {Area::Tasks, "Tasks"},
    {Area::Invoices, "Invoices"},
    {Area::ReceiveMoney, "Receive Money"},
    {Area::Contacts, "Contacts"},
    {Area::Letters, "Letters"},
    {Area::ChartOfAccounts, "Chart of Accounts"},
    {Area::AccountReconciliation, "Account Reconciliation"},
    {Area::ShowTAccount, "Show T Account"},
    {Area::CloseYearAccounts, "Close Year Accounts"},
    {Area::ExportAccounts, "Export Accounts"},
    {Area::GeneralJournal, "General Journal"},
    {Area::SpendMoney, "Spend Money"},
    {Area::Reports, "Reports"},
    {Area::Diary, "Diary"},
    {Area::Users, "Users"},
    {Area::Chronology, "Chronology"},
    {Area::Topics, "Topics"},
    {Area::Authorities, "Authorities"},
    {Area::Documents, "Documents"},
    {Area::Outlook, "Outlook"},
}};

// The area of a name known when the program is built. Not a constant
// expression (a build error) for a name outside the list.
consteval Area area(std::string_view name)
{
    for (const AreaName& a : kAreaNames)
        if (a.name == name)
            return a.area;
    throw "not an access area";
}

// The area's name as the user form and messages show it.
QString areaName(Area area);
// The area of a name read at run time: compared exactly (letter case counts,
// trailing blanks do not); nothing for a name outside the list.
std::optional<Area> findArea(QStringView name);
// The area's element of USR:AccessRights (1..40); nothing for the
// unrestricted areas.
std::optional<int> areaElement(Area area);
constexpr bool isUnrestricted(Area area)
{
    return area == Area::Documents || area == Area::Outlook;
}

} // namespace zarn
