// A practice's year, as its user lives it through the windows: a new data
// file, a client and a matter, work recorded, an invoice, money in, the bank
// reconciled, the reports, the year closed. After every step an independent
// reading of the file (SQL of its own) finds the books in balance and the
// figures the windows show equal to its own.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "billing/daybook/TimeEntryControls.h"
#include "billing/daybook/UpdateWorkItemTimer.h"
#include "billing/invoices/windows/AllocateCreditsToInvoice.h"
#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/PrepareInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "frame/FirstUserWindow.h"
#include "frame/ZarnMain.h"
#include "framework/preview/PrintPreviewClass.h"
#include "framework/preview/ReportRun.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/windows/FormFields.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/journal/CloseYearAccounts.h"
#include "ledger/receive/EditReceiveMoney.h"
#include "ledger/spend/EditSpendMoney.h"
#include "ledger/windows/EditChartOfAccounts.h"
#include "matters/SelectMatter.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "platform/DateTime.h"
#include "platform/Decimal.h"
#include "tests/common/PromptRecorder.h"
#include "tests/journeys/JourneyFixture.h"
#include "tests/journeys/JourneyForms.h"

namespace zarn::test {
namespace {

// Holds the temporary folder that keeps the new data file and the printed PDFs, the data file's
// path, and the step last described. after() puts that step at the start of every failure message.
class PracticesYear : public Journey {
protected:
    // What the user just did, for every failure that follows it.
    void did(const QString& what)
    {
        story = what;
        std::printf("  %s\n", what.toUtf8().constData());
        std::fflush(stdout);
    }
    std::string after() const { return "after " + story.toStdString() + ", "; }

    // The independent reading finds the books as they should be.
    void booksAgree()
    {
        // booksOutOfBalance lists what it finds off; an empty list means the books agree.
        const QStringList off = booksOutOfBalance(file);
        EXPECT_TRUE(off.isEmpty()) << after() << "the data file has " << off.join(QStringLiteral("; ")).toStdString();
    }

    // A number SQL reads from the file on a connection of its own.
    int64_t sql(const QString& query, std::initializer_list<int64_t> binds = {}) const
    {
        return sqlNumber(file, query, binds);
    }
    // Plain two-place form without grouping. For example, 123450 cents gives "1234.50", where
    // printedMoney gives "1,234.50".
    static QString money(int64_t cents) { return QString::number(double(cents) / 100.0, 'f', 2); }
    // As the printed reports show an amount: "1,234.50".
    static QString printedMoney(int64_t cents)
    {
        return QLocale(QLocale::English).toString(double(cents) / 100.0, 'f', 2);
    }

    // The user clicks on a window of the frame.
    void activate(QWidget* w)
    {
        // The parent of a frame window is its MDI sub-window. Activating it is what a user's click
        // does, and settle lets that activation's handling run.
        area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        settle();
    }

    // A running timer's clock, once it has moved on from `from`.
    QString clockAfter(UpdateWorkItemTimer* timer, const QString& from)
    {
        (void)waitUntil([&] { return timer->elapsedLabel()->text() != from; },
                        "the timer's clock to move on from " + from.toStdString());
        // Waits for the label to change from the given text, so the timer has redrawn since the
        // test clock moved. It returns whatever the label shows then.
        return timer->elapsedLabel()->text();
    }

    // The minutes a time entry's stored quantity holds, by its type: an hh:mm
    // quantity is a time of day (hundredths of a second, from 1), one in
    // minutes or hours is plain; -1 for a part of a minute or another type.
    int64_t storedMinutes(int64_t item) const
    {
        // 'X': a whole-minute quantity is 100 more than a multiple of 600000, e.g. 7200100 gives
        // 12. 'M': a multiple of 100 divided by 100, e.g. 1500 gives 15. 'H': times 60 over 100,
        // rounded, e.g. 25 gives 15. Anything else gives -1.
        return sql(
            QStringLiteral(
                "SELECT CASE WHEN QuantityType = 'X' AND (Quantity - 100) % 600000 = 0 THEN (Quantity - 100) / 600000"
                " WHEN QuantityType = 'M' AND Quantity % 100 = 0 THEN Quantity / 100"
                " WHEN QuantityType = 'H' THEN CAST(ROUND(Quantity * 60 / 100.0) AS INTEGER) ELSE -1 END"
                " FROM WorkItem WHERE WORKITEMCODE = ?"),
            {item});
    }

    // The button of `w` a user presses by its caption, clicked.
    void press(QWidget* w, const QString& caption)
    {
        clickButton(w, caption);
        settle();
    }
    // Settles first so the window the last action opened exists. A missing window is an EXPECT
    // failure that returns null, which each caller then asserts on.
    template <class W>
    W* opened(const char* what)
    {
        settle();
        W* w = window<W>();
        EXPECT_TRUE(w) << after() << "no window " << what << " opened";
        return w;
    }

    // A preview printed to a PDF in the journey's folder, read back as text.
    QString printedToPdf(PrintPreviewClass* preview, const QString& name)
    {
        // Three answers are queued in the order the print path asks for them: output choice 2, the
        // file name, then No. The PDF is then turned into text with its layout kept, so a report's
        // label and amount stay on one line.
        const QString pdf = folder.filePath(name);
        prompts().answer(2); // PDF
        prompts().answerFile(pdf);
        prompts().answer(Button::No); // not opened on the desktop
        preview->printAction()->trigger();
        settle();
        QProcess text;
        // "-" as the output file sends the text to standard output, which is read below.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!text.waitForFinished(60000))
            ADD_FAILURE() << after() << "pdftotext did not finish";
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // A report of the Reports menu, its options taken as they come, printed to a PDF.
    QString report(const QString& menuPath, const QString& pdf)
    {
        // Every 20 ms the timer looks for a modal dialog with a visible OK and clicks it, so the
        // report's options are taken as they come. It stops after its first click.
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, &ok, [&ok] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                    if (captionOf(b->text()) == QLatin1String("OK") && b->isVisible()) {
                        ok.stop();
                        b->click();
                        return;
                    }
        });
        ok.start(20);
        menuItem(menuPath)->trigger();
        settle();
        // A QPointer, because printing closes the preview, which may then be deleted.
        QPointer<ThreadPrintPreviewClass> preview = lastReportPreview();
        if (!preview || !preview->isVisible()) {
            ADD_FAILURE() << after() << "no report preview opened";
            return {};
        }
        // Printed, the preview closes.
        const QString text = printedToPdf(preview, pdf);
        // With ZARN_JOURNEY_TRACE set, the printed text is echoed, to show the layout the line
        // checks read.
        if (qEnvironmentVariableIsSet("ZARN_JOURNEY_TRACE"))
            std::printf("%s\n", text.toUtf8().constData());
        // Closed here only if printing left it alive.
        if (preview)
            preview->close();
        settle();
        return text;
    }

    // The last line of a printed report that holds `label`.
    static QString lineOf(const QString& text, const QString& label)
    {
        // Each later match overwrites the earlier one, so the last line holding the label wins,
        // such as a grand Total after subtotals. simplified collapses the layout's runs of spaces,
        // so endsWith can compare amounts. The result is empty when no line matches.
        QString found;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (line.contains(label))
                found = line.simplified();
        return found;
    }

    QTemporaryDir folder;
    QString file;
    QString story;
};

TEST_F(PracticesYear, FromANewDataFileToTheClosedYear)
{
    // A new data file, with the defaults a practice starts from, and its first user.
    file = folder.filePath(QStringLiteral("Chambers.ZRN"));
    // The name answered to the save dialog is the folder path plus "Chambers"; the checks read
    // that name with ".ZRN" added.
    did(QStringLiteral("File > New Data File \"Chambers\" and signing on as Jane"));
    prompts().answerFile(folder.filePath(QStringLiteral("Chambers")));
    // Both handlers are armed before the menu action that opens their windows, since each blocks
    // in a loop of its own once shown.
    whenNewPracticeSettings(QStringLiteral("Jane Citizen"), QStringLiteral("Harbour Chambers"));
    whenShown<FirstUserWindow>([](FirstUserWindow& w) {
        typeInto(w.userName(), QStringLiteral("Jane"));
        typeInto(w.password(), QStringLiteral("pw"));
        typeInto(w.confirmation(), QStringLiteral("pw"));
        click(w.logonButton());
    });
    menuItem(QStringLiteral("File>New Data File"))->trigger();
    settle();
    ASSERT_TRUE(frame->dataFileOpen()) << after() << "no data file is open";
    // Status zone 3 must name the user signed on in the first-user window.
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Jane")) << after() << "the status bar names another user";
    closeWindows();
    // A new file must start with a chart of accounts; the balance check then has accounts to read.
    EXPECT_GT(sql(QStringLiteral("SELECT COUNT(*) FROM Account")), 0) << after() << "the file has no chart of accounts";
    booksAgree();

    // A client: the instructing firm, through the contact form.
    did(QStringLiteral("View > Contacts, New Contact, a firm \"Harbour Legal\" of Brisbane saved"));
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    auto* contacts = opened<EditContacts>("Contacts");
    ASSERT_TRUE(contacts);
    whenNewFirm(QStringLiteral("Harbour Legal"), QStringLiteral("Brisbane"));
    press(contacts, QStringLiteral("New Contact"));
    // The firm is found by its name in SQL. The Contacts list must then highlight that same
    // record.
    const int64_t firm =
        sql(QStringLiteral("SELECT ContactCode FROM Firm WHERE ContactName = 'Harbour Legal' AND ContactType = 1"));
    ASSERT_GT(firm, 0) << after() << "SQL finds no firm \"Harbour Legal\"";
    contacts->list().finishLoading();
    EXPECT_EQ(contacts->list().keyValue(), firm) << after() << "the Contacts list does not highlight the new firm";
    closeWindows();
    booksAgree();

    // A matter for that firm, through the matter form.
    did(QStringLiteral("View > Matters, New Matter \"Brown v Green\" (BROWN) for Harbour Legal saved"));
    menuItem(QStringLiteral("View>Matters"))->trigger();
    auto* matters = opened<EditMatters>("Matters");
    ASSERT_TRUE(matters);
    whenNewMatter(QStringLiteral("Brown v Green"), QStringLiteral("BROWN"), int32_t(firm));
    press(matters, QStringLiteral("New Matter"));
    // The matter is looked up by short name and firm, so a matter for another firm does not count.
    const int64_t job =
        sql(QStringLiteral("SELECT JobCode FROM Matter WHERE ShortName = 'BROWN' AND FirmCode = ?"), {firm});
    ASSERT_GT(job, 0) << after() << "SQL finds no matter BROWN of Harbour Legal";
    matters->list().finishLoading();
    EXPECT_EQ(matters->list().keyValue(), job) << after() << "the Matters list does not highlight the new matter";
    booksAgree();

    // Time recorded in place: an hour and a half of advice.
    did(QStringLiteral("Time & Billing of BROWN, New entry of 1.5 hours \"Advice on liability\" saved"));
    press(matters, QStringLiteral("Time & Billing"));
    auto* work = opened<EditMatterTimeAndBilling>("Time and Billing");
    ASSERT_TRUE(work);
    work->list().finishLoading();
    // Queued before New Time Entry, because the notice about the hh:mm format comes as the entry
    // begins.
    prompts().answer(Button::Ok); // told of the hh:mm time format, once
    press(work, QStringLiteral("New Time Entry"));
    ASSERT_TRUE(work->list().isEditing()) << after() << "no entry began";
    // The quantity type is chosen by its data "H", so the 1.5 typed is read as hours.
    chooseByKeys(work->quantityTypeField(), work->quantityTypeField()->findData(QStringLiteral("H")));
    typeInto(work->quantityField(), QStringLiteral("1.5"));
    typeLongText(work->textField(), QStringLiteral("Advice on liability"));
    EXPECT_EQ(work->textField()->toPlainText(), QStringLiteral("Advice on liability"))
        << after() << "the invoice text typed did not arrive whole";
    press(work, QStringLiteral("Save"));
    ASSERT_FALSE(work->list().isEditing())
        << after() << "the entry is still being edited: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    const int64_t advice =
        sql(QStringLiteral("SELECT PriceIncGST FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job});
    // 1.5 hours at the matter's 300.00 an hour is 450.00, which is 45000 cents before GST.
    EXPECT_EQ(sql(QStringLiteral("SELECT Price FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job}), 45000)
        << after() << "the 1.5 hours typed are not priced at 300.00 an hour";
    EXPECT_GT(advice, 0) << after() << "SQL finds no priced time entry";
    // With one entry, the matter's unbilled value equals that entry's price including GST.
    EXPECT_EQ(sql(QStringLiteral("SELECT UNBILLEDVALUE FROM Matter WHERE JobCode = ?"), {job}), advice)
        << after() << "the matter's unbilled value is not its one entry";
    booksAgree();

    // Time recorded with the timer: started from the Matters list, run and
    // stopped, saved with the time it counted. The timer reads a clock the
    // journey moves, so the minutes it counts are the journey's to choose.
    auto timerClock = std::make_shared<int64_t>(1000); // milliseconds
    // Timer windows are built with a clock that reads timerClock, so the journey moves time by
    // adding to it. The shared_ptr keeps the counter alive for as long as the factory holds it.
    makeWindowsWith(QStringLiteral("UpdateWorkItemTimer"), [timerClock](const QVariantList& args) {
        const auto text = [&args](int i) { return i < args.size() ? args[i].toString() : QString(); };
        return new UpdateWorkItemTimer(text(0), text(1), [timerClock] { return *timerClock; });
    });
    did(QStringLiteral("Matters, Timer of BROWN, Start, Stop after 12:20, \"Telephone conference\" typed, Save"));
    activate(matters);
    press(matters, QStringLiteral("Timer"));
    auto* timer = opened<UpdateWorkItemTimer>("Timer");
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->windowTitle(), QStringLiteral("Timer:BROWN")) << after() << "the timer is for another matter";
    press(timer, QStringLiteral("Start"));
    *timerClock += (12 * 60 + 20) * 1000;
    // 12:20 was added while the timer ran, so the clock must show it once it redraws.
    EXPECT_EQ(clockAfter(timer, QStringLiteral("0:00:00")), QStringLiteral("0:12:20"))
        << after() << "the timer's clock does not show the 12 minutes 20 seconds that passed";
    press(timer, QStringLiteral("Stop"));
    *timerClock += 5 * 60 * 1000; // stopped: no time counts
    // 74000 is the 740 seconds of 12:20 times 100. The five minutes added after Stop would make it
    // larger.
    EXPECT_EQ(timer->stopwatch().elapsed(), 74000) << after() << "the stopped timer counted on";
    typeLongText(timer->controls()->textField(), QStringLiteral("Telephone conference"));
    press(timer, QStringLiteral("Save"));
    EXPECT_FALSE(window<UpdateWorkItemTimer>())
        << after() << "the timer is still open: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // MAX takes the newest time entry of the matter, which is the timed call.
    const int64_t timed =
        sql(QStringLiteral("SELECT MAX(WORKITEMCODE) FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job});
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job}), 2)
        << after() << "SQL does not find the advice and the timed call";
    // The timer prices the 12 whole minutes it counted, at 300.00 an hour (5.00 a minute).
    EXPECT_EQ(sql(QStringLiteral("SELECT Price FROM WorkItem WHERE WORKITEMCODE = ?"), {timed}), 6000)
        << after() << "the timed call is not priced at 12 minutes of 300.00 an hour";
    // Only whole minutes are stored, so 12:20 gives 12.
    EXPECT_EQ(storedMinutes(timed), 12) << after() << "the timed call's quantity is not the 12 minutes counted";
    EXPECT_EQ(sql(QStringLiteral("SELECT AdditionalText = 'Telephone conference' FROM WorkItem WHERE WORKITEMCODE = ?"),
                  {timed}),
              1)
        << after() << "the timed call does not carry the text typed";
    int64_t call = sql(QStringLiteral("SELECT PriceIncGST FROM WorkItem WHERE WORKITEMCODE = ?"), {timed});
    // 6000 before GST and 600 of GST make 6600.
    EXPECT_EQ(call, 6600) << after() << "the timed call is not 60.00 and its GST";
    // The unbilled value now holds both entries including GST.
    EXPECT_EQ(sql(QStringLiteral("SELECT UNBILLEDVALUE FROM Matter WHERE JobCode = ?"), {job}), advice + call)
        << after() << "the matter's unbilled value is not its two entries";
    booksAgree();

    // The call resumed from Time & Billing, which stayed open: the clock
    // starts from the minutes recorded and the entry is updated.
    did(QStringLiteral("Time & Billing of BROWN, the timed call, Timer > Resume Existing Timer, Start, Stop after "
                       "3:10, Save"));
    activate(work);
    work->list().finishLoading();
    // Clicking the record in the window left open must select it, so that Resume acts on the timed
    // call.
    clickRecord(work->list(), int32_t(timed));
    ASSERT_EQ(work->list().selectedRecord(), timed)
        << after() << "the Time & Billing window that stayed open does not highlight the timed call clicked";
    // The Timer button offers a menu, so the choice is armed before the button is pressed.
    whenMenuChoose(QStringLiteral("Resume Existing Timer"));
    press(work, QStringLiteral("Timer"));
    timer = opened<UpdateWorkItemTimer>("Timer");
    ASSERT_TRUE(timer);
    // The resumed clock starts from the 12 whole minutes stored, not from the 12:20 counted.
    EXPECT_EQ(timer->elapsedLabel()->text(), QStringLiteral("0:12:00"))
        << after() << "the resumed timer does not start from the 12 minutes recorded";
    press(timer, QStringLiteral("Start"));
    *timerClock += (3 * 60 + 10) * 1000;
    EXPECT_EQ(clockAfter(timer, QStringLiteral("0:12:00")), QStringLiteral("0:15:10"))
        << after() << "the resumed timer's clock does not add the 3 minutes 10 seconds that passed";
    press(timer, QStringLiteral("Stop"));
    press(timer, QStringLiteral("Save"));
    EXPECT_FALSE(window<UpdateWorkItemTimer>())
        << after() << "the timer is still open: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job}), 2)
        << after() << "the resumed timer made another entry";
    // 12 minutes recorded and 3:10 more: 15 minutes to the nearest minute, at
    // 300.00 an hour and GST (5.50 a minute).
    const int64_t resumed = sql(QStringLiteral("SELECT PriceIncGST FROM WorkItem WHERE WORKITEMCODE = ?"), {timed});
    // 15 minutes at 5.50 a minute is 8250 cents, up from the 6600 of 12 minutes.
    EXPECT_EQ(resumed, 15 * 550) << after() << "the resumed call is priced at " << money(resumed).toStdString()
                                 << ", it was " << money(call).toStdString() << " before it resumed";
    // 12:00 plus 3:10 is 15:10, which rounds to 15 whole minutes.
    EXPECT_EQ(storedMinutes(timed), 15) << after() << "the resumed call's quantity is not 15 minutes";
    EXPECT_EQ(sql(QStringLiteral("SELECT Price FROM WorkItem WHERE WORKITEMCODE = ?"), {timed}), 15 * 500)
        << after() << "the resumed call's price before GST is not 15 minutes at 300.00 an hour";
    // call now holds the resumed price, which the invoice total below adds in.
    call = resumed;
    booksAgree();
    closeWindows();

    // A disbursement paid from the bank for the matter.
    did(QStringLiteral("Spend Money, New, a Matter Expense of BROWN: 55.00 of Disbursements to the Court Registry for "
                       "\"Filing fee\" saved"));
    menuItem(QStringLiteral("View>Spend Money"))->trigger();
    auto* spend = opened<EditSpendMoney>("Spend Money");
    ASSERT_TRUE(spend);
    spend->list().finishLoading();
    click(spend->newButton());
    ASSERT_TRUE(spend->list().isEditing()) << after() << "no entry began";
    // The class is chosen at the index findText gives for "Matter Expense"; the matter button
    // below is then used to pick BROWN.
    chooseByKeys(spend->classField(), spend->classField()->findText(QStringLiteral("Matter Expense")));
    // Armed before the matter button opens the picker, which selects BROWN.
    whenShown<SelectMatter>([job](SelectMatter& s) {
        s.list().finishLoading();
        clickRecord(s.list(), int32_t(job));
        clickButton(&s, QStringLiteral("Select"));
    });
    click(spend->matterButton());
    EXPECT_EQ(spend->matterCode(), job) << after() << "the entry is not for BROWN";
    typeInto(spend->payeeField(), QStringLiteral("Court Registry"));
    typeInto(spend->totalField(), QStringLiteral("55.00"));
    // Armed before the expense field is clicked, because that click opens Select Account.
    whenChooseAccount(QStringLiteral("5-7000")); // Disbursements
    click(spend->expenseField());
    EXPECT_EQ(spend->expenseField()->text(), QStringLiteral("5-7000"))
        << after() << "the expense account chosen is not shown";
    typeLongText(spend->noteField(), QStringLiteral("Filing fee"));
    // Queued for the question about adding the payee as a new contact.
    prompts().answer(Button::No); // not a new payee contact
    click(spend->saveButton());
    ASSERT_FALSE(spend->list().isEditing())
        << after() << "the entry is still being edited: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // The sum includes GST. The one payment was typed as 55.00, so 5500 cents is expected.
    const int64_t paid = sql(QStringLiteral("SELECT COALESCE(SUM(Amount + GST), 0) FROM Expenditure"));
    EXPECT_EQ(paid, 5500) << after() << "SQL finds " << money(paid).toStdString() << " spent";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Expenditure WHERE Note = 'Filing fee'")), 1)
        << after() << "the payment does not carry the note typed";
    // Spend Money's total must show the same figure, with a dollar sign.
    EXPECT_EQ(spend->spendTotal()->text(), QStringLiteral("$") + money(paid))
        << after() << "Spend Money shows a total of " << spend->spendTotal()->text().toStdString() << ", SQL says "
        << money(paid).toStdString();
    // The matter expense must also make one type 2 work item for BROWN, the disbursement invoiced
    // below.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND ItemType = 2"), {job}), 1)
        << after() << "BROWN has no disbursement";
    booksAgree();
    closeWindows();

    // The work tagged and invoiced, the invoice printed to a PDF.
    did(QStringLiteral("Time & Billing of BROWN, Start Tagging, Tag All, Prepare Invoice saved"));
    // Cleared before the Matters window opens again, so the pointer to the closed window is not
    // used.
    matters = nullptr;
    menuItem(QStringLiteral("View>Matters"))->trigger();
    matters = opened<EditMatters>("Matters");
    ASSERT_TRUE(matters);
    matters->list().finishLoading();
    clickRecord(matters->list(), int32_t(job));
    press(matters, QStringLiteral("Time & Billing"));
    work = opened<EditMatterTimeAndBilling>("Time and Billing");
    ASSERT_TRUE(work);
    work->list().finishLoading();
    click(work->startTaggingButton());
    click(work->tagAllButton());
    // Three items must be tagged: the advice, the timed call and the disbursement.
    EXPECT_EQ(work->list().tagList().Count(), 3) << after() << "not all three items of BROWN are tagged";
    whenShown<PrepareInvoiceWindow>([](PrepareInvoiceWindow& w) { clickButton(&w, QStringLiteral("Save")); });
    click(work->prepareInvoiceButton());
    const int64_t invoice = sql(QStringLiteral("SELECT MAX(InvoiceCode) FROM Invoice WHERE JobCode = ?"), {job});
    ASSERT_GT(invoice, 0) << after() << "SQL finds no invoice of BROWN";
    const int64_t invoiced =
        sql(QStringLiteral("SELECT InvoiceTotal + GST FROM Invoice WHERE InvoiceCode = ?"), {invoice});
    // The invoice total with GST must equal the three tagged items, advice + call + paid.
    EXPECT_EQ(invoiced, advice + call + paid)
        << after() << "the invoice is for " << money(invoiced).toStdString() << ", the work tagged for it adds up to "
        << money(advice + call + paid).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND InvoiceCode = ?"),
                  {job, invoice}),
              3)
        << after() << "not all three items are on the invoice";
    booksAgree();

    did(QStringLiteral("the invoice's preview printed to PDF as Invoice.pdf"));
    // The preview the new invoice opened is the one printed to Invoice.pdf.
    auto* preview = qobject_cast<PrintPreviewClass*>(lastInvoicePreview());
    ASSERT_TRUE(preview) << after() << "no preview of the invoice opened";
    const QString printed = printedToPdf(preview, QStringLiteral("Invoice.pdf"));
    EXPECT_TRUE(printed.contains(money(invoiced)))
        << after() << "the printed invoice does not show its total " << money(invoiced).toStdString() << ":\n"
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Brown v Green"))) << after() << "the printed invoice names no matter";

    // Part of the invoice paid, through New Receipt on the matter's Invoices tab.
    const int64_t part = 10000;
    did(QStringLiteral("the Invoices tab of BROWN, New Receipt of 100.00 allocated to invoice ")
        + QString::number(invoice) + QStringLiteral(" saved"));
    clickTab(work->sheet(), 1);
    // The handler clears any default allocation and applies the whole 100.00 to the first listed
    // invoice. The invoice's AmountPaid then becomes exactly 10000.
    whenShown<UpdateReceiptWindow>([part](UpdateReceiptWindow& w) {
        typeInto(w.amountField(), money(part));
        ASSERT_GE(w.list()->rowCount(), 1) << "the receipt lists no invoice to allocate to";
        clickButton(&w, QStringLiteral("Clear Allocations"));
        clickRow(w.list(), 0);
        typeInto(w.appliedField(), money(part));
        prompts().answer(Button::No); // not printed
        clickButton(&w, QStringLiteral("Save"));
    });
    press(work, QStringLiteral("New Receipt"));
    settle();
    EXPECT_EQ(sql(QStringLiteral("SELECT AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {invoice}), part)
        << after()
        << "SQL finds another amount paid on the invoice: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // What is still owing: the total with GST less the 100.00 paid.
    const int64_t outstanding =
        sql(QStringLiteral("SELECT InvoiceTotal + GST - AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {invoice});
    if (auto* tab = work->findChild<MatterInvoicesTab*>()) {
        settle();
        // The tab's Outstanding is compared as a two-place Decimal of the same cents.
        EXPECT_EQ(tab->outstandingTotal(), Decimal(outstanding, 2))
            << after() << "the Invoices tab shows Outstanding " << tab->outstandingTotal().toText().toStdString()
            << ", SQL says " << money(outstanding).toStdString();
    } else {
        ADD_FAILURE() << after() << "Time & Billing has no Invoices tab";
    }
    booksAgree();

    // The invoice removed within the rules: its receipt becomes a credit of
    // the matter, its work goes back into work in progress.
    did(QStringLiteral("Delete Invoice on the Invoices tab of BROWN for the part-paid invoice ")
        + QString::number(invoice) + QStringLiteral(", Yes to turning its receipt into a credit"));
    // Two Yes answers are queued for the deletion's questions, the second being the one about
    // turning the receipt into a credit.
    prompts().answer(Button::Yes);
    prompts().answer(Button::Yes);
    press(work, QStringLiteral("Delete Invoice"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Invoice WHERE InvoiceCode = ?"), {invoice}), 0)
        << after() << "the invoice is still there: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // InvoiceCode 0 marks work not on any invoice, so all three items must be back in work in
    // progress.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND InvoiceCode = 0"), {job}), 3)
        << after() << "the work of the invoice is not back in work in progress";
    // Allocations with InvoiceCode 0 are the matter's unapplied credit, and the 100.00 receipt
    // must make up all of it.
    EXPECT_EQ(sql(QStringLiteral("SELECT COALESCE(SUM(Amount), 0) FROM ReceiptAllocation WHERE JobCode = ? AND "
                                 "InvoiceCode = 0"),
                  {job}),
              part)
        << after() << "the receipt did not become a credit of BROWN";
    if (auto* tab = work->findChild<MatterInvoicesTab*>()) {
        EXPECT_EQ(tab->invoiceTotal(), Decimal(0, 2))
            << after() << "the Invoices tab still shows invoices for " << tab->invoiceTotal().toText().toStdString();
    }
    prompts().clear();
    booksAgree();

    // The work invoiced again; the new invoice offers BROWN's credit, which
    // the user applies to it.
    did(QStringLiteral("Tag All, Create Invoice saved again, the 100.00 credit applied in Unused Credits"));
    clickTab(work->sheet(), 0);
    work->list().finishLoading();
    // The window is still preparing invoices, as it was left after the first.
    EXPECT_TRUE(work->list().isTagging()) << after() << "Time & Billing no longer offers to tag";
    click(work->tagAllButton());
    whenShown<PrepareInvoiceWindow>([](PrepareInvoiceWindow& w) { clickButton(&w, QStringLiteral("Save")); });
    QString offered;
    // The label is read before Save, to check that the window offered the whole 100.00 credit.
    whenShown<UnusedCreditsWindow>([&offered](UnusedCreditsWindow& w) {
        offered = w.usedLabel()->text();
        clickButton(&w, QStringLiteral("Save"));
    });
    click(work->prepareInvoiceButton());
    const int64_t second = sql(QStringLiteral("SELECT MAX(InvoiceCode) FROM Invoice WHERE JobCode = ?"), {job});
    ASSERT_GT(second, 0) << after() << "SQL finds no new invoice of BROWN";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE InvoiceCode = ?"), {second}), 3)
        << after() << "not all three items are on the new invoice";
    EXPECT_EQ(offered, QStringLiteral("$") + money(part))
        << after() << "Unused Credits offered " << offered.toStdString() << " of BROWN's " << money(part).toStdString()
        << " credit";
    // The credit must pay 100.00 of the new invoice and leave no unused credit behind.
    EXPECT_EQ(sql(QStringLiteral("SELECT AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {second}), part)
        << after()
        << "the new invoice is not paid by the credit: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COALESCE(SUM(Amount), 0) FROM ReceiptAllocation WHERE JobCode = ? AND "
                                 "InvoiceCode = 0"),
                  {job}),
              0)
        << after() << "BROWN still has an unused credit";
    const int64_t owed =
        sql(QStringLiteral("SELECT InvoiceTotal + GST - AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {second});
    // The new invoice covers the same work, so it owes the first invoice's total less the credit.
    EXPECT_EQ(owed, invoiced - part) << after() << "SQL finds " << money(owed).toStdString() << " owing on the invoice";
    // The preview the second invoice opened is closed before the tab is checked.
    if (QPointer<QWidget> shown = lastInvoicePreview())
        shown->close();
    settle();
    clickTab(work->sheet(), 1);
    if (auto* tab = work->findChild<MatterInvoicesTab*>()) {
        EXPECT_EQ(tab->outstandingTotal(), Decimal(owed, 2))
            << after() << "the Invoices tab shows Outstanding " << tab->outstandingTotal().toText().toStdString()
            << ", SQL says " << money(owed).toStdString();
    }
    prompts().clear();
    booksAgree();
    closeWindows();

    // The bank reconciled against its statement while Receive Money posts.
    const int64_t bank =
        sql(QStringLiteral("SELECT AccountCode FROM Account WHERE AccountClass = '1' AND AccountNumber = '1100'"));
    did(QStringLiteral("Chart of Accounts, General Cheque Account, Reconcile Account"));
    menuItem(QStringLiteral("Accounts>Chart of Accounts"))->trigger();
    auto* chart = opened<EditChartOfAccounts>("Chart of Accounts");
    ASSERT_TRUE(chart);
    // highlight must find the bank account in the chart before Reconcile Account can act on it.
    ASSERT_TRUE(chart->list().highlight(int32_t(bank))) << after() << "the chart has no General Cheque Account";
    press(chart, QStringLiteral("Reconcile Account"));
    auto* reconciliation = opened<EditAccountReconciliation>("Account Reconciliation");
    ASSERT_TRUE(reconciliation);
    // Before the income, the bank has two movements: the 100.00 receipt and the 55.00 payment.
    EXPECT_EQ(reconciliation->rows().size(), 2u)
        << after() << "the reconciliation does not list the receipt and the payment";

    did(QStringLiteral(
        "Receive Money, New, 110.00 of Other Income from the College of Law saved, the reconciliation open"));
    menuItem(QStringLiteral("View>Receive Money"))->trigger();
    auto* receive = opened<EditReceiveMoney>("Receive Money");
    ASSERT_TRUE(receive);
    receive->list().finishLoading();
    click(receive->newButton());
    ASSERT_TRUE(receive->list().isEditing()) << after() << "no entry began";
    typeInto(receive->payorField(), QStringLiteral("College of Law"));
    typeInto(receive->totalField(), QStringLiteral("110.00"));
    whenChooseAccount(QStringLiteral("4-4000"));
    click(receive->incomeField());
    EXPECT_EQ(receive->incomeField()->text(), QStringLiteral("4-4000"))
        << after() << "the income account chosen is not shown";
    typeLongText(receive->noteField(), QStringLiteral("Lecture fee"));
    prompts().answer(Button::No); // not a new payor contact
    click(receive->saveButton());
    ASSERT_FALSE(receive->list().isEditing())
        << after() << "the entry is still being edited: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Income WHERE Note = 'Lecture fee' AND Amount + GST = 11000")), 1)
        << after() << "the income does not carry the note typed";
    // The user clicks on the reconciliation's window.
    area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(reconciliation->parentWidget()));
    settle();
    // The reconciliation opened before the income was saved. Only after activation must it list
    // the third movement.
    EXPECT_EQ(reconciliation->rows().size(), 3u)
        << after() << "the open reconciliation does not list the new income once it is activated";

    // The bank's balance as SQL reads it, negative when it is a credit. With every item tagged,
    // the reconciliation's calculated figure must equal it, and it is then typed as the closing
    // balance.
    const int64_t balance = sql(QStringLiteral("SELECT CASE WHEN OpeningBalanceDebitCredit = 'CR' THEN -OpeningBalance "
                                               "ELSE OpeningBalance END FROM Account WHERE AccountCode = ?"),
                                {bank});
    did(QStringLiteral("everything tagged, the statement's closing balance typed, Reconcile"));
    press(reconciliation, QStringLiteral("Tag All"));
    EXPECT_EQ(reconciliation->calculated(), Decimal(balance, 2))
        << after() << "the reconciliation calculates " << reconciliation->calculated().toText().toStdString()
        << ", SQL says the bank holds " << money(balance).toStdString();
    typeInto(reconciliation->closingField(), money(balance));
    // Queued for the confirmation that Reconcile Account asks.
    prompts().answer(Button::Yes);
    press(reconciliation, QStringLiteral("Reconcile Account"));
    // ReconciledDate 0 marks an item not reconciled, so none of the bank's items may be left with
    // it.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM JournalItem WHERE AccountCode = ? AND ReconciledDate = 0"),
                  {bank}),
              0)
        << after() << "SQL finds items of the bank not reconciled";
    EXPECT_EQ(sql(QStringLiteral("SELECT LASTRECONCILEDBALANCE FROM Account WHERE AccountCode = ?"), {bank}), balance)
        << after() << "the bank's last reconciled balance is not its balance";
    booksAgree();
    closeWindows();

    // The reports of the year, each printed to a PDF, show what SQL finds.
    did(QStringLiteral("Reports > Accrual Reports > Trial Balance printed to PDF"));
    // Any options dialog the report raises is taken with OK by report(), and the preview is
    // printed to Trial.pdf.
    const QString trial = report(QStringLiteral("Reports>Accrual Reports>Trial Balance"), QStringLiteral("Trial.pdf"));
    EXPECT_TRUE(lineOf(trial, QStringLiteral("General Cheque Account")).contains(money(balance)))
        << after() << "the trial balance shows the bank as \""
        << lineOf(trial, QStringLiteral("General Cheque Account")).toStdString() << "\", SQL says "
        << money(balance).toStdString();

    did(QStringLiteral("Reports > Aged Debtors Report printed to PDF"));
    const QString aged = report(QStringLiteral("Reports>Aged Debtors Report"), QStringLiteral("Aged.pdf"));
    // Everything still owing on every invoice; it is compared with the last Total line of the
    // report.
    const int64_t owing = sql(QStringLiteral("SELECT COALESCE(SUM(InvoiceTotal + GST - AmountPaid), 0) FROM Invoice"));
    EXPECT_TRUE(lineOf(aged, QStringLiteral("Total")).endsWith(QStringLiteral("$") + money(owing)))
        << after() << "the aged debtors' total is \"" << lineOf(aged, QStringLiteral("Total")).toStdString()
        << "\", SQL finds " << money(owing).toStdString() << " owing";

    did(QStringLiteral("Reports > GST Report / Cash Profit Loss printed to PDF"));
    const QString gst = report(QStringLiteral("Reports>GST Report / Cash Profit Loss"), QStringLiteral("GST.pdf"));
    // Every movement of the bank this year was income or spending.
    EXPECT_TRUE(lineOf(gst, QStringLiteral("Cash Profit / Loss")).endsWith(QStringLiteral("$") + money(balance)))
        << after() << "the cash profit is \"" << lineOf(gst, QStringLiteral("Cash Profit / Loss")).toStdString()
        << "\", the bank's movements in SQL add up to " << money(balance).toStdString();
    booksAgree();

    // The year closed as at today: every income and expense account moves
    // into retained profits with one closing entry.
    const QString yearResult =
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN j.DebitCredit = 'CR' THEN j.Amount ELSE -j.Amount END), 0)"
                       " FROM JournalItem j JOIN Account a ON a.AccountCode = j.AccountCode"
                       " JOIN Journal h ON h.JournalId = j.JournalId"
                       " WHERE a.AccountClass IN ('4', '5') AND h.LinkType <> 7");
    // Credits less debits over the income and expense classes, leaving out link type 7 journals,
    // the type the check on retained profits reads as the closing entry. A positive result is a
    // profit.
    const int64_t profit = sql(yearResult);
    did(QStringLiteral("Accounts > Close Year Accounts, Last Day Of Period today, Next, Finish, Yes"));
    menuItem(QStringLiteral("Accounts>Close Year Accounts"))->trigger();
    auto* closing = opened<CloseYearAccounts>("Close Accounts");
    ASSERT_TRUE(closing);
    // The date typed and the field left.
    typeInto(closing->dateField()->edit(), dateText(DateTime::today()));
    // Next builds the closing entry's lines, which are read from the list before Finish.
    press(closing, QStringLiteral("Next"));
    ASSERT_GT(closing->closingList()->rowCount(), 0) << after() << "the closing entry has no lines";
    // The last line of the closing entry is read as the credit to retained profits, with grouping,
    // e.g. "$1,234.50".
    const int last = closing->closingList()->rowCount() - 1;
    EXPECT_EQ(closing->closingList()->item(last, 2)->text(), QStringLiteral("$") + printedMoney(profit))
        << after() << "the closing entry credits retained profits with \""
        << closing->closingList()->item(last, 2)->text().toStdString() << "\", SQL finds a profit of "
        << money(profit).toStdString();
    prompts().clear();
    // Queued for the confirmation that Finish asks.
    prompts().answer(Button::Yes);
    press(closing, QStringLiteral("Finish"));
    EXPECT_TRUE(prompts().shown().join(QLatin1Char('\n')).contains(QStringLiteral("successfully closed the accounts")))
        << after() << "the user was told " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // The stored close date must be the same value DateTime::today() gives.
    EXPECT_EQ(sql(QStringLiteral("SELECT CLOSEACCOUNTSDATE FROM System")), DateTime::today())
        << after() << "the accounts are not closed as at today";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM JournalItem j JOIN Account a ON a.AccountCode = j.AccountCode"
                                 " WHERE a.AccountClass IN ('4', '5') AND j.Closed = 0")),
              0)
        << after() << "SQL finds items of income or expense accounts left open";
    // Once closed, each income or expense account must net to zero. Any account whose debits less
    // credits are nonzero is counted.
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM (SELECT a.AccountCode FROM Account a JOIN JournalItem j"
                                 " ON j.AccountCode = a.AccountCode WHERE a.AccountClass IN ('4', '5')"
                                 " GROUP BY a.AccountCode"
                                 " HAVING SUM(CASE WHEN j.DebitCredit = 'DR' THEN j.Amount ELSE -j.Amount END) <> 0)")),
              0)
        << after() << "SQL finds income or expense accounts with a balance";
    // Credits less debits posted by link type 7 journals to the system's retained earnings account
    // must equal the year's profit.
    EXPECT_EQ(sql(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN j.DebitCredit = 'CR' THEN j.Amount ELSE -j.Amount END),"
                                 " 0) FROM JournalItem j JOIN Journal h ON h.JournalId = j.JournalId"
                                 " JOIN System s ON s.RETAINEDEARNINGSACCOUNT = j.AccountCode WHERE h.LinkType = 7")),
              profit)
        << after() << "retained profits did not receive the year's profit of " << money(profit).toStdString();
    booksAgree();
    closeWindows();

    // The closed year's statement still shows what the year earned.
    did(QStringLiteral("Reports > Accrual Reports > Profit and Loss Statement of the closed year printed to PDF"));
    const QString statement =
        report(QStringLiteral("Reports>Accrual Reports>Profit and Loss Statement"), QStringLiteral("Profit.pdf"));
    // A positive profit, so the statement's check compares a real amount.
    EXPECT_GT(profit, 0) << after() << "the year made no profit to show";
    EXPECT_TRUE(
        lineOf(statement, QStringLiteral("Net Profit / Loss")).endsWith(QStringLiteral("$") + printedMoney(profit)))
        << after() << "the statement shows \"" << lineOf(statement, QStringLiteral("Net Profit / Loss")).toStdString()
        << "\", SQL finds a profit of " << money(profit).toStdString() << ":\n"
        << statement.toStdString();
    // Disbursements' debits less credits, leaving out the closing journal that brought the account
    // to zero.
    const int64_t disbursed = sql(QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN j.DebitCredit = 'DR' THEN j.Amount ELSE -j.Amount END), 0) FROM JournalItem j"
        " JOIN Account a ON a.AccountCode = j.AccountCode JOIN Journal h ON h.JournalId = j.JournalId"
        " WHERE a.AccountClass = '5' AND a.AccountName = 'Disbursements' AND h.LinkType <> 7"));
    EXPECT_TRUE(
        lineOf(statement, QStringLiteral("Disbursements")).endsWith(QStringLiteral("$") + printedMoney(disbursed)))
        << after() << "the statement shows Disbursements as \""
        << lineOf(statement, QStringLiteral("Disbursements")).toStdString() << "\", SQL says "
        << money(disbursed).toStdString();

    // An invoice of the closed year cannot be removed: nothing of it changes.
    did(QStringLiteral("Matters, Time & Billing of BROWN, Delete Invoice of the closed year's invoice ")
        + QString::number(second) + QStringLiteral(", Yes and Yes"));
    menuItem(QStringLiteral("View>Matters"))->trigger();
    matters = opened<EditMatters>("Matters");
    ASSERT_TRUE(matters);
    matters->list().finishLoading();
    clickRecord(matters->list(), int32_t(job));
    press(matters, QStringLiteral("Time & Billing"));
    work = opened<EditMatterTimeAndBilling>("Time and Billing");
    ASSERT_TRUE(work);
    clickTab(work->sheet(), 1);
    auto* invoices = work->findChild<MatterInvoicesTab*>();
    ASSERT_TRUE(invoices) << after() << "Time & Billing has no Invoices tab";
    // selectInvoice picks the second invoice directly in the tab's list.
    ASSERT_TRUE(invoices->selectInvoice(int32_t(second))) << after() << "the Invoices tab does not list the invoice";
    prompts().clear();
    // The same two Yes answers as the earlier deletion. If the invoice survives, it is the closed
    // year that stopped it.
    prompts().answer(Button::Yes);
    prompts().answer(Button::Yes);
    press(work, QStringLiteral("Delete Invoice"));
    // AmountPaid must still be 100.00, so the invoice and its credit are unchanged.
    EXPECT_EQ(sql(QStringLiteral("SELECT AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {second}), part)
        << after() << "the invoice of the closed year is gone or changed: "
        << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE InvoiceCode = ?"), {second}), 3)
        << after() << "the closed year's invoice lost its work";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM ReceiptAllocation WHERE JobCode = ? AND InvoiceCode = 0"),
                  {job}),
              0)
        << after() << "a credit was made of the closed year's receipt";
    EXPECT_TRUE(prompts().shown().join(QLatin1Char('\n')).contains(QStringLiteral("unable to remove the invoice")))
        << after() << "the user was not told: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // Running the same profit query again must give the closed year's result unchanged.
    EXPECT_EQ(sql(yearResult), profit) << after() << "the closed year's result changed";
    prompts().clear();
    booksAgree();
}

} // namespace
} // namespace zarn::test
