/*
 * Tests UtilityClass and AppUtilityClass against a temporary folder. Areas covered are settings
 * kept in INI files or in the per-user store, and path expansion with root place-holders that must
 * stay inside their root. Also covered are file selection, matter folders, folder creation, and
 * opening files and addresses through scripts placed first on PATH. The rest are the text helpers
 * for file names, replacement, phone numbers, path shortening and menu layout, a failed e-mail
 * send, and the process-wide objects. The fixture makes Docs and Templates folders and sets them
 * as the utility's roots. TearDown restores PATH and removes the machine file, and the prompt
 * recorder answers and records prompts and file dialogs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include "dictionary/TableNames.h"
#include "framework/utility/AppErrorClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WaitUntil.h"

using namespace zarn;

namespace {

// Font used for every width measured here, so the shortened paths and menu tabs depend on its
// metrics.
const QString kFont = QStringLiteral("DejaVu Sans");

class UtilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both roots end in '/', so an expected path is the root followed by the relative part,
        // e.g. m_docs + "Matters/a.doc".
        m_docs = m_dir.path() + QStringLiteral("/Docs/");
        m_templates = m_dir.path() + QStringLiteral("/Templates/");
        QDir().mkpath(m_docs);
        QDir().mkpath(m_templates);
        m_util.setDocumentsFolder(m_docs);
        m_util.setTemplatesFolder(m_templates);
    }

    void TearDown() override
    {
        // m_oldPath is set only by fakeDesktop, so PATH is put back only after tests that changed
        // it.
        if (!m_oldPath.isNull())
            qputenv("PATH", m_oldPath);
        // The machine file can switch on registry mode; removing it keeps that from reaching later
        // tests.
        QFile::remove(paths::machineFile());
    }

    // Creates an empty file, making its parent folders first, and returns its full path; the file
    // is closed when f goes out of scope.
    QString makeFile(const QString& relative)
    {
        const QString p = m_dir.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }

    // Stands in for the desktop's tools: xdg-open logs its arguments, xdg-mime
    // knows a program only for PDF files.
    void fakeDesktop()
    {
        const QString bin = m_dir.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        m_log = m_dir.path() + QStringLiteral("/opened.log");
        // The script appends each argument to the log on its own line, so one opened item gives
        // one line, even when it holds blanks or a semicolon.
        writeScript(bin + QStringLiteral("/xdg-open"),
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + QFile::encodeName(m_log) + "'\n");
        // Prints a program only for the default-application query for PDF and exits 0 otherwise,
        // so every other type has no program.
        writeScript(bin + QStringLiteral("/xdg-mime"),
                    "[ \"$1 $2 $3\" = \"query default application/pdf\" ] && echo pdfviewer.desktop\nexit 0\n");
        m_oldPath = qgetenv("PATH");
        // Prepending puts these scripts ahead of any installed tools of the same name.
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_oldPath);
    }

    static void writeScript(const QString& path, const QByteArray& body)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        // Owner execute permission lets the shell run the script by name from PATH.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Returns the log lines once the expected number has been written, since programs are started
    // detached and write after the call returns.
    QStringList opened(int expected) const { return test::linesOnceWritten(m_log, expected); }

    QStringList messageTexts() const
    {
        // Title and text are joined with " / ", so a message with no title appears as " / text".
        QStringList out;
        for (const PromptMessage& m : test::prompts().messages())
            out << m.title + QStringLiteral(" / ") + m.text;
        return out;
    }

    QTemporaryDir m_dir;
    QString m_docs;
    QString m_templates;
    QString m_log;
    QByteArray m_oldPath;
    AppUtilityClass m_util;
};

// --- settings ---------------------------------------------------------------

TEST_F(UtilityTest, IniSettingsLiveInTheConfigFolderOwnerOnly)
{
    // With no machine file, settings go to the INI file.
    UtilityClass u;
    EXPECT_FALSE(u.USEREGISTRY);
    // A stored empty value reads back as empty, not as the default; only a missing key gives the
    // default.
    ASSERT_TRUE(u.PutSetting(QStringLiteral("Logon"), QStringLiteral("LastUser"), QString()));
    EXPECT_EQ(u.GetSetting(QStringLiteral("Logon"), QStringLiteral("LastUser"), QStringLiteral("admin")), QString());
    EXPECT_EQ(u.GetSetting(QStringLiteral("Logon"), QStringLiteral("Missing"), QStringLiteral("admin")),
              QStringLiteral("admin"));

    // The last argument names another INI file; the value is kept whole, comma included, and the
    // main INI file does not get it.
    ASSERT_TRUE(u.PutSetting(QStringLiteral("Import"), QStringLiteral("Folder"), QStringLiteral("/in, out"),
                             QStringLiteral("Importer.ini")));
    EXPECT_EQ(IniFile(paths::iniFile(QStringLiteral("Importer.ini")))
                  .value(QStringLiteral("Import"), QStringLiteral("Folder")),
              QStringLiteral("/in, out"));
    EXPECT_FALSE(IniFile(paths::iniFile()).value(QStringLiteral("Import"), QStringLiteral("Folder")).has_value());

    // The main INI file's permission bits must be read and write for the owner only (0600).
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(paths::iniFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UtilityTest, TheWaitForAnotherStationsLockIsASetting)
{
    // A number such as "250" or " 5000 " (blanks trimmed) is used; a non-number, zero or 999999
    // leaves the default.
    const struct {
        const char* value; // nullptr: no entry
        int expected;
    } cases[] = {{nullptr, kDefaultBusyTimeout},
                 {"250", 250},
                 {" 5000 ", 5000},
                 {"soon", kDefaultBusyTimeout},
                 {"0", kDefaultBusyTimeout},
                 {"999999", kDefaultBusyTimeout}};
    UtilityClass u;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        if (c.value) {
            ASSERT_TRUE(u.PutSetting(QStringLiteral("Config"), QStringLiteral("BusyWait"), QLatin1String(c.value)));
        }
        // Setting 1 first means the expected value can only have come from Init reading the
        // setting.
        setBusyTimeout(1);
        u.Init();
        EXPECT_EQ(busyTimeout(), c.expected);
    }
    // The busy timeout is process-wide, so it is put back for other tests.
    setBusyTimeout(kDefaultBusyTimeout);
}

TEST_F(UtilityTest, RegistryModeUsesThePerUserStoreWhereBlankMeansDefault)
{
    // UseRegistry=1 in the machine file puts a new UtilityClass into registry mode.
    IniFile machine(paths::machineFile());
    ASSERT_TRUE(machine.setValue(QStringLiteral("Zarn"), QStringLiteral("UseRegistry"), QStringLiteral("1")));
    UtilityClass u;
    ASSERT_TRUE(u.USEREGISTRY);

    // The section name "Config " matches "Config"; a blank value reads as the default, and "dark
    // " is stored as written but read back trimmed.
    ASSERT_TRUE(u.PutSetting(QStringLiteral("Config "), QStringLiteral("Wallpaper"), QStringLiteral("   ")));
    ASSERT_TRUE(u.PutSetting(QStringLiteral("Config"), QStringLiteral("Theme"), QStringLiteral("dark  ")));
    EXPECT_EQ(u.GetSetting(QStringLiteral("Config"), QStringLiteral("Wallpaper"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(u.GetSetting(QStringLiteral("Config"), QStringLiteral("Theme"), QStringLiteral("light")),
              QStringLiteral("dark"));
    EXPECT_EQ(IniFile(paths::registryFile()).value(QStringLiteral("Config"), QStringLiteral("Theme")),
              QStringLiteral("dark  "));
    // In registry mode nothing is written to the INI file.
    EXPECT_FALSE(IniFile(paths::iniFile()).value(QStringLiteral("Config"), QStringLiteral("Theme")).has_value());

    // "yes" is not a number, so Init, which reads the machine file again, switches back to the INI
    // file.
    ASSERT_TRUE(machine.setValue(QStringLiteral("Zarn"), QStringLiteral("UseRegistry"), QStringLiteral("yes")));
    u.Init();
    EXPECT_FALSE(u.USEREGISTRY); // not a number: the INI file
}

// --- paths ------------------------------------------------------------------

TEST_F(UtilityTest, ExpandPathPlaceHoldersRootsAndSeparators)
{
    const QString d = m_docs;
    const QString t = m_templates;
    // Place-holders match in any case and may be followed by either separator. Backslashes become
    // '/' and runs of separators collapse to one. With no place-holder, the root argument is
    // applied unless noDefault is set or the root is unknown. A UNC path keeps its opening pair of
    // separators, and drive and absolute paths keep their own start. A path whose ".." climbs out
    // of its root gives an empty string, while ".." that stays inside is kept as written.
    const struct {
        QString path, root;
        bool noDefault;
        QString expected;
    } cases[] = {
        {"<documents>/Matters/a.doc", "", false, d + "Matters/a.doc"},
        {"<DOCUMENTS>\\Matters\\a.doc", "", true, d + "Matters/a.doc"},
        {"<Templates>letter.dot", "", false, t + "letter.dot"},
        {"<Documents>\\\\Matters\\\\\\a.doc", "", false, d + "Matters/a.doc"},
        {"Matters\\a.doc", "TEMPLATES", false, t + "Matters/a.doc"},
        {"Matters/a.doc", "documents", false, d + "Matters/a.doc"},
        {"Matters/a.doc", "TEMPLATES", true, "Matters/a.doc"},
        {"Matters/a.doc", "HELP", false, "Matters/a.doc"},
        {"\\\\server\\share\\\\a.doc", "DOCUMENTS", false, "//server/share/a.doc"},
        {"C:\\Docs\\a.doc", "DOCUMENTS", false, "C:/Docs/a.doc"},
        {"/abs//x.doc", "DOCUMENTS", false, "/abs/x.doc"},
        {"<DATABASE>Fields.dat", "", false, paths::databaseFolder() + "Fields.dat"},
        {"<DOCUMENTS>/../../etc/passwd", "", false, ""},
        {"../../etc/passwd", "DOCUMENTS", false, ""},
        {"<DOCUMENTS>/Matters/../a.doc", "", false, d + "Matters/../a.doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.path + " / " + c.root).toStdString());
        EXPECT_EQ(m_util.ExpandPath(c.path, c.root, c.noDefault), c.expected);
    }
    // A documents folder on a network path keeps the two separators that open it.
    m_util.setDocumentsFolder(QStringLiteral("\\\\server\\docs\\"));
    EXPECT_EQ(m_util.ExpandPath(QStringLiteral("<DOCUMENTS>\\\\a\\\\b.doc"), {}, false),
              QStringLiteral("//server/docs/a/b.doc"));

    // A folder not set yet confines as much as any other.
    m_util.setDocumentsFolder(QString());
    // With no documents folder, a path climbing out of the root still gives an empty string, and
    // an inner ".." that stays inside is returned unchanged with no root added.
    for (const char* escaping : {"<DOCUMENTS>/../x", "<DOCUMENTS>\\a\\..\\..\\etc\\passwd", "../x"}) {
        SCOPED_TRACE(escaping);
        EXPECT_EQ(m_util.ExpandPath(QLatin1String(escaping), QStringLiteral("DOCUMENTS"), false), QString());
    }
    EXPECT_EQ(m_util.ExpandPath(QStringLiteral("Matters/../a.doc"), QStringLiteral("DOCUMENTS"), false),
              QStringLiteral("Matters/../a.doc"));
}

TEST_F(UtilityTest, SelectFileStoresFilesUnderTheRootInRootForm)
{
    // The queued file answers the dialog. A file under the Documents root comes back in root form,
    // with the place-holder spelt as the root argument.
    test::prompts().answerFile(m_docs + QStringLiteral("Matters/letter.doc"));
    EXPECT_EQ(m_util.SelectFile(QStringLiteral("<Documents>/old.doc"), QStringLiteral("Documents")),
              QStringLiteral("<Documents>/Matters/letter.doc"));
    // The dialog opens at the current value expanded, here m_docs + "old.doc", and its first
    // filter follows the root.
    const FileChoice& c = test::prompts().fileChoices().back();
    EXPECT_EQ(c.title, QStringLiteral("Select File"));
    EXPECT_EQ(c.path, m_docs + QStringLiteral("old.doc"));
    EXPECT_TRUE(c.filter.startsWith(QStringLiteral("Word Documents (")));

    test::prompts().answerFile(m_templates + QStringLiteral("a.pdf"));
    EXPECT_EQ(m_util.SelectFile(QStringLiteral("x.pdf"), QStringLiteral("Templates")),
              QStringLiteral("<Templates>/a.pdf"));
    EXPECT_TRUE(test::prompts().fileChoices().back().filter.startsWith(QStringLiteral("Word Templates (")));

    // A null file means the dialog was cancelled, so the current value is returned unchanged; with
    // a .pdf value under Documents the PDF filter comes first.
    test::prompts().answerFile(QString()); // cancelled
    EXPECT_EQ(m_util.SelectFile(QStringLiteral("kept.pdf"), QStringLiteral("Documents")), QStringLiteral("kept.pdf"));
    EXPECT_TRUE(test::prompts().fileChoices().back().filter.startsWith(QStringLiteral("PDF files (*.pdf);;")));
}

TEST_F(UtilityTest, SelectFileOutsideTheRootAsksAndAnUnknownRootIsReported)
{
    const QString outside = m_dir.path() + QStringLiteral("/Elsewhere/a.doc");
    test::prompts().answerFile(outside);
    // A file outside the root brings a Yes/No question with No as the default; answering No keeps
    // the original value.
    test::prompts().answer(Button::No);
    EXPECT_EQ(m_util.SelectFile(QStringLiteral("orig.doc"), QStringLiteral("Documents")), QStringLiteral("orig.doc"));
    const PromptMessage& q = test::prompts().messages().back();
    EXPECT_EQ(q.title, QStringLiteral("Select Document"));
    EXPECT_EQ(q.defaultButton, Button::No);
    EXPECT_EQ(q.text, QStringLiteral("WARNING: You have selected a file name that is not under the Documents root (")
                          + m_docs
                          + QStringLiteral(
                              ").||This document may not be accessible to other users if you save it in this folder (")
                          + m_dir.path() + QStringLiteral("/Elsewhere/).||Do you want to use this file?"));

    test::prompts().answerFile(outside);
    test::prompts().answer(Button::Yes);
    // Yes returns the chosen absolute path, not in root form.
    EXPECT_EQ(m_util.SelectFile(QStringLiteral("orig.doc"), QStringLiteral("Documents")), outside);

    test::prompts().answerFile(outside);
    // An unknown root is reported as invalid, but the chosen path is still returned.
    EXPECT_EQ(m_util.SelectFile(QStringLiteral("orig.doc"), QStringLiteral("Other")), outside);
    EXPECT_EQ(test::prompts().messages().back().text, QStringLiteral("Invalid root : Other"));
}

TEST_F(UtilityTest, MatterFolderByStrategyStaysUnderTheDocumentsFolder)
{
    const QString d = m_docs;
    // Strategy 0 gives Matters/<first letter>/<name>/. Strategy 1 gives <firm>/<name>/, using
    // Unknown when there is no firm. Strategy 2 gives Matters/<name>/, and strategy 3 gives an
    // empty string. Names are trimmed and lose separators, dots and control characters, so
    // "../../etc" becomes "etc" under "e". A name with nothing left after that gives an empty
    // string.
    const struct {
        int strategy;
        QString shortName;
        std::optional<QString> firm;
        QString expected;
    } cases[] = {
        {0, "Smith v Jones", "Firm", d + "Matters/S/Smith v Jones/"},
        {1, "Smith v Jones", QString("Blacksmith & Co "), d + "Blacksmith & Co/Smith v Jones/"},
        {1, "Smith v Jones", std::nullopt, d + "Unknown/Smith v Jones/"},
        {1, "Smith", QString("../A/B\\C"), d + "ABC/Smith/"},
        {2, " Smith ", std::nullopt, d + "Matters/Smith/"},
        {3, "Smith", std::nullopt, ""},
        {0, "../../etc", std::nullopt, d + "Matters/e/etc/"},
        {2, "../", std::nullopt, ""},
        {2, "a\x01/b\tc.", std::nullopt, d + "Matters/abc/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortName.toStdString());
        EXPECT_EQ(m_util.GetMatterFolder(c.strategy, c.shortName, c.firm), c.expected);
    }
    // With no documents folder there is nowhere to place the matter, so an empty string comes
    // back.
    m_util.setDocumentsFolder({});
    EXPECT_EQ(m_util.GetMatterFolder(0, QStringLiteral("Smith"), std::nullopt), QString());
}

// --- folders ------------------------------------------------------------------

TEST_F(UtilityTest, CreateFolderTreeMakesParentsFirstAndRefusesAnExistingFolder)
{
    const QString root = m_dir.path();
    // Backslash separators are accepted and each level is made in turn, parents first.
    EXPECT_EQ(m_util.CreateFolderTree(root + QStringLiteral("\\A\\B\\C\\")), Level::Done);
    for (const char* f : {"/A", "/A/B", "/A/B/C"})
        EXPECT_TRUE(QFileInfo(root + QLatin1String(f)).isDir()) << f;
    // Asking for a folder that already exists returns Failed.
    EXPECT_EQ(m_util.CreateFolderTree(root + QStringLiteral("/A/B/C/")), Level::Failed);
    // An empty path, or a relative one with no parent folder, returns NotAvailable rather than
    // Failed.
    EXPECT_EQ(m_util.CreateFolderTree(QString()), Level::NotAvailable);
    EXPECT_EQ(m_util.CreateFolderTree(QStringLiteral("NoParent")), Level::NotAvailable);
    // Folders cannot be made beneath a plain file, so that request returns Failed.
    const QString file = makeFile(QStringLiteral("plain"));
    EXPECT_EQ(m_util.CreateFolderTree(file + QStringLiteral("/sub/deeper")), Level::Failed);
}

TEST_F(UtilityTest, CreateDocumentFolderAsksFirst)
{
    // The first call is answered No, so the folder must not exist afterwards; the question names
    // the folder in parentheses.
    const QString folder = m_docs + QStringLiteral("Matters/S/Smith/");
    test::prompts().answer(Button::No);
    m_util.CreateDocumentFolder(folder);
    EXPECT_FALSE(QFileInfo(folder).exists());
    EXPECT_EQ(test::prompts().messages().back().title, QStringLiteral("Create folder?"));
    EXPECT_TRUE(test::prompts().messages().back().text.contains(QStringLiteral("As the folder (") + folder + u')'));

    test::prompts().answer(Button::Yes);
    m_util.CreateDocumentFolder(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Neither an existing folder nor an empty path prompts, so the message count must stay the
    // same.
    const auto asked = test::prompts().messages().size();
    m_util.CreateDocumentFolder(folder); // exists: nothing is asked
    m_util.CreateDocumentFolder(QString());
    EXPECT_EQ(test::prompts().messages().size(), asked);

    // After Yes, creating a folder under a plain file fails, and the last message is titled
    // "Create folder" without the question mark.
    test::prompts().answer(Button::Yes);
    m_util.CreateDocumentFolder(makeFile(QStringLiteral("plain")) + QStringLiteral("/sub"));
    EXPECT_EQ(test::prompts().messages().back().title, QStringLiteral("Create folder"));
}

// --- opening files and addresses ---------------------------------------------------

TEST_F(UtilityTest, OpenDocumentOpensExistingFilesAndOnlyWebAddresses)
{
    fakeDesktop();
    // A name with a blank and a semicolon must reach xdg-open as one argument, which the single
    // logged line shows.
    makeFile(QStringLiteral("Docs/a b;c.pdf"));
    EXPECT_EQ(m_util.OpenDocument(QStringLiteral("<Documents>\\a b;c.pdf")), Level::Done);
    EXPECT_EQ(opened(1), QStringList{m_docs + QStringLiteral("a b;c.pdf")});
    // Each is started detached: waiting for each keeps the log in order.
    const std::pair<const char*, const char*> addresses[] = {{"https://example.com/?q=a b",
                                                              "https://example.com/?q=a b"},
                                                             {"www.example.com", "http://www.example.com"},
                                                             {"mailto:a@example.com", "mailto:a@example.com"}};
    for (std::size_t i = 0; i < std::size(addresses); ++i) {
        EXPECT_EQ(m_util.OpenDocument(QString::fromUtf8(addresses[i].first)), Level::Done);
        EXPECT_EQ(opened(int(i) + 2).value(int(i) + 1), QString::fromUtf8(addresses[i].second));
    }
    EXPECT_TRUE(test::prompts().messages().empty());

    // A javascript: or file: address, a missing relative file, and text starting with "--" all
    // return Failed with the "does not exist" message.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "Matters/missing.doc", "--help"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(m_util.OpenDocument(QLatin1String(bad)), Level::Failed);
        EXPECT_EQ(test::prompts().messages().back().text,
                  QStringLiteral("The file (") + QLatin1String(bad)
                      + QStringLiteral(") does not exist. Make sure the name of the file is correct."));
    }
    // Nothing more was logged after the four good items, so none of the refused inputs reached
    // xdg-open.
    EXPECT_EQ(opened(4).size(), 4);
}

TEST_F(UtilityTest, OpenFileNeedsTheFileAndARegisteredProgram)
{
    fakeDesktop();
    // A missing file is reported under the title "Missing File" and opens nothing.
    EXPECT_EQ(m_util.OpenFile(m_docs + QStringLiteral("none.pdf"), {}, true), Level::Failed);
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("Missing File / The file (") + m_docs
                          + QStringLiteral("none.pdf) does not exist. You may have to reinstall the product.")});

    test::prompts().clear();
    // An extension with no known type gives two messages, one for the type and one, with no title,
    // for the program.
    const QString unknown = makeFile(QStringLiteral("Docs/x.zzqq"));
    EXPECT_EQ(m_util.OpenFile(unknown, {}, true), Level::Failed);
    EXPECT_EQ(messageTexts(), (QStringList{QStringLiteral("File Type / Unknown file type zzqq"),
                                           QStringLiteral(" / Unknown application type zzqq")}));

    test::prompts().clear();
    // A .txt file has a known type but xdg-mime names no program for it, so only the program
    // message appears.
    const QString text = makeFile(QStringLiteral("Docs/x.txt"));
    EXPECT_EQ(m_util.OpenFile(text, {}, true), Level::Failed); // a known type without a program
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral(" / Unknown application type txt")});

    // The program's own utility takes the given type over the extension.
    test::prompts().clear();
    // Given the type "pdf", the program found for PDF opens the .txt file, and its path is logged.
    EXPECT_EQ(m_util.OpenFile(text, QStringLiteral("pdf"), true), Level::Done);
    EXPECT_EQ(opened(1), QStringList{text});
    EXPECT_TRUE(test::prompts().messages().empty());
}

// --- texts ----------------------------------------------------------------------

TEST(UtilityTexts, NamePartsAcceptEitherSeparator)
{
    // Either separator is accepted, and the extension is taken only from the file name part, so
    // the dot in "a.b" does not count. The extension and the name without it are trimmed, while
    // the file name part keeps its trailing blank. RemoveFileExtension turns backslashes into '/',
    // and a path ending in a separator has no file name.
    const struct {
        QString name, extension, withoutExtension, pathPart, fileName;
    } cases[] = {
        {"C:\\Docs\\letter.doc", "doc", "C:/Docs/letter", "C:/Docs/", "letter.doc"},
        {"/home/a.b/notes", "", "/home/a.b/notes", "/home/a.b/", "notes"},
        {"archive.tar.gz ", "gz", "archive.tar", "", "archive.tar.gz "},
        {"plain", "", "plain", "", "plain"},
        {"<Documents>/Matters/", "", "<Documents>/Matters/", "<Documents>/Matters/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(UtilityClass::GetFileExtension(c.name), c.extension);
        EXPECT_EQ(UtilityClass::RemoveFileExtension(c.name), c.withoutExtension);
        EXPECT_EQ(UtilityClass::GetPathPart(c.name), c.pathPart);
        EXPECT_EQ(UtilityClass::GetFileNamePart(c.name), c.fileName);
    }
}

TEST(UtilityTexts, ReplaceTextIgnoresCaseAndNeverRescansAReplacement)
{
    // Matching ignores case, and trailing blanks are trimmed from the search text. An empty search
    // changes nothing and an empty replacement deletes each match. Scanning resumes after each
    // inserted replacement, so replacing x with xx turns "aXbxc" into "axxbxxc" rather than
    // looping.
    const struct {
        QString text, find, replace, expected;
    } cases[] = {
        {"aXbxc", "x", "xx", "axxbxxc"},
        {"GST and gst", "gst  ", "VAT", "VAT and VAT"},
        {"unchanged", "", "z", "unchanged"},
        {"aaa", "a", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(UtilityClass::ReplaceText(c.text, c.find, c.replace), c.expected);
    }
    // 70000 characters before the single match: one replacement grows 70001 characters to 70002.
    const QString longText = QString(70000, u'a') + QStringLiteral("x");
    EXPECT_EQ(UtilityClass::ReplaceText(longText, QStringLiteral("x"), QStringLiteral("yz")).size(), 70002);
}

TEST(UtilityTexts, PhoneNumbersForDialling)
{
    // A leading 0 becomes +61, and a number with no area code gets its state's digit (QLD 7, ACT
    // 2, TAS 3, NT 8). Hyphens and parentheses become blanks. An unknown state leaves the number
    // as given, and a text with no digits gives an empty string.
    const struct {
        QString number, state, expected;
    } cases[] = {
        {"07 1234-5678", "VIC", "+617 1234 5678"},
        {"1234 5678", "qld", "+6171234 5678"},
        {"9999 0000", "ACT", "+6129999 0000"},
        {"8888 0000", "TAS", "+6138888 0000"},
        {"7777 0000", "nt", "+6187777 0000"},
        {"5555 1234", "Other", "5555 1234"},
        {"+44 (20) 7946-0000", "NSW", "+44  20  7946 0000"},
        {"0412 345 678 901 234", "NSW", "+61412 345 678 901 234"}, // a full field loses nothing
        {"", "NSW", ""},
        {"  n/a ", "QLD", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.number + " " + c.state).toStdString());
        EXPECT_EQ(UtilityClass::FormatPhoneNumber(c.number, c.state), c.expected);
    }
    // The dial link holds only '+' and digits, so blanks and hyphens are dropped; an input that is
    // not a phone number gives an empty link.
    EXPECT_EQ(UtilityClass::dialLink(QStringLiteral("07 1234-5678"), {}), QStringLiteral("skype:+61712345678?call"));
    EXPECT_EQ(UtilityClass::dialLink(QStringLiteral("\"; calc &"), QStringLiteral("NSW")), QString());
}

TEST(UtilityTexts, ShortenPathDropsFoldersUntilItFits)
{
    // Widths are measured in the fixture font at weight 0 and size 10, the same arguments
    // ShortenPath is given.
    auto width = [](const QString& t) { return UtilityClass::GetTextWidth(t, kFont, 0, 10); };
    const QString path = QStringLiteral("C:\\Program Files\\Practice\\Data\\file.zrn");
    const QString steps[] = {QStringLiteral("C:\\...\\Practice\\Data\\file.zrn"),
                             QStringLiteral("C:\\...\\Data\\file.zrn"), QStringLiteral("C:\\...\\file.zrn")};
    ASSERT_GT(width(path), width(steps[0]));
    // A path that already fits is returned unchanged.
    EXPECT_EQ(UtilityClass::ShortenPath(path, kFont, 0, width(path), 10), path);
    // Each narrower width drops one more folder after the drive into "...", so the file name is
    // kept.
    for (const QString& s : steps)
        EXPECT_EQ(UtilityClass::ShortenPath(path, kFont, 0, width(s), 10), s);
    // A width too small for anything keeps the drive, "..." and the file name.
    EXPECT_EQ(UtilityClass::ShortenPath(path, kFont, 0, 1, 10), steps[2]); // as short as it gets

    // Paths starting with a place-holder or with '/' shorten to "/.../" and the file name.
    EXPECT_EQ(UtilityClass::ShortenPath(QStringLiteral("<Documents>/Matters/S/letter.doc"), kFont, 0, 1, 10),
              QStringLiteral("/.../letter.doc"));
    EXPECT_EQ(UtilityClass::ShortenPath(QStringLiteral("/home/user/Zarn/file.zrn"), kFont, 0, 1, 10),
              QStringLiteral("/.../file.zrn"));
}

TEST(UtilityTexts, TextWidthFollowsStyleAndMenuItemsGetTabsByWidth)
{
    const QString text = QStringLiteral("Matters and contacts");
    const int32_t plain = UtilityClass::GetTextWidth(text, kFont, 0, 10);
    EXPECT_GT(plain, 0);
    // Bold (weight 700) and a larger size both give a wider result.
    EXPECT_GT(UtilityClass::GetTextWidth(text, kFont, 700, 10), plain);
    EXPECT_GT(UtilityClass::GetTextWidth(text, kFont, 0, 20), plain);
    // Trailing blanks add no width, and size 0 gives width 0.
    EXPECT_EQ(UtilityClass::GetTextWidth(text + QStringLiteral("   "), kFont, 0, 10), plain);
    EXPECT_EQ(UtilityClass::GetTextWidth(text, kFont, 0, 0), 0);

    UtilityClass u;
    u.SetMenuFont(kFont, 9, 0);
    // The number of tabs depends on the item's width: a short item gets three and a long one gets
    // one; blanks are trimmed from both parts, and a blank shortcut leaves the item alone.
    EXPECT_EQ(u.FormatMenuItem(QStringLiteral("i"), QStringLiteral("F5")), QStringLiteral("i\t\t\tF5"));
    EXPECT_EQ(u.FormatMenuItem(QStringLiteral("Print the whole list report "), QStringLiteral("Ctrl+P ")),
              QStringLiteral("Print the whole list report\tCtrl+P"));
    EXPECT_EQ(u.FormatMenuItem(QStringLiteral("Refresh"), QStringLiteral("  ")), QStringLiteral("Refresh"));
}

// --- e-mail -------------------------------------------------------------------------

TEST(UtilityEmail, AFailedSendLeavesItsErrorTextForTheCallersLog)
{
    // A port nobody listens on any more: the server refuses the connection.
    quint16 port = 0;
    {
        // The server listens on a free local port and closes at the end of the block, so
        // connecting to that port is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    UtilityClass u;
    u.EMAILERRSTR = QStringLiteral("an earlier error");
    EXPECT_EQ(u.SendEmail(QStringLiteral("ann@example.com"), {}, QStringLiteral("hidden@example.com"),
                          QStringLiteral("counsel@example.com"), {}, QStringLiteral("Backup"), QStringLiteral("text"),
                          {}, QStringLiteral("127.0.0.1"), {}, {}, false, port, true),
              Level::Failed);
    // The earlier error text is replaced, not added to, and the new text ends with the recipient.
    EXPECT_TRUE(u.EMAILERRSTR.startsWith(QLatin1String("Error sending email : "))) << u.EMAILERRSTR.toStdString();
    EXPECT_TRUE(u.EMAILERRSTR.endsWith(QLatin1String(" : To = ann@example.com"))) << u.EMAILERRSTR.toStdString();
    EXPECT_TRUE(test::prompts().messages().empty()); // silent
}

// --- process-wide objects -----------------------------------------------------------

TEST(ProcessObjects, InstalledSetIsUsedUntilItGoes)
{
    // AppUtility() without an installed set uses a default object, given a folder here so its
    // return can be checked later.
    AppUtility().setDocumentsFolder(QStringLiteral("/default/"));
    {
        ProcessObjects objects;
        // Once installed, AppUtility() and GlobalErrors() return the set's own members: a utility
        // with no documents folder and an error table that already holds the delete-refused entry.
        installProcessObjects(&objects);
        EXPECT_EQ(&AppUtility(), objects.utility.get());
        EXPECT_EQ(&GlobalErrors(), objects.errors.get());
        EXPECT_EQ(AppUtility().DocumentsFolder(), QString());
        EXPECT_TRUE(GlobalErrors().entry(AppErrorClass::kDeleteRefused).has_value());
    }
    // When objects is destroyed, AppUtility() is the default object again, with its folder.
    EXPECT_EQ(AppUtility().DocumentsFolder(), QStringLiteral("/default/"));
}

} // namespace
