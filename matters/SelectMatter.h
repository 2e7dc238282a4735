#pragma once

#include <optional>

#include "dictionary/tables/Matter.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace zarn {

// The window "Select Matter": the matters by short name, the active ones
// unless "Active Matters" is cleared, from which the user picks one; typing
// in the list finds a short name. Runs on the caller's context with
// GlobalRequest Select; "New Matter" and "Edit Matter" open the matter form
// (not under a view request).
class SelectMatter final : public AppFormManager {
    Q_OBJECT

public:
    SelectMatter(ThreadContext& ctx, QWidget* parent = nullptr);
    ~SelectMatter() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(SelectMatter& window) : m_window(window) {}
        Filter GetFilter() override;
        Level CallEditProcedure(Request request) override;
        Level TakeMouseClick(Click click, int row, int column) override;

    private:
        SelectMatter& m_window;
    };

    // The matter chosen; meaningful after a completed run.
    const Matter& chosen() const { return m_chosen; }
    bool selectHighlighted();
    // "Active Matters" (LOC:ActiveMatters).
    void setActiveOnly(bool on);
    List& list() { return m_list; }
    // The short names listed, in row order.
    QStringList listedShortNames() const;
    // Highlights the matter of that code; false when it is not listed.
    bool highlight(int32_t jobCode);

private:
    void reload();

    bool m_activeOnly = true;
    Matter m_chosen;
    List m_list{*this};

    QCheckBox* m_active;
    QTableView* m_table;
    QPushButton* m_select;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_cancel;
};

// Runs "Select Matter" on the caller's context: the matter chosen, or nothing.
std::optional<Matter> selectMatter(ThreadContext& ctx, QWidget* parent);

} // namespace zarn
