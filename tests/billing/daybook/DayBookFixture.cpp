/*
 * Sets up a Google Test fixture for the day book: a tiny temporary practice data file, a thread
 * context and thread manager with the day book windows registered, pricing services, and a user
 * with all rights. TearDown undoes SetUp in roughly reverse order. The helpers insert matters and
 * time entries through ctx and read entries back through a context of their own.
 */
#include "tests/billing/daybook/DayBookFixture.h"

#include <QApplication>
#include <QFile>

#include "billing/daybook/DayBookWindows.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/TableNames.h"
#include "dictionary/tables/Matter.h"
#include "framework/security/AccessRightsClass.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

Decimal dec(const char* text)
{
    // The optional is dereferenced unchecked, so text must parse as a Decimal.
    return *Decimal::fromText(QString::fromLatin1(text));
}

void DayBookFixture::SetUp()
{
    // Removing the settings file keeps each test from starting with what an earlier one saved.
    QFile::remove(paths::iniFile());
    // The services are saved before the pricing services replace them; TearDown puts them back
    // last.
    m_savedServices = services();
    installPricingServices(services());
    file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
    SetTableNames(true, file->path());
    ctx = std::make_unique<ThreadContext>();
    tm = std::make_unique<AppThreadManagerClass>();
    installAppThreadManager(tm.get());
    registerDayBookWindows(*tm);
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("T"), allRights());
}

void DayBookFixture::TearDown()
{
    // Windows are closed and their events settled before the thread manager that registered them
    // is reset.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    settle();
    tm.reset();
    GlobalSecurity().SetUser(0, {}, {}, {});
    ctx.reset();
    // Table names are cleared and the data file released only after the context is gone.
    SetTableNames(false, QString());
    file.reset();
    services() = m_savedServices;
}

int32_t DayBookFixture::addMatter(const QString& shortName, uint8_t gstType, const char* perHour)
{
    Matter m = ctx->file<Matter>().prime();
    m.ShortName = shortName;
    m.Matter = shortName + QStringLiteral(" v Others");
    m.GSTType = gstType;
    // The rate is hourly: 200.00 prices a 1:30 entry at 300.00 in the day book tests.
    m.RatePerHour = dec(perHour);
    EXPECT_TRUE(ctx->file<Matter>().insert(m).isOk());
    // Answers JobCode as m holds it after the insert.
    return m.JobCode;
}

WorkItems DayBookFixture::addEntry(int32_t job, const char* quantity, const char* type, const char* price,
                                   const QString& text, int32_t invoice, int32_t date)
{
    WorkItems w = ctx->file<WorkItems>().prime();
    w.JobCode = job;
    w.ItemType = 1;
    // A date of 0 means today.
    w.ItemDate = date ? date : DateTime::today();
    w.ItemTime = 3600001;
    w.Quantity = dec(quantity);
    w.QuantityType = QString::fromLatin1(type);
    w.Price = dec(price);
    // GST is always 10% of the price, rounded to cents, whatever the matter's GST type: a price of
    // 300.00 stores GST 30.00 and PriceIncGST 330.00.
    w.GST = (w.Price * Decimal(10) / Decimal(100)).rounded(2);
    w.PriceIncGST = w.Price + w.GST;
    w.AdditionalText = text;
    w.InvoiceCode = invoice;
    EXPECT_TRUE(ctx->file<WorkItems>().insert(w).isOk());
    return w;
}

std::optional<WorkItems> DayBookFixture::stored(int32_t code)
{
    // Reads through a ThreadContext of its own rather than ctx; nothing means no row has that
    // code.
    ThreadContext other;
    return test::fetched(other.file<WorkItems>(), WorkItems::CodeKey, {code});
}

} // namespace zarn::test
