#pragma once

#include <vector>

#include "dictionary/tables/Lookups.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QPushButton;
class QTabBar;
class QTableView;

namespace zarn {

// "Manage Lookups": the six value lists the matter form offers, one tab each,
// with values added, changed and deleted through the lookup form. A data file
// whose lists are all empty gets the default values first. Registers as
// "Lookups". Started on a context of its own from the frame, or run on the
// caller's context (RunEditLookups); under a view request it offers no new,
// edit or delete.
class EditLookups final : public AppWindowManager {
    Q_OBJECT

public:
    EditLookups();
    explicit EditLookups(ThreadContext& ctx);
    ~EditLookups() override;

    Level Init() override;

    // A value of the list shown, numbered for the list.
    struct LookupRow {
        int32_t id = 0;
        Lookups record;
    };

    class List final : public EditListClass {
    public:
        explicit List(EditLookups& window) : m_window(window) {}
        Level CallEditProcedure(Request request) override;
        Level DeleteRecord() override;
        // The first column's text, which the delete question quotes.
        QString GetRowText() override;
        bool CheckAccess(int32_t right) override;
        void Reset(bool force) override;

    private:
        EditLookups& m_window;
    };

    // The tab shown (1 to 6) and the lookup type it stands for.
    int tab() const;
    void setTab(int tab);
    const QString& lookupType() const { return m_type; }

    List& list() { return m_list; }
    QTabBar* tabs() const { return m_tabs; }
    QTableView* view() const { return m_view; }
    QPushButton* insertButton() const { return m_insert; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    void build();
    void loadRows();
    void takeTab(int index);

    Request m_request = Request::None;
    QString m_type = QStringLiteral("Matter Type");
    std::vector<LookupRow> m_rows;
    int32_t m_lastId = 0;
    List m_list{*this};
    QTabBar* m_tabs = nullptr;
    QTableView* m_view = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
};

// Runs "Manage Lookups" on the caller's context until the user closes it, as
// the matter form does to extend a list: Cancelled for a select request,
// Completed otherwise.
Response RunEditLookups(ThreadContext& ctx, QWidget* parent = nullptr);

} // namespace zarn
