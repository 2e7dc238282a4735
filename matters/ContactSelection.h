#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

#include "dictionary/Filter.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;

// Views of the contact selection (LOC:ViewType).
namespace ContactView {
constexpr uint8_t All = 0;
constexpr uint8_t People = 1;
constexpr uint8_t Firms = 2;
constexpr uint8_t FirmPeople = 3;
constexpr uint8_t Parties = 4;
constexpr uint8_t PeopleAndFirms = 5;
constexpr uint8_t Payees = 6;
} // namespace ContactView

// How the selection opens for its ViewType and FirmCode parameters: the view
// it starts in and the choices of its drop list ("text|#code|...").
// ViewType 6 as a parameter means firms only, and nothing else is offered;
// without a firm "Firm People" is not offered.
struct ContactSelectionStart {
    uint8_t view = ContactView::All;
    QString choices;
};
ContactSelectionStart contactSelectionStart(uint8_t viewType, int32_t firmCode);

// What a view lists: the filter over the contacts and the text shown above
// the list (" for " and the firm's name in view 3). View 3 without a firm says
// that all contacts will be shown ("No Firm supplied") and turns `view` into 0.
struct ContactViewFilter {
    Filter filter;
    QString description;
};
ContactViewFilter contactViewFilter(ThreadContext& ctx, uint8_t& view, int32_t firmCode, bool activeOnly);

// A contact made from a view: its kind, and the firm it belongs to (view 3 only).
uint8_t newContactType(uint8_t view);
int32_t newContactFirm(uint8_t view, int32_t firmCode);

// The names of the contacts in the order of their ActiveKey, trimmed, as an
// editable box of payees or payors offers them (the active contacts only
// when `activeOnly`). One statement, answered by the key's index alone:
// a practice holds tens of thousands of contacts.
[[nodiscard]] Status readContactNames(ThreadContext& ctx, bool activeOnly, QStringList& names);

} // namespace zarn
