// The 23 contact names the contact synchronisation reads, for every contact
// of a made practice (20,000 at the default size) written as vCards by the
// control's own writer and put on a CardDAV server on loopback: a walk of the
// contacts with GetFirstItem/GetNextItem and the 23 GetContactProperty calls
// each, timed from the first read to the last, beside the same 23 look-ups on
// the same cards read from the control's mirror file in the walk's order (one
// statement) and parsed once each by the vCard reader alone, in turns in the
// same run; prints the ratio. Both walks must read the same values.
//
//     build/bin/zarn_bench_contact_properties [data-file [how-many]]

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/StoreControl.h"
#include "office-control/outlook/ContactProperties.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/VCard.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"

using namespace zarn;
using automation::Value;
namespace outlook = zarn::office::outlook;

namespace {

const QString kUser = QStringLiteral("bench"), kPassword = QStringLiteral("bench-pass");

// What the contact synchronisation reads of an item (its values and the engine's two).
const char* const kNames[] = {"EntryID",
                              "Folder",
                              "FullName",
                              "Nickname",
                              "CompanyName",
                              "JobTitle",
                              "BusinessAddressStreet",
                              "BusinessAddressCity",
                              "BusinessAddressState",
                              "BusinessAddressPostalCode",
                              "OtherAddressStreet",
                              "OtherAddressCity",
                              "OtherAddressState",
                              "OtherAddressPostalCode",
                              "BusinessTelephoneNumber",
                              "HomeTelephoneNumber",
                              "BusinessFaxNumber",
                              "OtherFaxNumber",
                              "MobileTelephoneNumber",
                              "Email1Address",
                              "WebPage",
                              "GovernmentIDNumber",
                              "Body"};

// The practice's contacts as the synchronisation writes them.
QList<QByteArray> cards(const QString& dataFile)
{
    QList<QByteArray> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dataFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT f.\"ContactName\", f.\"Salutation\", c.\"ContactName\", f.\"Title\", f.\"Address1\","
        " f.\"Address2\", f.\"Suburb\", f.\"State\", f.\"Postcode\", f.\"PostalAddress1\","
        " f.\"PostalAddress2\", f.\"POSTALSUBURB\", f.\"PostalState\", f.\"PostalPostcode\", f.\"Phone\","
        " f.\"Phone2\", f.\"Fax\", f.\"FAX2\", f.\"Mobile\", f.\"Email\", f.\"WebAddress\", f.\"ACN\","
        " f.\"Notes\" FROM \"Firm\" f LEFT JOIN \"Firm\" c ON c.\"ContactCode\" = f.\"CompanyContactCode\""
        " AND f.\"CompanyContactCode\" > 0",
        -1, &st, nullptr);
    auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QList<QByteArray> lines = outlook::vcard::unfold(outlook::Item::blank(outlook::Kind::Contact, uid));
        const std::pair<const char*, QString> values[] = {
            {"FullName", text(0)},
            {"Nickname", text(1)},
            {"CompanyName", text(2)},
            {"JobTitle", text(3)},
            {"BusinessAddressStreet", text(4).trimmed() + QChar(13) + text(5)},
            {"BusinessAddressCity", text(6)},
            {"BusinessAddressState", text(7)},
            {"BusinessAddressPostalCode", text(8)},
            {"OtherAddressStreet", text(9).trimmed() + QChar(13) + text(10)},
            {"OtherAddressCity", text(11)},
            {"OtherAddressState", text(12)},
            {"OtherAddressPostalCode", text(13)},
            {"BusinessTelephoneNumber", text(14)},
            {"HomeTelephoneNumber", text(15)},
            {"BusinessFaxNumber", text(16)},
            {"OtherFaxNumber", text(17)},
            {"MobileTelephoneNumber", text(18)},
            {"Email1Address", text(19)},
            {"WebPage", text(20)},
            {"GovernmentIDNumber", text(21)},
            {"Body", text(22)},
        };
        for (const auto& [name, value] : values)
            outlook::setContactProperty(lines, QString::fromLatin1(name), value);
        out.push_back(outlook::vcard::fold(lines));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The cards as the control's mirror holds them, after the server had them,
// read in the order the control walks them: the mirror's file opened once,
// and each run reads every card from it, as the control's walk does.
class Mirrored {
public:
    explicit Mirrored(const QString& folder)
    {
        QDirIterator it(folder, {QStringLiteral("*.mirror")}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return;
        sqlite3_open_v2(it.next().toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(m_db,
                           "SELECT href, data FROM item WHERE collection LIKE '%/contact/' ORDER BY sortkey, href", -1,
                           &m_st, nullptr);
    }
    ~Mirrored()
    {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
    }
    Mirrored(const Mirrored&) = delete;
    Mirrored& operator=(const Mirrored&) = delete;

    template <typename F>
    void each(F f)
    {
        while (m_st && sqlite3_step(m_st) == SQLITE_ROW)
            f(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, 0))),
              QByteArray(static_cast<const char*>(sqlite3_column_blob(m_st, 1)), sqlite3_column_bytes(m_st, 1)));
        sqlite3_reset(m_st);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir made;
    const QString dataFile = bench::practiceFile(argc, argv, made);
    if (dataFile.isEmpty())
        return 1;
    QList<QByteArray> written = cards(dataFile);
    if (argc > 2)
        written = written.mid(0, std::atoi(argv[2]));
    std::printf("%lld contacts written as vCards\n", static_cast<long long>(written.size()));
    if (written.isEmpty())
        return 1;

    test::RadicaleServer server({{kUser, kPassword}});
    if (!server.running()) {
        std::printf("the contacts server did not start: %s\n", qPrintable(server.failure()));
        return 1;
    }
    QTemporaryDir dir;
    auto store = bench::startStoreControl(server.url(), kUser, kPassword, dir.filePath(QStringLiteral("mirror")));
    if (!store)
        return 1;
    // The cards go into the server's own folder of the address book, as its
    // storage keeps them; putting 20,000 one by one would take longer than
    // the whole measurement.
    QString book;
    QDirIterator folders(server.storageFolder(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString f = folders.next();
        if (f.endsWith(QStringLiteral("/bench/contact")))
            book = f;
    }
    if (book.isEmpty()) {
        std::printf("the address book's folder was not found under %s\n", qPrintable(server.storageFolder()));
        return 1;
    }
    for (const QByteArray& card : written) {
        const QByteArray uid = card.mid(card.indexOf("UID:") + 4, 36);
        QFile f(book + QLatin1Char('/') + QString::fromLatin1(uid) + QStringLiteral(".vcf"));
        if (!f.open(QIODevice::WriteOnly) || f.write(card) != card.size()) {
            std::printf("could not write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    // The server would index the new files on its first look at them, one at
    // a time, and its listing compares every name with its whole folder (most
    // of an hour for the large practice): its own code indexes them here on
    // every core, and the control's first synchronisation finds them indexed.
    std::printf("the server indexes them...\n");
    QString why;
    const double index = bench::timed([&] { server.indexFiledItems(QStringLiteral("/bench/contact/"), &why); });
    if (!why.isEmpty()) {
        std::printf("%s\n", qPrintable(why));
        return 1;
    }
    std::printf("indexed in %.1f s; reading them into the control's mirror...\n", index);
    const double sync = bench::timed([&] { store->call(QStringLiteral("InitItems"), {Value("Contact"), Value("")}); });
    const QString count = store->call(QStringLiteral("GetItemCount"), {Value("Contact")}).text();
    std::printf("InitItems: %s contacts in %.1f s\n", qPrintable(count), sync);
    Mirrored texts(dir.path());
    // The folder's name as the control gives it.
    store->call(QStringLiteral("GetFirstItem"), {Value("Contact")});
    const QString folder = store->call(QStringLiteral("GetContactProperty"), {Value("Folder")}).text();

    long long reads = 0, chars = 0;
    const auto walk = [&] {
        reads = chars = 0;
        for (bool more = store->call(QStringLiteral("GetFirstItem"), {Value("Contact")}).text() == u"-1"; more;
             more = store->call(QStringLiteral("GetNextItem"), {Value("Contact")}).text() == u"-1")
            for (const char* name : kNames) {
                chars += store->call(QStringLiteral("GetContactProperty"), {Value(name)}).text().size();
                ++reads;
            }
    };
    // The same look-ups without the control: each card read from the
    // mirror and parsed once, and the same names read from it, the two that
    // are the control's from the mirror.
    long long plainReads = 0, plainChars = 0, plainCards = 0;
    const auto plainWalk = [&] {
        plainReads = plainChars = plainCards = 0;
        texts.each([&](const QString& href, const QByteArray& text) {
            ++plainCards;
            const outlook::ContactCard card = outlook::parseCard(outlook::vcard::unfold(text));
            for (const char* name : kNames) {
                const QString n = QString::fromLatin1(name);
                const QString value = n == u"EntryID"  ? href
                                      : n == u"Folder" ? folder
                                                       : outlook::contactProperty(card, n).value_or(QString());
                plainChars += value.size();
                ++plainReads;
            }
        });
    };
    double control = 1e9, parse = 1e9;
    for (int run = 0; run < 3; ++run) {
        control = std::min(control, bench::timed(walk));
        parse = std::min(parse, bench::timed(plainWalk));
    }
    std::printf("%lld reads of %zu names (%lld characters) over the walk: %.3f s; the same %lld reads on the %lld "
                "cards read and parsed alone (%lld characters): %.3f s\n",
                reads, std::size(kNames), chars, control, plainReads, plainCards, plainChars, parse);
    if (reads != plainReads || chars != plainChars) {
        std::printf("the two walks read different values\n");
        return 1;
    }
    // A server or mirror that failed leaves nothing to walk: no ratio of that.
    if (reads != static_cast<long long>(written.size() * std::size(kNames))) {
        std::printf("the walk read %lld names of %lld contacts\n", reads, static_cast<long long>(written.size()));
        return 1;
    }
    bench::printRatio("contact properties, 23 names a contact", {control, reads}, {parse, plainReads}, 1.5);
    return bench::exitCode();
}
