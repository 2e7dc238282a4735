#include "tests/journeys/JourneyForms.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "frame/settings/UpdateSystem.h"
#include "framework/windows/FormFields.h"
#include "matters/ContactRules.h"
#include "matters/SelectContact.h"
#include "matters/UpdateContact.h"
#include "matters/UpdateMatter.h"
#include "platform/DateTime.h"
#include "platform/Decimal.h"
#include "platform/Prompt.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/WindowTestSupport.h"

namespace zarn::test {

namespace {

// A form a step saved is gone once the save is through; one that stays
// (a check refused the save) fails the journey with what it said, and is
// closed so the journey can end.
void saved(QWidget& form, QPushButton* save)
{
    const std::size_t before = prompts().messages().size();
    save->click();
    QPointer<QWidget> f = &form;
    const auto gone = [f] { return !f || !f->isVisible(); };
    // A save closes the form; a refused one says why.
    (void)waitUntil([&] { return gone() || prompts().messages().size() > before; },
                    "the form to save or say why it did not");
    if (gone())
        return;
    QStringList said;
    for (std::size_t i = before; i < prompts().messages().size(); ++i)
        said << prompts().messages()[i].title + QStringLiteral(": ") + prompts().messages()[i].text;
    ADD_FAILURE() << "the form \"" << f->windowTitle().toStdString()
                  << "\" did not save: " << said.join(QStringLiteral(" / ")).toStdString();
    if (auto* d = qobject_cast<QDialog*>(f->window()))
        d->reject();
    else
        f->window()->close();
}

} // namespace

void whenNewPracticeSettings(const QString& name, const QString& chambers)
{
    whenShown<UpdateSystem>([name, chambers](UpdateSystem& f) {
        for (const auto& [field, text] : {std::pair{"BARRISTERSNAME", name}, std::pair{"CHAMBERS", chambers}}) {
            if (auto* edit = f.findChild<QLineEdit*>(QString::fromLatin1(field)))
                edit->setText(text);
            else
                ADD_FAILURE() << "the settings form has no " << field;
        }
        // Invoices laid out by the program itself, shown in its preview.
        if (auto* invoices = f.findChild<QComboBox*>(QStringLiteral("INVOICETEMPLATE")))
            invoices->setCurrentText(QStringLiteral("Internal:Normal"));
        else
            ADD_FAILURE() << "the settings form has no invoice template";
        saved(f, f.saveButton());
    });
}

void whenNewFirm(const QString& name, const QString& suburb)
{
    whenShown<UpdateContact>([name, suburb](UpdateContact& f) {
        f.typeList()->setCurrentIndex(ContactKind::Firm);
        f.typeChosen();
        f.nameEdit()->setPlainText(name);
        if (QLineEdit* s = f.field(QStringLiteral("Suburb")))
            s->setText(suburb);
        else
            ADD_FAILURE() << "the contact form has no suburb";
        saved(f, f.saveButton());
    });
}

void whenNewMatter(const QString& matter, const QString& shortName, int32_t firm)
{
    whenShown<UpdateMatter>([=](UpdateMatter& f) {
        f.matterEdit()->setText(matter);
        f.feeAgreementField()->setDate(DateTime::today());
        f.perHourField()->setValue(*Decimal::fromText(QStringLiteral("300.00")));
        f.perDayField()->setValue(*Decimal::fromText(QStringLiteral("2000.00")));
        f.shortNameEdit()->setText(shortName);
        whenShown<SelectContact>([firm](SelectContact& s) {
            EXPECT_TRUE(s.highlight(firm)) << "the solicitor's list does not have the firm";
            s.selectHighlighted();
        });
        f.selectSolicitor();
        EXPECT_FALSE(f.solicitorEdit()->text().startsWith(QStringLiteral("Click")))
            << "the matter form shows no solicitor after one was chosen";
        saved(f, f.saveButton());
    });
}

} // namespace zarn::test
