// Searching the rows for a text.

#include "framework/list/EditListClass.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Prompt.h"

namespace zarn {

namespace {

// The "Search" window: the text to look for. Its Search button is off while
// the text is blank.
class SearchWindow final : public QDialog {
public:
    // Builds the dialog around one line entry capped at 255 characters, with Search as the default
    // button, so Enter accepts. Search is enabled only while the trimmed text is non-blank.
    SearchWindow(const QString& title, const QString& prompt, const QString& text, QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(title);
        auto* label = new QLabel(prompt, this);
        entry = new QLineEdit(text, this);
        entry->setMaxLength(255);
        entry->setAccessibleName(prompt);
        label->setBuddy(entry);
        search = new QPushButton(QStringLiteral("Search"), this);
        search->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(search);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(entry);
        layout->addLayout(buttons);
        const auto update = [this] { search->setEnabled(!entry->text().trimmed().isEmpty()); };
        connect(entry, &QLineEdit::textChanged, this, update);
        // Run once here so a blank starting text leaves Search disabled before any typing happens.
        update();
        connect(search, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    QLineEdit* entry;
    QPushButton* search;
};

// Removes trailing whitespace and keeps any leading whitespace. For example, "  ab  " becomes "
// ab", so a search for "  ab" still needs the leading spaces in the value.
QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

// Returns Failed while a row is being edited. Asks for the text when told to or when the stored
// text is blank, and returns Done without searching if the window is cancelled. It then walks the
// rows for the next match, selects it and offers to wrap round from row 1 at the end.
Level EditListClass::Search(bool ask, int column)
{
    if (EDITING)
        return Level::Failed;
    if (SEARCHTEXT.trimmed().isEmpty())
        ask = true;
    if (ask) {
        // SEARCHCOLUMN changes only when asking, so a repeat search without asking keeps the
        // column last chosen. A value of 0 or less means all shown columns.
        SEARCHCOLUMN = column;
        const QString title =
            column > 0 ? Translate(QStringLiteral("Search")) + QLatin1Char(' ') + GetColumnHeader(column, true)
                       : Translate(QStringLiteral("Search All Columns"));
        SearchWindow window(title, Translate(QStringLiteral("Search for what")), SEARCHTEXT,
                            m_view ? m_view->window() : nullptr);
        if (window.exec() != QDialog::Accepted)
            return Level::Done;
        SEARCHTEXT = window.entry->text();
    }
    // The search looks at every row, so the rest of a load comes in first.
    finishLoading();
    const int count = rowCount();
    if (count == 0)
        return Level::Done;
    const int started = currentRow();
    const QString wanted = rightTrimmed(SEARCHTEXT).toUpper();
    // After asking, the search starts at row 1; a repeat search starts past the current row. For
    // example, with row 5 current, it starts at 6.
    int row = ask ? 1 : started + 1;
    for (;;) {
        for (; row <= count; ++row) {
            const DisplayRow& r = rowAt(row);
            // Only rows with lineNo 1 that are not headers are tested, so each item is matched
            // once.
            if (r.lineNo != 1 || r.header)
                continue;
            // MatchSearchText reads the row through m_rowInHand. It is cleared afterwards so later
            // calls outside a search return false.
            m_rowInHand = row;
            bool found = false;
            for (int c : shownColumns()) {
                if (SEARCHCOLUMN > 0 && c != ListColumn(SEARCHCOLUMN, false))
                    continue;
                if (MatchSearchText(wanted, c)) {
                    found = true;
                    break;
                }
            }
            m_rowInHand = 0;
            if (found) {
                TakeNewSelection(row);
                return Level::Done;
            }
        }
        const int answer =
            zarn::ask(QStringLiteral("Search"),
                      Translate(
                          QStringLiteral("Zarn has reached the end. There are no more items that match your criteria."))
                          + QLatin1Char('|') + Translate(QStringLiteral("Would you like to start from the beginning?")),
                      Icon::Question, Button::Yes | Button::No, Button::No);
        // On No, the row that was current when the search began is selected again if there was
        // one.
        if (answer != Button::Yes) {
            if (started >= 1)
                TakeNewSelection(started);
            return Level::Done;
        }
        // Yes restarts from row 1. With no match anywhere, the question comes back after every
        // pass until the answer is No.
        row = 1;
    }
}

// A column is searched through the value it sorts by: a text without regard
// to case; any other value as the list shows it.
bool EditListClass::MatchSearchText(const QString& text, int column)
{
    // Returns false for a missing or unsortable field, for no row in hand, or for a slot past the
    // row's values. Both sides are upper-cased, so "ith" matches "SMITH LTD".
    const ListField* f = fieldAtColumn(column);
    if (!f || !f->sortable || m_rowInHand < 1 || m_rowInHand > rowCount())
        return false;
    const DisplayRow& r = rowAt(m_rowInHand);
    if (f->slot >= int(r.values.size()))
        return false;
    const FieldValue& v = r.values[std::size_t(f->slot)];
    const QString value = v.isText() ? v.text() : formatValue(*f, v);
    return value.toUpper().contains(text.toUpper());
}

} // namespace zarn
