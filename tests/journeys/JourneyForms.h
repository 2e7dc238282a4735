#pragma once

// The forms a journey fills in, each once it shows (a form runs in a loop of
// its own). Kept apart: the matter form and the time entries name their GST
// kinds in headers that cannot meet in one file.

#include <cstdint>

#include <QString>

namespace zarn::test {

// The settings form a new data file opens: the practitioner and chambers
// typed, invoices in the program's own layout, saved.
void whenNewPracticeSettings(const QString& name, const QString& chambers);
// The contact form about to open: a firm of that name and suburb, saved.
void whenNewFirm(const QString& name, const QString& suburb);
// The matter form about to open: that matter and short name for the firm
// (chosen in the solicitor's list) at 300.00 an hour and 2,000.00 a day, the
// costs agreed today, saved.
void whenNewMatter(const QString& matter, const QString& shortName, int32_t firm);
// "Select Account" about to open: the account numbered `number` ("5-7000")
// clicked in its list, Select.
void whenChooseAccount(const QString& number);

} // namespace zarn::test
