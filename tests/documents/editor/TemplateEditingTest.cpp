// The editor's logic: field groups and categories, the token texts, the
// picture builder, new template names and the editor's command line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "dictionary/ThreadContext.h"
#include "documents/editor/TemplateEditing.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {
namespace {

TEST(FieldGroups, NamesGroupByTheirPrefixAndCategoriesFilterThem)
{
    struct Case {
        const char* name;
        const char* group;
        QStringList shownUnder; // besides "All"
    };
    const Case cases[] = {
        {"M-Mat", "Matter Fields", {"Matter"}},
        {"mc-name",
         "Matter Contact/ Defendant/ Plaintiff/ X Defendant/ X Claimant Fields",
         {"Matter Contact", "Defendant", "Plaintiff", "Cross Defendant", "Cross Claimant"}},
        {"MCS-Name", "Matter Contact Solicitor Fields", {"Contact Solicitor"}},
        {"SUM-WipTotal", "Sum Fields for Multi", {"Summary"}},
        {"COUNT-Wip", "Count Fields for Multi", {"Summary"}},
        {"W-Hours", "WIP/Disbursment Fields", {"Work Items"}},
        {"RA-Amount", "Receipt Allocation Fields", {"Receipt Allocation"}},
        {"EI-Price", "Estimate Fields", {"Estimate"}},
        {"F-addr1", "Instructing Solicitor/Direct Brief Fields", {"Instructing Solicitor"}},
        {"Today", "Other Fields", {}},
        {"X-Thing", "Other Fields", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldGroup(QString::fromLatin1(c.name)), QString::fromLatin1(c.group));
        for (const QString& category : fieldCategories()) {
            const bool expected = category == u"All" || c.shownUnder.contains(category);
            EXPECT_EQ(categoryShows(category, QString::fromLatin1(c.name)), expected) << category.toStdString();
        }
    }
    EXPECT_EQ(fieldCategories().size(), 18);
    EXPECT_EQ(fieldCategories().front(), u"All");
}

TEST(Tokens, EachActionTypesItsText)
{
    const QString picture = QStringLiteral("d:06.B");
    const QString blank;
    struct Case {
        TokenKind kind;
        QString name;
        const QString* picture;
        const char* text;
    };
    const Case cases[] = {
        {TokenKind::Insert, "M-Mat  ", nullptr, "<i:M-Mat>"},
        {TokenKind::Insert, "M-Date", &picture, "<i:M-Date:d:06.B>"},
        {TokenKind::Insert, "M-Date", &blank, ""},
        {TokenKind::RemoveIfEmpty, "f-addr2", nullptr, "<e:f-addr2>"},
        {TokenKind::RemoveIfNotEmpty, "f-dx", nullptr, "<n:f-dx>"},
        {TokenKind::ParagraphIfEmpty, "f-dx", nullptr, "<pe:f-dx>"},
        {TokenKind::ParagraphIfNotEmpty, "f-dx", nullptr, "<pn:f-dx>"},
        {TokenKind::Insert, "   ", nullptr, ""},
        {TokenKind::Insert, "", &picture, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fieldToken(c.kind, c.name, c.picture), QString::fromLatin1(c.text));
    }
}

// Checks addressBlock's seven layouts; every line of a block ends with "\r", and the markers are
// the same e (RemoveIfEmpty) and n (RemoveIfNotEmpty) texts that fieldToken makes.
TEST(Tokens, TheSevenAddressBlocks)
{
    // In layouts 4 to 7 one set of lines carries an n: marker and the other set an e: marker on
    // the same field (f-dx, f-paddr1 or f-addr1), so whichever way that field is set only one of
    // the two sets is kept; "<e:f-addr2>" alone guards the second street or postal line in every
    // layout that has one.
    const char* const blocks[] = {
        "<i:f-addr1>\r<i:f-addr2><e:f-addr2>\r<i:f-sub> <i:f-state> <i:f-pc>\r",
        "<i:f-paddr1>\r<i:f-paddr2><e:f-paddr2>\r<i:f-psub> <i:f-pstate> <i:f-ppc>\r",
        "DX <i:f-dx> <i:f-dxsub>\r",
        "<i:f-addr1><n:f-dx>\r<i:f-addr2><e:f-addr2><n:f-dx>\r<i:f-sub> <i:f-state> <i:f-pc><n:f-dx>\r"
        "DX <i:f-dx><e:f-dx>\r<i:f-dxsub><e:f-dx>\r",
        "<i:f-paddr1><n:f-dx>\r<i:f-paddr2><e:f-paddr2><n:f-dx>\r<i:f-psub> <i:f-pstate> <i:f-ppc><n:f-dx>\r"
        "DX <i:f-dx><e:f-dx>\r<i:f-dxsub><e:f-dx>\r",
        "<i:f-addr1><n:f-paddr1>\r<i:f-addr2><e:f-addr2><n:f-paddr1>\r<i:f-sub> <i:f-state> <i:f-pc><n:f-paddr1>\r"
        "<i:f-paddr1><e:f-paddr1>\r<i:f-paddr2><e:f-paddr2><e:f-paddr1>\r"
        "<i:f-psub> <i:f-pstate> <i:f-ppc><e:f-paddr1>\r",
        "<i:f-paddr1><n:f-addr1>\r<i:f-paddr2><e:f-paddr2><n:f-addr1>\r"
        "<i:f-psub> <i:f-pstate> <i:f-ppc><n:f-addr1>\r<i:f-addr1><e:f-addr1>\r"
        "<i:f-addr2><e:f-addr2><e:f-addr1>\r<i:f-sub> <i:f-state> <i:f-pc><e:f-addr1>\r",
    };
    // Layouts are numbered from 1, hence blocks[layout - 1]; 0 and 8 lie just outside the range
    // and are expected to give an empty string rather than a nearby block.
    for (int layout = 1; layout <= 7; ++layout) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(addressBlock(layout), QString::fromLatin1(blocks[layout - 1]));
    }
    EXPECT_TRUE(addressBlock(0).isEmpty());
    EXPECT_TRUE(addressBlock(8).isEmpty());
    // The popup text is a "|"-separated list with one entry per layout, so its seven entries line
    // up with addressBlock(1) to addressBlock(7).
    EXPECT_EQ(addressPopupText().split(u'|').size(), 7);
    // The insertion menu for a category ends with a "-" entry followed by that category's own
    // name.
    EXPECT_TRUE(insertionRowMenu(QStringLiteral("Work Items")).endsWith(u"|-|Work Items"));
}

// Each case starts from default PictureChoices, changes only the fields in its lambda and compares
// the picture, so every character of a picture can be traced against "d1", "t1" and "n-20", the
// pictures of the untouched defaults.
TEST(PictureBuilder, ChoicesMakeTheirPicture)
{
    struct Case {
        const char* picture;
        std::function<void(PictureChoices&)> choose;
    };
    // Traced against "d1": leading Zero adds "0", dd/mm/yyyy makes "6", Period adds "." and
    // blank-when-zero adds "B"; in "d*18`" Asterisk adds "*", Windows Long Date makes "18" and
    // Comma adds "`".
    const Case cases[] = {
        {"d1", [](PictureChoices&) {}},
        {"t1", [](PictureChoices& c) { c.type = "Time"; }},
        {"n-20", [](PictureChoices& c) { c.type = "Number"; }},
        {"d06.B",
         [](PictureChoices& c) {
             c.dateFormat = "dd/mm/yyyy";
             c.dateSeparator = "Period";
             c.dateLeading = "Zero";
             c.dateBlankWhenZero = true;
         }},
        {"d*18`",
         [](PictureChoices& c) {
             c.dateFormat = "Windows Long Date";
             c.dateLeading = "Asterisk";
             c.dateSeparator = "Comma";
         }},
        {"t4_",
         [](PictureChoices& c) {
             c.type = "Time";
             c.timeFormat = "hh:mm:ss";
             c.timeSeparator = "Space";
         }},
        {"n$(12.2)",
         [](PictureChoices& c) {
             c.type = "Number";
             c.numberSize = 12;
             c.numberPlaces = 2;
             c.numberNegativeSign = "Brackets";
             c.numberCurrency = "Leading";
         }},
        {"n*9_",
         [](PictureChoices& c) {
             c.type = "Number";
             c.numberSize = 9;
             c.numberNegativeSign = "None";
             c.numberLeading = "Asterisk";
             c.numberGrouping = "Space";
             c.numberDecimal = "Comma"; // no digits: no separator
         }},
        {"n-14.`2",
         [](PictureChoices& c) {
             c.type = "Number";
             c.numberSize = 14;
             c.numberPlaces = 2;
             c.numberGrouping = "Period"; // a "." point too would make "1.234.50"
             c.numberDecimal = "Period";
         }},
        {"n_10.`3-€B",
         [](PictureChoices& c) {
             c.type = "Number";
             c.numberSize = 10;
             c.numberPlaces = 3;
             c.numberLeading = "Space";
             c.numberGrouping = "Period";
             c.numberDecimal = "Comma";
             c.numberNegativeSign = "Trailing";
             c.numberCurrency = "Trailing";
             c.numberCurrencySymbol = "€";
             c.numberBlankWhenZero = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        PictureChoices choices;
        c.choose(choices);
        EXPECT_EQ(buildPicture(choices), QString::fromUtf8(c.picture));
    }
    // buildPicture writes back into the choices it is given: a Leading currency with no symbol
    // chosen leaves numberCurrencySymbol set to "$" afterwards.
    PictureChoices dollars;
    dollars.type = "Number";
    dollars.numberCurrency = "Leading";
    buildPicture(dollars);
    EXPECT_EQ(dollars.numberCurrencySymbol, u"$");

    // tokenFormOf puts ":" after the type letter, giving the form fieldToken embeds in
    // "<i:M-Date:d:06.B>".
    EXPECT_EQ(tokenFormOf(QStringLiteral("d06.B")), u"d:06.B");
    // pictureExample formats a sample number with the picture; with size 12 and 2 places the
    // sample rounds to two places with "," groups.
    EXPECT_EQ(pictureExample(QStringLiteral("n-12.2")), u"-123,456.79");
}

// ".dot" is appended unless the name already ends in ".dot" in any letter case; another ending
// such as ".docx" is kept and ".dot" is added after it.
TEST(NewTemplate, NamesGetTheirEndingAndExistingNamesAreRefused)
{
    EXPECT_EQ(newTemplateFileName(QStringLiteral("Letter")), u"Letter.dot");
    EXPECT_EQ(newTemplateFileName(QStringLiteral("Letter.DoT")), u"Letter.DoT");
    EXPECT_EQ(newTemplateFileName(QStringLiteral("Letter.docx")), u"Letter.docx.dot");

    QTemporaryDir dir;
    // Because the folder has no trailing "/", createTemplateFile must add the separator itself for
    // made to equal dir.filePath.
    const QString folder = dir.path(); // without a trailing "/"
    QFile base(dir.filePath(QStringLiteral("Base.dot")));
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    base.write("base");
    base.close();

    QString made;
    // A bare base name is looked up inside the folder, and the new file is a byte copy of it.
    ASSERT_TRUE(createTemplateFile(folder, QStringLiteral("Copy"), QStringLiteral("Base.dot"), made).isOk());
    EXPECT_EQ(made, dir.filePath(QStringLiteral("Copy.dot")));
    QFile copy(made);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "base");

    // The second "Copy" is refused before the empty base matters, with the dialog title in title
    // and the name with its ending in message.
    Status s = createTemplateFile(folder, QStringLiteral("Copy"), {}, made);
    EXPECT_EQ(s.title, u"New Template");
    EXPECT_EQ(s.message, u"Copy.dot already exists. You need to select a different name");

    // A missing base gives a message with the underlying error in parentheses and the base's full
    // path after a "|"; no Other.dot may be left behind.
    s = createTemplateFile(folder, QStringLiteral("Other"), QStringLiteral("Missing.dot"), made);
    EXPECT_FALSE(s.isOk());
    EXPECT_TRUE(s.message.startsWith(u"An error occured while attempting to create the new template. ("));
    EXPECT_TRUE(s.message.endsWith(QStringLiteral(").|Base Template : ") + dir.filePath(QStringLiteral("Missing.dot"))
                                   + QStringLiteral("| Please correct the problem and try again")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Other.dot"))));

    // A name is a file of the folder, never a path.
    EXPECT_FALSE(createTemplateFile(folder, QStringLiteral("../Out"), {}, made).isOk());

    // The data file the program has open, chosen as the base: never copied as
    // a plain file, whose close would drop the program's locks on it.
    const test::TempDataFile open = test::TempDataFile::schemaOnly();
    // Opening a connection through ThreadContext makes the program really hold the data file; the
    // ASSERT makes sure it is held before it is offered as a base by full path.
    ThreadContext holder(open.path());
    ASSERT_TRUE(holder.connection(nullptr));
    s = createTemplateFile(folder, QStringLiteral("Held"), open.path(), made);
    EXPECT_FALSE(s.isOk());
    EXPECT_TRUE(s.message.contains(QStringLiteral("belongs to a data file Zarn has open"))) << s.message.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Held.dot"))));
}

// Arguments are plain key=value strings; spaces and quotes in the path stay inside the one "file="
// argument with no quoting or escaping added.
TEST(EditorStart, TheCommandLineCarriesFileAndCreate)
{
    const QStringList args =
        editorArguments(QStringLiteral("/t/My \"Letter\".dot"), true, QStringLiteral("/opt/zarn/Database/"));
    EXPECT_EQ(args,
              (QStringList{"mode=template", "file=/t/My \"Letter\".dot", "path=/opt/zarn/Database/", "create=true"}));
    // "create=true" is added only when create is requested.
    EXPECT_FALSE(editorArguments(QStringLiteral("/t/a.dot"), false, {}).contains(u"create=true"));

    // editorStartOf is given the program name first, as a real command line would be, and must
    // skip it; with no create argument, create reads as false.
    const EditorStart start = editorStartOf(QStringList{"zarn"} + args);
    EXPECT_EQ(start.file, u"/t/My \"Letter\".dot");
    EXPECT_TRUE(start.create);
    EXPECT_FALSE(editorStartOf({"zarn", "mode=template", "file=/t/a.dot"}).create);
}

// A document's lock as another office left it: who holds it, on which
// computer, and whether its holder is known to have ended. Only an editor's
// office of this computer whose folder has gone counts as ended, and a lock
// that changed since it was read is never removed.
TEST(OfficeLocks, TheHolderIsReadAndOnlyAnEndedEditorsLockGoes)
{
    // The lock sits beside the document as ".~lock." plus its file name plus "#"; with no such
    // file officeLockOf returns an empty optional.
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("Letter.dot"));
    EXPECT_EQ(officeLockName(document), u".~lock.Letter.dot#");
    EXPECT_FALSE(officeLockOf(document));

    const QString here = QSysInfo::machineHostName();
    // The profile folder named here is never created by the test, so the office it names is one
    // whose folder has gone on this computer.
    const QString endedOffice =
        QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/zarn-office-%1/999999999-1-2/profile").arg(getuid()))
            .toString();
    struct Case {
        const char* what;
        QString text;
        const char* user;
        QString host;
        bool thisHost;
        bool gone;
    };
    // A lock's text is comma-separated: an empty first field, user, host, time and the office's
    // profile URL, ending with ";". The third case gives a host whose first label equals this
    // computer's, which must still not count as this host, and in the last case "\\," in the name
    // is read back as a plain comma.
    const Case cases[] = {
        {"an ended editor's office here", u",ann," + here + u",16.12.2026 07:00," + endedOffice + u';', "ann", here,
         true, true},
        {"the same office on another computer", u",ann,chambers-2,16.12.2026 07:00," + endedOffice + u';', "ann",
         QStringLiteral("chambers-2"), false, false},
        {"another computer whose name begins as this one's",
         u",ann," + here.section(u'.', 0, 0) + u".branch-two.example,16.12.2026 07:00," + endedOffice + u';', "ann",
         here.section(u'.', 0, 0) + QStringLiteral(".branch-two.example"), false, false},
        {"a word processor of the user's own", u",ann," + here + u",16.12.2026 07:00,file:///home/ann/.config/office;",
         "ann", here, true, false},
        {"a name with a comma", u",Lee\\, Ann," + here + u",16.12.2026 07:00,file:///x;", "Lee, Ann", here, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block closes the QFile at its end, so the bytes are on disk before
            // officeLockOf reads them.
            QFile lock(dir.filePath(officeLockName(document)));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(c.text.toUtf8());
        }
        const std::optional<OfficeLock> read = officeLockOf(document);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->user, QString::fromUtf8(c.user));
        EXPECT_EQ(read->host, c.host);
        EXPECT_EQ(read->thisHost, c.thisHost);
        EXPECT_EQ(read->gone, c.gone);
        QString why;
        // removeStaleLock is expected to delete the lock exactly when it is judged gone, and to
        // fill why otherwise; read->file is the lock's own path.
        EXPECT_EQ(removeStaleLock(*read, &why), c.gone) << why.toStdString();
        EXPECT_EQ(QFileInfo::exists(read->file), !c.gone);
    }

    // Taken again since it was read: left alone.
    QFile lock(dir.filePath(officeLockName(document)));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write((u",ann," + here + u",16.12.2026 07:00," + endedOffice + u';').toUtf8());
    lock.close();
    // The lock is read while it still names the ended office, then rewritten by another user
    // before the removal, so the removal must look at the file as it is now and not only at what
    // was read.
    const std::optional<OfficeLock> stale = officeLockOf(document);
    ASSERT_TRUE(stale && stale->gone);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write((u",bob," + here + u",16.12.2026 07:05,file:///home/bob/.config/office;").toUtf8());
    lock.close();
    QString why;
    EXPECT_FALSE(removeStaleLock(*stale, &why));
    EXPECT_TRUE(QFileInfo::exists(stale->file));
}

// After a failed save: the lock is made again where none is left and the
// template is as held; another office's lock, or a template saved since,
// stops the next save, and a template saved since keeps no lock of ours.
TEST(OfficeLocks, AfterAFailedSaveTheTemplateIsTakenAgainOnlyAsItWasHeld)
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("Letter.dot"));
    const QString lockFile = dir.filePath(officeLockName(document));
    const QString here = QSysInfo::machineHostName();
    // The two locks differ in user, time and profile, and theirs names a profile outside the
    // zarn-office folders.
    const QByteArray ours = (u",ann," + here + u",16.12.2026 07:00,file:///tmp/zarn-office-0/1-1-1/profile;").toUtf8();
    const QByteArray theirs = (u",bob," + here + u",16.12.2026 07:05,file:///home/bob/.config/office;").toUtf8();
    // The QFile closes when the lambda returns, so each write is complete before the code under
    // test reads it.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case {
        const char* what;
        QByteArray lockNow; // empty: none
        QByteArray bodyNow; // empty: the template is gone
        Retake result;
        QByteArray lockAfter; // empty: none
    };
    // A gone template still counts as Held and gets our lock back; another office's lock is left
    // as found; a changed body gives Changed and leaves no lock of ours, even one still in place.
    const Case cases[] = {
        {"the lock dropped, the template as held", {}, "held", Retake::Held, ours},
        {"the lock still ours", ours, "held", Retake::Held, ours},
        {"the template gone", {}, {}, Retake::Held, ours},
        {"another office holds it", theirs, "held", Retake::OpenElsewhere, theirs},
        {"saved by another office since", {}, "saved there", Retake::Changed, {}},
        {"saved since, our lock left", ours, "saved there", Retake::Changed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(document, "held");
        write(lockFile, ours);
        // holdOf must run while our lock and the held body are both in place, since it records the
        // hold that retakeTemplate later compares against.
        const TemplateHold held = holdOf(document);
        ASSERT_TRUE(held.lock);
        // Dropping the lock stands for what a failed save left behind; each case then sets the
        // lock and body it describes.
        QFile::remove(lockFile);
        if (!c.lockNow.isEmpty())
            write(lockFile, c.lockNow);
        if (c.bodyNow.isEmpty())
            QFile::remove(document);
        else
            write(document, c.bodyNow);
        QString why;
        EXPECT_EQ(retakeTemplate(document, held, &why), c.result) << why.toStdString();
        QFile lock(lockFile);
        EXPECT_EQ(lock.open(QIODevice::ReadOnly) ? lock.readAll() : QByteArray(), c.lockAfter);
        // The lock is removed so the next case starts from the same state.
        QFile::remove(lockFile);
    }

    // A folder that is not there (yet) takes no lock: the save fails as such.
    const QString share = dir.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(share));
    const QString shared = share + QStringLiteral("/Letter.dot");
    write(shared, "held");
    write(share + u'/' + officeLockName(shared), ours);
    const TemplateHold held = holdOf(shared);
    // The folder is moved away after the hold is taken, so retakeTemplate finds no parent folder;
    // it must report Failed with a reason and must not make the folder again to place a lock.
    ASSERT_TRUE(QDir().rename(share, dir.filePath(QStringLiteral("away"))));
    QString why;
    EXPECT_EQ(retakeTemplate(shared, held, &why), Retake::Failed);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(share));
}

} // namespace
} // namespace zarn::test
