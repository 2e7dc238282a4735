#pragma once

#include <cstdint>
#include <optional>

#include "costing/pricing/CalculateTimeEntry.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/EditListClass.h"
#include "framework/text/SpellCheckerClass.h"
#include "framework/windows/AppWindowManager.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

// A matter's estimate: its items in the order the user keeps, each with a
// minimum and a maximum, and the matter's two totals kept up to date with
// every write (or typed by hand); registered as "Estimate" with the matter's
// short name.
class EditMatterEstimates final : public AppWindowManager {
    Q_OBJECT

public:
    explicit EditMatterEstimates(int32_t jobCode);
    ~EditMatterEstimates() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(EditMatterEstimates& window) : m_window(window) {}
        Filter GetFilter() override;
        Level PrimeRecord(bool duplicate) override;
        Level FetchRecord(int32_t recordId, int32_t subId) override;
        Level ValidateEdit() override;
        Level ModeChanged(Mode mode) override;
        Level AfterWrite(WriteCode code) override;
        QString GetTitle() override;
        QString GetRowText() override;

    protected:
        void takeEditFields() override;

    private:
        EditMatterEstimates& m_window;
    };

    // Moves the selected item one place up (or down) by swapping its order
    // with its neighbour's, in one transaction.
    Level MoveItem(bool up);
    // "Manual Estimate" / "Save Estimate".
    void toggleManualEstimate();
    // "Spell Check All": the service of every item listed.
    Level SpellCheckAll();

    List& list() { return m_list; }
    QLineEdit* minTotalField() const { return m_minTotal; }
    QLineEdit* maxTotalField() const { return m_maxTotal; }
    QPushButton* manualButton() const { return m_manual; }
    QPushButton* documentsButton() const { return m_documents; }
    QPlainTextEdit* serviceField() const { return m_service; }
    QLineEdit* quantityFromField() const { return m_quantity[0]; }
    QComboBox* typeFromField() const { return m_type[0]; }
    QLineEdit* priceFromField() const { return m_price[0]; }
    QLineEdit* priceIncFromField() const { return m_priceInc[0]; }
    QLineEdit* quantityToField() const { return m_quantity[1]; }
    QComboBox* typeToField() const { return m_type[1]; }
    QLineEdit* priceToField() const { return m_price[1]; }
    QLineEdit* priceIncToField() const { return m_priceInc[1]; }

private:
    void showRecord();
    void showTotals();
    void setButtons();
    // The side's fields after its quantity, type, price or price including GST changed.
    void quantityChanged(int side);
    void repriceQuantity(int side);
    void typeChanged(int side);
    void priceChanged(int side, bool incGST);
    Decimal quantityOf(int side) const;
    void showQuantity(int side, const Decimal& quantity);
    void showPrice(int side, const TimeEntryPrice& p);
    PricingSettings pricing();

    int32_t m_jobCode;
    std::optional<Matter> m_matter;
    Status m_matterRead; // why m_matter could not be read
    List m_list{*this};
    bool m_manualMode = false;
    QString m_heldType[2]; // the quantity type before the user's last change
    QLabel* m_matterName;
    QLineEdit* m_minTotal;
    QLineEdit* m_maxTotal;
    QPushButton* m_manual;
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_documents;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_close;
    SpellCheckerClass m_speller;
    QWidget* m_group;
    QPlainTextEdit* m_service;
    QLineEdit* m_quantity[2];
    QComboBox* m_type[2];
    QLineEdit* m_price[2];
    QLineEdit* m_priceInc[2];
};

} // namespace zarn
