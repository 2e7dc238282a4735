#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"
#include "matters/MatterContactSet.h"

class QPushButton;
class QTabBar;
class QTableView;

namespace zarn {

// One of the two lists of a matter's contacts inside the matter form, with
// its buttons: the correspondents at the instructing firm in their order of
// preference, or the parties of the case by party tab with the solicitor
// acting for each. It works on the form's copy of the links (MatterContactSet),
// so what it adds, removes and reorders is written only when the form saves.
// It is a window of its own inside the form, on the form's context, so its
// list keeps its layout under a settings section of its own.
class MatterContactsList final : public AppWindowManager {
    Q_OBJECT

public:
    enum class Kind { Correspondents, Parties };

    // firmCode: the matter's instructing firm as the form holds it now.
    MatterContactsList(Kind kind, ThreadContext& ctx, MatterContactSet& contacts, std::function<int32_t()> firmCode,
                       QWidget* parent = nullptr);
    ~MatterContactsList() override;

    Level Init() override;
    // Shows the set's rows again; keeps the row at `place` selected (0: the current one).
    void reload(int place = 0);
    // Buttons usable only when the form edits (not under a view request).
    void setEditable(bool editable);

    // The role the list shows: 0 for correspondents, the party tab's (1..4) for parties.
    uint8_t type() const;
    // LOC:SelectedContactType: chooses a party tab.
    void setPartyType(uint8_t type);
    // The highlighted row's place (from 1); 0 when none.
    int selectedPlace() const;
    void selectPlace(int place);
    // The rows' texts as the list shows them, in order.
    QStringList shownNames() const;

    // The buttons' actions.
    void addContact();
    void contactDetails();
    void removeContact();
    void moveContact(bool up);
    void setSolicitor(); // the popup when the party has one
    void changeSolicitor();
    void removeSolicitor();

    QPushButton* addButton() const { return m_add; }
    QPushButton* detailsButton() const { return m_details; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* upButton() const { return m_up; }
    QPushButton* downButton() const { return m_down; }
    QPushButton* solicitorButton() const { return m_solicitor; }
    QTabBar* partyTabs() const { return m_tabs; }

    class List final : public EditListClass {
    public:
        explicit List(MatterContactsList& window) : m_window(window) {}
        Level TakeNewSelection(int row) override;
        Level TakeMouseClick(Click click, int row, int column) override;

    private:
        MatterContactsList& m_window;
    };

private:
    void updateButtons();
    QString rowText(const MatterContactRow& row) const;

    Kind m_kind;
    MatterContactSet& m_contacts;
    std::function<int32_t()> m_firmCode;
    std::vector<MatterContactRow> m_rows;
    bool m_editable = true;
    List m_list{*this};

    QTabBar* m_tabs = nullptr;
    QTableView* m_view;
    QPushButton* m_add;
    QPushButton* m_details;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_solicitor = nullptr;
};

} // namespace zarn
