#pragma once

#include <optional>
#include <vector>

#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/GraphicButtonClass.h"

class QPushButton;
class QTabWidget;
class QTableView;

namespace zarn {

// The macro picked in "Select Macro".
struct ChosenMacro {
    enum class Kind { Matter = 1, Global = 2 }; // as GlobalRequest tells it
    Kind kind = Kind::Global;
    QString code;
    QString text;
};

// The window "Select Macro": the matter's macros on the tab "Matter Macros"
// (not shown without a matter) and the practice's on "Global Macros", each
// kept through its form ("Update Matter Macro", "Update Global Macros"). Runs
// on the caller's context. Under a select request (4) "Select" ends it
// completed with the macro chosen and leaves GlobalRequest at 1 (a matter
// macro) or 2 (a global one); "Cancel" ends it cancelled. Under a view request
// nothing can be changed.
class SelectMacro final : public AppFormManager {
    Q_OBJECT

public:
    // jobCode: the current matter; 0 when there is none.
    SelectMacro(ThreadContext& ctx, int32_t jobCode, QWidget* parent = nullptr);
    ~SelectMacro() override;

    Level Init() override;
    void Open() override;

    struct MatterRow {
        int32_t id = 0;
        Macro record;
    };
    struct GlobalRow {
        int32_t id = 0;
        GlobalMacro record;
    };

    // One tab's list over its rows; Rec is Macro or GlobalMacro.
    template <class Row, class Rec>
    class List final : public EditListClass {
    public:
        List(SelectMacro& window, std::vector<Row>& rows) : m_window(window), m_rows(rows) {}
        Level CallEditProcedure(Request request) override;
        Level DeleteRecord() override;
        QString GetRowText() override;
        bool CheckAccess(int32_t right) override;
        void Reset(bool force) override;
        Level TakeMouseClick(Click click, int row, int column) override;

    private:
        SelectMacro& m_window;
        std::vector<Row>& m_rows;
        int32_t m_lastId = 0;
        friend class SelectMacro;
    };
    using MatterList = List<MatterRow, Macro>;
    using GlobalList = List<GlobalRow, GlobalMacro>;

    // The macro chosen; meaningful after a completed select run.
    const ChosenMacro& chosen() const { return m_chosen; }
    // Chooses the highlighted macro of the tab shown.
    bool selectHighlighted();
    bool matterTabShown() const;
    // Shows the matter tab (false: the global one).
    void showMatterTab(bool matter);
    // The codes listed on a tab, in row order.
    QStringList listedCodes(bool matter) const;
    // Highlights a code on the tab shown; false when it is not listed.
    bool highlight(const QString& code);

    MatterList& matterList() { return m_matterList; }
    GlobalList& globalList() { return m_globalList; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* button(const QString& caption) const;

private:
    QWidget* buildTab(const QString& kind, const QString& single, QTableView*& view, QPushButton*& insert,
                      QPushButton*& change, QPushButton*& remove, QPushButton*& select);
    void loadMatterRows();
    void loadGlobalRows();
    void takeTab();

    int32_t m_jobCode;
    Request m_request = Request::None;
    ChosenMacro m_chosen;
    std::vector<MatterRow> m_matterRows;
    std::vector<GlobalRow> m_globalRows;
    MatterList m_matterList{*this, m_matterRows};
    GlobalList m_globalList{*this, m_globalRows};
    GraphicButtonClass m_buttons;
    QTabWidget* m_tabs;
    QWidget* m_matterTab;
    QWidget* m_globalTab;
    QTableView* m_matterView;
    QTableView* m_globalView;
    QPushButton* m_matterInsert;
    QPushButton* m_matterChange;
    QPushButton* m_matterDelete;
    QPushButton* m_matterSelect;
    QPushButton* m_globalInsert;
    QPushButton* m_globalChange;
    QPushButton* m_globalDelete;
    QPushButton* m_globalSelect;
    QPushButton* m_cancel;
};

// Runs "Select Macro" for the matter on the caller's context with the
// request in its GlobalRequest: the macro chosen under a select request,
// else nothing.
std::optional<ChosenMacro> SelectMacroRun(ThreadContext& ctx, int32_t jobCode, QWidget* parent = nullptr);

} // namespace zarn
