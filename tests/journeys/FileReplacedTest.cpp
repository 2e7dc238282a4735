// A station is told what another station did to the data file it has open:
// a backup restored onto its name is said in plain words and the file is
// opened again on the user's word; a No to the conversion another station
// has meanwhile made opens the converted file.

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

#include <sqlite3.h>

#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "conversion/engine/ConvertDataFiles.h"
#include "datafile/BackupDataFile.h"
#include "datafile/DefaultRecords.h"
#include "datafile/PracticeSession.h"
#include "diary/UpdateAppointment.h"
#include "diary/calendar/Diary.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "frame/StartWindow.h"
#include "frame/ZarnMain.h"
#include "matters/UpdateContact.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WaitUntil.h"
#include "tests/journeys/JourneyFixture.h"
#include "tests/journeys/JourneyForms.h"
#include "tools/make-practice/OldVersionMaker.h"

namespace zarn::test {
namespace {

const QString kReplaced = QStringLiteral("Data File Replaced");

// Marks the file as shared by stations, as a file in a network folder is:
// it is then written through a rollback journal, and nothing lies beside it
// between writes, so another station's restore may replace it.
void markShared(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version=1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

int64_t firmsNamed(const QString& path, const char* name)
{
    return sqlNumber(path,
                     QStringLiteral("SELECT COUNT(*) FROM Firm WHERE ContactName = '%1'").arg(QLatin1String(name)));
}

// The practice lives as long as the frame that has it open.
class FileReplaced : public Journey {
protected:
    std::optional<TempDataFile> practice;
};

TEST_F(FileReplaced, ARestoreByAnotherStationIsToldInPlainWordsAndTheFileOpensAgain)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->path();
    markShared(path);
    const QString backup = path + QStringLiteral(".BKP.01");
    CopyError error;
    ASSERT_TRUE(snapshotDataFile(path, backup, false, &error)) << error.text.toStdString();
    open(path);

    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    auto* list = window<EditContacts>();
    ASSERT_TRUE(list);
    whenNewFirm(QStringLiteral("Before Restore"), QStringLiteral("Sydney"));
    clickButton(list, QStringLiteral("New Contact"));
    settle();
    ASSERT_EQ(firmsNamed(path, "Before Restore"), 1);

    prompts().clear();
    bool stayed = false;
    QString kept;
    bool restored = false;
    whenShown<UpdateContact>([&](UpdateContact& f) {
        // While the form is up, another station restores the backup onto the file's name.
        CopyError restoreError;
        restored = snapshotDataFile(backup, path, true, &restoreError);
        if (!restored) {
            ADD_FAILURE() << restoreError.text.toStdString();
            if (auto* d = qobject_cast<QDialog*>(f.window()))
                d->reject();
            return;
        }
        typeInto(f.nameEdit(), QStringLiteral("Lost Station"));
        const std::size_t before = prompts().messages().size();
        click(f.saveButton());
        (void)waitUntil([&] { return prompts().messages().size() > before; }, "the refused save to say why");
        stayed = f.window()->isVisible();
        kept = f.nameEdit()->toPlainText();
        // The user gives the form up; then the frame offers to open the file again.
        prompts().answer(Button::Yes);
        prompts().answer(Button::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    clickButton(list, QStringLiteral("New Contact"));
    ASSERT_TRUE(
        waitUntil([&] { return !prompts().unansweredLeft() && frame->dataFileOpen() && !window<EditContacts>(); },
                  "the file to be opened again"));
    settle();
    ASSERT_TRUE(restored);
    EXPECT_EQ(firmsNamed(path, "Before Restore"), 0);

    const QStringList shown = prompts().shown();
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(
        shown[0].startsWith(kReplaced + QStringLiteral("|The data file ") + path + QStringLiteral(" was replaced")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("This change was not saved")));
    EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("support"), Qt::CaseInsensitive));
    EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("readonly"), Qt::CaseInsensitive));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Changes will be lost!")));
    EXPECT_TRUE(shown[2].startsWith(kReplaced + QStringLiteral("|")));
    EXPECT_TRUE(shown[2].contains(QStringLiteral("Do you want to close the windows and open the data file now")));
    EXPECT_TRUE(stayed) << "the refused save closed the form";
    EXPECT_EQ(kept, QStringLiteral("Lost Station"));
    EXPECT_EQ(practiceSession().DataFileName, path);

    // The file at the name is the one now written to.
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    list = window<EditContacts>();
    ASSERT_TRUE(list);
    whenNewFirm(QStringLiteral("After Reopen"), QStringLiteral("Sydney"));
    clickButton(list, QStringLiteral("New Contact"));
    settle();
    EXPECT_EQ(firmsNamed(path, "After Reopen"), 1);
    EXPECT_EQ(firmsNamed(path, "Lost Station"), 0);
    EXPECT_EQ(firmsNamed(path, "Before Restore"), 0);
}

// A list window on a data file another station restored a backup onto: New,
// Edit and Delete are each refused as the replaced file they are, never as
// another user's lock, and a refusal leaves the other buttons to the user.
TEST_F(FileReplaced, NewEditAndDeleteInAListSayTheFileWasReplaced)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->path();
    markShared(path);
    const QString backup = path + QStringLiteral(".BKP.01");
    CopyError error;
    ASSERT_TRUE(snapshotDataFile(path, backup, false, &error)) << error.text.toStdString();
    open(path);

    menuItem(QStringLiteral("View>Contacts"))->trigger();
    settle();
    auto* list = window<EditContacts>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return !list->list().rows().empty(); }, "the contacts to load"));
    ASSERT_TRUE(snapshotDataFile(backup, path, true, &error)) << error.text.toStdString();

    prompts().clear();
    prompts().answer(Button::No); // the frame's offer to open the file again
    for (const QString& button :
         {QStringLiteral("New Contact"), QStringLiteral("Edit Contact"), QStringLiteral("Delete Contact")}) {
        SCOPED_TRACE(button.toStdString());
        const std::size_t before = prompts().messages().size();
        // A refused New or Edit leaves the next button enabled for the user.
        clickButton(list, button);
        ASSERT_TRUE(waitUntil([&] { return prompts().messages().size() > before; }, "the refusal"));
        const PromptMessage& said = prompts().messages()[before];
        EXPECT_EQ(said.title, kReplaced) << said.text.toStdString();
        EXPECT_TRUE(said.text.startsWith(QStringLiteral("The data file ") + path + QStringLiteral(" was replaced")))
            << said.text.toStdString();
        // The frame's offer comes once, after the first refusal.
        ASSERT_TRUE(waitUntil([&] { return !prompts().unansweredLeft(); }, "the frame's offer"));
        settle();
    }
    const QString all = prompts().shown().join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("someone else"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Couldn't start transaction"))) << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("Do you want to close the windows and open the data file now")), 1);
    EXPECT_TRUE(frame->dataFileOpen());
}

// Each restore onto the name is offered, however often the file system gives
// the file at the name the numbers of one it freed: eight rounds of a save,
// another station's restore and a refused save, each answered by opening the
// file again.
TEST_F(FileReplaced, EveryRestoreOntoTheNameIsOfferedHoweverOften)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->path();
    markShared(path);
    const QString backup = path + QStringLiteral(".BKP.01");
    CopyError error;
    ASSERT_TRUE(snapshotDataFile(path, backup, false, &error)) << error.text.toStdString();
    open(path);

    const QString offer = QStringLiteral("Do you want to close the windows and open the data file now");
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        menuItem(QStringLiteral("View>Contacts"))->trigger();
        settle();
        auto* list = window<EditContacts>();
        ASSERT_TRUE(list);
        const QByteArray name = QStringLiteral("Round %1").arg(round).toUtf8();
        whenNewFirm(QString::fromUtf8(name), QStringLiteral("Sydney"));
        clickButton(list, QStringLiteral("New Contact"));
        settle();
        ASSERT_EQ(firmsNamed(path, name.constData()), 1) << "the save before the restore";

        ASSERT_TRUE(snapshotDataFile(backup, path, true, &error)) << error.text.toStdString();
        prompts().clear();
        prompts().answer(Button::Yes); // the frame's offer
        clickButton(list, QStringLiteral("New Contact"));
        ASSERT_TRUE(
            waitUntil([&] { return !prompts().unansweredLeft() && frame->dataFileOpen() && !window<EditContacts>(); },
                      "the offer to open the file again"));
        settle();
        const QStringList shown = prompts().shown();
        ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(shown[0].startsWith(kReplaced + QStringLiteral("|"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith(kReplaced + QStringLiteral("|"))) << shown[1].toStdString();
        EXPECT_TRUE(shown[1].contains(offer)) << shown[1].toStdString();
        EXPECT_EQ(firmsNamed(path, name.constData()), 0) << "the file at the name is not the restored one";
    }
}

// A matter numbered in a data file by a context of its own, before the
// frame has the file open; its number.
int64_t addMatterTo(const QString& path, const char* shortName)
{
    ThreadContext ctx(path);
    Matter m = ctx.file<Matter>().prime();
    m.ShortName = QString::fromLatin1(shortName);
    m.Matter = QString::fromLatin1(shortName) + QStringLiteral(" v Other");
    m.FirmCode = int32_t(sqlNumber(path, QStringLiteral("SELECT MIN(ContactCode) FROM Firm")));
    m.RatePerHour = Decimal{32500, 2};
    m.BillingMethod = QStringLiteral("T");
    m.Active = 1;
    const Status s = ctx.file<Matter>().insert(m);
    EXPECT_TRUE(s.isOk()) << s.message.toStdString();
    ctx.close();
    return m.JobCode;
}

// Another station restores a backup onto the name and adds a matter, which the
// restored file numbers as this station's matter was. A window opened after
// that opens the file now at the name: its time entry for this station's
// matter is refused, and nothing is written under the other station's matter.
TEST_F(FileReplaced, AWindowOpenedAfterARestoreWritesNothingToTheRestoredFile)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->path();
    markShared(path);
    const QString backup = path + QStringLiteral(".BKP.01");
    CopyError error;
    ASSERT_TRUE(snapshotDataFile(path, backup, false, &error)) << error.text.toStdString();
    const int64_t other = addMatterTo(backup, "OTHER1");
    const int64_t brown = addMatterTo(path, "BROWN1");
    ASSERT_EQ(other, brown) << "the restored file does not number its matter as this station's";
    open(path);

    menuItem(QStringLiteral("View>Matters"))->trigger();
    settle();
    auto* matters = window<EditMatters>();
    ASSERT_TRUE(matters);
    matters->list().finishLoading();
    clickRecord(matters->list(), int32_t(brown));
    ASSERT_TRUE(snapshotDataFile(backup, path, true, &error)) << error.text.toStdString();
    const int64_t entries = sqlNumber(path, QStringLiteral("SELECT COUNT(*) FROM WorkItem"));

    prompts().clear();
    prompts().answer(Button::No); // the frame's offer to open the file again
    clickButton(matters, QStringLiteral("Time & Billing"));
    settle();
    auto* work = window<EditMatterTimeAndBilling>();
    ASSERT_TRUE(work);
    work->list().finishLoading();
    clickButton(work, QStringLiteral("New Time Entry"));
    settle();
    // Refused as it begins, or at the latest as it is saved.
    if (work->list().isEditing()) {
        typeInto(work->quantityField(), QStringLiteral("2:00"));
        typeLongText(work->textField(), QStringLiteral("Advice to BROWN1"));
        clickButton(work, QStringLiteral("Save"));
        settle();
    }
    // Nothing in the file now at the name, under the other station's matter or any.
    EXPECT_EQ(sqlNumber(path, QStringLiteral("SELECT COUNT(*) FROM WorkItem")), entries);
    EXPECT_EQ(sqlNumber(path, QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ?"), {other}), 0);
    const QString offer = QStringLiteral("Do you want to close the windows and open the data file now");
    std::optional<PromptMessage> said;
    for (const PromptMessage& m : prompts().messages())
        if (!said && m.title == kReplaced && !m.text.contains(offer))
            said = m;
    ASSERT_TRUE(said) << "the time entry was not refused: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said->text.startsWith(QStringLiteral("The data file ") + path + QStringLiteral(" was replaced")))
        << said->text.toStdString();
    const QString all = prompts().shown().join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(offer), 1) << all.toStdString();
    EXPECT_FALSE(prompts().unansweredLeft());
    EXPECT_FALSE(all.contains(QStringLiteral("support"), Qt::CaseInsensitive)) << all.toStdString();

    if (work->list().isEditing()) {
        prompts().answer(Button::No);
        clickButton(work, QStringLiteral("Cancel"));
        settle();
    }
}

// A data file moved away while the Diary is open: the refused save says so,
// the frame tells it once in plain words with what to do, and neither the
// Diary's later reads nor Close Data File add a support case or a failed
// backup.
TEST_F(FileReplaced, AFileMovedAwayIsToldOnceInPlainWords)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->path();
    markShared(path);
    open(path);

    menuItem(QStringLiteral("View>Diary"))->trigger();
    settle();
    auto* diary = window<Diary>();
    ASSERT_TRUE(diary);
    // Another process moves the file away.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));

    prompts().clear();
    bool refused = false;
    whenShown<UpdateAppointment>([&](UpdateAppointment& f) {
        typeInto(f.subjectEdit(), QStringLiteral("Moved Away"));
        // Tomorrow, so that no "in the past" question comes first at any hour.
        f.dateField()->setDate(DateTime::today() + 1);
        const std::size_t before = prompts().messages().size();
        clickButton(&f, QStringLiteral("Save"));
        refused = waitUntil([&] { return prompts().messages().size() > before; }, "the refused save to say why")
                  && f.window()->isVisible();
        prompts().answer(Button::Yes); // give the typed appointment up
        clickButton(&f, QStringLiteral("Cancel"));
    });
    clickButton(diary, QStringLiteral("New Appointment"));
    const QString moved = QStringLiteral("was moved or removed while it was open here");
    ASSERT_TRUE(waitUntil(
        [&] { return !prompts().unansweredLeft() && prompts().shown().join(QLatin1Char('\n')).contains(moved); },
        "the frame to tell the file was moved"));
    settle();
    EXPECT_TRUE(refused) << "the save was not refused with the form kept";

    whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
    ASSERT_TRUE(frame->CloseDataFile());
    settle();

    const QStringList shown = prompts().shown();
    const QString all = shown.join(QLatin1Char('\n'));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown[0].startsWith(kReplaced + QStringLiteral("|The data file ") + path)) << all.toStdString();
    EXPECT_EQ(all.count(moved), 1) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Close it, and open it where it now lies"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("File Access Error"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("support"), Qt::CaseInsensitive)) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Backup Failed"))) << all.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path)) << "something was made at the name the file left";
}

// A window opened on a data file moved away says so in the file's own words,
// never as a case for support, and does not open; the frame tells it once.
TEST_F(FileReplaced, AWindowOpenedOnAMovedFileSaysTheFileWasMoved)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->path();
    markShared(path);
    open(path);
    ASSERT_FALSE(window<EditContacts>());
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved")));

    prompts().clear();
    const QString moved = QStringLiteral("was moved or removed while it was open here");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::size_t before = prompts().messages().size();
        menuItem(QStringLiteral("View>Contacts"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return prompts().messages().size() > before; }, "the refusal to say why"));
        settle();
        const PromptMessage& said = prompts().messages()[before];
        EXPECT_EQ(said.title, kReplaced) << said.text.toStdString();
        EXPECT_TRUE(said.text.startsWith(QStringLiteral("The data file ") + path)) << said.text.toStdString();
        EXPECT_TRUE(said.text.contains(moved)) << said.text.toStdString();
        EXPECT_FALSE(window<EditContacts>());
    }
    const QString all = prompts().shown().join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("support"), Qt::CaseInsensitive)) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Start Thread"))) << all.toStdString();

    whenShown<StartWindow>([](StartWindow& s) { s.exitButton()->click(); });
    ASSERT_TRUE(frame->CloseDataFile());
    settle();
}

// Station A's answer and conversion, made while station B's question is open.
class ConvertedMeanwhile final : public Prompt {
public:
    explicit ConvertedMeanwhile(QString path) : m_path(std::move(path)) {}
    int message(const PromptMessage& m) override
    {
        const bool question =
            m.title == QLatin1String("Convert Data File") && m.text.contains(QLatin1String("Do you want to continue?"));
        if (question && m_converting)
            return Button::Yes; // station A's answer
        if (question && !m_asked) {
            m_asked = true;
            m_converting = true;
            otherResult = ConvertDataFile(m_path).result;
            m_converting = false;
        }
        return prompts().message(m);
    }
    QString chooseFile(const FileChoice& c) override { return prompts().chooseFile(c); }

    int otherResult = -1;

private:
    QString m_path;
    bool m_asked = false;
    bool m_converting = false;
};

TEST_F(FileReplaced, ANoAfterAnotherStationConvertedOpensTheConvertedFile)
{
    practice.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    const QString path = practice->folder() + QStringLiteral("Old.ZRN");
    const Status made = makeOldVersion(path, 13, practice->path());
    ASSERT_TRUE(made) << made.message.toStdString();

    auto* stations = new ConvertedMeanwhile(path);
    std::unique_ptr<Prompt> recorder = installPrompt(std::unique_ptr<Prompt>(stations));
    prompts().clear();
    prompts().answer(Button::No);
    frame->setFileToOpen(path);
    frame->OpenDataFile();
    const int other = stations->otherResult;
    installPrompt(std::move(recorder));
    settle();

    EXPECT_EQ(other, 5) << "the other station did not convert the file";
    const QStringList shown = prompts().shown();
    EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Conversion Error")))
        << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        shown.join(QLatin1Char('\n')).contains(QStringLiteral("Another station converted the data file ") + path))
        << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(frame->dataFileOpen());
    EXPECT_EQ(practiceSession().DataFileName, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(sqlNumber(path, QStringLiteral("SELECT VERSION FROM Version")), int64_t(DataVersion) * 100);
}

} // namespace
} // namespace zarn::test
