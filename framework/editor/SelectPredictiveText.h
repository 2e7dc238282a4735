#pragma once

#include <optional>

#include "dictionary/tables/TextNote.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/GraphicButtonClass.h"

class QPushButton;
class QTableView;

namespace zarn {

// The window "Predictive Text": the standard phrases in alphabetical order
// (letter case aside), kept through the phrase form. Runs on the caller's
// context. Under a select request (4) "Select" or a double click ends it
// completed with the phrase chosen and "Close" ends it cancelled; otherwise
// it is a maintenance list, a double click edits and "Close" completes. Under
// a view request nothing can be changed.
class SelectPredictiveText final : public AppFormManager {
    Q_OBJECT

public:
    SelectPredictiveText(ThreadContext& ctx, QWidget* parent = nullptr);
    ~SelectPredictiveText() override;

    Level Init() override;
    void Open() override;

    class List final : public EditListClass {
    public:
        explicit List(SelectPredictiveText& window) : m_window(window) {}
        Level CallEditProcedure(Request request) override;
        Level TakeMouseClick(Click click, int row, int column) override;
        bool CheckAccess(int32_t right) override;

    private:
        SelectPredictiveText& m_window;
    };

    // The phrase chosen; meaningful after a completed select run.
    const TextNote& chosen() const { return m_chosen; }
    bool selectHighlighted();
    List& list() { return m_list; }
    // The phrases listed, in row order.
    QStringList listedTexts() const;
    // Highlights the phrase with that number; false when it is not listed.
    bool highlight(int32_t noteId);

    QPushButton* insertButton() const { return m_insert; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* closeButton() const { return m_close; }

private:
    void takeClose();

    Request m_request = Request::None;
    TextNote m_chosen;
    List m_list{*this};
    GraphicButtonClass m_buttons;
    QTableView* m_table;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_select;
    QPushButton* m_close;
};

// Runs "Predictive Text" on the caller's context with the request in its
// GlobalRequest: the phrase chosen under a select request, else nothing.
std::optional<TextNote> SelectPredictiveTextRun(ThreadContext& ctx, QWidget* parent = nullptr);

} // namespace zarn
