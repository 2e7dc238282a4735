#pragma once

#include "framework/windows/AppFormManager.h"
#include "ledger/posting/GSTSplit.h"
#include "platform/Decimal.h"

class QLineEdit;
class QPushButton;

namespace zarn {

// The window "GST Calculator": the amount excluding GST, the GST and the
// total at the practice's rate; typing any one fills the other two. OK gives
// the caller the amount and the GST, Cancel leaves them as they were.
//
//     Decimal amount = ..., gst;
//     if (GSTCalculator(ctx, amount, gst, this)) ...
class GSTCalculatorWindow final : public AppFormManager {
    Q_OBJECT

public:
    GSTCalculatorWindow(ThreadContext& ctx, const Decimal& amount, const Decimal& rate, QWidget* parent = nullptr);

    const GSTSplit& split() const { return m_split; }
    QLineEdit* amountEdit() const { return m_amount; }
    QLineEdit* gstEdit() const { return m_gst; }
    QLineEdit* totalEdit() const { return m_total; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void Open() override;

private:
    enum class Source { Amount, GST, Total };
    void recalc(Source from);
    void display(const GSTSplit& s, Source except);

    Decimal m_rate;
    GSTSplit m_split;
    QLineEdit* m_amount;
    QLineEdit* m_gst;
    QLineEdit* m_total;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Runs the calculator on the caller's context at the data file's tax rate;
// true (and the two values set) when the user pressed OK.
bool GSTCalculator(ThreadContext& ctx, Decimal& amount, Decimal& gst, QWidget* parent = nullptr);

} // namespace zarn
