#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/tables/Matter.h"
#include "framework/windows/AppWindowManager.h"
#include "matters/research/AuthorityTreeList.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace zarn {

// The authorities attached to one matter, beside the master list they are
// chosen from; registered as "Authorities" with the matter's short name.
class EditMatterAuthorities final : public AppWindowManager {
    Q_OBJECT

public:
    explicit EditMatterAuthorities(int32_t jobCode);
    ~EditMatterAuthorities() override;

    Level Init() override;
    void Reset(bool force) override;

    class MasterList final : public AuthorityTreeList {
    public:
        explicit MasterList(EditMatterAuthorities& window) : m_window(window) {}
        Level SelectRow(int row) override;

    private:
        EditMatterAuthorities& m_window;
    };

    // "Add to Matter": attaches the authority selected in the master list.
    Level AddToMatter();
    // "Remove from Matter": removes the selected attachment, without a question.
    Level RemoveFromMatter();
    // The authority of the selected attachment on the clipboard: its name or its citation.
    void copySelected(bool citation);

    MasterList& master() { return m_master; }
    QListWidget* matterList() const { return m_matterList; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

private:
    void loadMatterList();
    void setButtons();

    int32_t m_jobCode;
    std::optional<Matter> m_matter;
    Status m_matterRead; // why m_matter could not be read
    MasterList m_master{*this};
    QLabel* m_matterName;
    QTableView* m_masterView;
    QPushButton* m_add;
    QPushButton* m_openMaster;
    QPushButton* m_editMaster;
    QListWidget* m_matterList;
    QPushButton* m_remove;
    QPushButton* m_openMatter;
    QPushButton* m_documents;
    QPushButton* m_close;
};

} // namespace zarn
