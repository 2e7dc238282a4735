#pragma once

#include <cstdint>

#include <QString>

#include "platform/Status.h"

namespace zarn {

// The ten tab-delimited files another practice program exports for the
// importer: a practice of the given size with firms, instructors, matters
// and their fees, receipts and write-offs, work in progress and invoiced
// lines, a chart of accounts, cheques with their items, and chronology.
// Most matters' transactions explain their balances; every tenth does not.
// The same seed writes the same files.
//
//     BrevinDeskExportFiles files;
//     if (Status s = writeBrevinDeskExport(folder, {.matters = 5000}, &files); !s) ...
struct BrevinDeskExportSize {
    int matters = 5000;
    int transactions = 20000;
    int lines = 150000; // work in progress and invoiced lines together
};

struct BrevinDeskExportFiles {
    QString matters, solicitors, transactions, wip, invoiceLines, instructors, accounts, cheques, chequeItems,
        chronology;
};

Status writeBrevinDeskExport(const QString& folder, const BrevinDeskExportSize& size,
                             BrevinDeskExportFiles* files = nullptr, uint32_t seed = 20070305);

} // namespace zarn
