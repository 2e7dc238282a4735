/*
 * Offers the label sheets stored in the LabelDefinition file, with the start position, upper case,
 * printer and font, and writes the choices into the LabelGroup it holds by reference only when
 * Print is taken. The constructor seeds every entry from the group, finds the sheet the group
 * names and lists the sheets with that one highlighted. Run clears the result, runs the dialog
 * modally and returns what takePrint or the closing path left. New, Edit and Delete set the
 * thread's GlobalRequest before opening Label Details, and reload the list when that form
 * completes.
 */
#include "documents/labels/windows/SelectLabel.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/LabelDefinition.h"
#include "documents/labels/windows/UpdateLabel.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// Each list item carries its sheet's CODE under this role, and selectedCode reads it back, so the
// visible text is only the name.
constexpr int kCodeRole = Qt::UserRole;
// TSTYLE packs a font weight (400 normal, 700 bold) with 4096 added for italic and 8192 for
// underline; bold italic is 700 + 4096 = 4796.
constexpr int kItalic = 4096;
constexpr int kUnderline = 8192;

} // namespace

SelectLabel::SelectLabel(ThreadContext& ctx, const QString& title, LabelGroup& group, int mode, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_group(group)
{
    setObjectName(QStringLiteral("SelectLabel"));
    // A blank or whitespace-only title falls back to the default caption.
    setWindowTitle(title.trimmed().isEmpty() ? QStringLiteral("Select Label Type") : title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_start = new QSpinBox(this);
    m_start->setRange(1, 9999);
    m_start->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("&Start Position:"), m_start);
    m_upper = new QCheckBox(QStringLiteral("Make Label &Upper Case"), this);
    form->addRow(QString(), m_upper);
    layout->addLayout(form);

    auto* middle = new QHBoxLayout;
    m_list = new QTableWidget(0, 1, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Label")});
    m_list->setToolTip(QStringLiteral("Browsing Records"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
    // Ten rows and the heading, unless it is the short list of a single label.
    m_list->setMinimumHeight(mode == 1 ? 115
                                       : m_list->horizontalHeader()->sizeHint().height()
                                             + 10 * m_list->verticalHeader()->defaultSectionSize()
                                             + 2 * m_list->frameWidth());
    // In mode 1 the list is also held at 115 pixels tall, so it cannot grow with the window.
    if (mode == 1)
        m_list->setMaximumHeight(115);
    middle->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_edit = new QPushButton(QStringLiteral("&Edit"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    auto* printer = new QPushButton(QStringLiteral("Select P&rinter"), this);
    auto* font = new QPushButton(QStringLiteral("Select &Font"), this);
    for (QPushButton* b : {m_new, m_edit, m_delete, printer, font})
        side->addWidget(b);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_print = new QPushButton(mode == 2 ? QStringLiteral("Print Labels") : QStringLiteral("&Print"), this);
    m_print->setDefault(true);
    m_exit = new QPushButton(QStringLiteral("E&xit"), this);
    buttons->addWidget(m_print);
    buttons->addWidget(m_exit);
    layout->addLayout(buttons);
    if (mode == 1)
        for (QPushButton* b : {m_new, m_edit, m_delete}) {
            b->hide();
            b->setEnabled(false);
        }

    // The settings the group brings, with the defaults for those it leaves blank.
    const QString face = group.TFACE.trimmed().isEmpty() ? QStringLiteral("Arial") : group.TFACE.trimmed();
    m_style = group.TSTYLE == 0 ? 400 : group.TSTYLE;
    m_font = QFont(face);
    m_font.setPointSize(group.TSIZE == 0 ? 10 : group.TSIZE);
    // The remainder by 4096 drops the italic and underline bits, since 8192 is a multiple of 4096.
    // For example 4796 % 4096 = 700, which is bold, while 400 (also what a zero style becomes) is
    // not.
    m_font.setBold(m_style % kItalic >= 600);
    m_font.setItalic((m_style & kItalic) != 0);
    m_font.setUnderline((m_style & kUnderline) != 0);
    m_colour = group.TCOLOR;
    // A zero start position in the group means the first label.
    m_start->setValue(group.SP == 0 ? 1 : group.SP);
    m_upper->setChecked(group.UC != 0);
    m_printer = group.CUSTOMTITLE.trimmed();
    // Only a printer named by the group or accepted in Print Setup is written back; otherwise
    // takePrint clears CUSTOMTITLE.
    m_printerChosen = !m_printer.isEmpty();

    connect(m_print, &QPushButton::clicked, this, &SelectLabel::takePrint);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_new, &QPushButton::clicked, this, [this] { changeDefinition(1); });
    connect(m_edit, &QPushButton::clicked, this, [this] { changeDefinition(2); });
    connect(m_delete, &QPushButton::clicked, this, [this] { changeDefinition(3); });
    connect(printer, &QPushButton::clicked, this, &SelectLabel::selectPrinter);
    connect(font, &QPushButton::clicked, this, &SelectLabel::selectFont);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { takePrint(); });

    // The sheet the group names, when it is still there.
    int32_t start = 0;
    std::vector<LabelDefinition> named;
    if (!group.NAME.trimmed().isEmpty()) {
        // A read failure is reported and the search goes on over whatever rows came back. Names
        // are compared trimmed and without regard to case, and the first match gives the code.
        // With no match, start stays 0 and loadDefinitions highlights the first row.
        if (const Status s = m_ctx.file<LabelDefinition>().read(named, LabelDefinition::NameKey); !s)
            showFileError(s);
        for (const LabelDefinition& d : named)
            if (d.NAME.trimmed().toUpper() == group.NAME.trimmed().toUpper()) {
                start = d.CODE;
                break;
            }
    }
    loadDefinitions(start);
}

SelectLabel::~SelectLabel() = default;

uint8_t SelectLabel::Run()
{
    m_result = 0;
    exec();
    return m_result;
}

bool SelectLabel::loadDefinitions(int32_t select)
{
    std::vector<LabelDefinition> rows;
    // A failed read is reported, yet the list is still rebuilt from the rows returned, possibly
    // none, and false is returned.
    const Status s = m_ctx.file<LabelDefinition>().read(rows, LabelDefinition::NameKey);
    if (!s)
        showFileError(s);
    // Clearing to zero rows first drops the old items before the new count is set.
    m_list->setRowCount(0);
    m_list->setRowCount(int(rows.size()));
    // Row 0 is highlighted unless a sheet carries the wanted code; if several did, the last one
    // would win because the loop does not stop.
    int current = rows.empty() ? -1 : 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        auto* item = new QTableWidgetItem(rows[std::size_t(i)].NAME.trimmed());
        item->setData(kCodeRole, rows[std::size_t(i)].CODE);
        m_list->setItem(i, 0, item);
        if (rows[std::size_t(i)].CODE == select)
            current = i;
    }
    if (current >= 0)
        m_list->selectRow(current);
    listChanged();
    return s.isOk();
}

void SelectLabel::listChanged()
{
    const bool any = m_list->rowCount() > 0;
    // Print needs at least one sheet. Edit and Delete also need to be shown, so in mode 1 they
    // stay off.
    m_print->setEnabled(any);
    m_edit->setEnabled(any && m_edit->isVisibleTo(this));
    m_delete->setEnabled(any && m_delete->isVisibleTo(this));
}

int32_t SelectLabel::selectedCode() const
{
    const QList<QTableWidgetItem*> chosen = m_list->selectedItems();
    // With single selection and one column there is at most one selected item.
    return chosen.isEmpty() ? 0 : chosen.front()->data(kCodeRole).toInt();
}

void SelectLabel::takePrint()
{
    const int32_t code = selectedCode();
    // With nothing highlighted, Print and a double-click do nothing.
    if (code == 0)
        return;
    // The sheet is read again by its number: two sheets may share a name.
    std::vector<LabelDefinition> d;
    if (const Status s = m_ctx.file<LabelDefinition>().read(d, LabelDefinition::CodeKey, {code}); !s) {
        showFileError(s);
        return;
    }
    // The sheet was removed since the list was read, so the window closes with 0 and the group is
    // left untouched.
    if (d.empty()) {
        m_result = 0;
        reject();
        return;
    }
    // The sheet's own values go in first, then the dialog's settings overwrite the group's
    // remaining fields.
    m_group.takeSheet(d.front());
    // pointSize() is -1 for a font sized in pixels, so such a font is stored as 10 points.
    m_group.TSIZE = m_font.pointSize() > 0 ? m_font.pointSize() : 10;
    m_group.TCOLOR = m_colour;
    // The face name is cut to 30 characters, and the printer name below to 100.
    m_group.TFACE = m_font.family().left(30);
    m_group.TSTYLE = m_style;
    m_group.SP = m_start->value();
    m_group.UC = m_upper->isChecked() ? 1 : 0;
    m_group.CUSTOMTITLE = m_printerChosen ? m_printer.left(100) : QString();
    m_result = 1;
    accept();
}

void SelectLabel::changeDefinition(int request)
{
    LabelDefinition record;
    // Edit and Delete work on a fresh read of the highlighted sheet. New passes a default record,
    // which the form replaces in Init.
    if (request != 1) {
        std::vector<LabelDefinition> d;
        const int32_t code = selectedCode();
        if (code == 0)
            return;
        if (const Status s = m_ctx.file<LabelDefinition>().read(d, LabelDefinition::CodeKey, {code}); !s) {
            showFileError(s);
            return;
        }
        // The sheet has gone, so the list is refreshed instead of opening the form.
        if (d.empty()) {
            loadDefinitions();
            return;
        }
        record = d.front();
    }
    // The request is set on the context before the form is created: 1 inserts, 2 changes, anything
    // else deletes.
    m_ctx.GlobalRequest = request == 1 ? Request::Insert : request == 2 ? Request::Change : Request::Delete;
    UpdateLabel form(m_ctx, record, this);
    const bool completed = form.Run() == Response::Completed;
    if (completed)
        loadDefinitions(request == 3 ? 0 : form.record().CODE);
}

void SelectLabel::selectPrinter()
{
    QPrinter printer;
    // Print Setup opens on the printer chosen before, if any.
    if (!m_printer.isEmpty())
        printer.setPrinterName(m_printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Cancelling Print Setup keeps the earlier choice.
    m_printer = printer.printerName();
    m_printerChosen = true;
}

void SelectLabel::selectFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_font, this, QStringLiteral("Label Font"));
    if (!ok)
        return;
    m_font = chosen;
    // The style is rebuilt from the dialog's flags, so any weight other than bold collapses to
    // 400; bold with underline gives 700 + 8192 = 8892. The colour is left as it was.
    m_style = (chosen.bold() ? 700 : 400) + (chosen.italic() ? kItalic : 0) + (chosen.underline() ? kUnderline : 0);
}

} // namespace zarn
