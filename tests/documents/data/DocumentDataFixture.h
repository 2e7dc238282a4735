/*
 * Builds a throwaway practice for document-data tests and prepares a DocumentGeneratorClass on it.
 * SetUp saves the global services, installs pricing, points table names and the Fields table at a
 * tiny temporary data file, parses the shipped field catalogue and writes it through a
 * ThreadContext. It then prepares the generator on the practice's Templates folder. TearDown
 * undoes these steps in reverse order. The helpers insert contacts, matters, links, invoices and
 * receipts through the same context and hand back the inserted record, whose codes later helpers
 * take as foreign keys.
 */
#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QFile>

#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Fields.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "documents/data/FieldCatalogue.h"
#include "tests/common/TempDataFile.h"

namespace zarn::test {

// A tiny practice with the shipped field catalogue in its folder and a
// generator prepared on it, as the invoice printing prepares one.
class DocumentDataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can put back the services that installPricingServices changes.
        m_savedServices = services();
        installPricingServices(services());
        // Held in an optional so the file is made here, after services are set up, and not when
        // the fixture is constructed.
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        SetTableNames(true, file->path());
        // The Fields table lives in the practice folder, so the catalogue written below lands in
        // this temporary file.
        SetTableLocation(Fields::table(), file->folder() + QStringLiteral("Fields.dat"));
        ctx = std::make_unique<ThreadContext>();
        QFile source(QStringLiteral(ZARN_FIELDS_SOURCE));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QString why;
        // parseFieldCatalogue reports its reason through why; an empty catalogue counts as a
        // failed parse and the reason is printed.
        catalogue = parseFieldCatalogue(QString::fromUtf8(source.readAll()), &why);
        ASSERT_FALSE(catalogue.empty()) << why.toStdString();
        ASSERT_TRUE(writeFieldCatalogue(*ctx, catalogue).isOk());
        prepare();
    }

    void TearDown() override
    {
        // The generator was built from *ctx, so it is released before the context it refers to.
        gen.reset();
        ctx.reset();
        SetTableLocation(Fields::table(), QString());
        SetTableNames(false, QString());
        services() = m_savedServices;
    }

    void prepare(bool templateMode = false, bool bindData = true)
    {
        // Replaces any earlier generator, so a test can call this again to re-prepare with other
        // modes.
        gen = std::make_unique<DocumentGeneratorClass>(*ctx);
        gen->Prepare(file->folder() + QStringLiteral("Templates/"), templateMode, bindData, 1);
    }

    template <class T>
    T insert(T rec)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; a failed insert is recorded and the test goes on.
        EXPECT_TRUE(ctx->file<T>().insert(rec).isOk());
        return rec;
    }

    Contact firm(const QString& name)
    {
        Contact c = ctx->file<Contact>().prime();
        c.ContactName = name;
        // Firms use ContactType 1 and people 0; person() instead links to its firm through
        // CompanyContactCode and sets USEPARENTADDRESS.
        c.ContactType = 1;
        c.Address1 = QStringLiteral("1 Main Street");
        c.Suburb = QStringLiteral("Sydney");
        c.State = QStringLiteral("NSW");
        c.Postcode = QStringLiteral("2000");
        return insert(c);
    }

    Contact person(const QString& name, int32_t firmCode)
    {
        Contact c = ctx->file<Contact>().prime();
        c.ContactName = name;
        c.ContactType = 0;
        c.CompanyContactCode = firmCode;
        c.USEPARENTADDRESS = 1;
        return insert(c);
    }

    Matter matter(const QString& name, int32_t firmCode, uint8_t gstType = 0)
    {
        Matter m = ctx->file<Matter>().prime();
        m.Matter = name;
        // ShortName keeps at most the first 20 characters; "Lee v Smith" (11) fits whole.
        m.ShortName = name.left(20);
        m.FirmCode = firmCode;
        m.GSTType = gstType;
        // Decimal(n, 2) holds n hundredths: 100.00 an hour and 800.00 a day, the rates the WIP
        // sums test prices against.
        m.RatePerHour = Decimal(10000, 2);
        m.RatePerDay = Decimal(80000, 2);
        m.BillingMethod = QStringLiteral("T");
        return insert(m);
    }

    // A firm with two people, "Ann Lee" and "Bob Ray", and their matter
    // "Lee v Smith" with both as correspondents.
    struct TwoPeople {
        Contact firm, ann, bob;
        Matter matter;
    };
    // Links both people to the matter with the default link type 0.
    TwoPeople matterOfTwoPeople()
    {
        TwoPeople t;
        t.firm = firm(QStringLiteral("Hale & Partners"));
        t.ann = person(QStringLiteral("Ann Lee"), t.firm.ContactCode);
        t.bob = person(QStringLiteral("Bob Ray"), t.firm.ContactCode);
        t.matter = matter(QStringLiteral("Lee v Smith"), t.firm.ContactCode);
        link(t.matter.JobCode, t.ann.ContactCode);
        link(t.matter.JobCode, t.bob.ContactCode);
        return t;
    }

    void link(int32_t job, int32_t personCode, uint8_t type = 0)
    {
        MatterContact l = ctx->file<MatterContact>().prime();
        l.JobCode = job;
        l.PERSONCODE = personCode;
        l.Type = type;
        insert(l);
    }

    Invoice invoice(int32_t job)
    {
        Invoice i = ctx->file<Invoice>().prime();
        i.JobCode = job;
        i.InvoiceDate = 80000;
        return insert(i);
    }

    // Income and its allocations as rows, the way received money stores them.
    Income receipt(int32_t firmCode, const std::vector<std::pair<int32_t, int32_t>>& invoiceOrMatter,
                   const Decimal& amount = Decimal(11000, 2))
    {
        // With an empty list this makes a receipt with no allocation rows.
        Income r = ctx->file<Income>().prime();
        r.IncomeClass = QStringLiteral("Receipt");
        r.FirmCode = firmCode;
        r.IncomeDate = 80010;
        r.Amount = amount;
        // Reassigned so r carries the inserted record, whose IncomeCode the allocation rows refer
        // to.
        r = insert(r);
        // Each pair is (invoice code, job code); a zero in either is stored as given, so {0, job}
        // is a credit on a matter and {0, 0} one on the contact only.
        for (const auto& [invoiceCode, job] : invoiceOrMatter) {
            ReceiptAllocation a = ctx->file<ReceiptAllocation>().prime();
            a.ReceiptCode = r.IncomeCode;
            a.InvoiceCode = invoiceCode;
            a.JobCode = job;
            a.FirmCode = firmCode;
            // Every allocation is 50.00 whatever the receipt amount, so two pairs allocate 100.00
            // of the default 110.00.
            a.Amount = Decimal(5000, 2);
            insert(a);
        }
        return r;
    }

    std::optional<TempDataFile> file;
    std::unique_ptr<ThreadContext> ctx;
    std::unique_ptr<DocumentGeneratorClass> gen;
    std::vector<Fields> catalogue;

private:
    Services m_savedServices;
};

} // namespace zarn::test
