/*
 * Drives the system preferences form end to end and checks where each value it saves is stored.
 * Each test gives a step to `run`, which arms it with `whenShown` and then opens the form through
 * `RunUpdateSystem` on a chosen page with a change request. The step fills named child controls
 * and presses Save or Cancel, and the test then reads the System record, this file's history
 * entry, the settings groups and the titles of the recorded prompts. Answers queued on `prompts()`
 * before the run reply to the questions the form asks. Refused saves are expected to leave every
 * store untouched.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "datafile/DefaultRecords.h"
#include "datafile/LifecycleServices.h"
#include "datafile/PracticeSession.h"
#include "dictionary/TableNames.h"
#include "frame/ErrorTexts.h"
#include "frame/StoreAccountFields.h"
#include "frame/settings/DecimalSpinBox.h"
#include "frame/settings/SettingsWindows.h"
#include "frame/settings/UpdateSystem.h"
#include "framework/net/SmtpPassword.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/frame/settings/SettingsFixture.h"

namespace zarn::test {
namespace {

const QString kSaved =
    QStringLiteral("Some configuration changes will not take effect until you re-open the data file. "
                   "You may need to close and re-open this data file for the changes to made to take "
                   "effect.");

// Adds three helpers over SettingsTest: `run` opens the form with a step, `control` finds a named
// child and reports it when missing, and `messageTitles` lists the recorded prompt titles in the
// order they were shown.
class UpdateSystemTest : public SettingsTest {
protected:
    // Runs the settings form on `page` with a change request, `step` working it.
    Response run(int page, std::function<void(UpdateSystem&)> step)
    {
        // The step has to be armed before `RunUpdateSystem`, because the form runs modally and
        // that call returns only once the form has closed.
        whenShown<UpdateSystem>([step](UpdateSystem& f) {
            step(f);
            // A form the step meant to close and did not would wait for ever.
            QTimer::singleShot(0, [form = QPointer<UpdateSystem>(&f)] {
                // The zero-delay timer fires only after the step has returned to the event loop.
                // The QPointer becomes null if the form was already deleted, so the check never
                // touches a freed widget.
                if (form && form->isVisible()) {
                    ADD_FAILURE() << "the settings form stayed open";
                    // Cancel ends the modal run, so the failure is reported and the test does not
                    // block.
                    form->cancelButton()->click();
                }
            });
        });
        ThreadContext ctx;
        // With a change request the form edits the existing records. The Response returned is what
        // the tests compare with Completed or Cancelled.
        ctx.GlobalRequest = Request::Change;
        return RunUpdateSystem(ctx, page);
    }

    template <class W>
    static W* control(UpdateSystem& f, const char* name)
    {
        // findChild searches the whole widget tree by objectName. EXPECT is used because gtest's
        // ASSERT macros only work in functions returning void, and the name is streamed so the
        // report says which control was missing.
        W* w = f.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    static QStringList messageTitles()
    {
        QStringList titles;
        // Titles keep the order in which the prompts were shown, so comparing lists also checks
        // their sequence.
        for (const PromptMessage& m : prompts().messages())
            titles << m.title;
        return titles;
    }
};

// Sets a value on each kind of control across the pages and saves once. Names with FH: land in the
// history entry, names with LOC: land in the settings groups, and the rest land in the System
// record. The form is then reopened to check that the same values are read back.
TEST_F(UpdateSystemTest, EachPageRoundTripsThroughTheRecordTheHistoryAndTheSettings)
{
    struct Text {
        const char* control;
        QString value;
    };
    // Each row is written on the first run and compared on the reopening run, so one entry here
    // checks both directions.
    const Text texts[] = {
        {"BARRISTERSNAME", QStringLiteral("Jane Citizen SC")},
        {"CHAMBERS", QStringLiteral("Owen Dixon West")},
        {"ADDRESS1", QStringLiteral("205 William St")},
        {"POSTALSUBURB", QStringLiteral("Melbourne")},
        {"DXNUMBER", QStringLiteral("DX 123")},
        {"PHONE1", QStringLiteral("03 9225 0000")},
        {"EMAIL", QStringLiteral("jane@example.org")},
        {"WWW", QStringLiteral("www.example.org")},
        {"ABN", QStringLiteral("12 345 678 901")},
        {"FH:DESCRIPTION", QStringLiteral("My chambers")},
        {"FH:DOCUMENTSFOLDER", QStringLiteral("/srv/docs/")},
        {"LOC:LETTERDIRECTORY", QStringLiteral("/home/j/Letters/")},
        {"LOC:SMTPSERVER", QStringLiteral("smtp.example.org")},
        {"LOC:EMAILADDRESS", QStringLiteral("backup@example.org")},
    };
    ASSERT_EQ(run(UpdateSystem::NamePage,
                  [&](UpdateSystem& f) {
                      for (const Text& t : texts)
                          control<QLineEdit>(f, t.control)->setText(t.value);
                      control<QComboBox>(f, "LANGUAGE")->setCurrentText(QStringLiteral("Deutche"));
                      control<QComboBox>(f, "DefaultIncomeType")->setCurrentText(QStringLiteral("Cheque"));
                      // These two combos are set by index, and the record stores the index itself:
                      // 2 and 3 are read back below.
                      control<QComboBox>(f, "SAVEDOCUMENTS")->setCurrentIndex(2);
                      control<QComboBox>(f, "DOCUMENTSAVESTRATEGY")->setCurrentIndex(3);
                      control<QCheckBox>(f, "TRACKDOCUMENTS")->setChecked(true);
                      // Decimal takes digits and a scale, so 45050 with two places is 450.50. The
                      // same encoding gives the 17.50 tax in the regional test.
                      control<DecimalSpinBox>(f, "HOURLYBASERATE")->setValue(Decimal(45050, 2));
                      control<QSpinBox>(f, "DUEDATEOFFSET")->setValue(30);
                      // The third radio button in the form's child order; after saving, GSTType is
                      // expected to be 2.
                      f.findChildren<QRadioButton*>().at(2)->setChecked(true);
                      control<QPlainTextEdit>(f, "STATEMENT2")->setPlainText(QStringLiteral("Payment within 30 days"));
                      // 1000 characters is accepted for a statement; the refusal test uses 1001 to
                      // go one over.
                      control<QPlainTextEdit>(f, "STATEMENT5")->setPlainText(QString(1000, QLatin1Char('f')));
                      control<QComboBox>(f, "LOC:QUANTITYTYPE")->setCurrentText(QStringLiteral("Days"));
                      // The label is stored in minutes: Diary/TimeIncrement is expected to read
                      // 60.
                      control<QComboBox>(f, "LOC:TIMEINCREMENT")->setCurrentText(QStringLiteral("1 hour"));
                      // Stored values are codes rather than labels: Centre is kept as Center under
                      // WallpaperState, and Days as D under QuantityType.
                      control<QComboBox>(f, "LOC:WALLPAPERSTATE")->setCurrentText(QStringLiteral("Centre"));
                      control<QCheckBox>(f, "LOC:MOUSEOVER")->setChecked(false);
                      control<QCheckBox>(f, "LOC:BACKUPEMAIL")->setChecked(true);
                      control<QSpinBox>(f, "LOC:SMTPPORT")->setValue(587);
                      // A successful save closes the form itself, so the timer armed in `run`
                      // finds it hidden.
                      f.saveButton()->click();
                  }),
              Response::Completed);
    // A single prompt, the saved notice, shows that no warning or question came before it.
    EXPECT_EQ(messageTitles(), QStringList{QStringLiteral("System Preferences")});

    // Read after the form has closed, so these are the values as written, not as held by the form.
    const System s = systemRecord();
    EXPECT_EQ(s.BARRISTERSNAME, QStringLiteral("Jane Citizen SC"));
    EXPECT_EQ(s.ADDRESS1, QStringLiteral("205 William St"));
    EXPECT_EQ(s.POSTALSUBURB, QStringLiteral("Melbourne"));
    EXPECT_EQ(s.WWW, QStringLiteral("www.example.org"));
    EXPECT_EQ(s.LANGUAGE, QStringLiteral("Deutche"));
    EXPECT_EQ(s.DefaultIncomeType, QStringLiteral("Cheque"));
    EXPECT_EQ(s.SAVEDOCUMENTS, 2);
    EXPECT_EQ(s.DOCUMENTSAVESTRATEGY, 3);
    EXPECT_NE(s.TRACKDOCUMENTS, 0);
    EXPECT_EQ(s.HOURLYBASERATE, Decimal(45050, 2));
    EXPECT_EQ(s.DUEDATEOFFSET, 30);
    EXPECT_EQ(s.GSTType, 2);
    EXPECT_EQ(s.STATEMENT2, QStringLiteral("Payment within 30 days"));
    // All 1000 characters come back, so nothing was cut on the way into the record.
    EXPECT_EQ(s.STATEMENT5, QString(1000, QLatin1Char('f')));
    // FH: controls write to this file's history row rather than to the System record.
    EXPECT_EQ(historyEntry()->DESCRIPTION, QStringLiteral("My chambers"));
    EXPECT_EQ(historyEntry()->DOCUMENTSFOLDER, QStringLiteral("/srv/docs/"));
    const std::pair<const char*, const char*> stored[] = {{"Documentpath", "/home/j/Letters/"},
                                                          {"QuantityType", "D"},
                                                          {"WallpaperState", "Center"}};
    for (const auto& [key, value] : stored)
        EXPECT_EQ(setting(QStringLiteral("Defaults"), QLatin1String(key)), QLatin1String(value)) << key;
    const std::pair<const char*, const char*> config[] = {{"BackUpSMTPServer", "smtp.example.org"},
                                                          {"BackUpEmail", "backup@example.org"},
                                                          {"BackUpWhere", "03"},
                                                          {"BackUpSMTPPort", "587"},
                                                          {"MouseOver", "0"}};
    for (const auto& [key, value] : config)
        EXPECT_EQ(setting(QStringLiteral("Config"), QLatin1String(key)), QLatin1String(value)) << key;
    EXPECT_EQ(setting(QStringLiteral("Diary"), QStringLiteral("TimeIncrement")), QStringLiteral("60"));

    // Opened again, the pages show what was saved.
    run(UpdateSystem::NamePage, [&](UpdateSystem& f) {
        // Only some values are compared on reopening. Cancel with nothing changed needs no queued
        // answer, unlike the cancels after edits in the refusal test.
        for (const Text& t : texts)
            EXPECT_EQ(control<QLineEdit>(f, t.control)->text(), t.value) << t.control;
        EXPECT_EQ(control<QComboBox>(f, "LANGUAGE")->currentText(), QStringLiteral("Deutche"));
        EXPECT_EQ(control<QComboBox>(f, "LOC:TIMEINCREMENT")->currentText(), QStringLiteral("1 hour"));
        EXPECT_EQ(control<QComboBox>(f, "LOC:WALLPAPERSTATE")->currentText(), QStringLiteral("Centre"));
        EXPECT_TRUE(control<QCheckBox>(f, "LOC:BACKUPEMAIL")->isChecked());
        EXPECT_FALSE(control<QCheckBox>(f, "LOC:MOUSEOVER")->isChecked());
        EXPECT_EQ(control<QPlainTextEdit>(f, "STATEMENT2")->toPlainText(), QStringLiteral("Payment within 30 days"));
        f.cancelButton()->click();
    });
}

TEST_F(UpdateSystemTest, OpensOnThePageItIsAskedFor)
{
    // Pages are numbered from one: 12 opens the synchronisation entry, 9 Accounts, 1 Name, and 99,
    // past the last page, falls back to Name.
    const std::pair<int, const char*> pages[] = {{12, "Outlook Synchronisation"},
                                                 {9, "Accounts"},
                                                 {1, "Name"},
                                                 {99, "Name"}};
    for (const auto& [page, entry] : pages) {
        // Traces the page number, so a failure inside the loop names its case.
        SCOPED_TRACE(page);
        run(page, [entry = entry](UpdateSystem& f) {
            EXPECT_EQ(f.pageList()->currentItem()->text(), QLatin1String(entry));
            // currentPage is one more than the zero-based list row, e.g. Name at row 0 is page 1.
            EXPECT_EQ(f.currentPage(), f.pageList()->currentRow() + 1);
            f.cancelButton()->click();
        });
    }
}

TEST_F(UpdateSystemTest, ASaveThatStopsWritesNothingAnywhere)
{
    {
        // A history row for another file is added first, so that renaming this file to that name
        // hits the duplicate check.
        ThreadContext ctx;
        FileHistory other = ctx.file<FileHistory>().prime();
        other.FILENAME = file(QStringLiteral("Other.ZRN"));
        ASSERT_TRUE(ctx.file<FileHistory>().insert(other).isOk());
    }
    struct Case {
        const char* what;
        std::function<void(UpdateSystem&)> change;
        int answer; // to the question, 0 for none
        QString title;
    };
    // Each case adds one change the save must refuse. It comes on top of three edits that would
    // reach the System record and the Config group, and all of them must stay unsaved.
    const Case cases[] = {
        {"blank name",
         [](UpdateSystem& f) {
             f.findChild<QLineEdit*>(QStringLiteral("BARRISTERSNAME"))->setText(QStringLiteral("  "));
         },
         0, QStringLiteral("System Setup")},
        {"file already in the history",
         [this](UpdateSystem& f) {
             f.findChild<QLineEdit*>(QStringLiteral("FH:FILENAME"))->setText(file(QStringLiteral("Other.ZRN")));
         },
         0, QStringLiteral("File Name")},
        {"synchronisation not confirmed",
         [](UpdateSystem& f) { f.findChild<QCheckBox*>(QStringLiteral("FH:SYNCTASKS"))->setChecked(true); }, Button::No,
         QStringLiteral("Syncronise with Outlook")},
        {"a statement longer than its field",
         [](UpdateSystem& f) {
             f.findChild<QPlainTextEdit*>(QStringLiteral("STATEMENT4"))->setPlainText(QString(1001, QLatin1Char('x')));
         },
         0, QStringLiteral("Statement Settings")},
    };
    const System before = systemRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing per case limits the expected titles to this case's refusal and its discard
        // question.
        prompts().clear();
        // The other cases must refuse without asking anything, so nothing is queued for them.
        if (c.answer)
            prompts().answer(c.answer);
        run(UpdateSystem::NamePage, [&](UpdateSystem& f) {
            f.findChild<QLineEdit*>(QStringLiteral("BARRISTERSNAME"))->setText(QStringLiteral("Jane Citizen"));
            f.findChild<QLineEdit*>(QStringLiteral("CHAMBERS"))->setText(QStringLiteral("Changed"));
            f.findChild<QLineEdit*>(QStringLiteral("LOC:SMTPSERVER"))->setText(QStringLiteral("changed.example.org"));
            c.change(f);
            f.saveButton()->click();
            // Still visible means the refused save did not close the form.
            EXPECT_TRUE(f.isVisible());
            prompts().answer(Button::Yes); // the typed changes are given up
            f.cancelButton()->click();
        });
        // Exactly two prompts, in order: the case's refusal, then the question Cancel asks about
        // losing the edits.
        EXPECT_EQ(messageTitles(), (QStringList{c.title, QStringLiteral("Changes will be lost!")}));
        EXPECT_EQ(systemRecord().CHAMBERS, before.CHAMBERS);
        EXPECT_EQ(systemRecord().BARRISTERSNAME, before.BARRISTERSNAME);
        // The SMTP server edit was never written, so the Config key is still absent.
        EXPECT_EQ(setting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer")), QStringLiteral("<missing>"));
        // This file's history row keeps its name and sync flag. A check failing on one page
        // stopped the save of every page.
        EXPECT_EQ(historyEntry()->FILENAME, m_file.path());
        EXPECT_EQ(historyEntry()->SYNCTASKS, 0);
    }
}

TEST_F(UpdateSystemTest, ConfirmedSynchronisationReachesTheRunningProgram)
{
    // Confirms turning synchronisation on. Answering No stops the save, as the synchronisation
    // case of the refusal test shows.
    prompts().answer(Button::Yes);
    prompts().answer(Button::Yes); // another calendar server
    run(UpdateSystem::OutlookPage, [](UpdateSystem& f) {
        f.findChild<QCheckBox*>(QStringLiteral("FH:SYNCAPPOINTMENTS"))->setChecked(true);
        f.findChild<QSpinBox*>(QStringLiteral("FH:HOWOFTENMINUTES"))->setValue(5);
        // The account fields sit in a child widget of their own type and are found by that type
        // rather than by a name.
        auto* account = f.findChild<StoreAccountFields*>();
        ASSERT_TRUE(account);
        account->davAddress()->setText(QStringLiteral("https://dav.example/"));
        account->mailPassword()->setText(QStringLiteral("Mbx-1"));
        f.saveButton()->click();
    });
    // back() is used because the two confirmations come first; the saved notice is the last
    // prompt.
    EXPECT_EQ(prompts().messages().back().title, QStringLiteral("System Preferences"));
    EXPECT_EQ(historyEntry()->DAVADDRESS, QStringLiteral("https://dav.example/"));
    // The mail password is read back through the account store, keyed by the file's name, not from
    // the history row.
    EXPECT_EQ(storeMailPassword(historyEntry()->FILENAME), QStringLiteral("Mbx-1"));
    EXPECT_EQ(historyEntry()->SYNCAPPOINTMENTS, 1);
    EXPECT_EQ(historyEntry()->HOWOFTENMINUTES, 5);
    // The open session's sync options change too, so the running program uses the new schedule
    // without the file being reopened.
    EXPECT_EQ(practiceSession().SyncOptions.SYNCAPPOINTMENTS, 1);
    EXPECT_EQ(practiceSession().SyncOptions.HOWOFTENMINUTES, 5);
}

TEST_F(UpdateSystemTest, ChoosingACountryFillsTheTaxAndTheExampleFollowsEveryChange)
{
    run(UpdateSystem::RegionalPage, [](UpdateSystem& f) {
        auto* country = f.findChild<QComboBox*>(QStringLiteral("COUNTRY"));
        auto* currency = f.findChild<QComboBox*>(QStringLiteral("CURRENCYSYMBOL"));
        auto* taxType = f.findChild<QComboBox*>(QStringLiteral("TAXTYPE"));
        auto* rate = f.findChild<DecimalSpinBox*>(QStringLiteral("TAXRATE"));
        // Selects a country the way a user would. setCurrentIndex emits currentIndexChanged but
        // not activated, which Qt sends only on user interaction, so activated is emitted by hand
        // to reach the form's handler.
        const auto choose = [country](const char* name) {
            const int i = country->findText(QLatin1String(name));
            country->setCurrentIndex(i);
            Q_EMIT country->activated(i);
        };
        // Before any choice, the example uses the record's starting symbol and rate: 10.00 tax on
        // 100.00.
        EXPECT_EQ(f.taxExample()->text(), QStringLiteral("Eg : $100.00 Ex-GST + $10.00 GST = $110.00"));

        choose("United Kingdom");
        EXPECT_EQ(rate->value(), Decimal(1750, 2));
        EXPECT_EQ(taxType->currentText(), QStringLiteral("VAT"));
        EXPECT_EQ(currency->currentText(), QStringLiteral("\u00a3"));
        // The example is rebuilt from symbol and rate: 100.00 at 17.50 percent adds 17.50, giving
        // 117.50. Its GST wording stays the same.
        EXPECT_EQ(f.taxExample()->text(), QStringLiteral("Eg : \u00a3100.00 Ex-GST + \u00a317.50 GST = \u00a3117.50"));
        // The translator maps the bare word GST to the chosen tax type at once, while the phrase
        // GST Payable comes back unchanged.
        EXPECT_EQ(Translator().TranslateString(QStringLiteral("GST")), QStringLiteral("VAT"));
        EXPECT_EQ(Translator().TranslateString(QStringLiteral("GST Payable")), QStringLiteral("GST Payable"));

        // Changing the tax type by hand does not choose a country, so the rate and currency stay
        // as they were.
        taxType->setCurrentText(QStringLiteral("GST"));
        EXPECT_EQ(rate->value(), Decimal(1750, 2));
        EXPECT_EQ(currency->currentText(), QStringLiteral("\u00a3"));

        choose("United States");
        // A country with no listed tax gets rate zero and the label Tax.
        EXPECT_EQ(rate->value(), Decimal(0, 2));
        EXPECT_EQ(taxType->currentText(), QStringLiteral("Tax"));
        choose("Kazakhstan");
        // A country without a known symbol leaves the currency empty, so it must be typed before
        // saving.
        EXPECT_EQ(currency->currentText(), QString());

        currency->setCurrentText(QStringLiteral("$"));
        rate->setValue(Decimal(1250, 2));
        // The manual edits feed the example as well: 12.50 on 100.00 gives 112.50.
        EXPECT_EQ(f.taxExample()->text(), QStringLiteral("Eg : $100.00 Ex-GST + $12.50 GST = $112.50"));
        f.saveButton()->click();
    });
    const System s = systemRecord();
    EXPECT_EQ(s.COUNTRY, QStringLiteral("Kazakhstan"));
    EXPECT_EQ(s.TAXRATE, Decimal(1250, 2));
    // VAT is saved because the last country chosen set the tax type and nothing after it changed
    // the type.
    EXPECT_EQ(s.TAXTYPE, QStringLiteral("VAT"));
    EXPECT_EQ(s.CURRENCYSYMBOL, QStringLiteral("$"));
}

TEST_F(UpdateSystemTest, WithoutAHistoryEntryTheFilesGroupsAreOffAndSaveSkipsThem)
{
    {
        ThreadContext ctx;
        // With the row gone before opening, the form starts as it would after pressing
        // RemoveHistory.
        ASSERT_TRUE(ctx.file<FileHistory>().remove(*historyEntry()).isOk());
    }
    run(UpdateSystem::FolderPage, [](UpdateSystem& f) {
        EXPECT_TRUE(f.historyRemoved());
        // FH: controls are disabled, so nothing on those pages can be edited or saved.
        EXPECT_FALSE(f.findChild<QLineEdit*>(QStringLiteral("FH:FILENAME"))->isEnabled());
        EXPECT_FALSE(f.findChild<QCheckBox*>(QStringLiteral("FH:SYNCTASKS"))->isEnabled());
        f.saveButton()->click();
    });
    // The save did not recreate the row: there is none for this file, and the count below shows
    // none at all.
    EXPECT_FALSE(historyEntry());
    ThreadContext ctx;
    EXPECT_EQ(test::counted(ctx.file<FileHistory>()), 0);
}

TEST_F(UpdateSystemTest, RemovingTheHistoryEntryIsImmediateAndOutlivesCancel)
{
    InstallProgramErrorTexts();
    // Yes answers the Confirm Delete question that RemoveHistory asks.
    prompts().answer(Button::Yes);
    run(UpdateSystem::FolderPage, [](UpdateSystem& f) {
        f.findChild<QPushButton*>(QStringLiteral("RemoveHistory"))->click();
        EXPECT_TRUE(f.historyRemoved());
        EXPECT_FALSE(f.findChild<QLineEdit*>(QStringLiteral("FH:FILENAME"))->isEnabled());
        // Cancel does not bring the row back, because the delete is written when the button is
        // pressed, not on Save.
        f.cancelButton()->click();
    });
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Confirm Delete"));
    EXPECT_FALSE(historyEntry());
}

TEST_F(UpdateSystemTest, AnAccountThatIsGoneShowsNotSetAndIsSavedAsNone)
{
    {
        ThreadContext ctx;
        System s = systemRecord();
        System changed = s;
        // This account number has no account record, so the form has nothing to show for it.
        changed.RECEIVABLESACCOUNT = 987654;
        ASSERT_TRUE(ctx.file<System>().update(s, changed).isOk());
    }
    const int32_t payables = systemRecord().PAYABLESACCOUNT;
    run(UpdateSystem::AccountPage, [](UpdateSystem& f) {
        QStringList shown;
        for (QLabel* l : f.findChildren<QLabel*>())
            shown << l->text();
        // The missing account is shown as a blank number and Not Set rather than as an error.
        EXPECT_TRUE(shown.contains(QStringLiteral("0-0000")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Not Set")));
        f.saveButton()->click();
    });
    // Saving turns the unknown account into zero, while the payables account, which was not
    // touched, keeps its value.
    EXPECT_EQ(systemRecord().RECEIVABLESACCOUNT, 0);
    EXPECT_EQ(systemRecord().PAYABLESACCOUNT, payables);
}

TEST_F(UpdateSystemTest, TheBackupPasswordIsKeptAsideAndNeverShown)
{
    run(UpdateSystem::BackupPage, [](UpdateSystem& f) {
        auto* password = f.findChild<QLineEdit*>(QStringLiteral("LOC:SMTPPASSWORD"));
        // The entry masks what is typed.
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText(QStringLiteral("hunter2"));
        // QLineEdit::setText clears the modified flag, and the password is only taken from a
        // modified entry, so the flag is set by hand as typing would.
        password->setModified(true);
        f.saveButton()->click();
    });
    // Kept by the SMTP password store and never written as a Config key.
    EXPECT_EQ(smtpPassword(QStringLiteral("BackUpSMTPPassword")), QStringLiteral("hunter2"));
    EXPECT_EQ(setting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPassword")), QStringLiteral("<missing>"));

    run(UpdateSystem::BackupPage, [](UpdateSystem& f) {
        // The stored password is never loaded into the entry.
        EXPECT_TRUE(f.findChild<QLineEdit*>(QStringLiteral("LOC:SMTPPASSWORD"))->text().isEmpty());
        // Saving with the entry empty and unmodified leaves the stored password as it was.
        f.saveButton()->click();
    });
    EXPECT_EQ(smtpPassword(QStringLiteral("BackUpSMTPPassword")), QStringLiteral("hunter2"));
}

TEST_F(UpdateSystemTest, CancellingTheTemplateChoiceKeepsAnInternalTemplate)
{
    // An empty file name answers the file dialog as if it were cancelled.
    prompts().answerFile(QString());
    run(UpdateSystem::TemplatePage, [](UpdateSystem& f) {
        auto* invoice = f.findChild<QComboBox*>(QStringLiteral("INVOICETEMPLATE"));
        invoice->setCurrentText(QStringLiteral("Internal:Normal"));
        // The choose button has no object name; it is found by its accessible name among the
        // combo's siblings.
        for (QPushButton* b : invoice->parentWidget()->findChildren<QPushButton*>())
            if (b->accessibleName() == QStringLiteral("Choose the invoice template"))
                b->click();
        // Cancelling the dialog keeps the internal template rather than clearing the choice.
        EXPECT_EQ(invoice->currentText(), QStringLiteral("Internal:Normal"));
        prompts().answer(Button::Yes); // the template picked is given up
        f.cancelButton()->click();
    });
}

TEST_F(UpdateSystemTest, NeedsTheSystemSetupRight)
{
    // A user with Matters access only is refused before the form opens.
    signOn(QStringLiteral("Clerk"), onlyRights({{Area::Matters, Right::Access}}));
    ThreadContext ctx;
    ctx.GlobalRequest = Request::Change;
    // The form is never shown, so no step is armed; the run returns Cancelled with a single
    // prompt.
    EXPECT_EQ(RunUpdateSystem(ctx, 1), Response::Cancelled);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages().front().title, QStringLiteral("Access Restricted"));

    // The entry right is all the area has, and all the form asks.
    signOn(QStringLiteral("Secretary"), onlyRights({{Area::SystemSetup, Right::Access}}));
    // Save with nothing changed still completes.
    EXPECT_EQ(run(1, [](UpdateSystem& f) { f.saveButton()->click(); }), Response::Completed);
}

TEST_F(UpdateSystemTest, AFileWithoutItsSettingsRecordGetsOneFromTheForm)
{
    // A data file with its schema only has no System record to edit.
    TempDataFile bare = TempDataFile::schemaOnly();
    openFile(bare);
    signOn(QStringLiteral("Admin"), allRights());
    installSettingsServices();
    // Armed directly instead of through `run`, because this test drives an insert request through
    // the lifecycle services.
    whenShown<UpdateSystem>([](UpdateSystem& f) {
        // The form starts from the default record, whose country is Australia.
        EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("COUNTRY"))->currentText(), QStringLiteral("Australia"));
        f.findChild<QLineEdit*>(QStringLiteral("BARRISTERSNAME"))->setText(QStringLiteral("New Practice"));
        f.saveButton()->click();
    });
    ThreadContext ctx;
    // `primed` is the default record the form starts from; the call fills it with what was saved.
    System primed = defaultSystemRecord(ctx);
    ctx.GlobalRequest = Request::Insert;
    ASSERT_EQ(lifecycleServices().UpdateSystem(ctx, Request::Insert, 1, primed), Response::Completed);
    EXPECT_EQ(primed.BARRISTERSNAME, QStringLiteral("New Practice"));
    EXPECT_EQ(systemRecord().BARRISTERSNAME, QStringLiteral("New Practice"));
    // Exactly one System row exists after the insert, so the save did not add a second.
    EXPECT_EQ(test::counted(ctx.file<System>()), 1);
}

} // namespace
} // namespace zarn::test
