// A letter's life: documents generated in the office from the Documents
// window of a matter, seen in the matter's register that stayed open, files
// of the register with awkward names e-mailed whole (to the mail program and
// through an SMTP server), and the office lost in the middle of a pack.

#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "billing/invoices/windows/MatterInvoicesTab.h"
#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "dictionary/ThreadContext.h"
#include "documents/registers/DocumentRegister.h"
#include "documents/window/LetterGeneratorWindow.h"
#include "frame/ZarnMain.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "matters/lists/EditMatters.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TestOffice.h"
#include "tests/framework/net/TestServers.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {
namespace {

// The decoded content of the part of a message whose headers name the file.
QByteArray attachmentOf(const QByteArray& message, const QString& fileName)
{
    // Finds the first part whose headers carry filename="name". If no part names the file, an
    // empty array is returned, which cannot equal the 3000 bytes written by the test.
    const QByteArray header = QByteArray("filename=\"") + fileName.toUtf8() + '"';
    const qsizetype named = message.indexOf(header);
    if (named < 0)
        return {};
    // The body starts after the blank line, CRLF CRLF, that ends the part's headers; the +4 skips
    // that blank line.
    const qsizetype start = message.indexOf("\r\n\r\n", named) + 4;
    // The body runs to the next boundary line, which begins with CRLF and "--".
    const qsizetype end = message.indexOf("\r\n--", start);
    // The base64 text is wrapped over several lines. simplified turns each line break into one
    // space, and replace removes the spaces, leaving one unbroken string to decode.
    return QByteArray::fromBase64(message.mid(start, end - start).simplified().replace(' ', ""));
}

// Holds the data file's path and the step last described. Every failure message is prefixed with
// that step by after().
class LettersLife : public Journey {
protected:
    void did(const QString& what)
    {
        // The step is stored for after() and printed at once. The flush makes the trace show each
        // step as it happens, even if a later step hangs.
        story = what;
        std::printf("  %s\n", what.toUtf8().constData());
        std::fflush(stdout);
    }
    std::string after() const { return "after " + story.toStdString() + ", "; }
    int64_t sql(const QString& query, std::initializer_list<int64_t> binds = {}) const
    {
        // Counts and codes come from SQL on the data file itself; every figure a window shows is
        // compared against them.
        return sqlNumber(file, query, binds);
    }

    // The button of a window by its caption, pressed as the user presses it.
    void press(QWidget* w, const QString& caption)
    {
        clickButton(w, caption);
        settle();
    }

    // The user clicks on a window of the frame.
    void activate(QWidget* w)
    {
        // The MDI sub-window is the widget's parent, and making it active is what a user's click
        // does. settle lets the activation run its handling; the register checks after each
        // activate expect it to show the new entries then.
        area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        settle();
    }

    // The row of the Documents window's list under `root` named `name`.
    static QTreeWidgetItem* row(LetterGeneratorWindow* w, const QString& root, const QString& name)
    {
        // Looks only under the top-level group whose text equals root. An empty name takes that
        // group's first child. Null comes back when either the group or the child is missing.
        for (int i = 0; i < w->list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = w->list()->topLevelItem(i);
            if (top->text(0) != root)
                continue;
            for (int j = 0; j < top->childCount(); ++j)
                if (name.isEmpty() || top->child(j)->text(0) == name)
                    return top->child(j);
        }
        return nullptr;
    }

    // The register's rows, each entry once.
    static std::size_t entries(DocumentRegister* r)
    {
        r->list().finishLoading();
        std::size_t n = 0;
        for (const DisplayRow& d : r->list().rows())
            n += d.lineNo == 1 && !d.header ? 1 : 0;
        return n;
    }

    // A document's text as an office of its own reads it (its own profile, so
    // the office the program drives is not disturbed).
    QString documentText(const QString& document)
    {
        // The temporary folder holds both the separate profile and the converted text; both are
        // removed when out goes out of scope.
        QTemporaryDir out;
        QProcess office;
        office.start(QStringLiteral("soffice"),
                     {QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), out.path(), document});
        // Waits up to three minutes. On a timeout the process is killed and waited on, so QProcess
        // is not destroyed while it still runs, and empty text is returned.
        if (!office.waitForFinished(180000)) {
            ADD_FAILURE() << after() << "the office did not turn " << document.toStdString() << " into text";
            office.kill();
            office.waitForFinished();
            return {};
        }
        // The converter names its output after the input's complete base name. For example,
        // "Invoice.odt" gives "Invoice.txt" in the output folder.
        QFile text(out.filePath(QFileInfo(document).completeBaseName() + QStringLiteral(".txt")));
        // On failure the read below still runs on an unopened file and yields empty text. The
        // later contains checks then fail as well, and show that text.
        if (!text.open(QIODevice::ReadOnly))
            ADD_FAILURE() << after() << "the office made no text of " << document.toStdString() << ": "
                          << office.readAllStandardError().toStdString();
        return QString::fromUtf8(text.readAll());
    }

    QString file;
    QString story;
};

TEST_F(LettersLife, GeneratedLettersReachTheOpenRegisterAndItsFilesGoOutWhole)
{
    // A small sample practice in a temporary file. Closing the windows it opens with starts the
    // journey from an empty frame.
    TempDataFile practice = TempDataFile::practice(TempDataFile::Size::Small);
    file = practice.path();
    open(file);
    closeWindows();
    did(QStringLiteral("View > Matters, the first matter, Document Register"));
    menuItem(QStringLiteral("View>Matters"))->trigger();
    settle();
    auto* matters = window<EditMatters>();
    ASSERT_TRUE(matters) << after() << "no Matters window opened";
    matters->list().finishLoading();
    // The matter the list highlights first is the one whose documents and register are followed
    // for the rest of the test.
    const int64_t job = matters->list().keyValue();
    ASSERT_GT(job, 0) << after() << "the Matters list highlights no matter";
    press(matters, QStringLiteral("Document Register"));
    auto* register_ = window<DocumentRegister>();
    ASSERT_TRUE(register_) << after() << "no register opened";
    // Evaluated again at each check, so it gives what SQL finds at that moment rather than at the
    // start.
    const auto registered = [&] {
        return sql(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE JobCode = ?"), {job});
    };
    // The register's entries, counted once each, are compared with the matter's rows in SQL.
    EXPECT_EQ(int64_t(entries(register_)), registered())
        << after() << "the register does not list the matter's entries";

    did(QStringLiteral("Documents of the matter, Fee Agreement.dot, Generate Document"));
    activate(matters);
    press(matters, QStringLiteral("Documents"));
    auto* documents = window<LetterGeneratorWindow>();
    ASSERT_TRUE(documents) << after() << "no Documents window opened";
    QTreeWidgetItem* fee = row(documents, QStringLiteral("Document Templates"), QStringLiteral("Fee Agreement.dot"));
    ASSERT_TRUE(fee) << after() << "the Documents window lists no Fee Agreement.dot";
    clickItem(documents->list(), fee);
    // Taken just before generating, so one document must add exactly one row.
    const int64_t before = registered();
    press(documents, QStringLiteral("Generate Document"));
    EXPECT_EQ(registered(), before + 1) << after() << "the register has no new entry: "
                                        << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // The desktop's program runs detached: it notes its call a moment later.
    QList<QStringList> shown;
    // The assignment inside the predicate keeps the first non-empty list of desktop open calls for
    // the file checks below.
    EXPECT_TRUE(waitUntil([&shown] { return !(shown = Desktop::opened()).isEmpty(); },
                          "the letter to be handed to the desktop to show"))
        << after();
    // The register was left open while the letter was generated elsewhere. Activating it must
    // bring in the new entry.
    activate(register_);
    EXPECT_EQ(int64_t(entries(register_)), registered())
        << after() << "the register that stayed open shows " << entries(register_) << " entries, SQL finds "
        << registered();
    // The first argument of each desktop call is the file handed over; each one must exist on
    // disk.
    for (const QStringList& call : shown)
        EXPECT_TRUE(QFile::exists(call.value(0)))
            << after() << "the letter shown is not there: " << call.join(QLatin1Char(' ')).toStdString();

    did(QStringLiteral("Documents of the matter, the first pack, Generate Pack"));
    activate(documents);
    // The empty name takes the first pack listed under Document Packs.
    QTreeWidgetItem* pack = row(documents, QStringLiteral("Document Packs"), {});
    ASSERT_TRUE(pack) << after() << "the Documents window lists no pack";
    clickItem(documents->list(), pack);
    const int64_t beforePack = registered();
    // Earlier answers are cleared so the eight file names queued next are the ones this pack's
    // save dialogs take.
    prompts().clear();
    // The pack's documents are named as they are saved.
    for (int i = 1; i <= 8; ++i)
        prompts().answerFile(AppUtility().DocumentsFolder() + QStringLiteral("Pack document %1.odt").arg(i));
    press(documents, QStringLiteral("Generate Pack"));
    // The pack's entry count is not fixed, so any rise above the count before it passes.
    EXPECT_GT(registered(), beforePack) << after() << "the register has no entry of the pack: "
                                        << prompts().shown().join(QLatin1Char('\n')).toStdString();
    prompts().clear();
    activate(register_);
    EXPECT_EQ(int64_t(entries(register_)), registered())
        << after() << "the register that stayed open shows " << entries(register_) << " entries, SQL finds "
        << registered();

    // The office lost while the pack's first document is being saved.
    did(QStringLiteral("Generate Pack of the first pack again, the office killed as its first document is saved, "
                       "Yes to go on"));
    activate(documents);
    pack = row(documents, QStringLiteral("Document Packs"), {});
    ASSERT_TRUE(pack) << after() << "the Documents window lists no pack";
    clickItem(documents->list(), pack);
    const int64_t beforeLoss = registered();
    prompts().clear();
    for (int i = 1; i <= 8; ++i)
        prompts().answerFile(AppUtility().DocumentsFolder() + QStringLiteral("Lost pack document %1.odt").arg(i));
    prompts().answer(Button::Yes); // go on after the document that failed
    // Stays -1 until the first kill, so the watcher kills the office only once. It then holds what
    // killOffices returned, which must be positive.
    int killed = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        for (QLabel* l : documents->findChildren<QLabel*>())
            if (killed < 0 && l->text() == QLatin1String("Saving Document"))
                killed = test::killOffices();
    });
    // An interval of 0 fires on each pass of the event loop, including the passes run while the
    // pack is busy. The kill therefore lands while the "Saving Document" label shows.
    watch.start(0);
    press(documents, QStringLiteral("Generate Pack"));
    watch.stop();
    ASSERT_GT(killed, 0) << after() << "no office was found to kill";
    const QString told = prompts().shown().join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(QStringLiteral("Zarn lost its connection to LibreOffice Writer")))
        << after() << "the user was not told the document failed: " << told.toStdString();
    // fileChoices holds the names the save dialogs took. Without any, the pack never reached a
    // save to fail.
    ASSERT_FALSE(prompts().fileChoices().empty()) << after() << "no document of the pack was named";
    const QString lost = AppUtility().DocumentsFolder() + QStringLiteral("Lost pack document 1.odt");
    // The first name was being saved when the office died, so neither a file nor a register row
    // may carry it.
    EXPECT_FALSE(QFileInfo::exists(lost)) << after() << "the document that failed was saved";
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM Documents WHERE DocumentName LIKE '%Lost pack document 1.odt'")),
              0)
        << after() << "the register has an entry for the document that was not saved";
    // Every name taken except the failed first one must have made an entry. For example, four
    // names taken gives beforeLoss + 3.
    EXPECT_EQ(registered(), beforeLoss + int64_t(prompts().fileChoices().size()) - 1)
        << after() << "the documents saved after the office came back are not all in the register";
    prompts().clear();
    activate(register_);
    EXPECT_EQ(int64_t(entries(register_)), registered())
        << after() << "the register that stayed open shows " << entries(register_) << " entries, SQL finds "
        << registered();

    // Two files whose names hold the separators of a mail address list.
    did(QStringLiteral("\"a;b.txt\" and \"c, d.txt\" added to the register, tagged, Email, \"Standard - Plain\", "
                       "Generate Email"));
    // Under the documents folder, which is where files sent at once may come from.
    const QString folder = AppUtility().DocumentsFolder() + QStringLiteral("Sent/");
    // The folder is created if it is missing, so the writes below can open their files.
    QDir().mkpath(folder);
    // The ';' and the ", " in these names are the separators of a mail address list. A name split
    // at them would lose its file.
    const QStringList files{folder + QStringLiteral("a;b.txt"), folder + QStringLiteral("c, d.txt")};
    std::vector<QByteArray> contents;
    for (const QString& f : files) {
        QByteArray bytes;
        // 3000 bytes of (i*7 + index) % 256, so the two files differ. Because 7 and 256 share no
        // factor, every byte value from 0 to 255 occurs, and a transfer that alters or truncates
        // bytes shows up as a mismatch.
        for (int i = 0; i < 3000; ++i)
            bytes.append(char((i * 7 + int(contents.size())) % 256));
        contents.push_back(bytes);
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    activate(register_);
    // A Yes is queued for the question that adding the files raises. addFiles must report both
    // files added.
    prompts().answer(Button::Yes);
    ASSERT_EQ(register_->addFiles(files), 2) << after() << "the files were not added";
    register_->list().finishLoading();
    // Tagging turned on by its key, each file's row clicked and tagged by its key.
    QTableView* registerList = register_->list().listControl();
    // The click gives the list focus, so F6 reaches it. After that, Ctrl+T on each clicked row
    // tags it.
    click(registerList->viewport());
    QTest::keyClick(registerList, Qt::Key_F6);
    settle();
    ASSERT_TRUE(register_->list().isTagging()) << after() << "F6 did not turn tagging on";
    for (const char* name : {"a;b.txt", "c, d.txt"}) {
        // The leading '%' of the LIKE matches whatever folder the register stores before the file
        // name.
        const int64_t id =
            sql(QStringLiteral("SELECT DOCUMENTID FROM Documents WHERE JobCode = ? AND DocumentName LIKE '%%1'")
                    .arg(QString::fromLatin1(name)),
                {job});
        clickRecord(register_->list(), int32_t(id));
        QTest::keyClick(registerList, Qt::Key_T, Qt::ControlModifier);
        settle();
    }
    // Earlier desktop calls are cleared, so the mail check below sees only this send.
    Desktop::clear();
    clickButton(register_, QStringLiteral("Email Document"));
    // The Documents window opened for the matter earlier stays open.
    LetterGeneratorWindow* mail = nullptr;
    // The Documents window opened earlier is skipped. The window opened with the tagged files must
    // be a different one.
    for (QMdiSubWindow* sub : subWindows())
        if (auto* w = qobject_cast<LetterGeneratorWindow*>(sub->widget()); w && w != documents)
            mail = w;
    ASSERT_TRUE(mail) << after() << "no Documents window opened with the files, the one open came forward";
    QTreeWidgetItem* email = row(mail, QStringLiteral("Email Templates"), QStringLiteral("Standard - Plain"));
    ASSERT_TRUE(email) << after() << "the Documents window lists no e-mail template";
    clickItem(mail->list(), email);
    press(mail, QStringLiteral("Generate Email"));
    QList<QStringList> sent;
    ASSERT_TRUE(waitUntil([&sent] { return !(sent = Desktop::emailed()).isEmpty(); }, "the mail program to be called"))
        << after();
    ASSERT_EQ(sent.size(), 1) << after() << "the mail program was not called once";
    const QStringList args = sent.front();
    // The arguments are joined with the unit separator 0x1f, which these names do not hold.
    // "--attach" and each full path must therefore appear as two adjacent arguments, not a path
    // broken at ';' or ','.
    for (const QString& f : files)
        EXPECT_TRUE(args.join(QChar(0x1f)).contains(QStringLiteral("--attach") + QChar(0x1f) + f))
            << after() << "the mail program was not given " << f.toStdString()
            << " whole: " << args.join(QStringLiteral(" | ")).toStdString();

    // The same files sent at once through the practice's SMTP server.
    did(QStringLiteral("the practice's SMTP server set, Auto Send ticked, Generate Email again"));
    SmtpTestServer smtp;
    // The practice's SMTP settings point at the local test server on its chosen port, with a
    // sender address set.
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QStringLiteral("127.0.0.1"));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"), QString::number(smtp.port()));
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPFrom"),
                            QStringLiteral("counsel@example.com"));
    QCheckBox* autoSend = nullptr;
    for (QCheckBox* box : mail->findChildren<QCheckBox*>())
        if (box->text() == QLatin1String("Auto Send"))
            autoSend = box;
    ASSERT_TRUE(autoSend) << after() << "the Documents window offers no Auto Send";
    // On its box, as a user ticks it: the row is wider than its caption.
    click(autoSend, QPoint(6, autoSend->height() / 2));
    ASSERT_TRUE(autoSend->isChecked()) << after() << "a click did not tick Auto Send";
    Desktop::clear();
    prompts().clear();
    press(mail, QStringLiteral("Generate Email"));
    // With Auto Send ticked, exactly one message must reach the server and the desktop mail
    // program must not be called.
    ASSERT_EQ(smtp.mails().size(), 1u) << after() << "the SMTP server received " << smtp.mails().size()
                                       << " messages: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Desktop::emailed().isEmpty()) << after() << "the mail program was called as well";
    const QByteArray message = smtp.mails().front().data;
    // Both files must go as attachment parts, and each must decode back to the bytes written.
    EXPECT_EQ(message.count("Content-Disposition: attachment"), 2)
        << after() << "the message does not carry two attachments:\n"
        << message.left(2000).toStdString();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        EXPECT_EQ(attachmentOf(message, name), contents[std::size_t(i)])
            << after() << "the attachment " << name.toStdString() << " did not arrive whole";
    }

    // A server that refuses the client's address: the user learns the e-mail
    // did not go.
    did(QStringLiteral("Generate Email with Auto Send through an SMTP server that refuses every recipient"));
    SmtpTestServer refusing({.rejectRecipient = QStringLiteral("@")});
    // Only the port changes. The server address set earlier still points at the local machine, now
    // the refusing server.
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPPort"),
                            QString::number(refusing.port()));
    prompts().clear();
    press(mail, QStringLiteral("Generate Email"));
    EXPECT_TRUE(refusing.mails().empty()) << after() << "the refusing server took the message";
    const QString refused = prompts().shown().join(QLatin1Char('\n'));
    // The user must be told the mail did not go.
    EXPECT_TRUE(refused.contains(QStringLiteral("could not be sent")))
        << after() << "the user was told " << refused.toStdString();
    prompts().clear();
    // The server setting is emptied once the sends are done, and the books must still balance.
    AppUtility().PutSetting(QStringLiteral("Config"), QStringLiteral("BackUpSMTPServer"), QString());
    EXPECT_EQ(booksOutOfBalance(file), QStringList());
}

// An invoice printed through the practice's word-processor template: the
// office fills it in and the document handed to the desktop holds the
// invoice's number, matter and amounts.
TEST_F(LettersLife, AnInvoicePrintsThroughTheOfficeTemplate)
{
    TempDataFile practice = TempDataFile::practice(TempDataFile::Size::Small);
    file = practice.path();
    open(file);
    closeWindows();
    // An invoice with GST that still has something owing, largest total first. Its figures then
    // include both a Paid line and an Amount owing line.
    const int64_t invoice = sql(QStringLiteral(
        "SELECT InvoiceCode FROM Invoice WHERE GST > 0 AND AmountPaid < InvoiceTotal ORDER BY InvoiceTotal DESC"));
    ASSERT_GT(invoice, 0) << "the practice has no invoice";
    const int64_t job = sql(QStringLiteral("SELECT JobCode FROM Invoice WHERE InvoiceCode = ?"), {invoice});
    // Each figure is read in cents and formatted with English grouping. For example, 123456 cents
    // gives "$1,234.56".
    const auto figure = [&](const char* query) -> QString {
        const int64_t cents = sql(QString::fromLatin1(query), {invoice});
        return QStringLiteral("$") + QLocale(QLocale::English).toString(double(cents) / 100.0, 'f', 2);
    };
    // As the template lays them out.
    const QStringList figures{QStringLiteral("Total including GST: ")
                                  + figure("SELECT InvoiceTotal + GST FROM Invoice WHERE InvoiceCode = ?"),
                              QStringLiteral("GST included: ")
                                  + figure("SELECT GST FROM Invoice WHERE InvoiceCode = ?"),
                              QStringLiteral("Paid: ") + figure("SELECT AmountPaid FROM Invoice WHERE InvoiceCode = ?"),
                              QStringLiteral("Amount owing: ")
                                  + figure(
                                      "SELECT InvoiceTotal + GST - AmountPaid FROM Invoice WHERE InvoiceCode = ?")};
    // The invoice code is padded with zeros to eight digits. For example, 42 gives "00000042", the
    // form the document name must contain.
    const QString number = QStringLiteral("%1").arg(invoice, 8, 10, QLatin1Char('0'));
    did(QStringLiteral("View > Matters, Time & Billing of the matter of invoice ") + number
        + QStringLiteral(", its Invoices tab, the invoice, Generate Invoice, Generate Invoice Only"));
    menuItem(QStringLiteral("View>Matters"))->trigger();
    settle();
    auto* matters = window<EditMatters>();
    ASSERT_TRUE(matters) << after() << "no Matters window opened";
    matters->list().finishLoading();
    // The invoice's own matter is clicked, so Time & Billing opens on it.
    clickRecord(matters->list(), int32_t(job));
    press(matters, QStringLiteral("Time & Billing"));
    auto* work = window<EditMatterTimeAndBilling>();
    ASSERT_TRUE(work) << after() << "no Time & Billing window opened";
    clickTab(work->sheet(), 1);
    auto* invoices = work->findChild<MatterInvoicesTab*>();
    ASSERT_TRUE(invoices) << after() << "Time & Billing has no Invoices tab";
    invoices->list().finishLoading();
    clickRecord(invoices->list(), int32_t(invoice));
    Desktop::clear();
    bool asked = false;
    // The pack dialog is expected. Any other dialog is cancelled so the test can go on, with asked
    // left false.
    whenShown<QDialog>([&asked](QDialog& d) {
        asked = d.windowTitle() == QLatin1String("Select Invoice Pack");
        EXPECT_TRUE(asked) << "Generate Invoice opened \"" << d.windowTitle().toStdString() << "\"";
        clickButton(&d, asked ? QStringLiteral("Generate Invoice Only") : QStringLiteral("Cancel"));
    });
    press(work, QStringLiteral("Generate Invoice"));
    EXPECT_TRUE(asked) << after()
                       << "no invoice pack was offered: " << prompts().shown().join(QLatin1Char('\n')).toStdString();
    QList<QStringList> shown;
    ASSERT_TRUE(waitUntil([&shown] { return !(shown = Desktop::opened()).isEmpty(); },
                          "the invoice to be handed to the desktop to show"))
        << after() << prompts().shown().join(QLatin1Char('\n')).toStdString();
    // The first argument of the first desktop call is the generated document, which is then read
    // as text.
    const QString document = shown.front().value(0);
    EXPECT_TRUE(document.contains(number))
        << after() << "the document " << document.toStdString() << " is not named for the invoice";
    const QString text = documentText(document);
    // The pattern allows any leading zeros before the code, then requires a space, so a longer
    // number that starts with the same digits does not match.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Invoice 0*%1 ").arg(invoice))))
        << after() << "the invoice printed through the template does not carry its number:\n"
        << text.toStdString();
    for (const QString& f : figures)
        EXPECT_TRUE(text.contains(f)) << after() << "the invoice printed through the template does not show \""
                                      << f.toStdString() << "\":\n"
                                      << text.toStdString();
    prompts().clear();
}

} // namespace
} // namespace zarn::test
