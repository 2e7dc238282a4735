/*
 * Scripts the forms a journey fills in. Each public function uses whenShown to arrange a handler
 * for a form type. It is called before the action that opens that form, because the form blocks in
 * a loop of its own once it shows. A handler types its values and ends in saved, which clicks
 * Save. saved then waits until the form is gone or a new prompt message appears. A missing field
 * or button is reported with ADD_FAILURE instead of ending the handler, so the form still reaches
 * its save. whenNewMatter arms a second handler, for the contact picker, before it clicks the
 * button that opens it.
 */
#include "tests/journeys/JourneyForms.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "frame/settings/UpdateSystem.h"
#include "framework/windows/FormFields.h"
#include "ledger/windows/SelectAccount.h"
#include "matters/ContactRules.h"
#include "matters/SelectContact.h"
#include "matters/UpdateContact.h"
#include "matters/UpdateMatter.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/journeys/JourneyFixture.h"

namespace zarn::test {

namespace {

// A form a step saved is gone once the save is through; one that stays
// (a check refused the save) fails the journey with what it said, and is
// closed so the journey can end.
void saved(QWidget& form, QPushButton* save)
{
    // Counting the messages first lets the wait below tell a refusal said during this save from
    // prompts left over from earlier steps.
    const std::size_t before = prompts().messages().size();
    click(save);
    // A QPointer, because a save may delete the form: gone() then reads null instead of a dangling
    // pointer.
    QPointer<QWidget> f = &form;
    const auto gone = [f] { return !f || !f->isVisible(); };
    // A save closes the form; a refused one says why.
    (void)waitUntil([&] { return gone() || prompts().messages().size() > before; },
                    "the form to save or say why it did not");
    // The form closed or was deleted, so the save went through and nothing is reported.
    if (gone())
        return;
    // Only the messages added since the click are joined. For example, with before = 2 and three
    // messages recorded, just the third is reported.
    QStringList said;
    for (std::size_t i = before; i < prompts().messages().size(); ++i)
        said << prompts().messages()[i].title + QStringLiteral(": ") + prompts().messages()[i].text;
    ADD_FAILURE() << "the form \"" << f->windowTitle().toStdString()
                  << "\" did not save: " << said.join(QStringLiteral(" / ")).toStdString();
    // The form is still open after a refused save. Rejecting a dialog ends its own loop; another
    // window is closed, so the journey can go on.
    if (auto* d = qobject_cast<QDialog*>(f->window()))
        d->reject();
    else
        f->window()->close();
}

} // namespace

void whenNewPracticeSettings(const QString& name, const QString& chambers)
{
    whenShown<UpdateSystem>([name, chambers](UpdateSystem& f) {
        // Both settings fields are found by object name. A missing one is reported, and the
        // remaining fields are still filled and saved.
        for (const auto& [field, text] : {std::pair{"BARRISTERSNAME", name}, std::pair{"CHAMBERS", chambers}}) {
            if (auto* edit = f.findChild<QLineEdit*>(QString::fromLatin1(field)))
                typeInto(edit, text);
            else
                ADD_FAILURE() << "the settings form has no " << field;
        }
        // Invoices laid out by the program itself, shown in its preview.
        if (auto* invoices = f.findChild<QComboBox*>(QStringLiteral("INVOICETEMPLATE")))
            typeInto(invoices, QStringLiteral("Internal:Normal"));
        else
            ADD_FAILURE() << "the settings form has no invoice template";
        saved(f, f.saveButton());
    });
}

void whenNewFirm(const QString& name, const QString& suburb)
{
    whenShown<UpdateContact>([name, suburb](UpdateContact& f) {
        // The contact kind is chosen by key before the name is typed, so the form is set up as a
        // firm first.
        chooseByKeys(f.typeList(), ContactKind::Firm);
        typeInto(f.nameEdit(), name);
        if (QLineEdit* s = f.field(QStringLiteral("Suburb")))
            typeInto(s, suburb);
        else
            ADD_FAILURE() << "the contact form has no suburb";
        saved(f, f.saveButton());
    });
}

void whenNewMatter(const QString& matter, const QString& shortName, int32_t firm)
{
    whenShown<UpdateMatter>([=](UpdateMatter& f) {
        typeInto(f.matterEdit(), matter);
        // The fee-agreement date is today's date, in the text form dateText gives.
        typeInto(f.feeAgreementField()->edit(), dateText(DateTime::today()));
        typeInto(f.perHourField(), QStringLiteral("300.00"));
        typeInto(f.perDayField(), QStringLiteral("2000.00"));
        typeInto(f.shortNameEdit(), shortName);
        // Armed before the choose button is clicked, because that click opens the contact picker.
        // The picker finishes loading before the firm's record is clicked and Select is pressed.
        whenShown<SelectContact>([firm](SelectContact& s) {
            s.list().finishLoading();
            clickRecord(s.list(), firm);
            clickButton(&s, QStringLiteral("Select"));
        });
        QToolButton* choose = nullptr;
        // The button is found by its accessible name. If several match, the last one found is
        // used.
        for (QToolButton* b : f.findChildren<QToolButton*>())
            if (b->accessibleName() == QLatin1String("Select Instructing Solicitor/Direct Brief"))
                choose = b;
        if (choose)
            click(choose);
        else
            ADD_FAILURE() << "the matter form offers no button to choose the solicitor";
        // An edit whose text still starts with "Click" shows no solicitor was taken from the
        // picker.
        EXPECT_FALSE(f.solicitorEdit()->text().startsWith(QStringLiteral("Click")))
            << "the matter form shows no solicitor after one was chosen";
        saved(f, f.saveButton());
    });
}

void whenChooseAccount(const QString& number)
{
    whenShown<SelectAccount>([number](SelectAccount& s) {
        s.list().finishLoading();
        // A negative row means the list does not show that number. The picker is then cancelled so
        // its loop ends and the journey can report the failure.
        const int row = rowShowing(s.list().listControl(), number);
        if (row < 0) {
            ADD_FAILURE() << "\"Select Account\" does not list the account " << number.toStdString();
            s.TakeCancelled();
            return;
        }
        clickRow(s.list().listControl(), row);
        clickButton(&s, QStringLiteral("Select"));
    });
}

} // namespace zarn::test
