#include <algorithm>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Chronology.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Expenditure.h"
#include "dictionary/tables/Income.h"
#include "dictionary/tables/Invoice.h"
#include "dictionary/tables/Journal.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/MatterContact.h"
#include "dictionary/tables/ReceiptAllocation.h"
#include "dictionary/tables/WorkItems.h"
#include "exchange/import/BrevinDeskImport.h"
#include "exchange/import/ExceptionsLog.h"
#include "exchange/import/ExportFiles.h"
#include "platform/DateTime.h"
#include "platform/Picture.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/TempDataFile.h"
#include "tests/exchange/import/ImportFixture.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace zarn::test {

namespace {

Decimal money(const char* text)
{
    return Decimal::fromText(QString::fromLatin1(text))->rounded(2);
}

// A new data file, the fixture's ten files and the import's exceptions log
// beside the data file, with matter totals kept as the program keeps them.
class ImportTest : public ::testing::Test {
protected:
    ImportTest() : m_saved(services())
    {
        installPricingServices(services());
        EXPECT_TRUE(log.open(ExceptionsLog::pathFor(file.path())));
        BrevinDeskImport::Callbacks cb;
        cb.breakLoading = [](const QString& q) {
            return ask(QStringLiteral("account"), q, Icon::Question, Button::Yes | Button::No, Button::No)
                   == Button::Yes;
        };
        run = std::make_unique<BrevinDeskImport>(ctx, log, std::move(cb));
        // Each loaded fixture asks about its two missing accounts.
        contacts = counted(ctx.file<Contact>());
        accounts = static_cast<int32_t>(ctx.file<Account>().nextNumber(Account::AccountKey) - 1);
    }
    ~ImportTest() override { services() = m_saved; }

    void load(const ImportPaths& paths = fixturePaths())
    {
        prompts().answer(Button::No);
        prompts().answer(Button::No);
        run->LoadData(paths);
        EXPECT_FALSE(prompts().unansweredLeft());
    }
    void loadAndSave(const ImportOptions& options = {})
    {
        load();
        const Status s = run->SaveData(options);
        ASSERT_TRUE(s.isOk()) << s.message.toStdString();
    }
    QStringList logLines()
    {
        QFile f(log.path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    Matter matterNamed(const QString& name)
    {
        for (const Matter& m : allRows(ctx.file<Matter>()))
            if (m.Matter == name)
                return m;
        ADD_FAILURE() << "no matter " << name.toStdString();
        return {};
    }
    std::optional<Invoice> invoice(int32_t code) { return fetched(ctx.file<Invoice>(), Invoice::InvoiceKey, {code}); }
    std::optional<Income> income(int32_t code) { return fetched(ctx.file<Income>(), Income::IncomeKey, {code}); }

    static int64_t counted(FileManagerBase& fm) { return fm.countRows(nullptr, {}, {}); }

    TempDataFile file = TempDataFile::withDefaults();
    ThreadContext ctx{file.path()};
    ExceptionsLog log;
    std::unique_ptr<BrevinDeskImport> run;
    int64_t contacts = 0;
    int32_t accounts = 0;

private:
    Services m_saved;
};

} // namespace

TEST(ExportFilesTest, FieldTextsReadAsTheOtherProgramWroteThem)
{
    struct Case {
        const char* text;
        std::optional<int32_t> date;
    } dates[] = {
        {"5 Mar 07", DateTime::fromYmd(2007, 3, 5)},
        {"30 Jun 00", DateTime::fromYmd(2000, 6, 30)},
        {"1 Jul 2000", DateTime::fromYmd(2000, 7, 1)},
        {"", 0},
        {"31 Feb 07", std::nullopt},
        {"31 Foo 07", std::nullopt},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(exportDate(QString::fromLatin1(c.text)), c.date);
    }
    // An amount reads exactly or not at all: never as some other amount.
    struct Amount {
        const char* text;
        std::optional<Decimal> value;
    } amounts[] = {
        {"$1,234.50", money("1234.50")},
        {"1234.5", money("1234.50")},
        {"-200", money("-200")},
        {"$-1,000", money("-1000")},
        {"-$12.00", money("-12")},
        {"(12.50)", money("-12.50")},
        {"12.50-", money("-12.50")},
        {" .5 ", money("0.50")},
        {"12.", money("12")},
        {"12.500", money("12.50")}, // zeros past the cents change nothing
        {"", money("0")},
        {"-", money("0")},
        {"1.234,50", std::nullopt}, // a decimal comma
        {"12x", std::nullopt},
        {"12x.00", std::nullopt},
        {"12.345", std::nullopt}, // a part of a cent
        {"1.2.3", std::nullopt},
        {"1,23", std::nullopt}, // a separator that is not between thousands
        {"1234,567", std::nullopt},
        {"1 234", std::nullopt},
        {"--5", std::nullopt},
        {"(-5)", std::nullopt},
        {"$", money("0")},
    };
    for (const Amount& a : amounts) {
        SCOPED_TRACE(a.text);
        EXPECT_EQ(exportAmount(QString::fromLatin1(a.text)), a.value);
    }
    EXPECT_EQ(exportNumber(QStringLiteral("5,001")), 5001);
    EXPECT_EQ(exportNumber(QStringLiteral("12.00")), 12);
    EXPECT_EQ(exportNumber(QStringLiteral("12.5")), std::nullopt);
    EXPECT_EQ(exportNumber(QStringLiteral("99999999999")), std::nullopt);

    // Valid UTF-8 is UTF-8; anything else is Windows-1252.
    EXPECT_EQ(decodeExportText(QByteArray("Zo\xc3\xab \xe2\x80\x93")), QString::fromUtf8("Zoë –"));
    EXPECT_EQ(decodeExportText(QByteArray("Caf\xe9 \x96 \x80")), QString::fromUtf8("Café – €"));
}

// Whatever ends the lines, each is a line; a line of more or fewer fields
// than its layout is refused and named, as is an amount that does not read.
TEST(ExportFilesTest, EveryLineIsReadOrRefusedWhateverItsEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ChequeItems.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("I1\t10.00\tC1\tE1\rI2\t20.00\tC1\tE1\r\nI3\t1.234,50\tC1\tE1\n\r\n"
                "I4\t40.00\tC1\tE1\tspare\rI5\t50.00\tC1\rI6\t60.00\tC1\tE1");
    }
    ExportFileReader r(chequeItemLayout(), path);
    ASSERT_TRUE(r.open());
    QStringList read;
    while (const std::optional<ExportLine> line = r.next())
        read << QStringLiteral("%1:%2").arg(line->number).arg(line->fields.join(u'|'));
    EXPECT_EQ(read, (QStringList{"1:I1|10.00|C1|E1", "2:I2|20.00|C1|E1", "7:I6|60.00|C1|E1"}));
    EXPECT_EQ(r.refused(), (QStringList{
                               "Cheque Item file ChequeItems.txt line 3: ITAMOUNT \"1.234,50\" does not read",
                               "Cheque Item file ChequeItems.txt line 5: 5 fields where the layout has 4",
                               "Cheque Item file ChequeItems.txt line 6: 3 fields where the layout has 4",
                           }));
}

// The ten files as Windows programs save them: "Unicode" (UTF-16 in either
// byte order, with its mark) and UTF-8 with a mark, where the Windows-1252
// "é" of the solicitors' file stays one byte, each read line for line as the
// plain file.
TEST(ExportFilesTest, FilesWithAByteOrderMarkReadAsThePlainFiles)
{
    const std::pair<const char*, const ExportLayout& (*)()> files[] = {{"Solicitors.txt", solicitorLayout},
                                                                       {"Instructors.txt", personLayout},
                                                                       {"Matters.txt", matterLayout},
                                                                       {"Transactions.txt", transactionLayout},
                                                                       {"WIP.txt", wipLayout},
                                                                       {"InvLines.txt", invoiceLineLayout},
                                                                       {"Accounts.txt", accountLayout},
                                                                       {"Cheques.txt", chequeLayout},
                                                                       {"ChequeItems.txt", chequeItemLayout},
                                                                       {"Chronology.txt", chronologyLayout}};
    const auto readAll = [](const ExportLayout& layout, const QString& path) {
        ExportFileReader r(layout, path);
        EXPECT_TRUE(r.open()) << r.errorText().toStdString();
        QStringList read;
        while (const std::optional<ExportLine> line = r.next())
            read << QString::number(line->number) + u':' + line->fields.join(u'|');
        return read + r.refused();
    };
    enum class Saved { Utf16LE, Utf16BE, Utf8Marked };
    for (const Saved saved : {Saved::Utf16LE, Saved::Utf16BE, Saved::Utf8Marked}) {
        QTemporaryDir dir;
        for (const auto& [name, layout] : files) {
            SCOPED_TRACE(std::string(name) + " as " + std::to_string(int(saved)));
            QFile plain(fixture(name));
            ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
            const QByteArray bytes = plain.readAll();
            const QString text = decodeExportText(bytes);
            QByteArray encoded;
            switch (saved) {
            case Saved::Utf16LE:
                encoded = QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
                break;
            case Saved::Utf16BE:
                encoded = QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringEncoder::Utf16BE).encode(text));
                break;
            case Saved::Utf8Marked: encoded = QByteArray("\xEF\xBB\xBF") + bytes; break;
            }
            const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encoded);
            f.close();
            const QStringList expected = readAll(layout(), fixture(name));
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(readAll(layout(), path), expected);
        }
    }
    // The firm of the solicitors' file, "é" and all.
    EXPECT_EQ(decodeExportText("\xEF\xBB\xBF"
                               "10\tCaf\xE9 \xE2\x82\xAC"),
              QString::fromUtf8("10\tCafé €"));
}

// A NUL or another control character inside a field refuses its line, logged.
TEST_F(ImportTest, AControlCharacterInAFieldRefusesItsLine)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    QFile plain(paths.FIRMPATH);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    QByteArray bytes = plain.readAll();
    ASSERT_TRUE(bytes.contains("\"Bligh Lawyers\""));
    bytes.replace("\"Bligh Lawyers\"", QByteArray("\"Bligh\0Lawyers\"", 15));
    bytes.replace("1 George St", "1 George\x01St");
    paths.FIRMPATH = QDir(dir.path()).filePath("Solicitors.txt");
    QFile copy(paths.FIRMPATH);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();

    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains("Solicitor file Solicitors.txt line 1: SOSTREET holds the control character U+0001"))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains("Solicitor file Solicitors.txt line 2: SONAME holds the control character U+0000"))
        << lines.join(u'\n').toStdString();
    // Each matter of those firms is saved without one, and named.
    for (const char* matter : {"Brown v Smith", "Old Matter pre GST"})
        EXPECT_TRUE(lines.contains(QStringLiteral("Matter %1 was saved without its firm: no firm 10 was imported "
                                                  "from the Solicitor file")
                                       .arg(QLatin1String(matter))))
            << matter << "\n"
            << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(
        "Matter Dunn Estate was saved without its firm: no firm 11 was imported from the Solicitor file"));
    EXPECT_EQ(matterNamed(QStringLiteral("Dunn Estate")).FirmCode, 0);
}

// A file whose text contradicts its mark (Windows-1252 behind a UTF-16
// mark, or UTF-16 of the other byte order) is refused by name and nothing
// of it is read; the matters that name its firms are saved without them,
// each named.
TEST_F(ImportTest, AFileWhoseTextContradictsItsMarkIsRefused)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    QFile plain(paths.FIRMPATH);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray bytes = plain.readAll();
    const QString text = decodeExportText(bytes);
    const QByteArray bigEndian = QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* order;
    };
    const Case cases[] = {
        {"Windows-1252", "\xFF\xFE" + bytes, "little-endian"},
        {"Windows-1252, an odd length", "\xFE\xFF" + bytes + "x", "big-endian"},
        {"the other byte order", "\xFF\xFE" + bigEndian, "little-endian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paths.FIRMPATH = QDir(dir.path()).filePath("Solicitors.txt");
        QFile copy(paths.FIRMPATH);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(c.bytes);
        copy.close();
        ExportFileReader r(solicitorLayout(), paths.FIRMPATH);
        EXPECT_FALSE(r.open());
        EXPECT_EQ(r.errorText(), QStringLiteral("it begins with the byte-order mark of UTF-16 (%1) but its text is not "
                                                "UTF-16, so nothing was read from it")
                                     .arg(QLatin1String(c.order)));
        EXPECT_FALSE(r.next());
    }

    prompts().clear();
    load(paths);
    EXPECT_TRUE(run->lists().firms.empty());
    EXPECT_TRUE(prompts().shown().contains("Import Brevin Desk|couldn't open Firm " + paths.FIRMPATH
                                           + " : it begins with the byte-order mark of UTF-16 (little-endian) but "
                                             "its text is not UTF-16, so nothing was read from it"))
        << prompts().shown().join(u'\n').toStdString();
    ASSERT_TRUE(run->SaveData({}).isOk());
    const QStringList lines = logLines();
    for (const char* matter : {"Brown v Smith", "Old Matter pre GST", "Dunn Estate"})
        EXPECT_EQ(lines.filter(QStringLiteral("Matter %1 was saved without its firm").arg(QLatin1String(matter))).size(),
                  1)
            << matter << "\n"
            << lines.join(u'\n').toStdString();
}

// The firms' or instructors' file empty, or cut after its first line: each
// matter whose firm or instructing solicitor did not arrive, and each person
// whose firm did not, is saved without it and named, as is a matter that
// names an instructor the file never held.
struct LeftOutCase {
    const char* name;
    bool instructors;    // the Instructors file, else the Solicitors file
    int keep;            // its lines kept
    QStringList without; // each line the log must hold
};

void PrintTo(const LeftOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedWithoutItsContactTest : public ImportTest, public testing::WithParamInterface<LeftOutCase> {};

TEST_P(SavedWithoutItsContactTest, IsNamedWhateverKeptTheContactOut)
{
    const LeftOutCase& c = GetParam();
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    QString& path = c.instructors ? paths.PERSONPATH : paths.FIRMPATH;
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = plain.readAll().split('\n');
    ASSERT_GT(lines.size(), c.keep + 1);
    path = QDir(dir.path()).filePath(QFileInfo(path).fileName());
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    for (int i = 0; i < c.keep; ++i)
        copy.write(lines[i] + '\n');
    copy.close();

    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());
    const QStringList logged = logLines().filter(QStringLiteral(" was saved without its "));
    QStringList expected = c.without;
    // An instructor code that no file line holds.
    expected << QStringLiteral("Matter Write Off Matter was saved without its instructing solicitor: no instructor "
                               "ZZ was imported from the Instructor file");
    EXPECT_EQ(QSet<QString>(logged.begin(), logged.end()), QSet<QString>(expected.begin(), expected.end()))
        << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.size(), expected.size());
    if (!c.instructors) {
        EXPECT_EQ(matterNamed(QStringLiteral("Dunn Estate")).FirmCode, 0);
        for (const Contact& p : allRows(ctx.file<Contact>()))
            EXPECT_TRUE(p.ContactName != QLatin1String("Carl Dunn") || p.CompanyContactCode == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LeftOut, SavedWithoutItsContactTest,
    testing::Values(
        LeftOutCase{"EmptySolicitors",
                    false,
                    0,
                    {"Matter Brown v Smith was saved without its firm: no firm 10 was imported from the Solicitor file",
                     "Matter Dunn Estate was saved without its firm: no firm 11 was imported from the Solicitor file",
                     "Matter Old Matter pre GST was saved without its firm: no firm 10 was imported from the "
                     "Solicitor file",
                     "Person Zoë Brown was saved without its firm: no firm 10 was imported from the Solicitor file",
                     "Person Carl Dunn was saved without its firm: no firm 11 was imported from the Solicitor file"}},
        LeftOutCase{"ShortSolicitors",
                    false,
                    1,
                    {"Matter Dunn Estate was saved without its firm: no firm 11 was imported from the Solicitor file",
                     "Person Carl Dunn was saved without its firm: no firm 11 was imported from the Solicitor file"}},
        LeftOutCase{"ShortInstructors",
                    true,
                    1,
                    {"Matter Dunn Estate was saved without its instructing solicitor: no instructor CD was imported "
                     "from the Instructor file"}}),
    [](const testing::TestParamInfo<LeftOutCase>& info) { return std::string(info.param.name); });

TEST_F(ImportTest, FullImportWritesWhatTheFilesHold)
{
    loadAndSave();

    // Contacts: the Windows-1252 firm, quotes stripped, persons after the firms.
    std::map<int32_t, Contact> byCode;
    for (const Contact& c : allRows(ctx.file<Contact>()))
        byCode[c.ContactCode] = c;
    const int32_t firm1 = static_cast<int32_t>(contacts) + 1;
    ASSERT_TRUE(byCode.contains(firm1 + 3));
    EXPECT_EQ(byCode[firm1].ContactName, QString::fromUtf8("Café Chambers"));
    EXPECT_EQ(byCode[firm1].ContactType, 1);
    EXPECT_EQ(byCode[firm1 + 1].ContactName, QStringLiteral("Bligh Lawyers"));
    EXPECT_EQ(byCode[firm1 + 2].ContactName, QString::fromUtf8("Zoë Brown"));
    EXPECT_EQ(byCode[firm1 + 2].CompanyContactCode, firm1);
    EXPECT_EQ(byCode[firm1 + 3].CompanyContactCode, firm1 + 1);

    // Matters, the unknown one included, with their instructing persons.
    EXPECT_EQ(allRows(ctx.file<Matter>()).size(), 8u);
    const Matter brown = matterNamed(QStringLiteral("Brown v Smith"));
    EXPECT_EQ(brown.FirmCode, firm1);
    EXPECT_EQ(brown.Reference, QStringLiteral("REF-100"));
    EXPECT_EQ(brown.RatePerHour, money("330"));
    EXPECT_EQ(brown.FEEAGREEMENTDATE, DateTime::fromYmd(2006, 7, 3));
    EXPECT_EQ(brown.GSTType, 1);
    const std::vector<MatterContact> links =
        rowsOf(ctx.file<MatterContact>(), MatterContact::MatterOrderKey, {brown.JobCode});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].PERSONCODE, firm1 + 2);
    EXPECT_TRUE(rowsOf(ctx.file<MatterContact>(), MatterContact::MatterOrderKey,
                       {matterNamed(QStringLiteral("Write Off Matter")).JobCode})
                    .empty());
    const Matter unknown = matterNamed(QStringLiteral("Unknown Matter 1"));

    // Work: after "invoiced up to" only, and the invoiced lines on their invoices.
    std::map<QString, WorkItems> work;
    for (const WorkItems& w : allRows(ctx.file<WorkItems>()))
        work[w.AdditionalText] = w;
    EXPECT_EQ(work.size(), 6u);
    EXPECT_FALSE(work.contains(QStringLiteral("Work on the invoiced-up-to date")));
    struct Item {
        const char* text;
        const char* gst;
        const char* incGst;
        const char* quantity;
        const char* type;
        int32_t invoice;
    } items[] = {
        {"Drafting advice", "30.00", "330.00", "1.50", "H", 0},
        {"Advice before GST", "0.00", "200.00", "1.00", "D", 0},
        {"Fixed fee item", "112.23", "1234.50", "0.00", "F", 0},
        {"Conference", "54.55", "600.00", "0.00", "F", 5001},
        {"Letter of advice", "45.45", "500.00", "0.00", "F", 5001},
        // The fee whose number was taken moved to a new number, its line with it.
        {"Duplicate fee work", "20.00", "220.00", "0.00", "F", 5007},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.text);
        const WorkItems& w = work[QString::fromLatin1(i.text)];
        EXPECT_EQ(w.GST, money(i.gst));
        EXPECT_EQ(w.PriceIncGST, money(i.incGst));
        EXPECT_EQ(w.Price, w.PriceIncGST - w.GST);
        EXPECT_EQ(w.Quantity, money(i.quantity));
        EXPECT_EQ(w.QuantityType, QString::fromLatin1(i.type));
        EXPECT_EQ(w.InvoiceCode, i.invoice);
    }

    // Invoices: GST only from 1 July 2000, the totals without it.
    struct Fee {
        int32_t code;
        const char* total;
        const char* gst;
        const char* paid;
    } fees[] = {
        {4001, "1000.00", "0.00", "1000.00"}, {5001, "1000.00", "100.00", "600.00"}, {5002, "272.73", "27.27", "0.00"},
        {5003, "727.27", "72.73", "800.00"},  {5004, "45.45", "4.55", "0.00"},       {5006, "90.91", "9.09", "100.00"},
        {5007, "200.00", "20.00", "0.00"},
    };
    EXPECT_EQ(allRows(ctx.file<Invoice>()).size(), std::size(fees));
    for (const Fee& f : fees) {
        SCOPED_TRACE(f.code);
        const std::optional<Invoice> inv = invoice(f.code);
        ASSERT_TRUE(inv);
        EXPECT_EQ(inv->InvoiceTotal, money(f.total));
        EXPECT_EQ(inv->GST, money(f.gst));
        EXPECT_EQ(inv->AmountPaid, money(f.paid));
        EXPECT_EQ(inv->AmountOutstanding, inv->InvoiceTotal + inv->GST - inv->AmountPaid);
    }
    EXPECT_EQ(invoice(5006)->JobCode, unknown.JobCode);

    // Receipts and the write-off, allocated to their matters' invoices.
    struct Receipt {
        int32_t code;
        const char* cls;
        const char* amount;
        const char* gst;
    } receipts[] = {
        {7001, "Receipt", "545.45", "54.55"},   {7002, "Receipt", "1500.00", "0.00"},
        {7003, "Write Off", "181.82", "18.18"}, {7004, "Receipt", "545.45", "54.55"},
        {7005, "Receipt", "90.91", "9.09"},
    };
    for (const Receipt& r : receipts) {
        SCOPED_TRACE(r.code);
        const std::optional<Income> i = income(r.code);
        ASSERT_TRUE(i);
        EXPECT_EQ(i->IncomeClass, QString::fromLatin1(r.cls));
        EXPECT_EQ(i->IncomeType, QStringLiteral("Cheque"));
        EXPECT_EQ(i->Amount, money(r.amount));
        EXPECT_EQ(i->GST, money(r.gst));
    }
    EXPECT_EQ(income(7001)->FirmCode, firm1);
    // The receipt larger than its matter's invoices leaves the rest as a credit.
    const std::vector<ReceiptAllocation> credit =
        rowsOf(ctx.file<ReceiptAllocation>(), ReceiptAllocation::ReceiptAllocationKey, {7002});
    ASSERT_EQ(credit.size(), 2u);
    EXPECT_EQ(credit[0].InvoiceCode, 4001);
    EXPECT_EQ(credit[0].Amount, money("1000"));
    EXPECT_EQ(credit[1].InvoiceCode, 0);
    EXPECT_EQ(credit[1].JobCode, matterNamed(QStringLiteral("Old Matter pre GST")).JobCode);
    EXPECT_EQ(credit[1].Amount, money("500"));

    // Cheque items: expenses and income by flag and sign, income numbered
    // above the receipts, each missing account with a temporary account of its own.
    const std::vector<Expenditure> expenses = allRows(ctx.file<Expenditure>());
    ASSERT_EQ(expenses.size(), 1u);
    EXPECT_EQ(expenses[0].Amount, money("1000"));
    EXPECT_EQ(expenses[0].GST, money("100"));
    EXPECT_EQ(expenses[0].Payee, QStringLiteral("Landlord Pty Ltd"));
    EXPECT_EQ(expenses[0].ChequeNo, 101);
    std::map<int32_t, Income> other;
    for (const Income& i : allRows(ctx.file<Income>()))
        if (i.IncomeClass == QLatin1String("Income"))
            other[i.IncomeCode] = i;
    ASSERT_EQ(other.size(), 5u);
    EXPECT_EQ(other.begin()->first, 7006);
    EXPECT_EQ(other[7006].Amount, money("50"));
    const int32_t temp9 = accounts + 3, temp8 = accounts + 4;
    EXPECT_EQ(other[7008].IncomeAccountCode, temp9);
    EXPECT_EQ(other[7009].IncomeAccountCode, temp8);
    EXPECT_EQ(other[7010].IncomeAccountCode, temp9);
    const std::optional<Account> temp = fetched(ctx.file<Account>(), Account::AccountKey, {temp8});
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->AccountName, QStringLiteral("Temporary Account"));
    EXPECT_EQ(temp->AccountClass, QStringLiteral("5"));
    EXPECT_EQ(temp->AccountNumber, Picture(u"@N04").format(int64_t{temp8}).trimmed());

    // Chronology: topic and page number cut, privileged in any case, the
    // entry of no matter refused.
    const std::vector<Chronology> chrono =
        rowsOf(ctx.file<Chronology>(), Chronology::ChronologyDateKey, {brown.JobCode});
    ASSERT_EQ(chrono.size(), 2u);
    EXPECT_EQ(chrono[0].Topic, QStringLiteral("Liability and quantu"));
    EXPECT_EQ(chrono[0].BriefPageNo, QStringLiteral("12345"));
    EXPECT_EQ(chrono[0].Privileged, 1);
    EXPECT_EQ(chrono[1].Privileged, 0);
    EXPECT_EQ(allRows(ctx.file<Chronology>()).size(), 3u);

    // The journal holds what was imported, and the matters their totals.
    EXPECT_FALSE(allRows(ctx.file<Journal>()).empty());
    const Matter totals = matterNamed(QStringLiteral("Brown v Smith"));
    EXPECT_EQ(totals.InvoicedValue, money("1100"));
    EXPECT_EQ(totals.ReceivedValue, money("600"));
    EXPECT_EQ(totals.UNBILLEDVALUE, money("330"));
    EXPECT_EQ(totals.Active, 0); // nothing of 2006 is recent
}

TEST_F(ImportTest, ExceptionsLogListsEveryRowLeftOut)
{
    loadAndSave();
    const QString brownCode = QString::number(matterNamed(QStringLiteral("Unknown Matter 1")).JobCode);
    const QStringList expected{
        QStringLiteral("No matter for invoice. Matter created. Unknown Matter 1 : 999 : 1 : ") + brownCode,
        QStringLiteral("Transaction file Transactions.txt line 13: TRAMOUNT \"12x.00\" does not read"),
        QStringLiteral("Transaction file Transactions.txt line 14: 3 fields where the layout has 10"),
        QStringLiteral("WIP not Added"),
        QStringLiteral("Date\tAmount\tDetail\tReason\tMatter"),
        QStringLiteral("5 Jun 07\t55.00\tOrphan work\tNo Matter"),
        QStringLiteral("WIP file WIP.txt line 5: WIDATE \"31 Foo 07\" does not read"),
        QStringLiteral("WIP file WIP.txt line 6: 3 fields where the layout has 11"),
        QStringLiteral("20 Aug 06\t600.00\tReceipt line\tNo Invoice for transaction T2"),
        QStringLiteral("1 Jan 07\t10.00\tNo such transaction\tNo Invoice for transaction T99"),
        QStringLiteral("coulnt locate cheque 77"),
        QStringLiteral("Fee 5001 of transaction T9 was saved as invoice 5007: another invoice has its number"),
        // The one instructor code no line of the Instructors file holds.
        QStringLiteral("Matter Write Off Matter was saved without its instructing solicitor: no instructor ZZ was "
                       "imported from the Instructor file"),
        QStringLiteral("Matters out of balance\tMatter\tBD Value\tZARN Value\tDifference"),
        QStringLiteral("\tCredit Matter\t$0.00\t$300.00\t") + Picture(u"@N$-17.2").format(money("-300")),
        QStringLiteral("\tDunn Estate\t$1,000.00\t$0.00\t") + Picture(u"@N$-17.2").format(money("1000")),
        QStringLiteral("Unallocated Receipts"),
        QStringLiteral("Receipt ID\tReason\tAmount\tMatter"),
        QStringLiteral("7002\tcreate credit receipt\t500.00\t1/04/99\tOld Matter pre GST"),
        QStringLiteral("Bad Cheque  : 10.00"),
        QStringLiteral("Bad Cheque X : 12.00"),
    };
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), expected.size() + 1) << lines.join(u'\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    // The chronology entry of no matter is refused by the data file, with its reason.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Couldn't add chrono : "))
                && lines.last().contains(QStringLiteral(" : ")))
        << lines.last().toStdString();
    EXPECT_EQ(lines.size(), expected.size() + 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(log.entries(), 17);
}

// A transaction line given again is saved once, a fee whose number another
// has is saved under a new one, and a code or sequence given twice keeps
// both records: each is named in the log.
TEST_F(ImportTest, RepeatsAndClashesAreNamed)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    // A copy of the file with its line `n` given again, `from` changed to `to`.
    const auto again = [&dir](QString& path, int n, const QByteArray& from, const QByteArray& to) {
        QFile plain(path);
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        const QByteArray bytes = plain.readAll();
        QByteArray line = bytes.split('\n').at(n - 1);
        ASSERT_TRUE(line.contains(from));
        line.replace(from, to);
        path = QDir(dir.path()).filePath(QFileInfo(path).fileName());
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes + line + '\n');
    };
    again(paths.FEESPATH, 1, "T1", "T1");
    again(paths.MATTERFILE, 1, "Brown v Smith", "Second Brown");
    again(paths.FIRMPATH, 2, "\"Bligh Lawyers\"", "Bligh Again");
    // Lines given again whole: a second copy of the same record.
    again(paths.TIMESHEETPATH, 2, "W2", "W2");
    again(paths.TIMESHEETPATH2, 1, "L1", "L1");
    again(paths.ITEMSPATH, 1, "I1", "I1");
    again(paths.CHEQUEPATH, 1, "Landlord", "Landlord");
    again(paths.ACCOUNTPATH, 1, "Office Rent", "Office Rent");
    again(paths.CHRONOLOGYPATH, 1, "Second event", "Second event");
    again(paths.FIRMPATH, 1, "George St", "George St");
    again(paths.PERSONPATH, 1, "Brown", "Brown");
    again(paths.MATTERFILE, 2, "Dunn Estate", "Dunn Estate");
    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());

    const QStringList lines = logLines();
    for (const char* named :
         {"Transaction T1: line 15 repeats line 1 and was left out",
          "Fee 5001 of transaction T9 was saved as invoice 5007: another invoice has its number",
          "Matter sequence 100 is given twice (Brown v Smith and Second Brown): both were saved, and transactions, "
          "work and chronology of that sequence go to Brown v Smith",
          "Solicitor code 11 is given twice (Bligh Lawyers and Bligh Again): both were saved, and matters and "
          "instructors of that code are linked to Bligh Lawyers",
          "1 Aug 06\t330.00\tDrafting advice\tWork W2: line 8 repeats line 2 and was left out",
          "10 Aug 06\t600.00\tConference\tInvoice line L1: line 6 repeats line 1 and was left out",
          "Cheque item I1 of 1100.00 on cheque 1: line 12 repeats line 1 and was left out",
          "Cheque 1: line 6 repeats line 1 and was left out", "Account 1: line 3 repeats line 1 and was left out",
          "Chronology entry 2 of matter 100: line 5 repeats line 1 and was left out",
          "Solicitor code 10: line 4 repeats line 1 and was left out",
          "Instructor code AB: line 3 repeats line 1 and was left out",
          "Matter sequence 101: line 9 repeats line 2 and was left out"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(named))) << named << "\n" << lines.join(u'\n').toStdString();
    // Each saved once, and the totals those that were kept make.
    const Matter brown = matterNamed(QStringLiteral("Brown v Smith"));
    EXPECT_EQ(brown.UNBILLEDVALUE, money("330"));
    Decimal onInvoice(0, 2);
    int drafting = 0;
    for (const WorkItems& w : allRows(ctx.file<WorkItems>())) {
        drafting += w.AdditionalText == QLatin1String("Drafting advice") ? 1 : 0;
        if (w.InvoiceCode == 5001)
            onInvoice += w.PriceIncGST;
    }
    EXPECT_EQ(drafting, 1);
    EXPECT_EQ(onInvoice, invoice(5001)->InvoiceTotal + invoice(5001)->GST);
    EXPECT_EQ(allRows(ctx.file<Chronology>()).size(), 3u);
    int dunn = 0, rent = 0;
    for (const Matter& m : allRows(ctx.file<Matter>()))
        dunn += m.Matter == QLatin1String("Dunn Estate") ? 1 : 0;
    for (const Account& a : allRows(ctx.file<Account>()))
        rent += a.AccountName == QLatin1String("Office Rent") ? 1 : 0;
    EXPECT_EQ(dunn, 1);
    EXPECT_EQ(rent, 1);
    Decimal rentPaid(0, 2);
    for (const Expenditure& e : allRows(ctx.file<Expenditure>()))
        if (e.Payee.startsWith(QLatin1String("Landlord")))
            rentPaid += e.Amount + e.GST;
    EXPECT_EQ(rentPaid, money("1100"));
    // The fee of T1 once, under its own number; T9's under the next free one.
    EXPECT_EQ(allRows(ctx.file<Invoice>()).size(), 7u);
    EXPECT_EQ(invoice(5001)->JobCode, matterNamed(QStringLiteral("Brown v Smith")).JobCode);
    EXPECT_EQ(invoice(5001)->InvoiceTotal, money("1000"));
    EXPECT_EQ(invoice(5007)->JobCode, matterNamed(QStringLiteral("Duplicate Fee Matter")).JobCode);
    EXPECT_NE(matterNamed(QStringLiteral("Second Brown")).JobCode, 0);
}

// A copy of the fixture file at `path` in `dir` with `extra` lines after its
// own (or in their place when `replace`); `path` then names the copy.
void withLines(const QTemporaryDir& dir, QString& path, const QByteArray& extra, bool replace = false)
{
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray own = replace ? QByteArray() : plain.readAll();
    path = QDir(dir.path()).filePath(QFileInfo(path).fileName());
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(own + extra);
}

// Work, invoice lines, cheque items and chronology entries are found by no
// sequence of their own: lines that share one but differ are each saved, and
// only a line repeated whole is left out.
TEST_F(ImportTest, LinesSharingASequenceNothingReadsAreEachSaved)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    // A hundred lines of unbilled work on Brown v Smith, every sequence "0".
    QByteArray wip;
    int64_t cents = 0;
    const int32_t after = DateTime::fromYmd(2006, 8, 1);
    for (int i = 0; i < 100; ++i) {
        const int64_t c = 10000 + int64_t(i) * 713;
        cents += c;
        wip += QStringLiteral("0\t%1\tWork item %2\t%3.%4\t\t\t\t\t1\tH\t100\r\n")
                   .arg(Picture(u"@D7").format(int64_t{after + i}).trimmed())
                   .arg(i)
                   .arg(c / 100)
                   .arg(c % 100, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    // And the eighth given again whole.
    wip += wip.split('\n').at(7) + '\n';
    withLines(dir, paths.TIMESHEETPATH, wip, true);
    withLines(dir, paths.TIMESHEETPATH2, "L1\tSearch fee\t77.00\t11 Aug 06\t\tT1\r\n");
    withLines(dir, paths.ITEMSPATH, "I1\t77.00\t1\t1\r\n");
    withLines(dir, paths.CHRONOLOGYPATH, "2\t3 Aug 06\tThird event\t\t\t\t\t\t\t100\r\n");
    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());

    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(QStringLiteral("repeats line")),
              QStringList{Picture(u"@D7").format(int64_t{after + 7}).trimmed()
                          + QStringLiteral("\t149.91\tWork item 7\tWork 0: line 101 repeats line 8 and was left out")})
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("given twice")).isEmpty()) << lines.join(u'\n').toStdString();
    // Every line kept: the totals are those of the files.
    EXPECT_EQ(matterNamed(QStringLiteral("Brown v Smith")).UNBILLEDVALUE, Decimal(cents, 2));
    Decimal onInvoice(0, 2);
    for (const WorkItems& w : allRows(ctx.file<WorkItems>()))
        if (w.InvoiceCode == 5001)
            onInvoice += w.PriceIncGST;
    EXPECT_EQ(onInvoice, money("1177"));
    Decimal rentPaid(0, 2);
    for (const Expenditure& e : allRows(ctx.file<Expenditure>()))
        if (e.Payee.startsWith(QLatin1String("Landlord")))
            rentPaid += e.Amount + e.GST;
    EXPECT_EQ(rentPaid, money("1177"));
    QStringList events;
    for (const Chronology& c : allRows(ctx.file<Chronology>()))
        events << c.AdditionalText;
    EXPECT_TRUE(events.contains(QStringLiteral("Second event")) && events.contains(QStringLiteral("Third event")))
        << events.join(u',').toStdString();
}

// A line equal to another in every field the import reads is a repeat
// whatever it holds in the fields nothing reads: saved, it would bill the
// same fee or work twice. It is named with the fields it differs in. A line
// numbered apart by its own sequence is another record, however alike.
TEST_F(ImportTest, ALineDifferingOnlyInFieldsNothingReadsIsARepeat)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    withLines(dir, paths.FEESPATH, "T1\t15 Aug 06\t1,100.00\tN\t100\t5001\t\t\t\t100.00\r\n");
    withLines(dir, paths.TIMESHEETPATH,
              "W2\t1 Aug 06\tDrafting advice\t330.00\t\tJS\t\t\t1.5\tH\t100\r\n"
              "W9\t1 Aug 06\tDrafting advice\t330.00\t\t\t\t\t1.5\tH\t100\r\n");
    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());

    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(QStringLiteral("repeats line")),
              (QStringList{QStringLiteral("Transaction T1: line 15 repeats line 1 in every field the import reads (it "
                                          "differs only in TRGST) and was left out"),
                           QStringLiteral("1 Aug 06\t330.00\tDrafting advice\tWork W2: line 8 repeats line 2 in every "
                                          "field the import reads (it differs only in WIFEEARNER) and was left out")}))
        << lines.join(u'\n').toStdString();
    // One invoice of the fee, the work of W2 once and of W9 on its own, and
    // the matter in balance.
    const Matter brown = matterNamed(QStringLiteral("Brown v Smith"));
    int fees = 0;
    for (const Invoice& i : allRows(ctx.file<Invoice>()))
        fees += i.JobCode == brown.JobCode ? 1 : 0;
    EXPECT_EQ(fees, 1);
    EXPECT_EQ(brown.UNBILLEDVALUE, money("660"));
    EXPECT_TRUE(lines.filter(QStringLiteral("\tBrown v Smith\t")).isEmpty()) << lines.join(u'\n').toStdString();
}

// A transaction, account or cheque sequence is what other lines name: a
// second line of it with other values is kept, and the clash is named with
// what each line holds and which of them the other lines reach.
TEST_F(ImportTest, ASequenceOtherLinesNameGivenTwiceIsNamedWithWhatEachHolds)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    withLines(dir, paths.FEESPATH, "T3\t2 Feb 07\t45.00\tN\t102\t5008\t\t\t\t\r\n");
    withLines(dir, paths.ACCOUNTPATH, "1\t6-150\tStorage\tP\t0\r\n");
    withLines(dir, paths.CHEQUEPATH, "1\t109\t11 Jan 07\tOther Landlord\t\tC\tFebruary rent\t\r\n");
    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());

    const QStringList lines = logLines();
    for (const char* named :
         {"Transaction T3 is given twice (fee 5002 of 300.00 dated 1 Feb 07 and fee 5008 of 45.00 dated 2 Feb 07): "
          "both were saved, and invoice lines of that sequence go to the fee 5002 of 300.00 dated 1 Feb 07",
          "Account sequence 1 is given twice (6-100 Office Rent and 6-150 Storage): both were saved, and cheque items "
          "of that sequence are charged to 6-100 Office Rent",
          "Cheque sequence 1 is given twice (cheque 101 to Landlord Pty Ltd dated 10 Jan 07 and cheque 109 to Other "
          "Landlord dated 11 Jan 07): the items of that sequence are taken as of cheque 101 to Landlord Pty Ltd dated "
          "10 Jan 07"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(named))) << named << "\n" << lines.join(u'\n').toStdString();
    ASSERT_TRUE(invoice(5008).has_value());
    EXPECT_EQ(invoice(5008)->JobCode, matterNamed(QStringLiteral("Credit Matter")).JobCode);
    EXPECT_EQ(invoice(5008)->InvoiceTotal + invoice(5008)->GST, money("45"));
    int32_t rent = 0, storage = 0;
    for (const Account& a : allRows(ctx.file<Account>())) {
        rent = a.AccountName == QLatin1String("Office Rent") ? a.AccountCode : rent;
        storage = a.AccountName == QLatin1String("Storage") ? a.AccountCode : storage;
    }
    EXPECT_NE(storage, 0);
    for (const Expenditure& e : allRows(ctx.file<Expenditure>()))
        if (e.Note == QLatin1String("January rent") || e.Payee.contains(QLatin1String("Landlord"))) {
            EXPECT_EQ(e.Payee, QStringLiteral("Landlord Pty Ltd"));
            EXPECT_EQ(e.ExpenseAccountCode, rent);
        }
}

// A solicitor code is a number however the file writes it ("0010", " 11"),
// and a matter's firm code of 0 names no firm, as a blank one does not.
TEST_F(ImportTest, FirmCodesAreReadAsNumbers)
{
    QTemporaryDir dir;
    ImportPaths paths = fixturePaths();
    const auto edited = [&dir](QString& path, const QList<std::pair<QByteArray, QByteArray>>& changes) {
        QFile plain(path);
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        QByteArray bytes = plain.readAll();
        for (const auto& [from, to] : changes) {
            ASSERT_TRUE(bytes.contains(from)) << from.toStdString();
            bytes.replace(from, to);
        }
        path = QDir(dir.path()).filePath(QFileInfo(path).fileName());
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
    };
    edited(paths.FIRMPATH, {{"10\t\t", "0010\t\t"}, {"11\t\t", " 11\t\t"}});
    edited(paths.MATTERFILE, {{"Credit Matter\t\t0\t", "Credit Matter\t\t0\t0"}});
    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.filter(QStringLiteral("was saved without its firm")).isEmpty())
        << lines.join(u'\n').toStdString();
    EXPECT_NE(matterNamed(QStringLiteral("Brown v Smith")).FirmCode, 0);
    EXPECT_NE(matterNamed(QStringLiteral("Dunn Estate")).FirmCode, 0);
    EXPECT_NE(matterNamed(QStringLiteral("Brown v Smith")).FirmCode,
              matterNamed(QStringLiteral("Dunn Estate")).FirmCode);
    EXPECT_EQ(matterNamed(QStringLiteral("Credit Matter")).FirmCode, 0);
}

TEST_F(ImportTest, TaxFollowsTheOptionAndTheDate)
{
    loadAndSave({.INCGST = false});
    // Exclusive: the GST on top, the invoice total the imported amount.
    EXPECT_EQ(invoice(5001)->InvoiceTotal, money("1100"));
    EXPECT_EQ(invoice(5001)->GST, money("110"));
    EXPECT_EQ(invoice(4001)->GST, money("0"));
    // A receipt is grossed up from 1 July 2000 on, and not before.
    EXPECT_EQ(income(7001)->Amount + income(7001)->GST, money("660"));
    EXPECT_EQ(income(7002)->Amount, money("1500"));
    EXPECT_EQ(matterNamed(QStringLiteral("Brown v Smith")).GSTType, 0);
}

TEST_F(ImportTest, BalanceDifferencesBecomeInvoicesAndReceipts)
{
    loadAndSave({.CREATEINVSFORBALANCEDIFFS = true});
    // Dunn Estate shows 1,000.00 owing and has no transactions: an invoice
    // above the highest fee number; the duplicate fee moves above that.
    const std::optional<Invoice> made = invoice(5007);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->JobCode, matterNamed(QStringLiteral("Dunn Estate")).JobCode);
    EXPECT_EQ(made->InvoiceTotal, money("909.09"));
    EXPECT_EQ(made->GST, money("90.91"));
    EXPECT_EQ(made->InvoiceDate, DateTime::fromYmd(2005, 3, 1));
    EXPECT_EQ(invoice(5008)->InvoiceTotal, money("200"));
    // Credit Matter's fees exceed what it owes: a receipt that pays them.
    const std::optional<Income> receipt = income(7006);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->Amount + receipt->GST, money("300"));
    EXPECT_EQ(invoice(5002)->AmountPaid, money("300"));

    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Matters out of balance\tMatter\tCreated what\tBD Value\tZARN Value\tInvoice Created Value ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\tDunn Estate\tInvoice Created : 00005007\t$1,000.00\t$0.00\t")
                               + Picture(u"@N$-17.2").format(money("1000"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("\tCredit Matter\tReceipt Created\t$0.00\t$300.00\t")
                               + Picture(u"@N$-17.2").format(money("-300"))));
}

TEST_F(ImportTest, MattersOutOfBalanceCanBeKeptOut)
{
    loadAndSave({.DONTIMPORTOUTOFBALANCEMATTERS = true, .CREATEINVSFORBALANCEDIFFS = true});
    for (const Matter& m : allRows(ctx.file<Matter>()))
        EXPECT_TRUE(m.Matter != QLatin1String("Dunn Estate") && m.Matter != QLatin1String("Credit Matter"));
    // No invoice or receipt is made for a matter that is not there.
    for (const Invoice& i : allRows(ctx.file<Invoice>()))
        EXPECT_NE(i.Comment.left(50), QStringLiteral("Imported from Brevin Desk - Generated Invoice due"));
    EXPECT_FALSE(invoice(5002));
    int receipts = 0;
    for (const Income& i : allRows(ctx.file<Income>()))
        receipts += i.IncomeClass == QLatin1String("Receipt") ? 1 : 0;
    EXPECT_EQ(receipts, 4);     // 7001, 7002, 7004 and 7005: none made for Credit Matter
    EXPECT_TRUE(invoice(5007)); // the duplicate fee still moves above the highest

    const QStringList lines = logLines();
    const qsizetype at = lines.indexOf(QStringLiteral("Matters not imported due to imbalance "));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], QStringLiteral("Credit Matter"));
    EXPECT_EQ(lines[at + 2], QStringLiteral("Dunn Estate"));
    // Every skipped row of them is named too: Dunn Estate's chronology entry,
    // Credit Matter's fee.
    EXPECT_EQ(lines.count(QStringLiteral("Credit Matter")), 2);
    EXPECT_EQ(lines.count(QStringLiteral("Dunn Estate")), 2); // the matter and its chronology entry
    EXPECT_TRUE(lines.contains(QStringLiteral("\tDunn Estate\tNothing created: matter not imported\t$1,000.00\t$0.00\t")
                               + Picture(u"@N$-17.2").format(money("1000"))));
}

TEST_F(ImportTest, ContactsAndMattersOnly)
{
    loadAndSave({.CONTACTSONLY = true});
    EXPECT_EQ(allRows(ctx.file<Matter>()).size(), 8u);
    EXPECT_EQ(counted(ctx.file<Contact>()), contacts + 4);
    // Only the unbilled work; nothing of money, accounts or chronology.
    EXPECT_EQ(allRows(ctx.file<WorkItems>()).size(), 3u);
    EXPECT_TRUE(allRows(ctx.file<Invoice>()).empty());
    EXPECT_TRUE(allRows(ctx.file<Income>()).empty());
    EXPECT_TRUE(allRows(ctx.file<Expenditure>()).empty());
    EXPECT_TRUE(allRows(ctx.file<Chronology>()).empty());
    EXPECT_TRUE(allRows(ctx.file<Journal>()).empty());
    EXPECT_EQ(ctx.file<Account>().nextNumber(Account::AccountKey) - 1, accounts);
    EXPECT_EQ(matterNamed(QStringLiteral("Brown v Smith")).UNBILLEDVALUE, money("330"));
}

TEST_F(ImportTest, ActiveMattersFollowTheOffset)
{
    // A copy of the WIP file with work of ten days ago and of next week.
    const QString wip = file.folder() + QStringLiteral("WIP.txt");
    ASSERT_TRUE(QFile::copy(fixture("WIP.txt"), wip));
    QFile f(wip);
    ASSERT_TRUE(f.open(QIODevice::Append));
    const Picture d7(u"@D7");
    const auto line = [&](const char* seq, int days, const char* maseq) -> QByteArray {
        return (seq + ("\t" + d7.format(int64_t{DateTime::today() + days}).trimmed().toUtf8())
                + "\tRecent\t10.00\t\t\t\t\t\t\t" + maseq + "\r\n");
    };
    f.write(line("W9", -10, "106"));
    f.write(line("W10", 5, "102"));
    f.close();
    ImportPaths paths = fixturePaths();
    paths.TIMESHEETPATH = wip;
    load(paths);
    ASSERT_TRUE(run->SaveData({}).isOk());
    EXPECT_EQ(matterNamed(QStringLiteral("Bad Line Matter")).Active, 1);
    EXPECT_EQ(matterNamed(QStringLiteral("Credit Matter")).Active, 1);
    EXPECT_EQ(matterNamed(QStringLiteral("Brown v Smith")).Active, 0);

    ASSERT_TRUE(run->SetActiveMatters(0).isOk());
    EXPECT_EQ(matterNamed(QStringLiteral("Bad Line Matter")).Active, 0);
    EXPECT_EQ(matterNamed(QStringLiteral("Credit Matter")).Active, 1);
}

TEST_F(ImportTest, MattersSharingTheirNamesStartGetShortNamesOfTheirOwn)
{
    // 101 matters whose first 28 characters are the same.
    const QString matters = file.folder() + QStringLiteral("Matters.txt");
    QFile f(matters);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 101; ++i) {
        QStringList fields(45);
        fields[0] = QString::number(i + 1);
        fields[3] = QStringLiteral("Commonwealth Bank of Australia v Party %1").arg(i);
        f.write(fields.join(u'\t').toUtf8() + "\r\n");
    }
    f.close();
    ImportPaths paths;
    paths.MATTERFILE = matters;
    run->LoadData(paths); // the other files are not there: each says so
    ASSERT_TRUE(run->SaveData({.CONTACTSONLY = true}).isOk());
    QSet<QString> names;
    for (const Matter& m : allRows(ctx.file<Matter>()))
        names.insert(m.ShortName);
    EXPECT_EQ(names.size(), 101);
    EXPECT_TRUE(names.contains(QStringLiteral("Commonwealth Bank of Australia")));
    EXPECT_TRUE(names.contains(QStringLiteral("Commonwealth Bank of Austra100")));
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("couldn't open ")).size(), 9);
}

TEST_F(ImportTest, ASecondLoadReplacesTheLists)
{
    load();
    const ImportLists first = run->lists();
    load();
    const ImportLists& second = run->lists();
    EXPECT_EQ(second.matters.size(), first.matters.size());
    EXPECT_EQ(second.transactions.size(), first.transactions.size());
    EXPECT_EQ(second.work.size(), first.work.size());
    EXPECT_EQ(second.accounts.size(), first.accounts.size());
    for (size_t i = 0; i < first.matters.size(); ++i)
        EXPECT_EQ(second.matters[i].MATTERCODE, first.matters[i].MATTERCODE);
    EXPECT_EQ(first.matters.size(), 8u);
    EXPECT_EQ(first.transactions.size(), 12u);
}

TEST_F(ImportTest, AnsweringYesStopsTheChequeItems)
{
    prompts().answer(Button::Yes);
    run->LoadData(fixturePaths());
    EXPECT_FALSE(prompts().unansweredLeft());
    // Items before the first missing account stay; the rest are not read.
    EXPECT_EQ(run->lists().items.size(), 4u);
    EXPECT_EQ(run->lists().chronos.size(), 4u); // the later files still load
}

TEST_F(ImportTest, AFileThatCannotBeOpenedStopsOnlyItsOwnLoad)
{
    ImportPaths paths = fixturePaths();
    paths.MATTERFILE = file.folder() + QStringLiteral("missing.txt");
    load(paths);
    ASSERT_FALSE(prompts().shown().filter(QStringLiteral("couldn't open Matter ")).isEmpty());
    EXPECT_TRUE(prompts().shown().filter(QStringLiteral("couldn't open Matter "))[0].contains(paths.MATTERFILE));
    // Each matter sequence of the transactions becomes one unknown matter.
    EXPECT_EQ(run->lists().matters.size(), 6u);
    EXPECT_EQ(run->lists().firms.size(), 2u);
}

TEST_F(ImportTest, WorkOfAWriteOffIsRemovedAndLogged)
{
    // Work charged to number 9001, which is no invoice but a write-off.
    Matter m = ctx.file<Matter>().prime();
    m.JobCode = 50;
    m.ShortName = m.Matter = QStringLiteral("Written off");
    ASSERT_TRUE(ctx.file<Matter>().insert(m).isOk());
    Income w;
    w.IncomeCode = 9001;
    w.IncomeClass = QStringLiteral("Write Off");
    w.IncomeType = QStringLiteral("Cheque");
    w.IncomeDate = DateTime::fromYmd(2007, 1, 1);
    ASSERT_TRUE(ctx.file<Income>().insert(w).isOk());
    for (int32_t invoiceCode : {9001, 9002}) {
        WorkItems1 item;
        item.JobCode = 50;
        item.ItemType = 1;
        item.QuantityType = QStringLiteral("F");
        item.ItemDate = DateTime::fromYmd(2006, 12, 1);
        item.PriceIncGST = money("110");
        item.InvoiceCode = invoiceCode;
        item.AdditionalText = QStringLiteral("Charged");
        ASSERT_TRUE(ctx.file<WorkItems1>().insert(item).isOk());
    }
    ASSERT_TRUE(run->RemoveWriteOffWIP().isOk());
    const std::vector<WorkItems> left = allRows(ctx.file<WorkItems>());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].InvoiceCode, 9002); // no income of that number: not a write-off
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("invoice 9001 was not imported")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t1/12/06\t110.00\tCharged"))) << lines[0].toStdString();
}

TEST(ExceptionsLogTest, IsMadeAnewAndNeverThroughALink)
{
    const TempDataFile file = TempDataFile::schemaOnly();
    const QString path = ExceptionsLog::pathFor(file.path());
    EXPECT_EQ(path, file.folder() + QStringLiteral("Exceptions.txt"));
    const QString elsewhere = file.folder() + QStringLiteral("elsewhere.txt");
    {
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("keep me");
    }
    ASSERT_TRUE(QFile::link(elsewhere, path));
    ExceptionsLog log;
    ASSERT_TRUE(log.open(path)) << log.errorText().toStdString();
    log.header(QStringLiteral("Head\r\nA\tB"));
    log.entry(QStringLiteral("row"));
    log.close();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile written(path), target(elsewhere);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("Head\r\nA\tB\r\nrow\r\n"));
    EXPECT_EQ(target.readAll(), QByteArray("keep me"));
    EXPECT_EQ(log.entries(), 1);

    // Opened again, the old entries are gone.
    ASSERT_TRUE(log.open(path));
    log.close();
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

} // namespace zarn::test
