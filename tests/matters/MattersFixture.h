#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/ThreadManagerClass.h"
#include "tests/common/TempDataFile.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace zarn::test {

// Runs the events posted so far, deferred deletes included.
void settle();

// Acts on the window of type W inside the next modal window that opens (a
// form or selection run by the code about to run); the test fails, and the
// modal window is closed, when none of that type opens.
template <class W>
void whenOpen(std::function<void(W&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        W* w = modal ? modal->findChild<W*>() : nullptr;
        if (!w) {
            ADD_FAILURE() << "the expected window did not open";
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            return;
        }
        act(*w);
    });
}

// Runs a form on its context with the request, doing `step` once it is on screen.
Response runForm(AppFormManager& form, Request request, std::function<void()> step);

// A data file with the default records (settings, lookups) bound for every
// context, a thread manager of the test's own and a user with every right.
class MattersFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A contact written from a context of its own; answers it with its code.
    Person addContact(const QString& name, uint8_t type, int32_t firm = 0, bool active = true,
                      const QString& suburb = {});
    // A matter written from a context of its own; answers its code.
    int32_t addMatter(const QString& shortName, const QString& name, int32_t firm, bool active = true);
    void link(int32_t job, int32_t person, uint8_t type, int16_t order, int32_t solicitor = 0);
    // The stored links of a matter and role, in order: the people's codes.
    std::vector<int32_t> linked(int32_t job, uint8_t type);
    std::optional<Matter> matter(int32_t job);
    std::vector<Matter> matters();
    // Sets the rights of one area for the signed-on user (every other right stays).
    void setRights(int area, int32_t mask);

    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<ThreadContext> ctx;
};

} // namespace zarn::test
