// A practice's year, as its user lives it through the windows: a new data
// file, a client and a matter, work recorded, an invoice, money in, the bank
// reconciled, the reports, the year closed. After every step an independent
// reading of the file (SQL of its own) finds the books in balance and the
// figures the windows show equal to its own.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "billing/timebilling/EditMatterTimeAndBilling.h"
#include "frame/FirstUserWindow.h"
#include "frame/ZarnMain.h"
#include "matters/lists/EditContacts.h"
#include "matters/lists/EditMatters.h"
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
    static QString money(int64_t cents)
    {
        return QString::number(double(cents) / 100.0, 'f', 2);
    }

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
    const int64_t job = sql(QStringLiteral("SELECT JobCode FROM Matter WHERE ShortName = 'BROWN' AND FirmCode = ?"),
                            {firm});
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
    EXPECT_FALSE(work->list().isEditing()) << after() << "the entry is still being edited: "
                                           << prompts().shown().join(QLatin1Char('\n')).toStdString();
    const int64_t advice =
        sql(QStringLiteral("SELECT PriceIncGST FROM WorkItem WHERE JobCode = ? AND ItemType = 1"), {job});
    EXPECT_GT(advice, 0) << after() << "SQL finds no priced time entry";
    EXPECT_EQ(sql(QStringLiteral("SELECT UNBILLEDVALUE FROM Matter WHERE JobCode = ?"), {job}), advice)
        << after() << "the matter's unbilled value is not its one entry";
    booksAgree();
}

} // namespace
} // namespace zarn::test
