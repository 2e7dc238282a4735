#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "exchange/myob/ExportAccountsList.h"
#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;

namespace zarn {

class DateField;
class PageModel;
class ThreadManagerClass;

// "Post to MYOB software": the journal entries not yet posted (or those of a
// date range), of the kinds ticked, each tagged when listed; the user untags
// what should wait, picks the MYOB product and posts the tagged entries
// (exchange/myob/PostToMYOB.h). The list is one read of the journal with the
// texts of its records, made again whenever a choice changes, after a post,
// when the window comes forward after other windows changed the ledger, and
// once a post under way on another computer, whose entries it leaves out,
// has ended or been withdrawn.
class ExportAccounts final : public AppWindowManager {
    Q_OBJECT

public:
    ExportAccounts();
    ~ExportAccounts() override;

    Level Init() override;
    void Reset(bool force) override;
    void Kill() override;

    class List final : public TagEditListClass {
    public:
        explicit List(ExportAccounts& window) : m_window(window) {}
        bool IsEditable() override { return false; }
        // Posting is what the window is for: whoever may open it tags.
        bool CheckAccess(int32_t right) override;
        QString GetTitle() override;
        // Dated order until the user sorts by another column.
        void sortByDateFirst();

    private:
        ExportAccounts& m_window;
    };

    // Reads the rows again; with retag every listed row is tagged anew,
    // otherwise the tags of the rows still listed stay, and the entries of
    // `back` listed now are tagged.
    void reloadRows(bool retag, const std::set<int32_t>& back = {});
    // The Post button: the posting run on the tagged entries, then the
    // list again and the version remembered.
    void Post();

    // The choices of the controls as the list reads them.
    ExportAccountsFilter filterOfControls() const;
    Decimal chosenVersion() const { return m_version; }
    // The product the version belongs to, or "MYOB" and the version.
    QString chosenFormatName() const;

    List& list() { return m_list; }
    const std::vector<ExportAccountsRow>& rows() const { return m_rows; }
    QRadioButton* notPostedOption() const { return m_notPosted; }
    QRadioButton* dateRangeOption() const { return m_dateRange; }
    QGroupBox* dateGroup() const { return m_dateGroup; }
    DateField* fromDateField() const { return m_from; }
    DateField* toDateField() const { return m_to; }
    QListWidget* formatList() const { return m_formats; }
    // "Customers", "Invoices", "Receipts", "Expenses", "Income", "General Journal".
    QCheckBox* kindBox(int n) const { return m_kinds[std::size_t(n)]; }
    QPushButton* postButton() const { return m_post; }

protected:
    void GainFocus() override;

private:
    void showWriteOffs(std::shared_ptr<const PageModel> pages);
    void choiceChanged();
    // Reads the rows again once the entries other computers' posts hold
    // are no longer those left out of the list.
    void checkHeldEntries();
    // Lets go the records of posts that are over, `ended` saying there are
    // such; the look goes on while one is left (the data file busy).
    void letEndedGo(bool ended);
    void watchHeld();

    std::vector<ExportAccountsRow> m_rows;
    List m_list{*this};
    Decimal m_version{1000, 2};
    bool m_stale = false; // the ledger changed elsewhere since the last read
    // The entries posts under way on other computers held at the last read,
    // and, while there are any, the look at whether they still do (another
    // computer's post tells this one nothing when it ends).
    std::set<int32_t> m_held;
    // A post over while the data file was busy, whose record the data file
    // still keeps: let go at each look until the data file is free.
    bool m_endedLeft = false;
    QTimer* m_heldWatch = nullptr;
    int m_subscription = -1;

    QRadioButton* m_notPosted = nullptr;
    QRadioButton* m_dateRange = nullptr;
    QListWidget* m_formats = nullptr;
    QGroupBox* m_dateGroup = nullptr;
    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    std::array<QCheckBox*, 6> m_kinds{};
    QTableView* m_view = nullptr;
    QPushButton* m_tag = nullptr;
    QPushButton* m_untag = nullptr;
    QPushButton* m_tagAll = nullptr;
    QPushButton* m_untagAll = nullptr;
    QPushButton* m_post = nullptr;
    QPushButton* m_close = nullptr;
};

// "ExportAccounts", started by the Accounts menu without arguments.
void registerExportAccountsWindow(ThreadManagerClass& tm);

} // namespace zarn
