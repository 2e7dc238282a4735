#pragma once

#include "costing/pricing/CalculateTimeEntry.h"
#include "costing/timecosting/Repricing.h"
#include "dictionary/tables/Matter.h"
#include "framework/windows/AppFormManager.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

// The window "Recalc Time Entries": prices the matter's unbilled time again
// at its current rates and asks, entry by entry, whether to take the new
// amounts; each accepted entry is written at once.
class RecalcTimeEntriesWindow final : public AppFormManager {
    Q_OBJECT

public:
    RecalcTimeEntriesWindow(ThreadContext& ctx, const Matter& matter, const PricingSettings& settings,
                            QWidget* parent = nullptr);
    ~RecalcTimeEntriesWindow() override;

    // "Recalc Entries": the walk, then the window closes.
    RepriceRun recalc();

    QPushButton* recalcButton() const { return m_recalc; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* newPriceField() const { return m_newPrice; }

private:
    void show(const RepriceOffer& offer);

    Matter m_matter;
    PricingSettings m_settings;
    QLabel* m_date;
    QPlainTextEdit* m_text;
    QLabel* m_quantity;
    QLabel* m_type;
    QLabel* m_price;
    QLabel* m_gst;
    QLabel* m_priceInc;
    QLabel* m_newPrice;
    QLabel* m_newGST;
    QLabel* m_newPriceInc;
    QPushButton* m_recalc;
    QPushButton* m_cancel;
};

// Runs the window modal over `parent` on its context.
void RecalcTimeEntries(ThreadContext& ctx, const Matter& matter, const PricingSettings& settings,
                       QWidget* parent = nullptr);

} // namespace zarn
