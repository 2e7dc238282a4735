/*
 * Implements the "Set Letterhead" wizard and the helper that changes one template behind a wait
 * window. The constructor builds two stacked pages and a button row, wires them, loads the
 * template folder and opens page 0. showPage enables Previous, Next and Set to suit the page. The
 * folder's ".dot" names fill "All Templates". m_change holds the names to change, sorted
 * case-insensitively with each name once, and the "Templates to Change" widget is rebuilt from it
 * after every edit. setLetterhead validates, asks, then passes each listed template to m_apply,
 * which defaults to applyLetterheadWithWindow unless setApply replaced it.
 */
#include "documents/maintenance/LettersSetLetterhead.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "documents/engine/LetterGeneratorClass.h"
#include "framework/security/AccessArea.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const QString kTitle = QStringLiteral("Set Letterhead");

// Trims, converts native separators to '/', and strips trailing slashes but never the last
// character, so "/data/templates//" becomes "/data/templates" while "/" stays "/".
QString folderOf(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder.trimmed());
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// Case-insensitive order used both to sort the folder listing and by lower_bound in addToList; the
// two must agree or the binary search over m_change would find the wrong place.
bool byName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// The button is capped at the width of four dots plus 16 pixels, so it stays narrow beside its
// line edit.
QPushButton* browseButton(QWidget* parent, const QString& tip)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setToolTip(tip);
    b->setMaximumWidth(parent->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    return b;
}

} // namespace

// The window is a stack object, so it closes when the function returns. It is modal, and
// processEvents lets it paint before the generator's work, which runs in this call. The generator
// is initialised with the template's own folder. The result is true only when ApplyLetterhead
// returns Level::Done.
bool applyLetterheadWithWindow(ThreadContext& ctx, const QString& templateFile, const QString& example, bool headers,
                               bool footers, bool font, QWidget* parent)
{
    QWidget window(parent, Qt::Dialog);
    window.setWindowTitle(QStringLiteral("Changing Letterhead: Please Wait"));
    window.setWindowModality(Qt::ApplicationModal);
    auto* form = new QFormLayout(&window);
    const int width = window.fontMetrics().averageCharWidth() * 60;
    // Long paths are elided in the middle to about 60 average characters; the full path stays in
    // the tooltip.
    const auto line = [&](const QString& path) {
        auto* label = new QLabel(window.fontMetrics().elidedText(path, Qt::ElideMiddle, width), &window);
        label->setMinimumWidth(width);
        label->setToolTip(path);
        return label;
    };
    form->addRow(QStringLiteral("Source:"), line(example));
    form->addRow(QStringLiteral("Changing:"), line(templateFile));
    window.show();
    QApplication::processEvents();
    LetterGeneratorClass gen;
    gen.Init(false, ctx, QFileInfo(templateFile).path(), 1);
    return gen.ApplyLetterhead(templateFile, example, headers, footers, font) == Level::Done;
}

LettersSetLetterhead::LettersSetLetterhead(ThreadContext& ctx, const QString& templatesFolder, QWidget* parent)
    : AppFormManager(QStringLiteral("LettersSetLetterhead"), ctx, parent)
{
    setWindowTitle(kTitle);
    setHelpTopic(QStringLiteral("changeletterhead"));
    setSecurityArea(Area::Letters, Right::Access);
    // Default way to change one template; setApply can replace it, and setLetterhead only ever
    // calls m_apply.
    m_apply = [this](const QString& file, const QString& example, bool headers, bool footers, bool font) {
        return applyLetterheadWithWindow(context(), file, example, headers, footers, font, this);
    };

    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);

    auto* first = new QWidget(m_pages);
    auto* firstLayout = new QVBoxLayout(first);
    auto* heading = new QLabel(QStringLiteral("<b>Example Template</b>"), first);
    auto* steps =
        new QLabel(QStringLiteral(
                       "Prepare an example document in the word processor first:<ul>"
                       "<li>Put the letterhead into its headers and footers.</li>"
                       "<li>Set the font of the \"Normal\" (default paragraph) style to the font the templates "
                       "should use.</li>"
                       "<li>For a different first page, set it in the page layout.</li>"
                       "<li>Save the document and close it in the word processor.</li></ul>"
                       "Then select it below and choose what to copy from it."),
                   first);
    steps->setWordWrap(true);
    auto* exampleRow = new QHBoxLayout;
    m_exampleShown = new QLineEdit(first);
    m_exampleShown->setReadOnly(true);
    auto* chooseExample = browseButton(first, QStringLiteral("Select Template"));
    exampleRow->addWidget(new QLabel(QStringLiteral("Example:"), first));
    exampleRow->addWidget(m_exampleShown, 1);
    exampleRow->addWidget(chooseExample);
    m_headers = new QCheckBox(QStringLiteral("Apply &Headers"), first);
    m_footers = new QCheckBox(QStringLiteral("Apply &Footers"), first);
    m_font = new QCheckBox(QStringLiteral("Apply F&ont"), first);
    // All three parts start checked, so by default headers, footers and font are copied.
    for (QCheckBox* b : {m_headers, m_footers, m_font})
        b->setChecked(true);
    firstLayout->addWidget(heading);
    firstLayout->addWidget(steps);
    firstLayout->addLayout(exampleRow);
    firstLayout->addWidget(m_headers);
    firstLayout->addWidget(m_footers);
    firstLayout->addWidget(m_font);
    firstLayout->addStretch(1);
    m_pages->addWidget(first);

    auto* second = new QWidget(m_pages);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(new QLabel(QStringLiteral("<b>Templates</b>"), second));
    auto* folderRow = new QHBoxLayout;
    m_folderShown = new QLineEdit(second);
    m_folderShown->setReadOnly(true);
    auto* chooseFolder = browseButton(second, QStringLiteral("Select Template Directory"));
    folderRow->addWidget(new QLabel(QStringLiteral("Template Path:"), second));
    folderRow->addWidget(m_folderShown, 1);
    folderRow->addWidget(chooseFolder);
    secondLayout->addLayout(folderRow);
    auto* lists = new QHBoxLayout;
    auto* allColumn = new QVBoxLayout;
    m_all = new QListWidget(second);
    allColumn->addWidget(new QLabel(QStringLiteral("All Templates"), second));
    allColumn->addWidget(m_all, 1);
    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add to List"), second);
    auto* addAll = new QPushButton(QStringLiteral("Add A&ll to List"), second);
    auto* remove = new QPushButton(QStringLiteral("&Remove from List"), second);
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(addAll);
    middle->addWidget(remove);
    middle->addStretch(1);
    auto* changeColumn = new QVBoxLayout;
    m_toChange = new QListWidget(second);
    changeColumn->addWidget(new QLabel(QStringLiteral("Templates to Change"), second));
    changeColumn->addWidget(m_toChange, 1);
    lists->addLayout(allColumn, 1);
    lists->addLayout(middle);
    lists->addLayout(changeColumn, 1);
    secondLayout->addLayout(lists, 1);
    m_pages->addWidget(second);
    layout->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("< &Previous"), this);
    m_next = new QPushButton(QStringLiteral("&Next >"), this);
    m_set = new QPushButton(QStringLiteral("&Set Letterhead"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addStretch(1);
    for (QPushButton* b : {m_previous, m_next, m_set, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    setCancelButton(close);
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 26);

    connect(chooseExample, &QPushButton::clicked, this, &LettersSetLetterhead::chooseExample);
    connect(chooseFolder, &QPushButton::clicked, this, &LettersSetLetterhead::chooseFolder);
    // Previous and Next only switch pages; nothing is validated until Set Letterhead is pressed.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(m_set, &QPushButton::clicked, this, &LettersSetLetterhead::setLetterhead);
    connect(close, &QPushButton::clicked, this, &LettersSetLetterhead::TakeCancelled);
    // Both Add and a double-click use the current row; addToList ignores -1 when nothing is
    // selected.
    connect(add, &QPushButton::clicked, this, [this] { addToList(m_all->currentRow()); });
    connect(m_all, &QListWidget::itemDoubleClicked, this, [this] { addToList(m_all->currentRow()); });
    connect(addAll, &QPushButton::clicked, this, &LettersSetLetterhead::addAllToList);
    connect(remove, &QPushButton::clicked, this, [this] { removeFromList(m_toChange->currentRow()); });

    // Loading the folder fills "All Templates" and empties the change list before the first page
    // is shown.
    setTemplateFolder(templatesFolder);
    showPage(0);
}

LettersSetLetterhead::~LettersSetLetterhead() = default;

Level LettersSetLetterhead::Init()
{
    return AppFormManager::Init();
}

// Page 0 enables only Next, and page 1 enables Previous and Set; any other value disables all
// three.
void LettersSetLetterhead::showPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_previous->setEnabled(page == 1);
    m_next->setEnabled(page == 0);
    m_set->setEnabled(page == 1);
}

void LettersSetLetterhead::setExample(const QString& path)
{
    m_example = path;
    showExample();
}

void LettersSetLetterhead::showExample()
{
    // The text is elided to the field's width less 12, but to at least 20 average characters. This
    // keeps a field that has not been laid out yet, and is still tiny, from showing almost
    // nothing.
    const int width = std::max(m_exampleShown->width() - 12, fontMetrics().averageCharWidth() * 20);
    m_exampleShown->setText(m_exampleShown->fontMetrics().elidedText(m_example, Qt::ElideMiddle, width));
    m_exampleShown->setToolTip(m_example);
}

void LettersSetLetterhead::resizeEvent(QResizeEvent* event)
{
    // Re-elides the example path so it tracks the field's new width.
    AppFormManager::resizeEvent(event);
    showExample();
}

void LettersSetLetterhead::chooseExample()
{
    FileChoice c;
    c.kind = FileChoice::Kind::Open;
    c.title = QStringLiteral("Select Template");
    // The dialog starts at the current example, or at the template folder if no example is chosen
    // yet.
    c.path = m_example.isEmpty() ? m_folder : m_example;
    c.filter = QStringLiteral("Word Documents (*.doc *.docx);;Word Templates (*.dot *.dotx);;"
                              "Text Documents (*.odt *.fodt *.ott)");
    const QString chosen = prompt().chooseFile(c);
    // An empty answer leaves the current example unchanged.
    if (!chosen.isEmpty())
        setExample(chosen);
}

void LettersSetLetterhead::chooseFolder()
{
    FileChoice c;
    c.kind = FileChoice::Kind::Folder;
    c.title = QStringLiteral("Select Template Directory");
    c.path = m_folder;
    const QString chosen = prompt().chooseFile(c);
    // An empty answer keeps the current folder and its lists.
    if (!chosen.isEmpty())
        setTemplateFolder(chosen);
}

void LettersSetLetterhead::setTemplateFolder(const QString& folder)
{
    // The change list is cleared because its names belong to the old folder. Only readable regular
    // files matching "*.dot" are listed, sorted with byName, so the list is ordered as m_change
    // expects.
    m_folder = folderOf(folder);
    m_folderShown->setText(m_folder);
    m_all->clear();
    m_change.clear();
    showChangeList();
    QStringList names = QDir(m_folder).entryList({QStringLiteral("*.dot")}, QDir::Files | QDir::Readable);
    std::sort(names.begin(), names.end(), byName);
    m_all->addItems(names);
}

QStringList LettersSetLetterhead::allTemplates() const
{
    // Reads the names back from the widget, so the order is the sorted order given by
    // setTemplateFolder.
    QStringList names;
    for (int i = 0; i < m_all->count(); ++i)
        names << m_all->item(i)->text();
    return names;
}

void LettersSetLetterhead::showChangeList()
{
    m_toChange->clear();
    m_toChange->addItems(m_change);
}

void LettersSetLetterhead::addToList(int row)
{
    // Rejects out-of-range rows, including -1 when "All Templates" has no selection.
    if (row < 0 || row >= m_all->count())
        return;
    const QString name = m_all->item(row)->text();
    // Finds the sorted insertion point. A name that matches an entry ignoring case is not added
    // again. Example: with {"Alpha.dot","Gamma.dot"}, "beta.dot" lands at index 1 and that row is
    // selected.
    const auto at = std::lower_bound(m_change.begin(), m_change.end(), name, byName);
    if (at != m_change.end() && at->compare(name, Qt::CaseInsensitive) == 0)
        return;
    const int index = int(at - m_change.begin());
    m_change.insert(index, name);
    showChangeList();
    m_toChange->setCurrentRow(index);
}

void LettersSetLetterhead::addAllToList()
{
    // Replaces the list with every template. The result is already in byName order and has no
    // duplicates, so the sorted, each-once rule still holds.
    m_change = allTemplates();
    showChangeList();
}

void LettersSetLetterhead::removeFromList(int row)
{
    if (row < 0 || row >= m_change.size())
        return;
    m_change.removeAt(row);
    showChangeList();
    // The selection stays on the same row, or moves to the new last row. Example: removing row 2
    // of 3 selects min(2, 1) = 1. When the list becomes empty this passes -1 and clears the
    // selection.
    m_toChange->setCurrentRow(std::min(row, int(m_change.size()) - 1));
}

void LettersSetLetterhead::setLetterhead()
{
    const bool headers = m_headers->isChecked();
    const bool footers = m_footers->isChecked();
    const bool font = m_font->isChecked();
    // With nothing to copy, the wizard returns to page 0 and focuses "Apply Headers", because the
    // checkboxes are there.
    if (!headers && !footers && !font) {
        showMessage(kTitle, QStringLiteral("You must select to apply at least one of Header, Footer or Font!"));
        showPage(0);
        m_headers->setFocus();
        return;
    }
    // The example must name an existing file; an empty path is rejected before QFileInfo is asked.
    if (m_example.isEmpty() || !QFileInfo(m_example).isFile()) {
        showMessage(QStringLiteral("Source Template"),
                    QStringLiteral("You must specify the template that contains the header and footer information"));
        return;
    }
    // The default answer is No, so a stray Enter changes nothing. With an empty change list a Yes
    // does nothing further.
    if (!askYesNo(kTitle,
                  QStringLiteral("Are you sure you want to change the header/footer and default font for each to the "
                                 "selected templates to be identical to the example document?"),
                  Icon::Question, Button::No))
        return;
    for (const QString& name : m_change) {
        const QString file = m_folder + QLatin1Char('/') + name;
        // A missing template is reported and skipped; the loop goes on without asking.
        if (!QFileInfo(file).isFile()) {
            showMessage(kTitle, file + QStringLiteral(" doesn't exist"));
            continue;
        }
        if (m_apply(file, m_example, headers, footers, font))
            continue;
        // A failed change asks whether to go on; No (the default) stops the remaining templates,
        // and those already changed stay changed.
        if (!askYesNo(QStringLiteral("Error"),
                      QStringLiteral("A Problem occured while trying to change the header for ") + name
                          + QStringLiteral(" do you want to continue?"),
                      Icon::Question, Button::No))
            break;
    }
}

} // namespace zarn
