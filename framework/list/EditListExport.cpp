// The rows as text: cell texts, the export file and the clipboard.

#include "framework/list/EditListClass.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

#include "framework/list/ListRowModel.h"
#include "framework/utility/CurrencyTranslatorClass.h"
#include "framework/utility/Globals.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

constexpr int kClipboardLimit = 65530;
const QString kExportTitle = QStringLiteral("Export Data");

// Drops only trailing U+0020 spaces, so tabs and the leading blanks that right-align a number
// stay: "  12  " becomes "  12".
QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// A heading or a record's first line: an export writes one line for each,
// the record's wrapped lines being in its first.
bool isRecordStart(const DisplayRow& row)
{
    // Line number 0 counts as a start too, and every heading row does, whatever its lineNo.
    return row.header || row.lineNo <= 1;
}

// A cell a spreadsheet would read as a formula.
bool looksLikeFormula(const QString& text)
{
    // An empty cell is never taken for a formula.
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}

// A cell as one field of a delimited or fixed line: a line break, a tab or
// the separator inside it becomes one blank, so it never adds a column or a line.
QString flatCell(QString text, QChar separator)
{
    // A CRLF pair is replaced first, so it becomes one blank rather than two: "a\r\nb" gives "a
    // b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : text) {
        switch (c.unicode()) {
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        // 0x85, 0x2028 and 0x2029 are Unicode's next-line, line-separator and paragraph-separator
        // characters, which some readers also break lines on.
        case 0x85:
        case 0x2028:
        case 0x2029: c = QLatin1Char(' '); break;
        default:
            // For the fixed format the separator is a null QChar, so only a null character in the
            // text is blanked here.
            if (c == separator)
                c = QLatin1Char(' ');
        }
    }
    return text;
}

// The "Export File" window: the file, whether the headings come first, the format.
class ExportWindow final : public QDialog {
public:
    // tr translates each caption; the lambdas below copy it, so it must be callable for as long as
    // the window lives.
    ExportWindow(const QString& fileName, const std::function<QString(const QString&)>& tr, QWidget* parent)
        : QDialog(parent)
    {
        setWindowTitle(tr(QStringLiteral("Export File")));
        auto* label = new QLabel(tr(QStringLiteral("Export File")), this);
        file = new QLineEdit(fileName, this);
        file->setMaxLength(255);
        file->setAccessibleName(tr(QStringLiteral("Export File")));
        label->setBuddy(file);
        browse = new QPushButton(QStringLiteral("..."), this);
        browse->setAccessibleName(tr(QStringLiteral("Select Export File")));
        headers = new QCheckBox(tr(QStringLiteral("Include Headers")), this);
        auto* formats = new QGroupBox(tr(QStringLiteral("Export Format")), this);
        tab = new QRadioButton(tr(QStringLiteral("Tab Delimited")), formats);
        vertical = new QRadioButton(tr(QStringLiteral("Vertical Bar Delimited")), formats);
        csv = new QRadioButton(tr(QStringLiteral("CSV")), formats);
        fixed = new QRadioButton(tr(QStringLiteral("Fixed Width")), formats);
        // Tab starts checked, matching the fallback in format(), so some format is always chosen.
        tab->setChecked(true);
        auto* formatLayout = new QVBoxLayout(formats);
        for (QRadioButton* b : {tab, vertical, csv, fixed})
            formatLayout->addWidget(b);
        guard = new QCheckBox(tr(QStringLiteral("Protect Against Spreadsheet Formulas")), this);
        guard->setToolTip(tr(QStringLiteral("Text that begins with =, +, - or @ is written with ' before it, "
                                            "so that a spreadsheet shows it instead of calculating it.")));
        exportButton = new QPushButton(tr(QStringLiteral("Export")), this);
        exportButton->setDefault(true);
        cancel = new QPushButton(tr(QStringLiteral("Cancel")), this);

        auto* fileRow = new QHBoxLayout;
        fileRow->addWidget(label);
        fileRow->addWidget(file, 1);
        fileRow->addWidget(browse);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(exportButton);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(fileRow);
        layout->addWidget(headers);
        layout->addWidget(formats);
        layout->addWidget(guard);
        layout->addLayout(buttons);

        // The chooser opens at whatever path is typed; an empty answer, such as a cancelled
        // choice, leaves the field as it was.
        connect(browse, &QPushButton::clicked, this, [this, tr] {
            FileChoice choice;
            choice.kind = FileChoice::Kind::Save;
            choice.title = tr(QStringLiteral("Select Export File"));
            choice.path = file->text();
            choice.filter = QStringLiteral("Text Files (*.txt);;All Files (*.*)");
            const QString chosen = prompt().chooseFile(choice);
            if (!chosen.isEmpty())
                file->setText(chosen);
        });
        connect(exportButton, &QPushButton::clicked, this, [this, tr] {
            // A blank or all-space name keeps the window open after the message instead of
            // accepting it.
            if (file->text().trimmed().isEmpty()) {
                showMessage(tr(kExportTitle),
                            tr(QStringLiteral("You must enter the name of the file that the data will be saved in")),
                            Icon::Exclamation);
                return;
            }
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    // Returns the exact names writeExport parses: "Vertical", "CSV", "Fixed" or "Tab".
    QString format() const
    {
        return vertical->isChecked() ? QStringLiteral("Vertical")
               : csv->isChecked()    ? QStringLiteral("CSV")
               : fixed->isChecked()  ? QStringLiteral("Fixed")
                                     : QStringLiteral("Tab");
    }

    // Left public so ExportList can read the file, headers and guard choices after exec() returns.
    QLineEdit* file;
    QPushButton* browse;
    QCheckBox* headers;
    QRadioButton *tab, *vertical, *csv, *fixed;
    QCheckBox* guard;
    QPushButton* exportButton;
    QPushButton* cancel;
};

} // namespace

// --- columns and cells ---------------------------------------------------------------------

std::vector<int> EditListClass::shownColumns() const
{
    // Columns come back as 1-based list columns in on-screen order, which follows any column the
    // user has dragged. For example, visual 0 showing logical 2 gives list column 3. Columns
    // without a field are left out; hidden ones stay in and are skipped later by their zero width.
    std::vector<int> out;
    if (m_view) {
        const QHeaderView* header = m_view->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int listColumn = header->logicalIndex(visual) + 1;
            if (fieldAtColumn(listColumn))
                out.push_back(listColumn);
        }
        return out;
    }
    // Without a view, model order is used instead.
    for (int c = 1; c <= m_model->columnCount(); ++c)
        if (fieldAtColumn(c))
            out.push_back(c);
    return out;
}

// With a view, the pixel width is turned into dialog units and rounded. For example, 80 px at 8 px
// per character gives (320 + 4) / 8 = 40. A hidden column gives 0, and without a view the result
// is the field's width times 4.
int EditListClass::columnDialogUnits(int listColumn) const
{
    if (m_view) {
        if (columnHidden(listColumn))
            return 0;
        // A dialog unit across is a quarter of the font's average character.
        const int perChar = std::max(1, QFontMetrics(m_view->font()).averageCharWidth());
        return (m_view->horizontalHeader()->sectionSize(listColumn - 1) * 4 + perChar / 2) / perChar;
    }
    const ListField* f = fieldAtColumn(listColumn);
    return f ? f->width * 4 : 0;
}

int EditListClass::columnCharacters(int listColumn) const
{
    if (m_view) {
        if (columnHidden(listColumn))
            return 0;
        // The inverse of the width a column of n characters is given.
        const int perChar = std::max(1, QFontMetrics(m_view->font()).averageCharWidth());
        // The 8 pixels of padding are taken off before rounding. For example, 88 px at 8 px per
        // character gives (80 + 4) / 8 = 10, and any visible column counts as at least 1
        // character.
        const int pixels = m_view->horizontalHeader()->sectionSize(listColumn - 1) - 8;
        return std::max(1, (pixels + perChar / 2) / perChar);
    }
    // Without a view the field's own width is used. A result of 0 makes the export and clipboard
    // code skip the column.
    const ListField* f = fieldAtColumn(listColumn);
    return f ? f->width : 0;
}

// A value through its picture as the picture places it: a number keeps the
// blanks that right-align it.
QString EditListClass::pictureText(const ListField& f, const FieldValue& v) const
{
    // Only a picture string that begins with '@' goes through m_pictures, looked up by the field's
    // slot.
    if (!f.PICTURESTR.startsWith(QLatin1Char('@')))
        return v.toDisplay();
    const Picture& p = m_pictures[std::size_t(f.slot)];
    const PictureContext pc = Translator().pictureContext();
    if (v.isDecimal())
        return p.format(v.decimal(), pc);
    if (v.isText())
        return p.format(v.text(), pc);
    // Reals bypass the picture, and byte values export as empty text.
    if (v.isReal())
        return QString::number(v.real());
    if (v.isBytes())
        return {};
    // Any value not matched above is formatted as an integer.
    return p.format(v.integer(), pc);
}

QString EditListClass::cellText(const DisplayRow& row, int listColumn) const
{
    // A column with no field yields an empty cell.
    const ListField* f = fieldAtColumn(listColumn);
    if (!f)
        return {};
    if (f->text) {
        // A record's first line answers for the whole text its lines wrap.
        if (row.lineNo == 1 && !row.header && f->slot >= 0 && f->slot < int(row.values.size())
            && row.values[std::size_t(f->slot)].isText())
            return rightTrimmed(row.values[std::size_t(f->slot)].text());
        return rightTrimmed(row.text);
    }
    if (row.header) {
        // On a heading row, when no column is a text column, the heading column (m_headingColumn,
        // or 1 when it is not positive) carries the heading's text. Every other column shows
        // totalsText.
        const bool hasTextColumn =
            std::any_of(FIELDSQ.begin(), FIELDSQ.end(), [](const ListField& x) { return x.text; });
        if (!hasTextColumn && listColumn == ListColumn(m_headingColumn > 0 ? m_headingColumn : 1, false))
            return rightTrimmed(row.text);
        return totalsText(row, *f);
    }
    // A slot past the row's values yields an empty cell rather than an out-of-range read.
    if (f->slot >= int(row.values.size()))
        return {};
    return rightTrimmed(pictureText(*f, row.values[std::size_t(f->slot)]));
}

// --- the export file -----------------------------------------------------------------------

Level EditListClass::ExportList()
{
    const auto tr = [this](const QString& t) { return Translate(t); };
    // The window is parented to the view's top-level window, or to none without a view.
    ExportWindow window(m_exportFile, tr, m_view ? m_view->window() : nullptr);
    // Cancelling writes nothing and reports Failed.
    if (window.exec() != QDialog::Accepted)
        return Level::Failed;
    // The trimmed path is kept in m_exportFile, so the next export window starts with it.
    m_exportFile = window.file->text().trimmed();
    return writeExport(m_exportFile, window.format(), window.headers->isChecked(), window.guard->isChecked());
}

Level EditListClass::writeExport(const QString& path, const QString& format, bool includeHeaders, bool guardFormulas)
{
    // For CSV the separator closes one quoted field and opens the next. Together with the quotes
    // added at each line's ends, a row "a", "b" becomes "a","b".
    QString separator;
    const bool csv = format == QLatin1String("CSV");
    const bool fixed = format == QLatin1String("Fixed");
    if (format == QLatin1String("Tab"))
        separator = QStringLiteral("\t");
    else if (format == QLatin1String("Vertical"))
        separator = QStringLiteral("|");
    else if (csv)
        separator = QStringLiteral("\",\"");
    else if (!fixed) {
        // An unknown format is refused before any file is opened.
        showMessage(Translate(kExportTitle), Translate(QStringLiteral("Bad Format Type")), Icon::Exclamation);
        return Level::NotAvailable;
    }
    // Runs before the file is opened and before rows() is read.
    finishLoading();

    // The file appears only once every line is written; an existing one is replaced then.
    QSaveFile file(path);
    if (QString why; !openUserFile(file, QIODevice::WriteOnly, &why)) {
        // The reason from openUserFile is shown only when isOpenDataFile(path) holds; otherwise a
        // general message is shown.
        showMessage(Translate(kExportTitle),
                    isOpenDataFile(path) ? why
                                         : Translate(QStringLiteral("The system was unable to create the export "
                                                                    "file. The data has not been exported")),
                    Icon::Exclamation);
        return Level::Failed;
    }

    // One column list serves both the heading line and every row, so their fields line up.
    const std::vector<int> columns = shownColumns();
    const auto writeLine = [&](const std::function<QString(int)>& textOf) {
        QString line = csv ? QStringLiteral("\"") : QString();
        bool first = true;
        for (int c : columns) {
            const bool leading = first;
            first = false;
            const int width = columnCharacters(c);
            if (width <= 0)
                continue;
            QString text = textOf(c);
            // The apostrophe is skipped for number pictures, so "-5" in a number column stays a
            // number, while "=SUM" in a text column becomes "'=SUM".
            if (guardFormulas && looksLikeFormula(text)) {
                const ListField* f = fieldAtColumn(c);
                if (!f || m_pictures[std::size_t(f->slot)].kind() != Picture::Kind::Number)
                    text.prepend(QLatin1Char('\''));
            }
            // CSV keeps line breaks inside the quotes and doubles quotes: a"b becomes a""b. The
            // other formats flatten the cell.
            if (csv)
                text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            else
                text = flatCell(text, separator.isEmpty() ? QChar() : separator.at(0));
            if (fixed) {
                // Each cell takes exactly its column's width, so the columns line up.
                const bool right =
                    cellData(DisplayRow{}, c, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight;
                // For example, a right-aligned width-5 cell "12" becomes "   12", and a longer
                // text is cut to 5 characters. Fixed lines have an empty separator, so cells sit
                // side by side.
                text = text.trimmed().left(width);
                text =
                    right ? text.rightJustified(width, QLatin1Char(' ')) : text.leftJustified(width, QLatin1Char(' '));
            }
            if (!leading)
                line += separator;
            line += text;
        }
        if (csv)
            line += QLatin1Char('"');
        // Each line ends in CRLF and is written as UTF-8.
        line += QStringLiteral("\r\n");
        file.write(line.toUtf8());
    };

    if (includeHeaders)
        writeLine([this](int c) { return GetColumnHeader(fieldAtColumn(c)->FIELDID, false); });
    // Only record starts are written, because a record's first line already holds the full text
    // its other lines wrap.
    for (const DisplayRow& row : rows())
        if (isRecordStart(row))
            writeLine([this, &row](int c) { return cellText(row, c); });

    // If commit fails, the target file is left as it was.
    if (!file.commit()) {
        showMessage(Translate(kExportTitle),
                    Translate(QStringLiteral(
                        "The system was unable to open the export file. The data has not been exported")),
                    Icon::Exclamation);
        return Level::Failed;
    }
    // On success the path is shown after the translated message, and the result is Done.
    showMessage(Translate(kExportTitle),
                Translate(QStringLiteral("The data has been exported to")) + QStringLiteral(" : ") + path);
    return Level::Done;
}

// --- the clipboard -----------------------------------------------------------------------

QString EditListClass::clipboardText(bool* cut)
{
    finishLoading();
    // The flag starts false, so it is true only when text was cut.
    if (cut)
        *cut = false;
    const std::vector<int> columns = shownColumns();
    QString text;
    // False once the clipboard's limit is reached.
    const auto line = [&](const std::function<QString(int)>& textOf) {
        bool first = true;
        for (int c : columns) {
            const bool leading = first;
            first = false;
            if (columnCharacters(c) <= 0)
                continue;
            if (!leading)
                text += QLatin1Char('\t');
            const QString cell = flatCell(textOf(c), QLatin1Char('\t'));
            // A cell that overflows is still added, then cut to exactly the limit. For example,
            // 65525 characters plus a 10-character cell gives 65535, truncated to 65530.
            if (text.size() + cell.size() > kClipboardLimit) {
                text += cell;
                text.truncate(kClipboardLimit);
                if (cut)
                    *cut = true;
                return false;
            }
            text += cell;
        }
        text += QStringLiteral("\r\n");
        // The CRLF alone can also push the text past the limit.
        if (text.size() > kClipboardLimit) {
            text.truncate(kClipboardLimit);
            if (cut)
                *cut = true;
            return false;
        }
        return true;
    };
    // Rows are added only if the heading line fit, and adding stops at the first line that
    // overflows.
    if (line([this](int c) { return GetColumnHeader(fieldAtColumn(c)->FIELDID, false); }))
        for (const DisplayRow& row : rows())
            if (isRecordStart(row) && !line([this, &row](int c) { return cellText(row, c); }))
                break;
    return text;
}

Level EditListClass::CopyToClipboard()
{
    bool cut = false;
    const QString text = clipboardText(&cut);
    // The warning is shown, but the truncated text is still copied and Done is returned.
    if (cut)
        showMessage(Translate(QStringLiteral("Error copying to clipboard")),
                    Translate(QStringLiteral(
                        "There is too much data to put it all on the clipboard. The system will only put the "
                        "first 64K of data on the clipboard")),
                    Icon::Exclamation);
    QGuiApplication::clipboard()->setText(text);
    return Level::Done;
}

} // namespace zarn
