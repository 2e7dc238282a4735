/*
 * Checks the research rules that the windows rely on, without opening any window. Covered are the
 * topic tree, topic and authority save checks, the authority description text, estimate totals and
 * GST pricing, linked document resolution and chronology date formatting. The ResearchRules
 * fixture gives each test a fresh data file holding only the schema, plus a ThreadContext on it
 * and helpers that insert topics, matters and estimate items. The plain TEST cases need no data
 * and call the rule functions with values built in place. Several tests walk tables of cases under
 * SCOPED_TRACE so that a failure names its case.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Authority.h"
#include "dictionary/tables/EstimateItem.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/Topic.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "matters/research/AuthorityRules.h"
#include "matters/research/GetFormattedChronoDate.h"
#include "matters/research/OpenLinkedDocument.h"
#include "matters/research/RecalcMatterEstimate.h"
#include "matters/research/TopicTree.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"

namespace zarn {
namespace {

Decimal money(const char* text)
{
    return Decimal::fromText(QString::fromLatin1(text))->rounded(2);
}

class ResearchRules : public ::testing::Test {
protected:
    // Members are built in declaration order, so the temporary file exists before ctx is opened on
    // its path.
    test::TempDataFile file = test::TempDataFile::schemaOnly();
    ThreadContext ctx{file.path()};

    int32_t addTopic(const QString& name, int32_t parent)
    {
        // prime() supplies a blank record; after insert the record holds its TopicCode, which is
        // returned for use in parent links.
        Topic t = ctx.file<Topic>().prime();
        t.TopicName = name;
        t.PARENTCODE = parent;
        EXPECT_TRUE(ctx.file<Topic>().insert(t).isOk());
        return t.TopicCode;
    }
    void setParent(int32_t code, int32_t parent)
    {
        Topic t = *test::fetched(ctx.file<Topic>(), Topic::TopicKey, {code});
        t.PARENTCODE = parent;
        ASSERT_TRUE(ctx.file<Topic>().update(t).isOk());
    }
    int32_t addMatter()
    {
        Matter m = ctx.file<Matter>().prime();
        // The counter keeps short names and matter names distinct between matters made in the same
        // test.
        m.ShortName = QStringLiteral("Smith %1").arg(++m_matters);
        m.Matter = QStringLiteral("Smith v Jones %1").arg(m_matters);
        EXPECT_TRUE(ctx.file<Matter>().insert(m).isOk());
        return m.JobCode;
    }
    int m_matters = 0;
    void addItem(int32_t job, const char* from, const char* to)
    {
        EstimateItem i = ctx.file<EstimateItem>().prime();
        // EstimateCode holds the matter's job code, which links the item to the matter.
        i.EstimateCode = job;
        i.PriceFrom = money(from);
        i.PriceTo = money(to);
        i.Service = QStringLiteral("Advice");
        ASSERT_TRUE(ctx.file<EstimateItem>().insert(i).isOk());
    }
};

TEST_F(ResearchRules, TopicTreeListsHeadTopicsByNameEachFollowedByItsSubTree)
{
    const int32_t law = addTopic(QStringLiteral("Law"), 0);
    addTopic(QStringLiteral("Evidence"), 0);
    addTopic(QStringLiteral("Torts"), law);
    const int32_t contract = addTopic(QStringLiteral("Contract"), law);
    addTopic(QStringLiteral("Offer"), contract);

    QStringList order;
    QList<int> levels, sequences;
    std::vector<TopicTreeEntry> tree;
    ASSERT_TRUE(LoadTopicTree(ctx, tree));
    for (const TopicTreeEntry& e : tree) {
        order << e.TopicName;
        levels << e.level;
        sequences << e.sequence;
    }
    // Head topics come first, sorted by name, each followed by its sub-tree depth first: Contract
    // and its child Offer come before Torts under Law.
    EXPECT_EQ(order, (QStringList{"Evidence", "Law", "Contract", "Offer", "Torts"}));
    EXPECT_EQ(levels, (QList<int>{1, 1, 2, 3, 2}));
    // Levels count depth from 1 at the head topics, and sequence numbers run from 1 to 5 over the
    // listed order.
    EXPECT_EQ(sequences, (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(ResearchRules, TopicTreeEndsOnALoopAndLeavesItsTopicsOut)
{
    addTopic(QStringLiteral("Law"), 0);
    const int32_t a = addTopic(QStringLiteral("A"), 0);
    const int32_t b = addTopic(QStringLiteral("B"), a);
    setParent(a, b); // damaged data: A and B are each other's parent
    QStringList order;
    std::vector<TopicTreeEntry> tree;
    // A and B have no head topic above them, so neither is listed; the load still succeeds, with
    // Law alone.
    ASSERT_TRUE(LoadTopicTree(ctx, tree));
    for (const TopicTreeEntry& e : tree)
        order << e.TopicName;
    EXPECT_EQ(order, QStringList{"Law"});
}

TEST_F(ResearchRules, TopicParentChecks)
{
    const int32_t a = addTopic(QStringLiteral("A"), 0);
    const int32_t b = addTopic(QStringLiteral("B"), a);
    const int32_t c = addTopic(QStringLiteral("C"), b);
    const int32_t other = addTopic(QStringLiteral("Other"), 0);
    // The second argument is the proposed parent of the first. a under itself would be its own
    // parent, and under b or c, its descendants, it would be its own ancestor.
    EXPECT_EQ(checkTopicParent(ctx, a, a), TopicParentCheck::OwnParent);
    EXPECT_EQ(checkTopicParent(ctx, a, b), TopicParentCheck::OwnAncestor);
    EXPECT_EQ(checkTopicParent(ctx, a, c), TopicParentCheck::OwnAncestor);
    EXPECT_EQ(checkTopicParent(ctx, c, other), TopicParentCheck::Ok);
    EXPECT_EQ(checkTopicParent(ctx, a, 0), TopicParentCheck::Ok);
    // Parent 0 means a head topic.
    EXPECT_EQ(checkTopicParent(ctx, a, 999), TopicParentCheck::Ok); // a missing parent ends the walk

    // A loop among other topics is reported, not followed for ever.
    const int32_t x = addTopic(QStringLiteral("X"), 0);
    const int32_t y = addTopic(QStringLiteral("Y"), x);
    setParent(x, y);
    // Walking up from y goes to x and back to y without reaching other or 0, so the walk stops and
    // reports Loop.
    EXPECT_EQ(checkTopicParent(ctx, other, y), TopicParentCheck::Loop);
}

TEST_F(ResearchRules, TopicSaveChecksInOrder)
{
    const int32_t law = addTopic(QStringLiteral("Law"), 0);
    const int32_t contract = addTopic(QStringLiteral("Contract"), law);

    Topic dup = ctx.file<Topic>().prime();
    dup.TopicName = QStringLiteral("contract");
    // The name match ignores case, so "contract" duplicates "Contract".
    EXPECT_EQ(checkTopicSave(ctx, dup, true).message,
              "There is already a topic of this name, please enter a different topic");

    Topic blank = ctx.file<Topic>().prime();
    blank.TopicName = QStringLiteral("  ");
    // A name made only of blanks counts as blank.
    EXPECT_EQ(checkTopicSave(ctx, blank, true).message,
              "The Topic name cannot be blank, please enter a different topic");

    Topic lawRec = *test::fetched(ctx.file<Topic>(), Topic::TopicKey, {law});
    lawRec.PARENTCODE = contract;
    // Putting Law under Contract, its own child, would make Law its own ancestor.
    const SaveCheck ancestor = checkTopicSave(ctx, lawRec, false);
    EXPECT_EQ(ancestor.message, "A Topic cannot be its own ancestor!");
    // Made a head topic, the same record passes and loses its parent.
    EXPECT_TRUE(checkTopicSave(ctx, lawRec, true).ok());
    // checkTopicSave takes the record by reference and writes 0 into PARENTCODE itself.
    EXPECT_EQ(lawRec.PARENTCODE, 0);

    Topic self = *test::fetched(ctx.file<Topic>(), Topic::TopicKey, {contract});
    self.PARENTCODE = contract;
    const SaveCheck parent = checkTopicSave(ctx, self, false);
    EXPECT_EQ(parent.message, "A Topic cannot be its own parent!");
    // focus names the field the window should move to, here the parent field.
    EXPECT_EQ(parent.focus, SaveCheck::Focus::Parent);
}

TEST_F(ResearchRules, AuthoritySaveChecksInOrder)
{
    const int32_t law = addTopic(QStringLiteral("Law"), 0);
    Authority existing = ctx.file<Authority>().prime();
    existing.Authority = QStringLiteral("Donoghue v Stevenson");
    existing.Citation = QStringLiteral("[1932] AC 562");
    existing.TopicCode = law;
    ASSERT_TRUE(ctx.file<Authority>().insert(existing).isOk());
    EXPECT_TRUE(checkAuthoritySave(ctx, existing).ok()); // itself is no duplicate

    struct Case {
        const char* name;
        const char* citation;
        int32_t topic;
        const char* message;
    } cases[] = {
        {"", "x", law, "You must enter a name for the Authority"},
        {"New", "", law, "You must enter a Citation for the Authority"},
        {"Donoghue v Stevenson", "x", law,
         "This authority has already been defined, please enter a different authority"},
        {"New", "x", 0, "You must select a topic for the Authority to belong to."},
        {"New", "x", law, ""},
    };
    // Each case fails only at its own check because the fields checked earlier are filled. The
    // last case has every field valid and passes with an empty message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Authority a = ctx.file<Authority>().prime();
        a.Authority = QString::fromLatin1(c.name);
        a.Citation = QString::fromLatin1(c.citation);
        a.TopicCode = c.topic;
        EXPECT_EQ(checkAuthoritySave(ctx, a).message, QString::fromLatin1(c.message));
    }
}

TEST(AuthDescText, JoinsThePartsAndKeepsEmptySeparators)
{
    Authority a;
    // Trailing blanks of the name are dropped. Parts are joined with " - ", and the empty part
    // between the citation and the web address keeps both of its separators.
    a.Authority = QStringLiteral("Smith v Jones  ");
    a.Citation = QStringLiteral("C");
    a.WebAddress = QStringLiteral("W");
    EXPECT_EQ(AuthDesc(a), "Smith v Jones - C -  - Web : W");
    a.Comment = QStringLiteral("note");
    a.WebAddress.clear();
    // Without a web address the comment is shown instead, labelled "Comment : ".
    EXPECT_EQ(AuthDesc(a), "Smith v Jones - C -  - Comment : note");
    a.Comment = QString(400, QLatin1Char('x'));
    // A 400-character comment is clipped so that the whole text is 255 characters.
    EXPECT_EQ(AuthDesc(a).size(), 255);
}

TEST_F(ResearchRules, RecalcMatterEstimateTotals)
{
    // The From total sums the minimums. The To total is 0 when no item has a maximum, as {100, 0}
    // shows; otherwise items without a maximum add their minimum, as 100 + 80 = 180 shows.
    struct Case {
        std::vector<std::pair<const char*, const char*>> items;
        const char* from;
        const char* to;
    } cases[] = {
        {{}, "0", "0"},           {{{"100", "0"}, {"50", "80"}}, "150", "180"}, {{{"100", "0"}}, "100", "0"},
        {{{"0", "0"}}, "0", "0"}, {{{"0", "0"}, {"40", "0"}}, "40", "40"}, // the zero item sets the flag, so minimums count
    };
    for (const Case& c : cases) {
        const int32_t job = addMatter();
        // Each case gets a matter of its own, so totals from other cases cannot mix in.
        for (const auto& [from, to] : c.items)
            addItem(job, from, to);
        ASSERT_TRUE(RecalcMatterEstimate(ctx, job).isOk());
        const Matter m = *test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job});
        SCOPED_TRACE(job);
        EXPECT_EQ(m.EstimateFromTotal, money(c.from));
        EXPECT_EQ(m.EstimateToTotal, money(c.to));
    }
}

TEST_F(ResearchRules, RecalcMatterEstimateIsUndoneWithTheItemsTransaction)
{
    const int32_t job = addMatter();
    {
        WriteTransaction tx(ctx);
        addItem(job, "100", "200");
        ASSERT_TRUE(RecalcMatterEstimate(ctx, job).isOk());
        // Rolling back undoes both the item and the total written inside the transaction, which
        // the checks below confirm.
        tx.rollback();
    }
    const Matter m = *test::fetched(ctx.file<Matter>(), Matter::CodeKey, {job});
    EXPECT_EQ(m.EstimateFromTotal, money("0"));
    EXPECT_EQ(test::counted(ctx.file<EstimateItem>()), 0);
    // A job code with no matter gives NotFound.
    EXPECT_EQ(RecalcMatterEstimate(ctx, 9999).code, Status::Code::NotFound);
}

TEST(EstimatePricing, GstBothWaysOnTheMattersBasis)
{
    const Decimal ten = money("10");
    struct Case {
        const char* typed;
        bool inc;
        uint8_t gstType;
        const char* price;
        const char* gst;
        const char* incGST;
    } cases[] = {
        {"110", true, GST::Exclusive, "100", "10", "110"},
        {"100", false, GST::Exclusive, "100", "10", "110"},
        {"100", false, GST::Inclusive, "100", "10", "110"},
        {"0.05", false, GST::Exclusive, "0.05", "0.01", "0.06"}, // half a cent rounds away from zero
        {"1", true, GST::Exclusive, "0.91", "0.09", "1"},
        {"1", true, GST::Inclusive, "0.91", "0.09", "1"},
        // A GST-free matter is priced from its quantity as an exclusive one
        // (the GST is computed all the same); a typed price follows suit.
        {"100", false, GST::Free, "100", "10", "110"},
        {"110", true, GST::Free, "100", "10", "110"},
        {"1", true, GST::Free, "0.91", "0.09", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The rate is 10. With inc true the typed amount includes GST, so 110 gives 100 and 10.
        // For 1 including GST, 1 / 1.1 rounds to 0.91, leaving 0.09 GST.
        const TimeEntryPrice p = priceEstimateSide(money(c.typed), c.inc, c.gstType, ten);
        EXPECT_EQ(p.price, money(c.price));
        EXPECT_EQ(p.gst, money(c.gst));
        EXPECT_EQ(p.priceIncGST, money(c.incGST));
    }
}

// Stored web sites and document names open only as http(s) addresses or as
// regular files without an execute bit.
TEST(LinkedDocuments, OnlyWebSitesAndPlainFilesOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // docs ends with a slash, so the expected paths are the folder plus the bare name.
    const QString docs = dir.path() + QStringLiteral("/Documents/");
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("folder")));
    const auto write = [&](const QString& name, QFileDevice::Permissions extra) {
        QFile f(docs + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // Each file is readable and writable by its owner, plus the one execute bit under test.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | extra));
    };
    write(QStringLiteral("brief.pdf"), {});
    write(QStringLiteral("run.sh"), QFileDevice::ExeOwner);
    write(QStringLiteral("shared.odt"), QFileDevice::ExeOther);
    // innocent.pdf is a symbolic link to the executable script, and alias.pdf is one to the plain
    // brief.
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("run.sh"), docs + QStringLiteral("innocent.pdf")));
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("brief.pdf"), docs + QStringLiteral("alias.pdf")));
    AppUtilityClass& utility = AppUtility();
    const QString before = utility.DocumentsFolder();
    utility.setDocumentsFolder(docs);

    using K = LinkedDocument::Kind;
    const struct {
        const char* text;
        K kind;
        const char* target; // the path or address it opens
    } cases[] = {
        {"<Documents>/brief.pdf", K::File, "brief.pdf"},
        {"brief.pdf", K::File, "brief.pdf"},
        {"<Documents>/alias.pdf", K::File, "alias.pdf"},
        {"<Documents>/run.sh", K::Refused, ""},
        {"<Documents>/shared.odt", K::Refused, ""},
        {"<Documents>/innocent.pdf", K::Refused, ""},
        {"<Documents>/folder", K::Refused, ""},
        {"/dev/null", K::Refused, ""},
        {"<Documents>/missing.pdf", K::Refused, ""},
        {"<Documents>/../escape.pdf", K::Refused, ""},
        {"https://example.com/a?b=1", K::WebSite, "https://example.com/a?b=1"},
        {"HTTP://example.com", K::WebSite, "http://example.com"},
        {"www.example.com", K::WebSite, "https://www.example.com"},
        {"mailto:someone@example.com", K::Refused, ""},
        {"file:///etc/passwd", K::Refused, ""},
        {"javascript:alert(1)", K::Refused, ""},
        {"smb://server/share/x.pdf", K::Refused, ""},
        {"", K::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LinkedDocument d = linkedDocument(utility, QString::fromUtf8(c.text));
        EXPECT_EQ(d.kind, c.kind);
        if (c.kind == K::File) {
            EXPECT_EQ(d.path, docs + QString::fromUtf8(c.target));
        }
        if (c.kind == K::WebSite) {
            EXPECT_EQ(d.url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.target));
        }
        if (c.kind == K::Refused) {
            // Every refusal carries a message for the user.
            EXPECT_FALSE(d.message.isEmpty());
        }
    }
    // The folder is restored so that later tests see the setting they started with.
    utility.setDocumentsFolder(before);
}

TEST(ChronoDate, EachFormat)
{
    using DateTime::fromYmd;
    // Dates and times are passed as number strings, because GetFormattedChronoDate takes text.
    const QString mar = QString::number(fromYmd(2009, 3, 14));
    const QString apr = QString::number(fromYmd(2009, 4, 2));
    const QString y2011 = QString::number(fromYmd(2011, 7, 1));
    // Times are the hour count plus 1, as the chronology tests store them.
    const QString t930 = QString::number(9 * DateTime::kHour + 1);
    const QString t1100 = QString::number(11 * DateTime::kHour + 1);
    // @d8 formats a date and @T7 a time; the expected time pieces are taken from @T7's own output.
    const Picture d8(u"@d8");
    const Picture t7(u"@T7");
    // A piece of a range is clipped and left-justified: its leading blanks move to its end.
    const auto justified = [](const QString& piece) -> QString {
        // For example "  x" becomes "x  ": the piece keeps its length, with its blanks moved after
        // the text.
        const QString t = piece.trimmed();
        const qsizetype lead = piece.indexOf(t);
        return t + QString(lead, u' ');
    };
    const QString day = QStringLiteral("14 Mar 2009");
    // Guards the spelled-out day text used in the cases below.
    ASSERT_EQ(d8.format(int64_t(mar.toInt())).trimmed(), day);
    const QString time1 = justified(t7.format(int64_t(t930.toInt())));
    const QString time2 = justified(t7.format(int64_t(t1100.toInt())));
    ASSERT_FALSE(time1.trimmed().isEmpty());

    // The cases show these format codes: 1 a date, 2 a date range, 3 a month, 4 a month range, 5 a
    // year, 6 a year range, 7 a date with a time and 8 a date with a time range. 9 and empty give
    // empty text. Format 1 returns the picture's output untrimmed, and a range end keeps its
    // trailing blank, as "2 Apr 2009 " shows.
    struct Case {
        QString from, timeFrom, to, timeTo, format, expected;
    } cases[] = {
        {mar, "0", "0", "0", "1", d8.format(int64_t(mar.toInt()))},
        {mar, "0", apr, "0", "2", day + " - 2 Apr 2009 "},
        {mar, "0", "0", "0", "3", "MAR 2009"},
        {mar, "0", apr, "0", "4", "MAR 2009 - APR 2009"},
        {mar, "0", "0", "0", "5", "2009"},
        {mar, "0", y2011, "0", "6", "2009 - 2011"},
        {mar, t930, "0", "0", "7", day + " " + time1},
        {mar, t930, "0", t1100, "8", day + " " + time1 + " - " + time2},
        {mar, t930, apr, t1100, "9", ""},
        {mar, t930, apr, t1100, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        // The last argument is the date picture used for full dates.
        EXPECT_EQ(GetFormattedChronoDate(c.from, c.timeFrom, c.to, c.timeTo, c.format, QStringLiteral("@d8")),
                  c.expected);
    }
    // A range with no end date still formats the end (as the date 0 shows), never skips it.
    EXPECT_TRUE(GetFormattedChronoDate(mar, "0", "0", "0", "2", "@d8").startsWith(day + " - "));
}

} // namespace
} // namespace zarn
