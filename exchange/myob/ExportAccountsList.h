#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QStringList>

#include "dictionary/Filter.h"
#include "platform/Decimal.h"
#include "platform/Status.h"

namespace zarn {

class ThreadContext;
class UtilityClass;

// What the "Post to MYOB software" window lists and offers, without its
// widgets: the MYOB products of its format list, the filter of its journal
// list, the list's rows, and the folder the MYOB files go to.
//
//     ExportAccountsFilter f;                    // entries not yet posted, every kind
//     f.Invoices = false;
//     std::vector<ExportAccountsRow> rows;
//     QStringList missing;                       // entries whose record is gone
//     Status s = readExportAccountsRows(ctx, ExportAccountsFilter::journalFilter(f), rows, &missing);

// One product of the format list: its name and the MYOB version it writes.
struct MYOBFormat {
    QString MQ_DESC;
    Decimal MQ_VERSION{0, 2};
};
// The twelve products, in the order the list offers them.
const std::vector<MYOBFormat>& myobFormats();
// The row of the product of `version`; nullopt when no product has it.
std::optional<int> myobFormatRow(const Decimal& version);
// The setting "Version" of "MYOB" as a version; 10 when unset or not a number.
Decimal myobVersionSetting(const UtilityClass& utility);
// A version as the setting keeps it: "7.5", "10", "13.5".
QString myobVersionText(const Decimal& version);

// The journal list's choice: entries not yet posted, or those of a date
// range, of the kinds ticked. Customers take no part in what is listed.
struct ExportAccountsFilter {
    bool UseDateRange = false;
    int32_t FromDate = 0;
    int32_t ToDate = 0;
    bool Customers = true;
    bool Invoices = true;
    bool Receipts = true;
    bool Expenses = true;
    bool Income = true;
    bool GeneralJournal = true;

    // The condition over the Journal table. With every kind ticked there is
    // no kind condition, so entries of any link type are listed.
    static Filter journalFilter(const ExportAccountsFilter& f);
};

// The first and the last day of the month of `today`.
std::pair<int32_t, int32_t> currentMonth(int32_t today);

// One row of the journal list.
struct ExportAccountsRow {
    int32_t JournalId = 0;
    QString Type;
    int32_t Date = 0;
    Decimal Amount{0, 2};
    QString Description;
    uint8_t LinkType = 0;
    int32_t LinkCode = 0;
    int32_t ExportedDate = 0;
    int32_t Closed = 0;
};

// The rows of the journal entries the filter passes, in journal order, read
// with their invoice, receipt, income or expenditure, account and contact
// names in one query. An entry whose invoice, receipt, income or expenditure
// is missing is left out and named in *missing ("Could not find Invoice for
// journal id 12"); an entry of a link type the list does not know is listed
// blank and named there too. An entry a post under way on another station
// holds (EntriesBeingPosted) is left out: it is that post's to mark; *held
// receives every entry such posts hold, and *ended whether the data file
// keeps the record of a post that is over.
[[nodiscard]] Status readExportAccountsRows(ThreadContext& ctx, const Filter& filter,
                                            std::vector<ExportAccountsRow>& rows, QStringList* missing = nullptr,
                                            std::set<int32_t>* held = nullptr, bool* ended = nullptr);

// The folder the MYOB files are written to: "[MYOB] ExportFolder" of
// "zarn.ini", or when that is blank a "MYOB" folder of the user's data
// folder. Answered without a "/" at its end.
QString myobExportFolder(const UtilityClass& utility);
// Makes the folder (readable by its owner only) when it is missing; false
// with *error set when it cannot be made or is not a folder.
bool ensureMyobExportFolder(const QString& folder, QString* error);

// Lines for a message, "|" between them: the first 29 and "... and n more"
// when there are over 30, so that the message fits on the screen.
QString messageLines(const QStringList& lines);

// "00000012": a code as the posting's texts show it.
QString eightDigits(int32_t code);

} // namespace zarn
