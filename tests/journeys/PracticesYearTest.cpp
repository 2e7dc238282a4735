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

#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/invoices/windows/PrepareInvoice.h"
#include "billing/invoices/windows/PrintInvoice.h"
#include "billing/receipts/windows/UpdateReceipt.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "frame/FirstUserWindow.h"
#include "frame/ZarnMain.h"
#include "framework/preview/PrintPreviewClass.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/windows/FormFields.h"
#include "ledger/bank/EditAccountReconciliation.h"
#include "ledger/receive/EditReceiveMoney.h"
#include "ledger/reports/windows/AccrualReportRun.h"
#include "ledger/spend/EditSpendMoney.h"
#include "ledger/windows/EditChartOfAccounts.h"
#include "matters/SelectMatter.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
#include "platform/Decimal.h"
#include "tests/common/PromptRecorder.h"
#include "tests/journeys/JourneyFixture.h"
#include "tests/journeys/JourneyForms.h"

namespace zarn::test {
namespace {

// A caption as the user reads it: "&&" is an ampersand, a single "&" marks a key.
QString captionOf(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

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
        const QStringList off = booksOutOfBalance(file);
        EXPECT_TRUE(off.isEmpty()) << after() << "the data file has " << off.join(QStringLiteral("; ")).toStdString();
    }

    // A number SQL reads from the file on a connection of its own.
    int64_t sql(const QString& query, std::initializer_list<int64_t> binds = {}) const
    {
        return sqlNumber(file, query, binds);
    }
    static QString money(int64_t cents) { return QString::number(double(cents) / 100.0, 'f', 2); }

    // The button of `w` a user presses by its caption; a failure when the
    // window shows none that can be pressed.
    QAbstractButton* button(QWidget* w, const QString& caption) const
    {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (captionOf(b->text()) == caption && b->isVisibleTo(w) && b->isEnabled())
                return b;
        ADD_FAILURE() << after() << "the window \"" << w->windowTitle().toStdString() << "\" offers no button \""
                      << caption.toStdString() << "\"";
        return nullptr;
    }
    void press(QWidget* w, const QString& caption)
    {
        if (QAbstractButton* b = button(w, caption))
            b->click();
        settle();
    }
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
        const QString pdf = folder.filePath(name);
        prompts().answer(2); // PDF
        prompts().answerFile(pdf);
        prompts().answer(Button::No); // not opened on the desktop
        preview->printAction()->trigger();
        settle();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!text.waitForFinished(60000))
            ADD_FAILURE() << after() << "pdftotext did not finish";
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // A report of the Reports menu, its options taken as they come, printed to a PDF.
    QString report(const QString& menuPath, const QString& pdf)
    {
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
        QPointer<ThreadPrintPreviewClass> preview = lastAccrualPreview();
        if (!preview || !preview->isVisible()) {
            ADD_FAILURE() << after() << "no report preview opened";
            return {};
        }
        // Printed, the preview closes.
        const QString text = printedToPdf(preview, pdf);
        if (qEnvironmentVariableIsSet("ZARN_JOURNEY_TRACE"))
            std::printf("%s\n", text.toUtf8().constData());
        if (preview)
            preview->close();
        settle();
        return text;
    }

    // The last line of a printed report that holds `label`.
    static QString lineOf(const QString& text, const QString& label)
    {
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
    did(QStringLiteral("File > New Data File \"Chambers\" and signing on as Jane"));
    prompts().answerFile(folder.filePath(QStringLiteral("Chambers")));
    whenNewPracticeSettings(QStringLiteral("Jane Citizen"), QStringLiteral("Harbour Chambers"));
    whenShown<FirstUserWindow>([](FirstUserWindow& w) {
        w.userName()->setText(QStringLiteral("Jane"));
        w.password()->setText(QStringLiteral("pw"));
        w.confirmation()->setText(QStringLiteral("pw"));
        w.logonButton()->click();
    });
    menuItem(QStringLiteral("File>New Data File"))->trigger();
    settle();
    ASSERT_TRUE(frame->dataFileOpen()) << after() << "no data file is open";
    EXPECT_EQ(frame->statusZone(3), QStringLiteral("User : Jane")) << after() << "the status bar names another user";
    closeWindows();
    EXPECT_GT(sql(QStringLiteral("SELECT COUNT(*) FROM Account")), 0) << after() << "the file has no chart of accounts";
    booksAgree();

    // A client: the instructing firm, through the contact form.
    did(QStringLiteral("View > Contacts, New Contact, a firm \"Harbour Legal\" of Brisbane saved"));
    menuItem(QStringLiteral("View>Contacts"))->trigger();
    auto* contacts = opened<EditContacts>("Contacts");
    ASSERT_TRUE(contacts);
    whenNewFirm(QStringLiteral("Harbour Legal"), QStringLiteral("Brisbane"));
    press(contacts, QStringLiteral("New Contact"));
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
    prompts().answer(Button::Ok); // told of the hh:mm time format, once
    work->insertButton()->click();
    ASSERT_TRUE(work->list().isEditing()) << after() << "no entry began";
    work->quantityTypeField()->setCurrentIndex(work->quantityTypeField()->findData(QStringLiteral("H")));
    work->quantityTypeChanged();
    work->quantityField()->setText(QStringLiteral("1.5"));
    work->quantityChanged();
    work->textField()->setPlainText(QStringLiteral("Advice on liability"));
    work->saveButton()->click();
    settle();
    ASSERT_FALSE(work->list().isEditing())
        << after() << "the entry is still being edited: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    const int64_t advice =
        sql(QStringLiteral("SELECT PriceIncGST FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job});
    EXPECT_GT(advice, 0) << after() << "SQL finds no priced time entry";
    EXPECT_EQ(sql(QStringLiteral("SELECT UNBILLEDVALUE FROM Matter WHERE JobCode = ?"), {job}), advice)
        << after() << "the matter's unbilled value is not its one entry";
    booksAgree();
    closeWindows();

    // A disbursement paid from the bank for the matter.
    did(QStringLiteral("Spend Money, New, a Matter Expense of BROWN: 55.00 of Disbursements to the Court Registry for "
                       "\"Filing fee\" saved"));
    menuItem(QStringLiteral("View>Spend Money"))->trigger();
    auto* spend = opened<EditSpendMoney>("Spend Money");
    ASSERT_TRUE(spend);
    spend->list().finishLoading();
    spend->newButton()->click();
    ASSERT_TRUE(spend->list().isEditing()) << after() << "no entry began";
    spend->classField()->setCurrentText(QStringLiteral("Matter Expense"));
    spend->applyClassRule(true);
    whenShown<SelectMatter>([job](SelectMatter& s) {
        EXPECT_TRUE(s.highlight(int32_t(job))) << "the matters to choose from do not have BROWN";
        s.selectHighlighted();
    });
    spend->matterButton()->click();
    settle();
    EXPECT_EQ(spend->matterCode(), job) << after() << "the entry is not for BROWN";
    spend->totalField()->setText(QStringLiteral("55.00"));
    spend->totalAccepted();
    spend->expenseField()->setText(QStringLiteral("5-7000")); // Disbursements
    spend->noteField()->setPlainText(QStringLiteral("Filing fee"));
    prompts().answer(Button::No); // not a new payee contact
    spend->payeeField()->setCurrentText(QStringLiteral("Court Registry"));
    spend->saveButton()->click();
    settle();
    ASSERT_FALSE(spend->list().isEditing())
        << after() << "the entry is still being edited: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    const int64_t paid = sql(QStringLiteral("SELECT COALESCE(SUM(Amount + GST), 0) FROM Expenditure"));
    EXPECT_EQ(paid, 5500) << after() << "SQL finds " << money(paid).toStdString() << " spent";
    EXPECT_EQ(spend->spendTotal()->text(), QStringLiteral("$") + money(paid))
        << after() << "Spend Money shows a total of " << spend->spendTotal()->text().toStdString() << ", SQL says "
        << money(paid).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND ItemType = 2"), {job}), 1)
        << after() << "BROWN has no disbursement";
    booksAgree();
    closeWindows();

    // The work tagged and invoiced, the invoice printed to a PDF.
    did(QStringLiteral("Time & Billing of BROWN, Start Tagging, Tag All, Prepare Invoice saved"));
    matters = nullptr;
    menuItem(QStringLiteral("View>Matters"))->trigger();
    matters = opened<EditMatters>("Matters");
    ASSERT_TRUE(matters);
    matters->list().finishLoading();
    matters->list().LocateRow(int32_t(job), 0);
    press(matters, QStringLiteral("Time & Billing"));
    work = opened<EditMatterTimeAndBilling>("Time and Billing");
    ASSERT_TRUE(work);
    work->list().finishLoading();
    work->startTaggingButton()->click();
    settle();
    work->tagAllButton()->click();
    EXPECT_EQ(work->list().tagList().Count(), 2) << after() << "not both items of BROWN are tagged";
    whenShown<PrepareInvoiceWindow>([](PrepareInvoiceWindow& w) { w.save(); });
    work->prepareInvoiceButton()->click();
    settle();
    const int64_t invoice = sql(QStringLiteral("SELECT MAX(InvoiceCode) FROM Invoice WHERE JobCode = ?"), {job});
    ASSERT_GT(invoice, 0) << after() << "SQL finds no invoice of BROWN";
    const int64_t invoiced =
        sql(QStringLiteral("SELECT InvoiceTotal + GST FROM Invoice WHERE InvoiceCode = ?"), {invoice});
    EXPECT_EQ(invoiced, advice + paid) << after() << "the invoice is for " << money(invoiced).toStdString()
                                       << ", the work tagged for it adds up to " << money(advice + paid).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND InvoiceCode = ?"),
                  {job, invoice}),
              2)
        << after() << "not both items are on the invoice";
    booksAgree();

    did(QStringLiteral("the invoice's preview printed to PDF as Invoice.pdf"));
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
    work->sheet()->setCurrentIndex(1);
    settle();
    whenShown<UpdateReceiptWindow>([part](UpdateReceiptWindow& w) {
        w.amountField()->setValue(Decimal(part, 2));
        w.amountAccepted();
        ASSERT_GE(w.list()->rowCount(), 1) << "the receipt lists no invoice to allocate to";
        w.clearAllocations();
        w.list()->selectRow(0);
        w.appliedField()->setValue(Decimal(part, 2));
        w.appliedAccepted();
        prompts().answer(Button::No); // not printed
        w.save();
    });
    press(work, QStringLiteral("New Receipt"));
    settle();
    EXPECT_EQ(sql(QStringLiteral("SELECT AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {invoice}), part)
        << after()
        << "SQL finds another amount paid on the invoice: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    const int64_t outstanding =
        sql(QStringLiteral("SELECT InvoiceTotal + GST - AmountPaid FROM Invoice WHERE InvoiceCode = ?"), {invoice});
    if (auto* tab = work->findChild<MatterInvoicesTab*>()) {
        settle();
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
    prompts().answer(Button::Yes);
    prompts().answer(Button::Yes);
    press(work, QStringLiteral("Delete Invoice"));
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Invoice WHERE InvoiceCode = ?"), {invoice}), 0)
        << after() << "the invoice is still there: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM WorkItem WHERE JobCode = ? AND InvoiceCode = 0"), {job}), 2)
        << after() << "the work of the invoice is not back in work in progress";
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
    closeWindows();

    // The bank reconciled against its statement while Receive Money posts.
    const int64_t bank =
        sql(QStringLiteral("SELECT AccountCode FROM Account WHERE AccountClass = '1' AND AccountNumber = '1100'"));
    did(QStringLiteral("Chart of Accounts, General Cheque Account, Reconcile Account"));
    menuItem(QStringLiteral("Accounts>Chart of Accounts"))->trigger();
    auto* chart = opened<EditChartOfAccounts>("Chart of Accounts");
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->list().highlight(int32_t(bank))) << after() << "the chart has no General Cheque Account";
    press(chart, QStringLiteral("Reconcile Account"));
    auto* reconciliation = opened<EditAccountReconciliation>("Account Reconciliation");
    ASSERT_TRUE(reconciliation);
    EXPECT_EQ(reconciliation->rows().size(), 2u)
        << after() << "the reconciliation does not list the receipt and the payment";

    did(QStringLiteral(
        "Receive Money, New, 110.00 of Other Income from the College of Law saved, the reconciliation open"));
    menuItem(QStringLiteral("View>Receive Money"))->trigger();
    auto* receive = opened<EditReceiveMoney>("Receive Money");
    ASSERT_TRUE(receive);
    receive->list().finishLoading();
    receive->newButton()->click();
    ASSERT_TRUE(receive->list().isEditing()) << after() << "no entry began";
    receive->totalField()->setText(QStringLiteral("110.00"));
    receive->totalAccepted();
    receive->incomeField()->setText(QStringLiteral("4-4000"));
    receive->noteField()->setPlainText(QStringLiteral("Lecture fee"));
    prompts().answer(Button::No); // not a new payor contact
    receive->payorField()->setCurrentText(QStringLiteral("College of Law"));
    receive->saveButton()->click();
    settle();
    ASSERT_FALSE(receive->list().isEditing())
        << after() << "the entry is still being edited: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // The user clicks on the reconciliation's window.
    area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(reconciliation->parentWidget()));
    settle();
    EXPECT_EQ(reconciliation->rows().size(), 3u)
        << after() << "the open reconciliation does not list the new income once it is activated";

    const int64_t balance = sql(QStringLiteral("SELECT CASE WHEN OpeningBalanceDebitCredit = 'CR' THEN -OpeningBalance "
                                               "ELSE OpeningBalance END FROM Account WHERE AccountCode = ?"),
                                {bank});
    did(QStringLiteral("everything tagged, the statement's closing balance typed, Reconcile"));
    reconciliation->tagAll(true);
    EXPECT_EQ(reconciliation->calculated(), Decimal(balance, 2))
        << after() << "the reconciliation calculates " << reconciliation->calculated().toText().toStdString()
        << ", SQL says the bank holds " << money(balance).toStdString();
    reconciliation->setClosingBalance(Decimal(balance, 2));
    prompts().answer(Button::Yes);
    EXPECT_TRUE(reconciliation->reconcile())
        << after() << "the account was not reconciled: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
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
    const QString trial = report(QStringLiteral("Reports>Accrual Reports>Trial Balance"), QStringLiteral("Trial.pdf"));
    EXPECT_TRUE(lineOf(trial, QStringLiteral("General Cheque Account")).contains(money(balance)))
        << after() << "the trial balance shows the bank as \""
        << lineOf(trial, QStringLiteral("General Cheque Account")).toStdString() << "\", SQL says "
        << money(balance).toStdString();

    did(QStringLiteral("Reports > Aged Debtors Report printed to PDF"));
    const QString aged = report(QStringLiteral("Reports>Aged Debtors Report"), QStringLiteral("Aged.pdf"));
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
}

} // namespace
} // namespace zarn::test
