#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/tables/Users.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppWindowManager.h"

class QPushButton;
class QTableView;

namespace zarn {

// "Users": the users of the data file, added and changed through the user
// form and deleted from the list. Registers as "Users"; needs the entry right
// of the "Users" area, and its other rights for the list's commands. The last
// user who may maintain the users cannot be deleted.
class EditUsers final : public AppWindowManager {
    Q_OBJECT

public:
    EditUsers();
    ~EditUsers() override;

    Level Init() override;

    class List final : public EditListClass {
    public:
        explicit List(EditUsers& window) : m_window(window) {}
        Level CallEditProcedure(Request request) override;
        // The signed-on user and the last user who maintains users are
        // judged before the question is asked.
        bool MayDelete() override;
        Level DeleteRecord() override;
        // The first column's text, which the delete question quotes.
        QString GetRowText() override;
        // Names the appointments and exceptions that go with the user.
        QString DeleteQuestion() override;
        // A delete of the user signed on here signs the station off once written.
        Level CommitTransaction() override;

    private:
        EditUsers& m_window;
        // What the question named, checked again when the user is deleted.
        struct Diary {
            int32_t user = 0;
            int64_t appointments = 0;
            int64_t exceptions = 0;
            friend bool operator==(const Diary&, const Diary&) = default;
        };
        std::optional<Diary> m_asked;
        // The user signed on here, while a delete of that user is pending.
        std::optional<Users> m_deletingOwn;
    };

    List& list() { return m_list; }
    QTableView* view() const { return m_view; }
    QPushButton* insertButton() const { return m_insert; }
    QPushButton* changeButton() const { return m_change; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    List m_list{*this};
    QTableView* m_view;
    QPushButton* m_insert;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_close;
};

} // namespace zarn
