#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "diary/DiaryOccurrenceList.h"
#include "framework/windows/FormFields.h"
#include "tests/diary/DiaryWindowFixture.h"

namespace zarn::test {
namespace {

class DiaryOccurrenceListTest : public DiaryWindowTest {
protected:
    DiaryOccurrenceList* open()
    {
        // No longer registered (the Diary window stands under "Diary"): started as such.
        EXPECT_EQ(tm.startWindow(new DiaryOccurrenceList(1)), StartResult::Opened);
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<DiaryOccurrenceList*>(w))
                return list;
        return nullptr;
    }
    // The rows as (days from tomorrow, time, subject).
    QStringList rows(DiaryOccurrenceList& list)
    {
        QStringList out;
        for (const AppointmentInstance& e : list.occurrences())
            out << QStringLiteral("%1 %2 %3").arg(e.DATE - tomorrow).arg(DateTime::toHms(e.TIME).hour).arg(e.SUBJECT);
        return out;
    }
    int rowOf(DiaryOccurrenceList& list, int days, int hour)
    {
        const auto& q = list.occurrences();
        for (std::size_t i = 0; i < q.size(); ++i)
            if (q[i].DATE == tomorrow + days && DateTime::toHms(q[i].TIME).hour == hour)
                return int(i);
        ADD_FAILURE() << "no row on day " << days << " at " << hour;
        return 0;
    }

    const int32_t tomorrow = DateTime::today() + 1;
};

// A weekly meeting made, one occurrence moved, the series renamed, copied,
// one occurrence deleted and then the rest of the series, each through the
// form opened from the list, which shows exactly what is left each time.
TEST_F(DiaryOccurrenceListTest, AWeeklyMeetingThroughItsLifeShowsAsExpected)
{
    DiaryOccurrenceList* list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->user(), 1);
    EXPECT_TRUE(list->occurrences().empty());

    whenShown<UpdateAppointment>([&](UpdateAppointment& f) {
        EXPECT_EQ(f.dateField()->date(), tomorrow);
        f.subjectEdit()->setText(QStringLiteral("Meeting"));
        f.frequencyButton(3)->click();
        f.dayBox(DateTime::weekday(tomorrow))->setChecked(true);
        EXPECT_TRUE(f.save());
    });
    list->newAppointment();
    EXPECT_EQ(rows(*list), (QStringList{"0 9 Meeting", "7 9 Meeting", "14 9 Meeting", "21 9 Meeting", "28 9 Meeting"}));
    EXPECT_EQ(list->rowText(0).value(1), QStringLiteral("09:00 - 09:30"));

    // The second week at two o'clock.
    list->selectRow(1);
    prompts().answer(1); // this instance
    whenShown<UpdateAppointment>([&](UpdateAppointment& f) {
        f.setStartTime(hm(14, 0));
        f.finishBox()->setEditText(QStringLiteral("15:00"));
        EXPECT_TRUE(f.save());
    });
    list->editAppointment();
    EXPECT_EQ(rows(*list),
              (QStringList{"0 9 Meeting", "7 14 Meeting", "14 9 Meeting", "21 9 Meeting", "28 9 Meeting"}));

    // The whole series renamed: the moved occurrence is an appointment of its own.
    list->selectRow(0);
    prompts().answer(2); // all
    whenShown<UpdateAppointment>([&](UpdateAppointment& f) {
        f.subjectEdit()->setText(QStringLiteral("Chambers"));
        EXPECT_TRUE(f.save());
    });
    list->editAppointment();
    EXPECT_EQ(rows(*list),
              (QStringList{"0 9 Chambers", "7 14 Meeting", "14 9 Chambers", "21 9 Chambers", "28 9 Chambers"}));

    // A copy of the first: a once-only appointment at the same time, accepted over the clash.
    list->selectRow(0);
    prompts().answer(2); // accept the overlap
    whenShown<UpdateAppointment>([&](UpdateAppointment& f) {
        EXPECT_TRUE(f.frequencyButton(1)->isChecked());
        f.subjectEdit()->setText(QStringLiteral("Copy"));
        EXPECT_TRUE(f.save());
    });
    list->copyAppointment();
    EXPECT_EQ(rows(*list).size(), 6);
    EXPECT_TRUE(rows(*list).contains(QStringLiteral("0 9 Copy")));

    // The third week deleted, then everything from the fourth on.
    list->selectRow(rowOf(*list, 14, 9));
    prompts().answer(1); // this instance
    list->deleteAppointment();
    list->selectRow(rowOf(*list, 21, 9));
    prompts().answer(2); // today and the future
    list->deleteAppointment();
    QStringList left = rows(*list);
    left.sort();
    EXPECT_EQ(left, (QStringList{"0 9 Chambers", "0 9 Copy", "7 14 Meeting"}));
    EXPECT_FALSE(prompts().unansweredLeft());
}

} // namespace
} // namespace zarn::test
