#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractTableModel>

#include "dictionary/ThreadContext.h"
#include "framework/windows/AppWindowManager.h"
#include "ledger/posting/JournalLines.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace zarn {

class DateField;

// The rows of the general journal window: every entry of the range as a
// bold heading over its items, shaded entry by entry. Rows arrive a chunk of
// entries at a time; the first chunk is read at once and the rest on later
// turns of the event loop.
class GeneralJournalModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GeneralJournalModel(ThreadContext& ctx, QObject* parent = nullptr);

    // Starts reading the rows of the query afresh; false when the first
    // chunk could not be read (the file error was shown).
    bool reload(const JournalChunkQuery& query);
    // Reads what is left now (a test or an export needs every row).
    bool finishLoading();
    bool isLoaded() const { return m_loaded; }

    const JournalDisplayRow& row(int r) const { return m_rows[std::size_t(r)]; }
    // Whether the row's entry is shaded (odd entries are).
    bool shaded(int r) const { return m_shaded[std::size_t(r)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int kChunkEntries = 200;

Q_SIGNALS:
    void loadFinished();

private:
    bool readChunk();
    void scheduleNext();

    ThreadContext& m_ctx;
    JournalChunkQuery m_query;
    std::vector<JournalDisplayRow> m_rows;
    std::vector<bool> m_shaded;
    int m_entries = 0;
    int m_generation = 0;
    bool m_loaded = true;
};

// The window "General Journal": the entries of a date range filtered by
// origin, from which manual entries are made, changed and deleted, and the
// invoice or receipt behind an entry is opened.
class EditGeneralJournal final : public AppWindowManager {
    Q_OBJECT

public:
    EditGeneralJournal();

    Level Init() override;
    void Reset(bool force) override;

    GeneralJournalModel& model() { return *m_model; }
    void setRange(int32_t start, int32_t end);
    // The selected row; -1 when none.
    int currentRow() const;
    void selectRow(int row);
    // "New GJ Entry", "Edit GJ Entry" / "View Details", "Delete GJ Entry".
    void newEntry();
    void editEntry();
    void deleteEntry();

    DateField* fromField() const { return m_from; }
    DateField* toField() const { return m_to; }
    QCheckBox* showInvoices() const { return m_showInvoices; }
    QCheckBox* showGeneralJournal() const { return m_showGeneralJournal; }
    QCheckBox* showIncome() const { return m_showIncome; }
    QCheckBox* showExpenditure() const { return m_showExpenditure; }
    QCheckBox* showReceipts() const { return m_showReceipts; }
    QTableView* view() const { return m_view; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* printButton() const { return m_print; }

private:
    void reload();
    void rowChanged();
    void runForm(Request request, int32_t journalId);

    DateField* m_from;
    DateField* m_to;
    QCheckBox* m_showInvoices;
    QCheckBox* m_showGeneralJournal;
    QCheckBox* m_showIncome;
    QCheckBox* m_showExpenditure;
    QCheckBox* m_showReceipts;
    QTableView* m_view;
    GeneralJournalModel* m_model;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_print;
    QPushButton* m_close;
};

} // namespace zarn
