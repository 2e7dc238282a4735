#pragma once

#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QLabel;
class QPushButton;

namespace zarn {

class ThreadManagerClass;

// A small list window over the matters, built the way every list window is:
// a derived EditListClass with a few columns, the notes wrapped below each
// matter, a total, and insert and change through a form. It shows the list
// class at work in the running program; registered as "Sample Matters".
class EditSampleMatters final : public AppWindowManager {
    Q_OBJECT

public:
    EditSampleMatters();
    ~EditSampleMatters() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(EditSampleMatters& window) : m_window(window) {}
        Level CallEditProcedure(Request request) override;

    private:
        EditSampleMatters& m_window;
    };

private:
    List m_list{*this};
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QLabel* m_total;
};

// Registers "Sample Matters" with the thread manager, for a menu to start.
void registerSampleMatters(ThreadManagerClass& tm);

} // namespace zarn
