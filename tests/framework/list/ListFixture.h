#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <QMdiArea>
#include <QStringList>

#include <gtest/gtest.h>

#include "dictionary/ChangeSet.h"
#include "dictionary/tables/Matter.h"
#include "framework/list/EditListClass.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"

class QDialog;
class QLineEdit;
class QPushButton;
class QTableView;

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace zarn::test {

// The form for one matter: its short name and description.
class MatterForm final : public AppFormManager {
    Q_OBJECT

public:
    MatterForm(ThreadContext& ctx, const Matter& record, QWidget* parent = nullptr);

    Matter record;
    QLineEdit* shortName;
    QLineEdit* matter;
    QPushButton* ok;
    QPushButton* cancel;

protected:
    Status collectChanges(ChangeSet& changes) override;
    void changesSaved(ChangeSet& changes) override;

private:
    ChangeSet::Ref m_ref;
};

// A matter list as a feature window builds one: short name, description,
// billing method, date and total, the notes wrapped below, a sum, minimum
// and maximum of the totals, and insert, change and delete through the form
// or in the two edit fields beside the list.
class MatterWindow final : public AppWindowManager {
    Q_OBJECT

public:
    class List final : public EditListClass {
    public:
        explicit List(MatterWindow& w) : m_w(w) {}

        // Set by tests: what the form does once it is open (fill in and press OK, or cancel).
        std::function<void(MatterForm&)> onForm;
        std::function<Level(WriteCode)> afterWrite;
        // Commands only noted, not carried out (for the key and menu dispatch).
        bool noteCommands = false;
        QStringList commands;
        void setWrapWidth(int chars) { BUFFERLENGTH = int16_t(chars); }

        Level CallEditProcedure(Request request) override;
        Level StartEdit() override;
        Level AfterWrite(WriteCode code) override;
        Level Insert(bool duplicate) override;
        Level Change() override;
        Level Delete() override;
        Level Search(bool ask, int column = 0) override;
        Level CopyToClipboard() override;
        Level ExportList() override;
        Level PrintList(bool landscape) override;
        void Reset(bool force) override;
        Level LocateCurrentRecord() override
        {
            located << record<Matter>().ShortName;
            return EditListClass::LocateCurrentRecord();
        }
        QStringList located;
        // The records the row-changed hook saw, in order.
        QStringList selections;
        Level TakeNewSelection(int row) override
        {
            const Level l = EditListClass::TakeNewSelection(row);
            selections << (selectedRecord() > 0 ? record<Matter>().ShortName : QString());
            return l;
        }
        bool IsUserPopupEnabled(uint8_t id) override { return id != 2; }
        Level TakeUserPopup(int item) override
        {
            commands << QStringLiteral("User %1").arg(item);
            return Level::Done;
        }

        int chunks = 0; // reads of the source, each one chunk

    protected:
        void takeEditFields() override;
        void prepareChunk(const std::vector<SourceRecord>& chunk) override
        {
            EXPECT_FALSE(chunk.empty());
            ++chunks;
        }

    private:
        MatterWindow& m_w;
    };

    // useForm: insert and change open the form; otherwise they edit in place.
    explicit MatterWindow(bool useForm, const QString& subId = {});

    Level Init() override;

    List list{*this};
    QTableView* view;
    QPushButton* insertButton;
    QPushButton* changeButton;
    QPushButton* deleteButton;
    QPushButton* saveButton;
    QPushButton* cancelButton;
    QWidget* editGroup;
    QLineEdit* shortNameEdit;
    QLineEdit* matterEdit;
    Decimal sum, minimum, maximum;
    bool useForm;
};

// Runs the events posted so far, deferred deletes included.
void settle();
// A key pressed and released on `w`, with the text a letter or digit types;
// a key `w` leaves goes on to its parents, as typed keys do.
void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void clickAt(QWidget* w, const QPoint& pos);
void doubleClickAt(QWidget* w, const QPoint& pos);
// Runs `act` on the modal window the code about to run opens (a dialog's
// exec); a test fails when none opens.
void whenModal(std::function<void(QDialog&)> act);
// The child of `w` of type T whose accessible name or text is `name`.
template <class T>
T* childNamed(QWidget& w, const QString& name)
{
    for (T* c : w.findChildren<T*>()) {
        if (c->accessibleName() == name)
            return c;
        if constexpr (requires { c->text(); })
            if (QString(c->text()).remove(QLatin1Char('&')) == name)
                return c;
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

// A fresh data file bound for every context, a thread manager with an MDI
// area, and a signed-on user with every right.
class ListFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a matter window through the thread manager and waits until its rows are in.
    MatterWindow* open(bool useForm = true, const QString& subId = {});
    void activate(QWidget* w);
    // Writes matters from a context of its own (another window); answers their codes.
    int32_t addMatter(const QString& shortName, const QString& matter = {}, const QString& notes = {},
                      const QString& billing = QStringLiteral("T"), int64_t totalCents = 0, int32_t date = 0);
    std::vector<Matter> stored();
    // Deletes a matter from a context of its own.
    void removeMatter(int32_t code);
    // The short names of the rows' first lines, headings left out, in row order.
    static QStringList shortNames(const EditListClass& list);
    static void waitLoaded(EditListClass& list);

    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
};

} // namespace zarn::test
