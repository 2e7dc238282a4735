#pragma once

#include <cstdint>

#include <QWidget>

#include "platform/Decimal.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zarn {

class ThreadContext;

// The "Receipts and Credits" tab of a matter's time and billing window: every
// receipt that pays the matter's invoices or holds its own or its firm's
// credits, with the receipt buttons and the matter's received value.
// Self-contained: give it the window's context and the matter, put it on the
// tab, and call reload() whenever the window's lists reload.
//
//     auto* tab = new MatterReceiptsTab(context(), jobCode, this);
//     sheet->addTab(tab, QStringLiteral("&Receipts and Credits"));
//     connect(tab, &MatterReceiptsTab::receiptsChanged, this, [this] { Reset(true); });
class MatterReceiptsTab : public QWidget {
    Q_OBJECT

public:
    MatterReceiptsTab(ThreadContext& ctx, int32_t jobCode, QWidget* parent = nullptr);

    int32_t jobCode() const { return m_job; }
    QTableWidget* list() const { return m_list; }
    // The selected receipt's number; 0 when none is selected.
    int32_t selectedReceipt() const;
    bool selectReceipt(int32_t receiptCode);

    QLabel* totalReceiptsLabel() const { return m_totalReceipts; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* viewButton() const { return m_view; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* documentsButton() const { return m_documents; }

    // Sum of the listed receipts, GST included.
    Decimal listedTotal() const { return m_sum; }

public Q_SLOTS:
    // Reads the matter's receipts again.
    void reload();

Q_SIGNALS:
    // An action may have changed receipts or invoices: the window reloads.
    void receiptsChanged();

private:
    void updateButtons();
    void changed();

    ThreadContext& m_ctx;
    int32_t m_job;
    QTableWidget* m_list;
    QLabel* m_totalReceipts;
    QPushButton* m_new;
    QPushButton* m_view;
    QPushButton* m_delete;
    QPushButton* m_generate;
    QPushButton* m_documents;
    Decimal m_sum{0, 2};
};

} // namespace zarn
