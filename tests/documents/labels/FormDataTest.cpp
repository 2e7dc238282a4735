/*
 * Checks GenerateForm, which fills an XFDF template for one matter, writes it into that matter's
 * folder and returns the written path. The fixture builds on DocumentDataFixture, sets the System
 * row to directory strategy 2 and document strategy 0, points the documents folder into the test's
 * data file and writes the template beside it. The first test compares bytes, so only the two
 * tokens may change. The second sets up three failures, and each must return Level::Failed and
 * report exactly one prompt.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include "documents/labels/FormData.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "tests/common/PromptRecorder.h"
#include "tests/documents/data/DocumentDataFixture.h"

using namespace zarn;

namespace {

// The template keeps CRLF line ends, blanks after the root, blanks around a token, an existing
// entity and a UTF-8 "é", so each can be seen to pass through untouched. Until the tokens are
// replaced, the text does not parse as XML.
const QByteArray kTemplate = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                               "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\r\n"
                                               " <fields>\r\n"
                                               "  <field name=\"Matter\"><value><i:m-short></value></field>\r\n"
                                               "  <field name=\"Client\"><value>  <i:m-client>  </value></field>\r\n"
                                               "  <field name=\"Note\"><value>caf\xc3\xa9 &amp; co</value></field>\r\n"
                                               " </fields>\r\n"
                                               "</xfdf>\r\n   ");

// Returns true only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FormData : public test::DocumentDataFixture {
protected:
    void SetUp() override
    {
        DocumentDataFixture::SetUp();
        m_documents = AppUtility().DocumentsFolder();
        AppUtility().setDocumentsFolder(file->folder() + QStringLiteral("Documents/"));
        std::optional<System> sys;
        ASSERT_TRUE(ctx->file<System>().readFirst(sys, System::BarristerKey).isOk());
        ASSERT_TRUE(sys);
        sys->DIRECTORYSAVESTRATEGY = 2; // Matters/<short name>/
        sys->DOCUMENTSAVESTRATEGY = 0;  // <short name> - <template>
        ASSERT_TRUE(ctx->file<System>().update(*sys).isOk());
        templatePath = file->folder() + QStringLiteral("Court Form.xfdt");
        ASSERT_TRUE(writeFile(templatePath, kTemplate));
    }
    void TearDown() override
    {
        AppUtility().setDocumentsFolder(m_documents);
        DocumentDataFixture::TearDown();
    }
    Matter clientMatter()
    {
        // Both names carry XML special characters, and the client name has all five. The update
        // stores it so GenerateForm reads it back from the table.
        Matter m = matter(QStringLiteral("Lee & Sons"), firm(QStringLiteral("Hale")).ContactCode);
        m.ClientName = QStringLiteral("O'Brien & \"Co\" <Ltd>");
        EXPECT_TRUE(ctx->file<Matter>().update(m).isOk());
        return m;
    }

    QString templatePath;

private:
    QString m_documents;
};

} // namespace

// Two tokens take the matter's values, escaped so the file stays XML; every
// other byte of the template, blanks and line ends included, is as it was.
TEST_F(FormData, FillsTheTemplateForAMatterIntoItsFolder)
{
    const Matter m = clientMatter();
    QString written;
    ASSERT_EQ(GenerateForm(*ctx, *gen, templatePath, QStringLiteral("Matter"), m.JobCode, written), Level::Done);

    // cleanPath drops the folder's trailing slash before the file name is joined on.
    const QString folder = AppUtility().GetMatterFolder(2, m.ShortName, std::nullopt);
    EXPECT_EQ(written, QDir::cleanPath(folder) + QStringLiteral("/Lee & Sons - Court Form.xfdf"));
    QByteArray expected = kTemplate;
    expected.replace("<i:m-short>", "Lee &amp; Sons");
    // Each special character becomes its entity: & becomes &amp;, ' becomes &apos;, " becomes
    // &quot;, < becomes &lt; and > becomes &gt;.
    expected.replace("<i:m-client>", "O&apos;Brien &amp; &quot;Co&quot; &lt;Ltd&gt;");
    const QByteArray out = readFile(written);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(readFile(templatePath), kTemplate);

    // Parsing proves the output is XML again, the client value keeps its two blanks on each side,
    // and the note's &amp; reads back as "&".
    QXmlStreamReader xml(out);
    QStringList values;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"value")
            values << xml.readElementText();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(values, (QStringList{QStringLiteral("Lee & Sons"), QStringLiteral("  O'Brien & \"Co\" <Ltd>  "),
                                   QStringLiteral("caf\u00e9 & co")}));
    EXPECT_TRUE(test::prompts().shown().isEmpty());
}

TEST_F(FormData, FailuresAreToldAndLeaveNoFile)
{
    const Matter m = clientMatter();
    QString written;

    const QString missing = file->folder() + QStringLiteral("Missing.xfdt");
    // The prompt names the template path and the system's reason, and written stays empty.
    EXPECT_EQ(GenerateForm(*ctx, *gen, missing, QStringLiteral("Matter"), m.JobCode, written), Level::Failed);
    EXPECT_EQ(test::prompts().shown(), QStringList{QStringLiteral("|Unable to open template file (") + missing
                                                   + QStringLiteral(") : No such file or directory")});
    EXPECT_TRUE(written.isEmpty());
    test::prompts().clear();

    // The documents folder lies under a regular file: its folders cannot be made.
    const QString blocker = file->folder() + QStringLiteral("NotAFolder");
    // Folders cannot be made below a regular file, so the form fails before any write and the
    // blocker keeps its one byte.
    ASSERT_TRUE(writeFile(blocker, "x"));
    AppUtility().setDocumentsFolder(blocker + QStringLiteral("/Documents/"));
    EXPECT_EQ(GenerateForm(*ctx, *gen, templatePath, QStringLiteral("Matter"), m.JobCode, written), Level::Failed);
    EXPECT_EQ(test::prompts().shown(),
              QStringList{QStringLiteral("Create folder|The folder could not be created. The file will not be saved")});
    EXPECT_EQ(readFile(blocker), QByteArray("x"));
    test::prompts().clear();

    // A folder in the way of the file itself.
    AppUtility().setDocumentsFolder(file->folder() + QStringLiteral("Documents/"));
    const QString target = QDir::cleanPath(AppUtility().GetMatterFolder(2, m.ShortName, std::nullopt))
                           + QStringLiteral("/Lee & Sons - Court Form.xfdf");
    // mkpath makes the target path itself a directory, so opening it as a file fails.
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_EQ(GenerateForm(*ctx, *gen, templatePath, QStringLiteral("Matter"), m.JobCode, written), Level::Failed);
    ASSERT_EQ(test::prompts().shown().size(), 1);
    EXPECT_TRUE(test::prompts().shown().front().startsWith(QStringLiteral("|Unable to create file (") + target))
        << test::prompts().shown().front().toStdString();
    // No file, hidden ones included, may be left beside the target afterwards.
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
