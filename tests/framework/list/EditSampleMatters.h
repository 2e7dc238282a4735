#pragma once

#include "framework/list/TagEditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QLabel;
class QPushButton;

namespace zarn {

class ThreadManagerClass;

// A small list window over the matters, built the way every list window is:
// a derived list with a few columns, the notes wrapped below each matter, a
// total, insert and change through a form, the user's filter, and tagging
// with a window item that acts on the tagged matters in the order they were
// tagged. Tests open it by name ("Sample Matters") to see the list class
// at work in a window built like the program's.
class EditSampleMatters final : public AppWindowManager {
    Q_OBJECT

public:
    EditSampleMatters();
    ~EditSampleMatters() override;

    Level Init() override;

    class List final : public TagEditListClass {
    public:
        explicit List(EditSampleMatters& window) : m_window(window) {}
        Level CallEditProcedure(Request request) override;
        QString GetRowText() override;
        Level TakeUserPopup(int item) override;
        // The short names of the tagged matters, in the order they were tagged.
        QStringList taggedMatters();

    private:
        EditSampleMatters& m_window;
    };

    List& list() { return m_list; }

private:
    List m_list{*this};
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_taggingOn;
    QPushButton* m_tag;
    QPushButton* m_untag;
    QPushButton* m_tagAll;
    QPushButton* m_untagAll;
    QPushButton* m_taggingOff;
    QLabel* m_total;
};

// Registers "Sample Matters" with the thread manager, for a menu to start.
void registerSampleMatters(ThreadManagerClass& tm);

} // namespace zarn
