#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Decimal.h"

namespace zarn {

class PageModel;
struct FirmLines;

// One write-off met by a posting run, for entry into MYOB by hand.
struct WriteOffLine {
    int32_t IncomeDate = 0;
    int32_t InvoiceCode = 0; // of the write-off's first allocation
    QString ShortName;       // of its matter; blank without one
    QString ContactName;
    Decimal Amount{0, 2};
};

// The "WRITE OFFS" report: the practice's lines at the top of every page,
// the headings "Date", "Invoice #", "Matter", "Instructing Solicitor/Direct
// Brief" and "Amount", one line per write-off and "Page : n" at the foot.
// Its title (the preview's) is "Write Offs".
std::shared_ptr<const PageModel> layoutWriteOffs(const FirmLines& firm, const std::vector<WriteOffLine>& lines);

// The texts of one line as the report prints them.
QStringList writeOffTexts(const WriteOffLine& line);

} // namespace zarn
