#include <QLabel>
#include <QMdiSubWindow>
#include <QTableView>

#include <gtest/gtest.h>

#include "framework/list/EditSampleMatters.h"
#include "tests/framework/list/ListFixture.h"

namespace zarn::test {
namespace {

using EditSampleMattersTest = ListFixture;

// The sample list starts by name, as a menu of the program starts it.
TEST_F(EditSampleMattersTest, OpensByNameAndShowsTheMattersWithTheirTotal)
{
    addMatter(QStringLiteral("A"), QStringLiteral("First"), {}, QStringLiteral("T"), 1000);
    addMatter(QStringLiteral("B"), QStringLiteral("Second"), {}, QStringLiteral("F"), 250);
    registerSampleMatters(*tm);
    ASSERT_EQ(tm->StartProcedureByName(QStringLiteral("Sample Matters")), StartResult::Opened);
    settle();
    ASSERT_FALSE(area->subWindowList().isEmpty());
    auto* w = qobject_cast<EditSampleMatters*>(area->subWindowList().last()->widget());
    ASSERT_TRUE(w);
    auto* view = w->findChild<QTableView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_EQ(view->model()->index(1, 1).data().toString(), QStringLiteral("Second"));
    QLabel* total = nullptr;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->accessibleName() == QLatin1String("Total"))
            total = l;
    ASSERT_TRUE(total);
    EXPECT_EQ(total->text(), QStringLiteral("Total: $12.50"));
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("Sample Matters")), StartResult::AlreadyOpen);
}

} // namespace
} // namespace zarn::test
