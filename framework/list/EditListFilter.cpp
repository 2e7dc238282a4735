// The user's filter: the "Set Filter" window, the prompt above the list, clearing.

#include "framework/list/EditListClass.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

#include "framework/list/FilterBuilder.h"
#include "framework/list/SetFilterWindow.h"
#include "framework/windows/AppWindowManager.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

// The box layout that holds `w` itself, searched from `layout` down.
QBoxLayout* boxHolding(QLayout* layout, QWidget* w, int* index)
{
    if (!layout)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(w) >= 0) {
        *index = box->indexOf(w);
        return box;
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* inner = boxHolding(layout->itemAt(i)->layout(), w, index))
            return inner;
    return nullptr;
}

// Puts `page` where `w` is (a tab, a page of a stack, a cell of any layout)
// and `w` into the page's column; false when `w` is not laid out.
bool replaceWith(QWidget* w, QWidget* page, QVBoxLayout* column)
{
    // A widget that changes parent is hidden until shown again.
    const auto move = [w, column] {
        column->addWidget(w);
        w->show();
    };
    QWidget* parent = w->parentWidget();
    if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
        const int index = stack->indexOf(w);
        const bool current = stack->currentWidget() == w;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            // The tab keeps its place, text and icon; the window hears of no tab change.
            const QSignalBlocker quiet(tabs);
            tabs->insertTab(index, page, tabs->tabIcon(index), tabs->tabText(index));
            tabs->setTabToolTip(index, tabs->tabToolTip(index + 1));
            move(); // leaving the stack removes its old tab
            if (current)
                tabs->setCurrentIndex(index);
            return true;
        }
        stack->insertWidget(index, page);
        move();
        if (current)
            stack->setCurrentWidget(page);
        return true;
    }
    if (parent && parent->layout() && parent->layout()->replaceWidget(w, page)) {
        move();
        page->show();
        return true;
    }
    return false;
}

} // namespace

bool EditListClass::filterable() const
{
    // Filtering happens where the rows are read; only a table view reads
    // through a filter, so only there is it offered.
    return m_viewed && !DONTFILTER && !USEHIERACHY && m_source && m_source->table();
}

void EditListClass::setUserFilter(const Filter& filter, const QString& description)
{
    m_userFilter = filter;
    FILTERDESCRIPTION = description;
}

Level EditListClass::FilterData(bool clear)
{
    if (!filterable() || EDITING)
        return Level::NotAvailable;
    if (clear) {
        for (int i = 0; i < 3; ++i) {
            FILTERFIELD[i].clear();
            FILTERCOMPARISON[i].clear();
            FILTERCRITERIA[i].clear();
        }
        setUserFilter(Filter(), QString());
        removeFilterPrompt();
        Reset(true);
        return Level::Done;
    }

    const auto tr = [this](const QString& t) { return Translate(t); };
    for (int i = 0; i < 3; ++i) {
        if (FILTERCOMPARISON[i].trimmed().isEmpty())
            FILTERCOMPARISON[i] = Translate(QStringLiteral("Contains"));
        const QString join = FILTERBOOLEAN[i];
        if (join != QLatin1String("NO") && join != QLatin1String("AND") && join != QLatin1String("OR"))
            FILTERBOOLEAN[i] = i == 0 ? QStringLiteral("AND") : QStringLiteral("NO");
    }

    std::vector<FilterField> offered;
    const TableDef& table = m_source->table()->main();
    for (const ListField& f : FIELDSQ)
        if (f.column >= 0)
            offered.push_back(
                {f.FIELDDESC, f.FIELDNAME, f.PICTURESTR, f.FIELDDATATYPE, table.columns()[std::size_t(f.column)].name});
    const FilterBuilder builder(std::move(offered), tr);

    FilterRows rows;
    for (std::size_t i = 0; i < 3; ++i)
        rows[i] = {FILTERFIELD[i], FILTERCOMPARISON[i], FILTERCRITERIA[i], FILTERBOOLEAN[i]};

    // The filter is built aside and taken only when it is sound: a rejected
    // one never reaches a load, and Cancel leaves the one in force.
    const auto take = [&](const FilterRows& chosen) {
        const FilterBuilder::Result built = builder.build(chosen);
        Filter::Sql sql;
        if (built.readable && built.filter.isEmpty())
            return false;
        if (!built.readable || !built.filter.render(*m_source->table(), sql)) {
            showMessage(
                QStringLiteral("Filter"),
                QStringLiteral(
                    "There is a problem with the criteria that you have specified, please correct the problem."),
                Icon::Exclamation);
            return false;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            FILTERFIELD[i] = chosen[i].FILTERFIELD;
            FILTERCOMPARISON[i] = chosen[i].FILTERCOMPARISON;
            FILTERCRITERIA[i] = chosen[i].FILTERCRITERIA;
            FILTERBOOLEAN[i] = chosen[i].FILTERBOOLEAN;
        }
        setUserFilter(built.filter, built.description);
        return true;
    };
    SetFilterWindow window(builder, rows, take, tr, m_view ? m_view->window() : nullptr);
    switch (window.exec()) {
    case SetFilterWindow::Applied:
        showFilterPrompt();
        Reset(true);
        return Level::Done;
    case SetFilterWindow::Cleared: return FilterData(true);
    default: return Level::Failed;
    }
}

// "Additional Filter Applied: ..." just above the list, which gives up the room.
void EditListClass::showFilterPrompt()
{
    if (!m_view)
        return;
    const QString text =
        Translate(QStringLiteral("Additional Filter Applied")) + QStringLiteral(": ") + FILTERDESCRIPTION;
    if (FILTERPROMPT) {
        FILTERPROMPT->setText(text);
        return;
    }
    QWidget* parent = m_view->parentWidget();
    if (!parent)
        return;
    auto* prompt = new QLabel(text, parent);
    prompt->setAccessibleName(Translate(QStringLiteral("Additional Filter Applied")));
    prompt->setTextFormat(Qt::PlainText);
    int index = -1;
    if (QBoxLayout* box = boxHolding(parent->layout(), m_view, &index)) {
        box->insertWidget(index, prompt);
    } else {
        // The list is not in a column of a layout (a tab page, a grid cell):
        // it gets a column of its own, the prompt above it.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        if (replaceWith(m_view, page, column)) {
            prompt->setParent(page);
            column->insertWidget(0, prompt);
        } else {
            delete page;
            const QRect r = m_view->geometry();
            const int height = prompt->sizeHint().height();
            prompt->setGeometry(r.left(), r.top(), r.width(), height);
            m_view->setGeometry(r.adjusted(0, height, 0, 0));
        }
    }
    prompt->show();
    FILTERPROMPT = prompt;
}

void EditListClass::removeFilterPrompt()
{
    if (!FILTERPROMPT)
        return;
    if (m_view && m_view->parentWidget()) {
        int index = -1;
        if (!boxHolding(m_view->parentWidget()->layout(), FILTERPROMPT.data(), &index)) {
            const int height = FILTERPROMPT->height();
            m_view->setGeometry(m_view->geometry().adjusted(0, -height, 0, 0));
        }
    }
    delete FILTERPROMPT.data();
    FILTERPROMPT = nullptr;
}

} // namespace zarn
