#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"
#include "matters/MatterContactSet.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zarn {

// What the matter-contact selection answers: the link chosen, its person and
// the person's firm (blank when none).
struct MatterContactChoice {
    MatterContact link;
    Person person;
    Contact firm;
};

// The window "Select Matter Contact": the contacts linked to one matter by
// kind of link (correspondents first, with the primary one highlighted, or
// one kind of party), from which the user picks one. Runs on the caller's
// context with GlobalRequest Select.
class SelectMatterContact final : public AppFormManager {
    Q_OBJECT

public:
    SelectMatterContact(ThreadContext& ctx, int32_t jobCode, QWidget* parent = nullptr);
    ~SelectMatterContact() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(SelectMatterContact& window) : m_window(window) {}
        Level TakeMouseClick(Click click, int row, int column) override;

    private:
        SelectMatterContact& m_window;
    };

    const MatterContactChoice& chosen() const { return m_chosen; }
    bool selectHighlighted();
    // LOC:Type: the kind of link listed.
    void chooseType(uint8_t type);
    uint8_t type() const { return m_type; }
    // The names listed and the highlighted one.
    QStringList listedNames() const;
    QStringList listedFirms() const;
    QString highlightedName() const;
    QString matterName() const;
    List& list() { return m_list; }

private:
    void reload(int place);
    void editContact();
    void highlightPrimary();

    int32_t m_jobCode;
    uint8_t m_type = MatterRole::Correspondent;
    bool m_positioned = false;
    MatterContactSet m_contacts;
    std::vector<MatterContactRow> m_rows;
    MatterContactChoice m_chosen;
    List m_list{*this};

    QLabel* m_matter;
    QComboBox* m_types;
    QTableView* m_table;
    QPushButton* m_select;
    QPushButton* m_change;
    QPushButton* m_cancel;
};

// Runs "Select Matter Contact" for a matter on the caller's context.
std::optional<MatterContactChoice> selectMatterContact(ThreadContext& ctx, int32_t jobCode, QWidget* parent);

} // namespace zarn
