/*
 * Edits a block of text for a caller. It offers predictive phrases listed above the editor, macro
 * insertion, spell checking, find and replace, and printing. UpdateAdditionalText clears
 * GlobalRequest, runs the editor and returns the result only when the run completed. Init wires a
 * PredictiveTextControl over the text and the loaded phrases, and its suggestion is mirrored as
 * the list's current row. Saving expands macros to catch unknown codes, trims trailing spaces and
 * line breaks, refuses text over the length limit and keeps the result only if the completion is
 * accepted.
 */
#include "framework/editor/UpdateAdditionalText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "dictionary/Services.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/TextNote.h"
#include "framework/editor/EditorButtons.h"
#include "framework/editor/SelectMacro.h"
#include "framework/editor/SelectPredictiveText.h"
#include "framework/list/FindReplace.h"
#include "framework/macros/ExpandMacros.h"
#include "framework/preview/ReportPrinter.h"
#include "framework/report/ReportLayout.h"
#include "framework/text/PredictiveTextControl.h"
#include "framework/text/SpellCheckerClass.h"
#include "framework/utility/UtilityClass.h"
#include "framework/windows/ThreadManagerClass.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Additional Text");

// Style flags sit above the low twelve bits, which hold the boldness value read in applyFont.
constexpr int32_t kStyleItalic = 4096;
constexpr int32_t kStyleUnderline = 8192;
constexpr int32_t kStyleStrikeOut = 16384;

// Only spaces, carriage returns and line feeds count, so tabs and other whitespace survive
// trimming.
bool isTrailing(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

// A maxLength of zero or less falls back to kAdditionalTextSize; m_original and m_result both
// start as the given text.
AdditionalTextEditor::AdditionalTextEditor(ThreadContext& ctx, int32_t jobCode, const QString& title,
                                           const QString& text, int maxLength, QWidget* parent)
    // The procedure's settings section is the one the window's place is kept in.
    : AppFormManager(QStringLiteral("AdditionalText"), ctx, parent),
      m_jobCode(jobCode),
      m_original(text),
      m_result(text),
      m_maxLength(maxLength > 0 ? maxLength : kAdditionalTextSize)
{
    // A blank or all-space title gives the default caption.
    setWindowTitle(title.trimmed().isEmpty() ? kTitle : title);
    setHelpTopic(QStringLiteral("additionaltextwindow"));
    setMinimumSize(360, 240);

    auto* layout = new QVBoxLayout(this);
    buildMenus(layout);
    m_sheet = new QTabWidget(this);
    auto* enter = new QWidget(m_sheet);
    m_list = new QListWidget(enter);
    m_list->setAccessibleName(QStringLiteral("Predictive texts"));
    m_print = new QPushButton(QStringLiteral("&Print"), enter);
    m_type = new QPushButton(QStringLiteral("Type this text - F4"), enter);
    m_spell = new QPushButton(QStringLiteral("Spell Chec&k"), enter);
    m_macros = new QPushButton(QStringLiteral("&Macros"), enter);
    m_text = new QPlainTextEdit(enter);
    m_text->setAccessibleName(QStringLiteral("Text"));
    m_text->setTabChangesFocus(true);
    auto* tools = new QVBoxLayout;
    for (QPushButton* b : {m_print, m_type, m_spell, m_macros})
        tools->addWidget(b);
    tools->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(tools);
    auto* enterLayout = new QVBoxLayout(enter);
    enterLayout->addLayout(top, 1);
    enterLayout->addWidget(m_text, 1);
    m_expanded = new QPlainTextEdit(m_sheet);
    m_expanded->setReadOnly(true);
    m_expanded->setAccessibleName(QStringLiteral("Text with macros expanded"));
    m_sheet->addTab(enter, QStringLiteral("&Enter Text"));
    m_sheet->addTab(m_expanded, QStringLiteral("&Text with Macros Expanded (Read-Only)"));
    layout->addWidget(m_sheet, 1);

    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Enter belongs to the text: no button takes it.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    addPictures(m_buttons, {{m_save, "save"}, {m_cancel, "cancel"}, {m_print, "print"}});

    m_text->setPlainText(text);
    m_text->moveCursor(QTextCursor::End);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    setCancelButton(m_cancel);
    connect(m_print, &QPushButton::clicked, this, &AdditionalTextEditor::print);
    connect(m_type, &QPushButton::clicked, this, &AdditionalTextEditor::typeSuggestion);
    connect(m_macros, &QPushButton::clicked, this, &AdditionalTextEditor::insertMacro);
    // A click or an activation on a phrase both replace the whole text with it.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseText(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { chooseText(m_list->row(item)); });
    // Index 1 is the expanded tab; it is expanded again on each visit, so it follows the latest
    // edits.
    connect(m_sheet, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 1)
            expandText();
    });
    // The desktop session ending closes the editor as Cancel would.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { TakeCancelled(); });

    // Limited to this window and its children, so F4 types the suggestion only while focus is
    // inside the editor.
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    f4->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f4, &QShortcut::activated, this, &AdditionalTextEditor::typeSuggestion);
}

AdditionalTextEditor::~AdditionalTextEditor() = default;

void AdditionalTextEditor::buildMenus(QVBoxLayout* layout)
{
    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    // An action with a key is also added to the window, because a widget-with-children shortcut
    // fires only for actions on a widget; keyless items live only in the menu.
    const auto item = [this](QMenu* menu, const QString& text, const QKeySequence& key, auto run) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    item(file, QStringLiteral("Save and Exit"), QKeySequence(Qt::Key_F2), [this] { save(); });
    item(file, QStringLiteral("Exit Editor"), QKeySequence(), [this] { TakeCancelled(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    item(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_U), [this] { m_text->undo(); });
    item(edit, QStringLiteral("Copy Block"), QKeySequence(), [this] { m_text->copy(); });
    item(edit, QStringLiteral("Cut Block"), QKeySequence(), [this] { m_text->cut(); });
    item(edit, QStringLiteral("Paste Block"), QKeySequence(), [this] { m_text->paste(); });
    item(edit, QStringLiteral("Remove Block"), QKeySequence(), [this] { m_text->textCursor().removeSelectedText(); });
    item(edit, QStringLiteral("Select All"), QKeySequence(), [this] { m_text->selectAll(); });
    edit->addSeparator();
    item(edit, QStringLiteral("Find Text"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [this] { FindReplace(1, m_text->textCursor().selectionStart(), this, m_text); });
    item(edit, QStringLiteral("Search Again"), QKeySequence(Qt::Key_F3),
         [this] { FindReplace(3, m_text->textCursor().selectionStart(), this, m_text); });
    // Ctrl+R finds and replaces; Remove Block has the Delete key of the text itself.
    item(edit, QStringLiteral("Replace"), QKeySequence(Qt::CTRL | Qt::Key_R),
         [this] { FindReplace(2, m_text->textCursor().selectionStart(), this, m_text); });
    edit->addSeparator();
    item(edit, QStringLiteral("Macros"), QKeySequence(Qt::Key_F7), [this] { insertMacro(); });
    item(edit, QStringLiteral("Edit Predictive Text"), QKeySequence(), [this] { editPredictiveTexts(); });
    item(edit, QStringLiteral("Load Predictive Text Records"), QKeySequence(), [this] { loadPredictiveTextRecords(); });
    // Spell checking does nothing until Init has created the speller.
    item(edit, QStringLiteral("Check Spelling"), QKeySequence(Qt::Key_F8), [this] {
        if (m_speller)
            m_speller->CheckAll();
    });
}

Level AdditionalTextEditor::Init()
{
    if (AppFormManager::Init() != Level::Done)
        return Level::Failed;
    m_buttons.InitFromSettings(utility());
    AddItem(&m_buttons);
    // The predictor is set over the NOTETEXT field of the TextNote file before any texts are
    // loaded.
    m_predictor.Init(context().file<TextNote>(), &TextNote::NOTETEXT);
    // Loaded while m_completion is still null, so loadTexts only fills the list; the control built
    // next finds the texts ready.
    loadTexts();
    m_completion = new PredictiveTextControl(m_text, m_predictor, this);
    connect(m_completion, &PredictiveTextControl::suggestionChanged, this, &AdditionalTextEditor::showSuggestion);
    // The first suggestion is shown at once rather than waiting for a change signal.
    showSuggestion(m_completion->suggestion());
    m_speller = new SpellCheckerClass(this);
    m_speller->Init(this, m_spell, true);
    m_speller->AddControl(m_text);
    applyFont();
    m_text->setFocus();
    return Level::Done;
}

void AdditionalTextEditor::Open()
{
    AppFormManager::Open();
    sizeWhenNew(*this, QSize(640, 480));
    // A place remembered outside the frame comes back to its left or top edge.
    QWidget* frame = frameWidget();
    const ThreadManagerClass& tm = AppThreadManager();
    const int frameWidth = tm.GetAppProperty(AppProperty::Width);
    const int frameHeight = tm.GetAppProperty(AppProperty::Height);
    int x = frame->x();
    int y = frame->y();
    // Example: with a frame width of 1024, an x of 950 exceeds 924 and becomes 1; a width of 0
    // leaves only negative positions corrected.
    if (x < 0 || (frameWidth > 0 && x > frameWidth - 100))
        x = 1;
    if (y < 0 || (frameHeight > 0 && y > frameHeight - 100))
        y = 1;
    if (x != frame->x() || y != frame->y())
        frame->move(x, y);
}

void AdditionalTextEditor::Kill()
{
    // The speller is killed first, then the predictor, then the base.
    if (m_speller)
        m_speller->Kill();
    m_predictor.Kill();
    AppFormManager::Kill();
}

void AdditionalTextEditor::applyFont()
{
    const auto setting = [this](const char* key, const char* fallback) {
        return utility().GetSetting(QStringLiteral("Config"), QLatin1String(key), QLatin1String(fallback));
    };
    QFont f = m_text->font();
    const QString face = setting("ATFont", "").trimmed();
    if (!face.isEmpty())
        f.setFamily(face);
    // A size of 0, or text that is not a number, keeps the control's own point size.
    const int size = setting("ATSize", "0").toInt();
    if (size > 0)
        f.setPointSize(size);
    const int32_t style = setting("ATStyle", "0").toInt();
    // The low twelve bits hold a boldness value and the higher bits the flags, e.g. 4796 is 4096 +
    // 700, which gives bold italic.
    if ((style & 0xFFF) >= 700)
        f.setBold(true);
    f.setItalic(style & kStyleItalic);
    f.setUnderline(style & kStyleUnderline);
    f.setStrikeOut(style & kStyleStrikeOut);
    const int32_t colour = setting("ATColour", "0").toInt();
    for (QPlainTextEdit* control : {m_text, m_expanded}) {
        control->setFont(f);
        // The fallback colour of 0 leaves the palette alone; the editor and the expanded view get
        // the same font and colour.
        if (colour > 0) {
            QPalette p = control->palette();
            p.setColor(QPalette::Text, colourFromValue(colour));
            control->setPalette(p);
        }
    }
}

void AdditionalTextEditor::loadTexts()
{
    // A load error is shown, but the list is still refilled from whatever texts the predictor
    // holds.
    if (Status s = m_predictor.LoadTexts(); !s)
        showFileError(s);
    m_list->clear();
    m_list->addItems(m_predictor.texts());
    if (m_completion) {
        m_completion->refresh();
        showSuggestion(m_completion->suggestion());
    }
}

QString AdditionalTextEditor::suggestion() const
{
    return m_completion ? m_completion->suggestion() : QString();
}

void AdditionalTextEditor::showSuggestion(const QString& suggestion)
{
    // An empty suggestion, or one not in the list, gives row -1 and clears the highlight.
    const int row = suggestion.isEmpty() ? -1 : int(m_predictor.texts().indexOf(suggestion));
    m_list->setCurrentRow(row);
    if (row < 0)
        m_list->clearSelection();
}

void AdditionalTextEditor::typeSuggestion()
{
    if (m_completion)
        m_completion->acceptSuggestion();
    m_text->setFocus();
}

void AdditionalTextEditor::chooseText(int row)
{
    // Out-of-range rows are ignored; a valid one replaces the whole text, not just the word at the
    // cursor.
    if (row < 0 || row >= m_list->count())
        return;
    m_text->setPlainText(m_list->item(row)->text());
    m_text->moveCursor(QTextCursor::End);
    m_text->setFocus();
}

void AdditionalTextEditor::editPredictiveTexts()
{
    ThreadContext& ctx = context();
    const Request before = ctx.GlobalRequest;
    // With no request the phrase list opens for upkeep rather than as a picker; the caller's
    // request is restored and the phrases reloaded to take in the edits.
    ctx.GlobalRequest = Request::None;
    SelectPredictiveTextRun(ctx, this);
    ctx.GlobalRequest = before;
    loadTexts();
}

void AdditionalTextEditor::loadPredictiveTextRecords()
{
    const auto& add = services().AddStandardTexts;
    // When no standard-text service is registered, the user is told and nothing is loaded.
    if (!add) {
        showMessage(kTitle, QStringLiteral("The standard texts are not available."), Icon::Exclamation);
        return;
    }
    if (Status s = add(context()); !s)
        showFileError(s);
    loadTexts();
}

void AdditionalTextEditor::insertMacro()
{
    ThreadContext& ctx = context();
    // SelectMacroRun returns a macro only under a select request; afterwards GlobalRequest is set
    // to None rather than restored, which also clears the 1 or 2 a selection wrote.
    ctx.GlobalRequest = Request::Select;
    const std::optional<ChosenMacro> chosen = SelectMacroRun(ctx, m_jobCode, this);
    ctx.GlobalRequest = Request::None;
    m_text->setFocus();
    if (!chosen)
        return;
    QString code = chosen->code;
    // Trailing spaces leave the code, e.g. "ABC  " is inserted as "{ABC} " with one space after
    // the brace.
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    QTextCursor c = m_text->textCursor();
    // Inserted at the start of any selection, without deleting the selected text.
    const int at = c.selectionStart();
    c.clearSelection();
    c.setPosition(at);
    c.insertText(QLatin1Char('{') + code + QStringLiteral("} "));
    m_text->setTextCursor(c); // just after the inserted text
}

void AdditionalTextEditor::expandText()
{
    // The list of unknown codes is cleared first; ExpandMacros gets both m_notFound and
    // m_notFoundCodes to report unknown macros, and save reads m_notFound.
    m_notFoundCodes.clear();
    m_expanded->setPlainText(ExpandMacros(context(), m_jobCode, m_text->toPlainText(), &m_notFound, &m_notFoundCodes));
}

QString AdditionalTextEditor::trimmedText(const QString& text)
{
    qsizetype n = text.size();
    // Example: "Dear sir \r\n" becomes "Dear sir", and a text of only spaces and breaks becomes
    // empty.
    while (n > 0 && isTrailing(text.at(n - 1)))
        --n;
    return text.left(n);
}

bool AdditionalTextEditor::save()
{
    // Expanded first so m_notFound matches the current text; answering Yes still saves with
    // unknown macros.
    expandText();
    if (m_notFound
        && ask(QStringLiteral("Unresolved Macros"),
               QStringLiteral("You appear to have used macros that do not exist. Are you sure you want to exit?"),
               Icon::Information, Button::Yes | Button::No, Button::No)
               != Button::Yes)
        return false;
    // The limit applies to the trimmed text, so trailing breaks never count against it.
    const QString text = trimmedText(m_text->toPlainText());
    // The caller's field holds no more than this; cutting would lose the end unseen.
    if (text.size() > m_maxLength) {
        showMessage(windowTitle(),
                    QStringLiteral("The text is %1 characters long, but this field holds at most %2.|"
                                   "Please shorten it before saving.")
                        .arg(text.size())
                        .arg(m_maxLength),
                    Icon::Exclamation);
        // Switches back to the editing tab, since the save may have been asked for from the
        // expanded tab.
        m_sheet->setCurrentIndex(0);
        m_text->setFocus();
        return false;
    }
    // m_result is set before completing because the caller reads it after the run; a refused
    // completion puts the original back.
    m_result = text;
    if (!TakeCompleted()) {
        m_result = m_original;
        return false;
    }
    return true;
}

PageModel AdditionalTextEditor::layoutText(const QString& text)
{
    // The page set-up values are passed as given, and the detail area's width sizes every item.
    PageSetup setup = PageSetup::standard(QPageSize(QPageSize::A4), QPageLayout::Portrait, 500, 500, 0);
    const double width = setup.detail.width();
    ReportLayout layout(setup);
    layout.setTitle(QStringLiteral("Zarn Additional Text"));
    ReportBand header;
    header.height = 400;
    header.items.push_back(ReportItem::makeText({0, 0, width, 300}, QStringLiteral("Zarn Additional Text"),
                                                {QStringLiteral("Arial"), 14, true}, Align::Centre));
    layout.setPageHeader(header);
    // One band a paragraph, so that a long text runs on over the pages.
    const ReportFont font{QStringLiteral("Arial"), 10};
    // Every line, empty ones included, gets its own 180-unit wrapping band, so blank lines still
    // take space on the page.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        ReportBand band;
        band.height = 180;
        ReportItem item = ReportItem::makeText({0, 0, width, 180}, paragraph, font);
        item.wrap = true;
        band.items.push_back(item);
        layout.add(band);
    }
    return layout.finish();
}

void AdditionalTextEditor::print()
{
    // Printing goes straight to the default printer with no dialog, so a computer without printers
    // gets a message instead.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        showMessage(QStringLiteral("Print"), QStringLiteral("No printer is set up on this computer."),
                    Icon::Exclamation);
        return;
    }
    // The text is printed as typed: untrimmed, with macros unexpanded.
    const PageModel pages = layoutText(m_text->toPlainText());
    QPrinter printer(QPrinterInfo::defaultPrinter());
    ReportPrinter::prepare(printer, pages);
    if (const Status s = ReportPrinter::print(printer, pages); !s)
        showMessage(s.title.isEmpty() ? QStringLiteral("Print") : s.title, s.message, Icon::Exclamation);
}

QString UpdateAdditionalText(ThreadContext& ctx, int32_t jobCode, const QString& title, const QString& text,
                             int maxLength, QWidget* parent, bool* saved)
{
    // The editor runs with no request, and the caller's request is put back after the run whatever
    // the outcome.
    const Request before = ctx.GlobalRequest;
    ctx.GlobalRequest = Request::None;
    AdditionalTextEditor editor(ctx, jobCode, title, text, maxLength, parent);
    const Response r = editor.Run();
    ctx.GlobalRequest = before;
    if (saved)
        *saved = r == Response::Completed;
    // A run that did not complete returns the text passed in; saved, when given, tells the two
    // cases apart.
    return r == Response::Completed ? editor.result() : text;
}

} // namespace zarn
