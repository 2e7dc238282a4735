/*
 * Drives the label windows against a tiny practice data file whose Fields table is filled from the
 * shipped catalogue. The tests cover the template editor's field insertion and name check, the
 * Select Label Type dialog and the label details form. They also run the GenerateLabels and
 * GenerateForm procedures, started by name through the thread manager. Each test either sets a
 * window to act when it is shown or calls its controls directly, then checks the stored rows,
 * recorded prompts, preview pages or written files. The sheet helper inserts label definitions
 * with a fixed height and margins, and columns 2.5 mm apart.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>

#include "dictionary/TableNames.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/LabelDefinition.h"
#include "dictionary/tables/LabelTemplate.h"
#include "dictionary/tables/Matter.h"
#include "documents/data/FieldCatalogue.h"
#include "documents/labels/windows/LabelWindows.h"
#include "documents/labels/windows/SelectLabel.h"
#include "documents/labels/windows/UpdateLabel.h"
#include "documents/labels/windows/UpdateLabelTemplate.h"
#include "framework/preview/ThreadPrintPreviewClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/WindowTestSupport.h"
#include "tests/framework/windows/SampleWindows.h"

namespace zarn::test {
namespace {

// Millimetres as a two-place Decimal rounded to hundredths, the same form the stored label
// measurements are compared in.
Decimal mm(double v)
{
    return Decimal(int64_t(std::llround(v * 100)), 2);
}

// The tiny practice with the shipped field catalogue, the label windows registered.
class LabelWindows : public WindowFixture {
protected:
    TempDataFile makeDataFile() override { return TempDataFile::practice(TempDataFile::Size::Tiny); }
    // The base fixture runs first. The Fields table is then pointed into the data file's folder
    // before the catalogue read from the source file is written, so the shipped fields land in
    // this test's copy; why carries the reason for a failed write.
    void SetUp() override
    {
        WindowFixture::SetUp();
        SetTableLocation(Fields::table(), file->folder() + QStringLiteral("Fields.dat"));
        QFile source(QStringLiteral(ZARN_FIELDS_SOURCE));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QString why;
        const std::vector<Fields> fields = parseFieldCatalogue(QString::fromUtf8(source.readAll()), &why);
        ASSERT_TRUE(writeFieldCatalogue(ctx, fields).isOk()) << why.toStdString();
        registerLabelWindows(*tm);
    }
    void TearDown() override
    {
        // The Fields location is cleared before the base teardown so later tests do not find this
        // folder's table.
        SetTableLocation(Fields::table(), QString());
        WindowFixture::TearDown();
    }
    // Inserts a sheet of the given width and counts, 33.9 mm high with 7 mm side and 13 mm top
    // margins and columns 2.5 mm apart. A failed insert is reported as a test failure, but the
    // definition is still returned.
    LabelDefinition sheet(const QString& name, double width, int perSheet, int perColumn)
    {
        LabelDefinition d = ctx.file<LabelDefinition>().prime();
        d.NAME = name;
        d.WIDTH = mm(width);
        d.HEIGHT = mm(33.9);
        d.HORIZONTALPITCH = mm(width + 2.5);
        d.VERTICALPITCH = mm(33.9);
        d.SIDEMARGIN = mm(7);
        d.TOPMARGIN = mm(13);
        d.LABELSPERSHEET = perSheet;
        d.LABELSPERCOLUMN = perColumn;
        EXPECT_TRUE(ctx.file<LabelDefinition>().insert(d).isOk());
        return d;
    }

    ThreadContext ctx;
};

TEST_F(LabelWindows, InsertPutsTheFieldTokenAtTheCursorAndANameIsNeeded)
{
    // Insert mode makes the form add a new template row when it saves.
    ctx.GlobalRequest = Request::Insert;
    UpdateLabelTemplate form(ctx, LabelTemplate{});
    whenShown<UpdateLabelTemplate>([](UpdateLabelTemplate& f) {
        EXPECT_GT(f.fieldList()->rowCount(), 50);
        QPlainTextEdit* text = f.textEntry();
        text->setPlainText(QStringLiteral("Dear NAME,\n"));
        QTextCursor c = text->textCursor();
        // Positions 5 to 9 select NAME. insertField replaces the selection with the token, without
        // the field name's trailing spaces, and leaves the cursor after it at 5 + 11 = 16.
        c.setPosition(5);
        c.setPosition(9, QTextCursor::KeepAnchor); // "NAME"
        text->setTextCursor(c);
        f.insertField(QStringLiteral("m-short  "));
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Dear <i:m-short>,\n"));
        EXPECT_EQ(text->textCursor().position(), 16);
        // With no selection, the token goes in at the cursor, moving it from 16 to 16 + 8 = 24.
        f.insertField(QStringLiteral("f-fn"));
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Dear <i:m-short><i:f-fn>,\n"));
        EXPECT_EQ(text->textCursor().position(), 24);

        // The stored text holds 1000 characters: an insertion past them is cut.
        text->setPlainText(QString(995, u'x'));
        QTextCursor end = text->textCursor();
        // Inserting 11 characters at 990 of 995 would make 1006. The text is cut to 1000, which
        // drops the token's closing bracket and the five x's after it, and the cursor ends at the
        // limit.
        end.setPosition(990);
        text->setTextCursor(end);
        f.insertField(QStringLiteral("m-short"));
        EXPECT_EQ(text->toPlainText().size(), 1000);
        EXPECT_EQ(text->toPlainText().mid(990, 10), QStringLiteral("<i:m-short"));
        EXPECT_EQ(text->textCursor().position(), 1000);

        // Saving without a name shows the prompt and keeps the form open. The second click, made
        // after a name is given, completes it.
        text->setPlainText(QStringLiteral("<i:f-fn>"));
        f.saveButton()->click();
        EXPECT_EQ(prompts().shown(),
                  QStringList{QStringLiteral("Label Template|You must give a name to the template")});
        EXPECT_TRUE(f.isVisible());
        f.nameEntry()->setText(QStringLiteral("Firm Name Only"));
        f.saveButton()->click();
    });
    ASSERT_EQ(form.Run(), Response::Completed);
    // The saved row is found by its description and keeps the template text exactly.
    const std::vector<LabelTemplate> rows =
        rowsOf(ctx.file<LabelTemplate>(), LabelTemplate::LabelDescKey, {QStringLiteral("Firm Name Only")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Template, QStringLiteral("<i:f-fn>"));
}

TEST_F(LabelWindows, SelectLabelStartsFromDefaultsAndPrintsTheSheetChosenByItsNumber)
{
    LabelGroup group;
    {
        // With an empty group and no sheets stored, the dialog shows its defaults and cannot
        // print.
        SelectLabel empty(ctx, QString(), group, 0);
        EXPECT_EQ(empty.windowTitle(), QStringLiteral("Select Label Type"));
        EXPECT_EQ(empty.labelFont().family(), QStringLiteral("Arial"));
        EXPECT_EQ(empty.labelFont().pointSize(), 10);
        EXPECT_FALSE(empty.labelFont().bold());
        EXPECT_EQ(empty.startEntry()->value(), 1);
        EXPECT_FALSE(empty.upperCaseBox()->isChecked());
        EXPECT_EQ(empty.list()->rowCount(), 0);
        EXPECT_FALSE(empty.printButton()->isEnabled());
        EXPECT_EQ(empty.printButton()->text(), QStringLiteral("&Print"));
    }

    // Two sheets share a name: each prints with its own measurements.
    sheet(QStringLiteral("Address"), 63.5, 21, 7);
    const LabelDefinition second = sheet(QStringLiteral("Address"), 99.1, 14, 7);
    // The lower-case name still lists both sheets called Address.
    group.NAME = QStringLiteral("address");
    group.SP = 3;
    group.UC = 1;
    group.TFACE = QStringLiteral("DejaVu Sans");
    group.TSIZE = 12;
    // A style of 700 shows as a bold font in the dialog.
    group.TSTYLE = 700;
    group.CUSTOMTITLE = QStringLiteral("Front Desk");
    SelectLabel select(ctx, QStringLiteral("Select Label Type"), group, 0);
    EXPECT_TRUE(select.printButton()->isEnabled());
    EXPECT_EQ(select.startEntry()->value(), 3);
    EXPECT_TRUE(select.upperCaseBox()->isChecked());
    EXPECT_TRUE(select.labelFont().bold());
    ASSERT_EQ(select.list()->rowCount(), 2);
    // The list order is not assumed: the row whose user data holds the second sheet's code is
    // selected.
    select.list()->selectRow(select.list()->item(0, 0)->data(Qt::UserRole).toInt() == second.CODE ? 0 : 1);
    ASSERT_EQ(select.selectedCode(), second.CODE);
    select.startEntry()->setValue(4);
    // Printing copies the chosen sheet's measurements and the start entry into the group, keeps
    // its font and title, and leaves the name in capitals.
    select.takePrint();
    EXPECT_EQ(select.result(), QDialog::Accepted);
    EXPECT_EQ(group.NAME, QStringLiteral("ADDRESS"));
    EXPECT_EQ(group.LWIDTH, mm(99.1));
    EXPECT_EQ(group.LPSHEET, 14);
    EXPECT_EQ(group.SP, 4);
    EXPECT_EQ(group.TSIZE, 12);
    EXPECT_EQ(group.TSTYLE, 700);
    EXPECT_EQ(group.CUSTOMTITLE, QStringLiteral("Front Desk"));

    // A sheet deleted meanwhile prints nothing and leaves the group as it was.
    SelectLabel again(ctx, QString(), group, 0);
    again.startEntry()->setValue(9);
    // The sheet is removed after the dialog listed it, so takePrint rejects. SP stays at 4 rather
    // than the 9 entered.
    ASSERT_TRUE(ctx.file<LabelDefinition>().remove(second).isOk());
    again.list()->selectRow(again.list()->item(0, 0)->data(Qt::UserRole).toInt() == second.CODE ? 0 : 1);
    again.takePrint();
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(group.SP, 4);
}

TEST_F(LabelWindows, LabelDetailsRefusesASheetPlacementCannotUse)
{
    ctx.GlobalRequest = Request::Insert;
    UpdateLabel form(ctx, LabelDefinition{});
    whenShown<UpdateLabel>([](UpdateLabel& f) {
        f.nameEntry()->setText(QStringLiteral("L7160"));
        f.widthEntry()->setValue(63.5);
        f.heightEntry()->setValue(38.1);
        f.horizontalPitchEntry()->setValue(66);
        f.verticalPitchEntry()->setValue(38.1);
        f.sideMarginEntry()->setValue(7.2);
        f.topMarginEntry()->setValue(15.1);
        // 22 labels at 7 to a column is not a whole number of columns, so the first save is
        // refused.
        f.perSheetEntry()->setValue(22);
        f.perColumnEntry()->setValue(7);
        // The drawing follows the entries: the second column one pitch along.
        const QRectF first = f.preview()->labelRect(0, 0);
        const QRectF next = f.preview()->labelRect(0, 1);
        EXPECT_NEAR((next.left() - first.left()) / first.width(), 66 / 63.5, 0.02);
        f.saveButton()->click();
        EXPECT_EQ(prompts().shown(),
                  QStringList{QStringLiteral(
                      "Label Details|The labels per sheet must be a whole number of columns of 7 labels.")});
        EXPECT_TRUE(f.isVisible());
        // With 21 labels the save completes, and the single stored row holds the entries as
        // two-place decimals.
        f.perSheetEntry()->setValue(21);
        f.saveButton()->click();
    });
    ASSERT_EQ(form.Run(), Response::Completed);
    const std::vector<LabelDefinition> rows = allRows(ctx.file<LabelDefinition>());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].WIDTH, mm(63.5));
    EXPECT_EQ(rows[0].TOPMARGIN, mm(15.1));
    EXPECT_EQ(rows[0].LABELSPERSHEET, 21);
}

// "Generate Labels" from the Documents window: the sheet chosen, then the
// labels of the tagged contacts merged by the generator into the preview.
TEST_F(LabelWindows, GenerateLabelsPrintsTheTaggedContactsFromTheStartPosition)
{
    // 63.5 mm labels, 24 to a sheet at 8 per column, make three columns.
    sheet(QStringLiteral("Three Across"), 63.5, 24, 8);
    std::vector<Contact> contacts;
    // Only contacts with no company code and a non-blank name are used, so each label's first line
    // is a name.
    for (const Contact& c : allRows(ctx.file<Contact>()))
        if (c.CompanyContactCode == 0 && !c.ContactName.trimmed().isEmpty())
            contacts.push_back(c);
    ASSERT_GE(contacts.size(), 5u);
    QVariantList tagged;
    for (std::size_t i = 0; i < 5; ++i)
        tagged << contacts[i].ContactCode;
    LabelTemplate label = ctx.file<LabelTemplate>().prime();
    label.TEMPLATEDESCRIPTION = QStringLiteral("Names");
    // Two lines separated by CR LF make two text items per label.
    label.Template = QStringLiteral("<i:mc-name>\r\nDear friend");
    ASSERT_TRUE(ctx.file<LabelTemplate>().insert(label).isOk());

    // The dialog the procedure opens is given start position 3 and upper case, then printed.
    whenShown<SelectLabel>([](SelectLabel& s) {
        s.startEntry()->setValue(3);
        s.upperCaseBox()->setChecked(true);
        s.printButton()->click();
    });
    // Besides the table name, the arguments carry the tagged contact codes and the template's id.
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("GenerateLabels"),
                                       {QStringLiteral("Contact"), 0, tagged, label.LABELTEMPLATEID}),
              StartResult::Opened);
    settle();
    ThreadPrintPreviewClass* preview = lastLabelPreview();
    // No preview means the procedure produced no labels.
    ASSERT_NE(preview, nullptr);
    const PageModel& pages = *preview->report();
    ASSERT_EQ(pages.pageCount(), 1);
    QStringList texts;
    for (const ReportItem& i : pages.itemsOf(0))
        texts << i.text;
    // Five labels of two lines each make ten items; on failure the items are joined with '|' for
    // the message.
    ASSERT_EQ(texts.size(), 10) << texts.join(QLatin1Char('|')).toStdString();
    // Upper case applies to the merged text, so the first line is the contact's trimmed name in
    // capitals.
    EXPECT_EQ(texts[0], contacts[0].ContactName.trimmed().toUpper());
    EXPECT_EQ(texts[1], QStringLiteral("DEAR FRIEND"));
    // Positions 1 and 2 are passed over: the first label is in the third column.
    const QRectF first = pages.itemsOf(0).front().rect;
    EXPECT_GT(first.left(), 2 * 7270.0 / 3);
    // The preview is closed and the event queue settled so no window outlives the test.
    preview->close();
    settle();
}

// "GenerateForm" from the PDF Forms page: the form data lands in the matter's
// folder and opens; where nothing opens it, the user is told where it is.
TEST_F(LabelWindows, GenerateFormWritesTheMattersFormDataAndOpensIt)
{
    // The documents folder is saved and pointed into the test folder, then restored at the end.
    const QString documents = AppUtility().DocumentsFolder();
    AppUtility().setDocumentsFolder(file->folder() + QStringLiteral("Documents/"));
    const QString form = file->folder() + QStringLiteral("Change of Address.xfdt");
    {
        QFile t(form);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        // The form template holds one field whose value is the matter short-name token.
        t.write("<xfdf><fields><field name=\"m\"><value><i:m-short></value></field></fields></xfdf>");
    }
    // The first matter in the sample data supplies the job code and short name.
    const Matter m = allRows(ctx.file<Matter>()).front();
    QStringList opened;
    bool opens = true;
    // The opener records each path it is given and returns opens, which decides whether the
    // generated file counts as opened.
    setFormOpener([&](const QString& f) {
        opened << f;
        return opens;
    });
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("GenerateForm"), {form, QStringLiteral("Matter"), m.JobCode}),
              StartResult::Opened);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(file->folder() + QStringLiteral("Documents/")));
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".xfdf")));
    QFile out(opened[0]);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The token is replaced by the matter's trimmed short name, HTML-escaped, inside the value
    // element.
    EXPECT_TRUE(out.readAll().contains(
        QString(QStringLiteral("<value>") + m.ShortName.trimmed().toHtmlEscaped() + QStringLiteral("</value>"))
            .toUtf8()));
    EXPECT_TRUE(prompts().shown().isEmpty());

    // When the opener fails, exactly one prompt is shown, and it names the written file's path.
    opens = false;
    tm->StartProcedureByName(QStringLiteral("GenerateForm"), {form, QStringLiteral("Matter"), m.JobCode});
    ASSERT_EQ(prompts().shown().size(), 1);
    EXPECT_TRUE(prompts().shown()[0].contains(opened.back())) << prompts().shown()[0].toStdString();
    // The opener is cleared so later tests do not call into this test's captured locals.
    setFormOpener({});
    AppUtility().setDocumentsFolder(documents);
}

} // namespace
} // namespace zarn::test
