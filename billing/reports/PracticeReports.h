#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/Decimal.h"
#include "platform/Picture.h"

namespace zarn {

class PageModel;
class ThreadContext;
struct FirmLines;

// The practice reports read the operational tables (income, expenditure,
// invoices, work items), not the journal. Each collects into plain values on
// a context of its own and lays out from them.

// ---- GST statement ----

enum class GstKind { Free, Full, Mixed };

// Free when no GST; full when the GST is what the rate gives on the total
// (rounded once to cents); any other GST, or any GST at a rate of 0, is mixed.
GstKind classifyGst(const Decimal& amount, const Decimal& gst, const Decimal& rate);

struct GstTotals {
    Decimal amount{0, 2}; // excluding GST
    Decimal gst{0, 2};
    Decimal total{0, 2}; // including GST
    void add(const Decimal& a, const Decimal& g);
};

struct GstLine {
    bool income = true;
    QString cls;
    int32_t date = 0;
    QString DESC;
    Decimal amount{0, 2};
    Decimal gst{0, 2};
    GstKind kind = GstKind::Free;
};

struct GstStatement {
    QString DATESTRING;
    std::vector<GstLine> lines; // income by class and date, then expenses by class and date
    GstTotals income[3];        // by GstKind
    GstTotals expense[3];
    GstTotals incomeAll, expenseAll;
    Decimal capital{0, 2}; // acquisitions inc GST
    Decimal other{0, 2};
    GstTotals cash; // income less expenses
    int64_t G1 = 0, G3 = 0, G5 = 0, G6 = 0, G8 = 0, G9 = 0, G10 = 0, G11 = 0, G12 = 0, G14 = 0, G16 = 0, G17 = 0,
            G19 = 0, G20 = 0;
    QStringList messages;
    bool cancelled = false;
};

// The BAS labels from the totals already summed.
void fillBas(GstStatement& s, const Decimal& rate);

GstStatement collectGstStatement(ThreadContext& ctx, int32_t from, int32_t to, const Decimal& rate,
                                 const std::atomic<bool>* cancel = nullptr);

// ---- Aged debtors ----

struct AgedDebtor {
    QString Client;
    QString ClientCode;
    Decimal AmountCurrent{0, 2}, Amount31To60{0, 2}, Amount61To90{0, 2}, Amount90Plus{0, 2}, Total{0, 2};
};

struct AgedInvoice {
    QString ClientCode;
    QString Account; // invoice number, eight digits
    int AgedSectionId = 2;
    QString AgedSection;
    Decimal Amount{0, 2};
    int32_t Date = 0;
    QString Matter;
};

struct AgedDebtorsData {
    QString SORTORDER;
    bool SHOWDETAIL = false;
    std::vector<AgedDebtor> debtors;   // in the chosen order
    std::vector<AgedInvoice> invoices; // by solicitor, band and number
    Decimal TOTALSUM{0, 2}, CURRENTSUM{0, 2}, AMOUNT31TO60SUM{0, 2}, AMOUNT61TO90SUM{0, 2}, AMOUNT90PLUSSUM{0, 2};
    QStringList messages;
    bool cancelled = false;
};

// The band id of an age in days: 2 current (0 to 30), 3, 4, 5 (over 90).
// An invoice dated after today is current.
int ageBand(int days);
QString ageBandText(int band);
const QStringList& agedDebtorsSortOrders();

AgedDebtorsData collectAgedDebtors(ThreadContext& ctx, int32_t today, const QString& sortOrder, bool showDetail,
                                   const std::atomic<bool>* cancel = nullptr);

// ---- Solicitor payment history ----

struct PaymentHistoryRow {
    QString Client;
    QString ClientCode;
    Decimal Total{0, 2}, Paid{0, 2}, Unpaid{0, 2}, WrittenOffValue{0, 2};
    int32_t PaidDays = 0, PaidCount = 0, DatedCount = 0;
    int32_t Current = 0, P31_60 = 0, P61_90 = 0, P91 = 0, WrittenOff = 0;
    Decimal AverageDays{0, 2};
};

struct PaymentHistoryData {
    std::vector<PaymentHistoryRow> rows; // by solicitor name
    QStringList messages;
    bool cancelled = false;
};

PaymentHistoryData collectPaymentHistory(ThreadContext& ctx, const std::atomic<bool>* cancel = nullptr);

// ---- Unbilled work ----

struct UnbilledOptions {
    QString SORTORDER = QStringLiteral("Matter Name");
    bool SHOWDETAIL = true;
    bool ACTIVEMATTERSONLY = false;
    bool INCLUDEPROBONO = true;
};
const QStringList& unbilledSortOrders();

struct UnbilledMatter {
    QString Matter;
    QString MatterCode;
    QString Client;
    Decimal Amount{0, 2}; // including GST
    Decimal AmountEx{0, 2};
};

struct UnbilledItem {
    QString MatterCode;
    int32_t Date = 0;
    QString Description;
    Decimal Amount{0, 2};
    Decimal AmountEx{0, 2};
};

struct UnbilledWorkData {
    UnbilledOptions options;
    std::vector<UnbilledMatter> matters; // in the chosen order
    std::vector<UnbilledItem> items;     // by matter and date
    Decimal TOTALWIP{0, 2}, TOTALWIPEX{0, 2};
    QStringList messages;
    bool cancelled = false;
};

// " (1 hour)", " (2.5 hours)", " (1 day)", " (3 days)" or nothing.
QString quantitySuffix(const Decimal& quantity, const QString& quantityType);

UnbilledWorkData collectUnbilledWork(ThreadContext& ctx, const UnbilledOptions& options,
                                     const std::atomic<bool>* cancel = nullptr);

// ---- Layout ----

std::shared_ptr<const PageModel> layoutGstStatement(const GstStatement& s, const FirmLines& firm,
                                                    const PictureContext& pc = {});
std::shared_ptr<const PageModel> layoutAgedDebtors(const AgedDebtorsData& d, const FirmLines& firm,
                                                   const PictureContext& pc = {});
std::shared_ptr<const PageModel> layoutPaymentHistory(const PaymentHistoryData& d, const FirmLines& firm,
                                                      const PictureContext& pc = {});
std::shared_ptr<const PageModel> layoutUnbilledWork(const UnbilledWorkData& d, const FirmLines& firm,
                                                    const PictureContext& pc = {});

} // namespace zarn
