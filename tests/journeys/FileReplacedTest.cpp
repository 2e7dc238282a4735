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

#include "conversion/engine/ConvertDataFiles.h"
#include "datafile/BackupDataFile.h"
#include "datafile/DefaultRecords.h"
#include "datafile/PracticeSession.h"
#include "frame/ZarnMain.h"
#include "matters/UpdateContact.h"
#include "matters/lists/EditContacts.h"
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
