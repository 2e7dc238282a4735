#pragma once

#include <memory>

#include <QString>

namespace zarn {

class PageModel;
struct VerifyResults;

// The report "Data Verification Report for Data File": on every page its
// title and the data file's full name, then a line per finding, and once at
// the end a rule with "Number of Warnings" and "Number of Errors".
std::shared_ptr<const PageModel> layoutVerifyReport(const VerifyResults& results, const QString& dataFileName);

// The report's title, also its name when saved.
QString verifyReportTitle();

} // namespace zarn
