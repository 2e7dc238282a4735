#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/tables/Contact.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace zarn {

// The window "Select Contact": a list of contacts limited to a view (people,
// firms, the people of one firm, parties, payees/payors) and optionally to
// active contacts, from which the user picks one. Runs on the caller's
// context with GlobalRequest Select; New, Edit and Delete open the contact
// form, except under a view request.
//
// ViewType 6 as a parameter offers firms only; view 3 without a FirmCode
// says so and shows every contact. PositionCode is the contact the list
// starts on (the first row when the view leaves it out).
class SelectContact final : public AppFormManager {
    Q_OBJECT

public:
    SelectContact(ThreadContext& ctx, uint8_t ViewType, int32_t PositionCode, int32_t FirmCode, uint8_t ActiveOnly,
                  QWidget* parent = nullptr);
    ~SelectContact() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(SelectContact& window) : m_window(window) {}
        Filter GetFilter() override;
        Level CallEditProcedure(Request request) override;
        Level TakeMouseClick(Click click, int row, int column) override;
        QString GetSortFieldName() override;
        void SetSortDirection(int column) override;

    private:
        SelectContact& m_window;
        bool m_byType = true;
    };

    // The contact chosen; meaningful after a completed run.
    const Person& chosen() const { return m_chosen; }
    // Ends the window with the highlighted contact; false when none is.
    bool selectHighlighted();
    // Shows the view with this code, as choosing it in the drop list does.
    void chooseView(uint8_t view);
    void setActiveOnly(bool on);

    uint8_t viewType() const { return m_view; }
    QString description() const;
    // The codes of the drop list's choices, in order.
    std::vector<uint8_t> offeredViews() const;
    List& list() { return m_list; }
    // The contact codes listed, in row order, and the highlighted one.
    std::vector<int32_t> listedCodes() const;
    int32_t highlightedCode() const { return m_list.selectedRecord(); }
    // Highlights the contact of that code; false when it is not listed.
    bool highlight(int32_t code);

private:
    void reload();
    void positionOnStart();

    uint8_t m_view;
    int32_t m_position;
    int32_t m_firmCode;
    bool m_activeOnly;
    bool m_positioned = false;
    Person m_chosen;
    List m_list{*this};

    QLabel* m_description;
    QComboBox* m_views;
    QCheckBox* m_active;
    QTableView* m_table;
    QPushButton* m_select;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_cancel;
};

// Runs "Select Contact" on the caller's context (GlobalRequest Select): the
// contact chosen, or nothing when cancelled or refused.
std::optional<Person> selectContact(ThreadContext& ctx, uint8_t viewType, int32_t positionCode, int32_t firmCode,
                                    bool activeOnly, QWidget* parent);

} // namespace zarn
