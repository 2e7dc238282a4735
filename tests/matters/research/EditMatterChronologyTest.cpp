/*
 * Exercises the matter chronology window, where each event has a date format, dates, times and a
 * text. Events are added, changed, checked, sorted and deleted through the window's list and edit
 * group. Each test stores a matter through the fixture, opens the window by procedure name with
 * openChronology, and reads back what was written with stored(). Prompts are recorded and can be
 * answered in advance, so refusals are checked by their message text and questions such as the
 * delete confirmation get queued answers. Procedures that the window starts by name are caught
 * through setUnknownProcedure, so no real document window opens.
 */
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Chronology.h"
#include "framework/editor/UpdateAdditionalText.h"
#include "framework/list/ListRowModel.h"
#include "framework/text/SpellCheckDialog.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "matters/research/EditMatterChronology.h"
#include "platform/DateTime.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/matters/research/ResearchWindowFixture.h"

namespace zarn::test {
namespace {

using EditMatterChronologyTest = ResearchWindowFixture;

// Returns every Chronology row in key order across all matters; each test stores events for one
// matter only.
std::vector<Chronology> stored()
{
    ThreadContext c;
    return test::rowsOf(c.file<Chronology>(), Chronology::ChronologyKey);
}

EditMatterChronology* openChronology(AppThreadManagerClass& tm, int32_t job)
{
    EXPECT_EQ(tm.StartProcedureByName(QStringLiteral("EditMatterChronology"), {QString::number(job)}),
              StartResult::Opened);
    ResearchWindowFixture::settle();
    // Takes the first subwindow rather than the active one; value(0) yields nullptr when no
    // subwindow is open.
    auto* sub = tm.mdiArea()->subWindowList().value(0);
    auto* w = sub ? qobject_cast<EditMatterChronology*>(sub->widget()) : nullptr;
    if (w) {
        w->list().finishLoading();
        ResearchWindowFixture::settle();
    }
    return w;
}

// A click into the text opens the long-text editor, and what the user types
// at once lands after the text already there.
TEST_F(EditMatterChronologyTest, TypingIntoTheTextEditorRightAwayKeepsEveryCharacter)
{
    EditMatterChronology* w = openChronology(*tm, addMatter(QStringLiteral("Smith")));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    w->textField()->setPlainText(QStringLiteral("Contract"));
    QApplication::setActiveWindow(w->window());
    bool opened = false;
    // The handler runs when the editor shows. It waits up to 30 seconds for the editor to become
    // the active window, so that the typed keys reach its focused field, and then saves. If saving
    // did not close the editor, it is cancelled so the test is not left with an open window.
    whenShown<AdditionalTextEditor>([&opened](AdditionalTextEditor& e) {
        opened = true;
        EXPECT_TRUE(QTest::qWaitFor([&e] { return QApplication::activeWindow() == e.window(); }, 30000))
            << "the editor never became the active window";
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClicks(focus, QStringLiteral(" signed"));
        e.save();
        if (e.isVisible())
            e.TakeCancelled();
    });
    // Mouse events of a QPlainTextEdit arrive on its viewport, so the click is sent there.
    QTest::mouseClick(w->textField()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 30000)) << "the editor never opened";
    settle();
    // " signed" following "Contract" shows that the editor placed the cursor after the existing
    // text and lost no keys typed straight after it opened.
    EXPECT_EQ(w->textField()->toPlainText(), QLatin1String("Contract signed"));
}

TEST_F(EditMatterChronologyTest, AddsChangesAndDeletesEvents)
{
    const int32_t job = addMatter(QStringLiteral("Smith"));
    EditMatterChronology* w = openChronology(*tm, job);
    ASSERT_NE(w, nullptr);

    ASSERT_EQ(w->list().Insert(false), Level::Done);
    // A new event starts with format "1", a single date, which has no Date To, so that field is
    // disabled.
    EXPECT_EQ(w->formatField()->currentData().toString(), "1");
    EXPECT_FALSE(w->dateToField()->isEnabled());
    // Dates are typed day/month/year: 14/03/2009 is stored as fromYmd(2009, 3, 14) and listed as
    // "14 Mar 2009".
    w->dateFromField()->setText(QStringLiteral("14/03/2009"));
    w->textField()->setPlainText(QStringLiteral("Contract signed"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].JobCode, job);
    EXPECT_EQ(stored()[0].DateFrom, DateTime::fromYmd(2009, 3, 14));
    EXPECT_EQ(w->list().model()->index(0, 0).data().toString().trimmed(), "14 Mar 2009");

    // Month range: Date To is needed; a change refused until it is given.
    w->list().SelectRow(1);
    // SelectRow counts rows from 1, so row 1 is the one stored event.
    ASSERT_EQ(w->list().Change(), Level::Done);
    // Format "4" is a month range, which enables Date To. Saving without a Date To is refused, and
    // once the date is typed the same edit saves.
    w->formatField()->setCurrentIndex(w->formatField()->findData(QStringLiteral("4")));
    EXPECT_TRUE(w->dateToField()->isEnabled());
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().back().text, "You must enter a Date To for the chronology item.");
    w->dateToField()->setText(QStringLiteral("02/04/2009"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    EXPECT_EQ(stored()[0].Format, "4");
    // With the range set, the date column shows months only: 14/03/2009 to 02/04/2009 gives "MAR
    // 2009 - APR 2009".
    EXPECT_EQ(w->list().model()->index(0, 0).data().toString().trimmed(), "MAR 2009 - APR 2009");

    w->list().SelectRow(1);
    w->list().listControl()->setFocus();
    // The queued Yes answers the delete confirmation, so Delete completes and no row is left.
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->list().Delete(), Level::Done);
    EXPECT_TRUE(stored().empty());
}

TEST_F(EditMatterChronologyTest, SaveChecksRefuseInTheirOrder)
{
    const int32_t job = addMatter(QStringLiteral("Jones"));
    EditMatterChronology* w = openChronology(*tm, job);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->list().Insert(false), Level::Done);
    // Format "8" needs a Date From, a Time From and a Time To, so every check in the table below
    // is reached.
    w->formatField()->setCurrentIndex(w->formatField()->findData(QStringLiteral("8")));
    struct Step {
        QLineEdit* field;
        const char* value;
        const char* message;
    } steps[] = {
        {w->dateFromField(), "31/02/2010", "You must enter a Date From for the chronology item."},
        {w->dateFromField(), "1/2/2010", "The date \"31/02/2010\" cannot be read."},
        {w->timeFromField(), "9:3o", "You must enter a Time From for the chronology item."},
        {w->timeFromField(), "9:30", "The time \"9:3o\" cannot be read."},
        {w->timeToField(), "11:00", "You must enter a Time To for the chronology item."},
    };
    // Each pass saves, expects the refusal for the first missing or unreadable value, then types
    // the value that clears it. "31/02/2010" fills Date From but cannot be read, so it is refused
    // in turn before "1/2/2010" passes; "9:3o" does the same for Time From.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
        ASSERT_FALSE(prompts().messages().empty());
        EXPECT_EQ(prompts().messages().back().text, QString::fromLatin1(s.message));
        s.field->setText(QString::fromLatin1(s.value));
    }
    // With all date and time checks passed, the remaining refusal is the empty description, which
    // is checked after them.
    EXPECT_EQ(w->list().SaveEdit(), Level::Failed);
    EXPECT_EQ(prompts().messages().back().text, "You must enter a description for the chronology item.");
    w->textField()->setPlainText(QStringLiteral("Hearing"));
    ASSERT_EQ(w->list().SaveEdit(), Level::Done);
    ASSERT_EQ(stored().size(), 1u);
    // 9:30 is stored as 9 hours plus 30 minutes plus 1, the same time count used when the next
    // test stores times directly.
    EXPECT_EQ(stored()[0].TimeFrom, 9 * DateTime::kHour + 30 * DateTime::kMinute + 1);
}

TEST_F(EditMatterChronologyTest, TheDateColumnSortsSameDayEventsByTime)
{
    const int32_t job = addMatter(QStringLiteral("Grey"));
    {
        ThreadContext c;
        const struct {
            int day;
            int hour;
            const char* text;
        } events[] = {{2, 14, "Afternoon"}, {3, 8, "Next day"}, {2, 9, "Morning"}};
        // The rows are stored in neither date nor time order: 2 Feb 14:00, 3 Feb 08:00, then 2 Feb
        // 09:00.
        for (const auto& e : events) {
            Chronology r = c.file<Chronology>().prime();
            r.JobCode = job;
            r.Format = QStringLiteral("7");
            r.DateFrom = DateTime::fromYmd(2010, 2, e.day);
            // Format "7" is a date with a time, and the time is the hour count plus 1.
            r.TimeFrom = e.hour * DateTime::kHour + 1;
            r.AdditionalText = QString::fromLatin1(e.text);
            ASSERT_TRUE(c.file<Chronology>().insert(r).isOk());
        }
    }
    EditMatterChronology* w = openChronology(*tm, job);
    ASSERT_NE(w, nullptr);
    // Sorting by column 1, the date column, must order same-day events by time: 9:00 on the 2nd,
    // then 14:00 on the 2nd, then 8:00 on the 3rd.
    w->list().ApplySort(1);
    QStringList texts;
    for (const DisplayRow& r : w->list().rows())
        texts << r.text.trimmed();
    EXPECT_EQ(texts, (QStringList{"Morning", "Afternoon", "Next day"}));
}

// The window opens with room for its list; its tools work on what exists:
// the calendars, the file chooser, the spelling of every event, and the
// document window by name.
TEST_F(EditMatterChronologyTest, ToolsAndButtonsWork)
{
    const int32_t job = addMatter(QStringLiteral("Grey"));
    {
        ThreadContext c;
        for (const char* text : {"Teh contract was signed", "Settlement"}) {
            Chronology r = c.file<Chronology>().prime();
            r.JobCode = job;
            r.DateFrom = DateTime::fromYmd(2010, 2, 1);
            r.AdditionalText = QString::fromLatin1(text);
            ASSERT_TRUE(c.file<Chronology>().insert(r).isOk());
        }
    }
    QStringList started;
    // Each start request is recorded as name(args) joined by commas and reported as opened, so the
    // document window never really starts.
    tm->setUnknownProcedure([&started](const QString& name, const QVariantList& args) {
        QStringList texts;
        for (const QVariant& v : args)
            texts << v.toString();
        started << name + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
        return StartResult::Opened;
    });
    EditMatterChronology* w = openChronology(*tm, job);
    ASSERT_NE(w, nullptr);
    const QTableView* view = w->list().listControl();
    // The list must have room for at least ten rows at the default row height.
    EXPECT_GE(view->height(), 10 * view->verticalHeader()->defaultSectionSize());

    // Spell Check All: a corrected text is written and shown.
    QTimer driver;
    // Every 5 ms the timer looks for the modal spelling dialog. It types "The" as the replacement
    // and clicks the button whose text, without its shortcut ampersand, is "Change". SpellCheckAll
    // shows that dialog modally, so the answer has to come from events handled while the dialog is
    // open.
    QObject::connect(&driver, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<SpellCheckDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QLineEdit*>(QStringLiteral("changeTo"))->setText(QStringLiteral("The"));
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text().remove(QLatin1Char('&')) == QLatin1String("Change")) {
                    b->click();
                    return;
                }
        }
    });
    driver.start(5);
    EXPECT_EQ(w->SpellCheckAll(), Level::Done);
    driver.stop();
    QStringList texts;
    for (const Chronology& c : stored())
        texts << c.AdditionalText;
    // Only "Teh" was misspelt, so only the first event's text changes and the second stays as it
    // was.
    EXPECT_EQ(texts, (QStringList{"The contract was signed", "Settlement"}));
    QStringList shown;
    for (const DisplayRow& r : w->list().rows())
        shown << r.text.trimmed();
    EXPECT_TRUE(shown.contains(QStringLiteral("The contract was signed"))) << shown.join(u'|').toStdString();

    w->list().SelectRow(1);
    ASSERT_TRUE(w->documentsButton()->isEnabled());
    w->documentsButton()->click();
    // The document window is started by name with five arguments: "Matter", an empty one, the
    // matter code, another empty one and 0.
    EXPECT_EQ(started, QStringList{QStringLiteral("LetterGeneratorWindow(Matter,,%1,,0)").arg(job)});

    // In the edit group: the calendar of Date To follows the format, and the
    // folder button stores the chosen file under its place-holder.
    QTemporaryDir docs;
    // The documents folder is set to the temporary directory so that a file chosen inside it is
    // stored with the <Documents> place-holder. The folder is cleared again after the edit.
    AppUtility().setDocumentsFolder(docs.path() + QStringLiteral("/"));
    ASSERT_EQ(w->list().Change(), Level::Done);
    EXPECT_TRUE(w->dateFromDate()->calendarButton()->isEnabled());
    // These rows were stored without a format; during their edit the Date From calendar is enabled
    // and the Date To calendar is not.
    EXPECT_FALSE(w->dateToDate()->calendarButton()->isEnabled());
    EXPECT_FALSE(w->documentsButton()->isEnabled());
    // The file dialog's answer is queued before the click, and the chosen path under the documents
    // folder comes back as "<Documents>/brief.pdf".
    prompts().answerFile(docs.path() + QStringLiteral("/brief.pdf"));
    w->folderButton()->click();
    EXPECT_EQ(w->documentNameField()->text(), QStringLiteral("<Documents>/brief.pdf"));
    prompts().answer(Button::No);
    w->list().CancelEdit();
    AppUtility().setDocumentsFolder(QString());

    // "Close" closes the window in the frame, not only its contents.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Close")) {
            b->click();
            break;
        }
    settle();
    EXPECT_TRUE(tm->mdiArea()->subWindowList().isEmpty());
}

TEST_F(EditMatterChronologyTest, AMissingMatterDoesNotOpenAndASecondRequestComesForward)
{
    // Code 999 matches no matter, so the start is refused with a message and no window opens.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterChronology"), {QStringLiteral("999")}),
              StartResult::Refused);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().back().text, "Couldn't locate matter 999");

    const int32_t job = addMatter(QStringLiteral("Brown"));
    ASSERT_NE(openChronology(*tm, job), nullptr);
    // A second request for a matter that is already open reports AlreadyOpen instead of opening
    // another window.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterChronology"), {QString::number(job)}),
              StartResult::AlreadyOpen);
}

} // namespace
} // namespace zarn::test
