/*
 * Shows a "Set Filter" dialog of three filter rows and returns the edited rows to a
 * caller-supplied handler. The constructor builds each row's field, comparison and criterion
 * controls, with AND/OR/none joins above rows 2 and 3, then loads the given rows back into them.
 * `fieldChosen` rebuilds a row's comparisons and criterion control whenever its field changes,
 * keeping the old comparison and criterion where the new field offers them. `rows` reads the
 * controls back, and Apply closes the dialog only when the handler accepts what `rows` returns.
 */
#include "framework/list/SetFilterWindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Picture.h"

namespace zarn {

SetFilterWindow::SetFilterWindow(const FilterBuilder& builder, const FilterRows& rows, ApplyHandler applyHandler,
                                 const FilterBuilder::Translate& translate, QWidget* parent)
    : QDialog(parent), m_builder(builder), m_apply(std::move(applyHandler))
{
    // `translate` is optional; without it every caption shows as written.
    const auto tr = [&](const QString& t) { return translate ? translate(t) : t; };
    setWindowTitle(tr(QStringLiteral("Set Filter")));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr(QStringLiteral("Field")), this), 0, 0);
    grid->addWidget(new QLabel(tr(QStringLiteral("Comparison")), this), 0, 1);
    grid->addWidget(new QLabel(tr(QStringLiteral("Criteria:")), this), 0, 2);
    int gridRow = 1;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto* joins = new QHBoxLayout;
            auto* group = new QButtonGroup(this);
            joinNo[i - 1] =
                new QRadioButton(tr(i == 1 ? QStringLiteral("No Second Filter") : QStringLiteral("No Third Filter")),
                                 this);
            joinAnd[i - 1] = new QRadioButton(tr(QStringLiteral("AND")), this);
            joinOr[i - 1] = new QRadioButton(tr(QStringLiteral("OR")), this);
            for (QRadioButton* b : {joinNo[i - 1], joinAnd[i - 1], joinOr[i - 1]}) {
                group->addButton(b);
                joins->addWidget(b);
            }
            joins->addStretch();
            // Only rows 2 and 3 carry a join; any value other than "AND" or "OR" checks the "No …
            // Filter" button.
            const QString join = rows[std::size_t(i)].FILTERBOOLEAN;
            (join == QLatin1String("AND")  ? joinAnd
             : join == QLatin1String("OR") ? joinOr
                                           : joinNo)[i - 1]
                ->setChecked(true);
            grid->addLayout(joins, gridRow++, 0, 1, 3);
        }
        field[i] = new QComboBox(this);
        field[i]->setAccessibleName(QStringLiteral("Field %1").arg(i + 1));
        for (const FilterField& f : builder.fields())
            field[i]->addItem(f.FIELDDESC);
        comparison[i] = new QComboBox(this);
        comparison[i]->setAccessibleName(QStringLiteral("Comparison %1").arg(i + 1));
        criteria[i] = new QLineEdit(this);
        criteria[i]->setMaxLength(100);
        criteria[i]->setAccessibleName(QStringLiteral("Criteria %1").arg(i + 1));
        // Both criterion controls share one grid cell, and `fieldChosen` decides which is visible,
        // so the choice list starts hidden.
        criteriaList[i] = new QComboBox(this);
        criteriaList[i]->setAccessibleName(QStringLiteral("Criteria %1").arg(i + 1));
        criteriaList[i]->hide();
        auto* criteriaCell = new QHBoxLayout;
        criteriaCell->setContentsMargins(0, 0, 0, 0);
        criteriaCell->addWidget(criteria[i]);
        criteriaCell->addWidget(criteriaList[i]);
        grid->addWidget(field[i], gridRow, 0);
        grid->addWidget(comparison[i], gridRow, 1);
        grid->addLayout(criteriaCell, gridRow, 2);
        ++gridRow;
    }

    apply = new QPushButton(tr(QStringLiteral("Apply")), this);
    apply->setDefault(true);
    cancel = new QPushButton(tr(QStringLiteral("Cancel")), this);
    clear = new QPushButton(tr(QStringLiteral("Clear")), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    buttons->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The rows as last applied: each field list selects its field (else
    // "Any Text Field"), takes that field's comparisons and criteria control,
    // and gets its comparison and criterion back.
    for (int i : {1, 2, 0}) {
        const FilterRow& r = rows[std::size_t(i)];
        const int at = field[i]->findText(r.FILTERFIELD);
        field[i]->setCurrentIndex(at >= 0 ? at : 0);
        // The saved comparison becomes the only item, so `fieldChosen` reads it as the current
        // text and keeps it if the field offers it.
        comparison[i]->addItem(r.FILTERCOMPARISON); // put back by fieldChosen
        criteria[i]->setText(r.FILTERCRITERIA);
        // The criterion goes into both controls, because `fieldChosen` reads it back from
        // whichever control was shown before.
        criteriaList[i]->addItem(r.FILTERCRITERIA);
        fieldChosen(i);
        // Connected only after the index has been set, so loading a row calls `fieldChosen` once
        // and not also through the signal.
        connect(field[i], &QComboBox::currentIndexChanged, this, [this, i] { fieldChosen(i); });
    }
    setTabOrder(field[0], comparison[0]);
    connect(apply, &QPushButton::clicked, this, [this] {
        // A false answer from the handler, or no handler at all, leaves the dialog open with its
        // entries intact.
        if (m_apply && m_apply(this->rows()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Clear ends the dialog with its own result code, 2, which differs from both Accepted and
    // Rejected.
    connect(clear, &QPushButton::clicked, this, [this] { done(Cleared); });
}

void SetFilterWindow::fieldChosen(int row)
{
    const FilterField* f = m_builder.field(field[row]->currentText());
    // An unknown field name falls back to the builder's first field, so the builder must list at
    // least one field.
    if (!f)
        f = &m_builder.fields().front();
    const QString keptComparison = comparison[row]->currentText();
    // The old `m_choices` value says which control held the criterion before this change.
    const QString keptCriterion = m_choices[row] ? criteriaList[row]->currentText() : criteria[row]->text();

    m_choices[row] = FilterBuilder::isChoiceList(f->FIELDPICTURE);
    criteria[row]->setVisible(!m_choices[row]);
    criteriaList[row]->setVisible(m_choices[row]);
    comparison[row]->clear();
    comparison[row]->addItems(m_builder.comparisonsFor(*f));
    if (m_choices[row]) {
        criteriaList[row]->clear();
        // Choices are numbered from 1 and read until the first empty text; a picture with no
        // choices leaves the list empty.
        for (int n = 1;; ++n) {
            const QString text = FilterBuilder::GetChoiceText(f->FIELDPICTURE, n);
            if (text.isEmpty())
                break;
            criteriaList[row]->addItem(text);
        }
    }

    const int c = comparison[row]->findText(keptComparison);
    comparison[row]->setCurrentIndex(c >= 0 ? c : 0);
    if (m_choices[row]) {
        const int k = criteriaList[row]->findText(keptCriterion);
        // An entry that is not among the choices selects the first one; for example, "abc" moved
        // onto a Yes/No field becomes "Yes".
        criteriaList[row]->setCurrentIndex(k >= 0 ? k : 0);
    } else {
        // Moving from a choice list to free entry carries the chosen text over into the line edit.
        criteria[row]->setText(keptCriterion);
    }
}

FilterRows SetFilterWindow::rows() const
{
    FilterRows out;
    for (int i = 0; i < 3; ++i) {
        FilterRow& r = out[std::size_t(i)];
        r.FILTERFIELD = field[i]->currentText();
        r.FILTERCOMPARISON = comparison[i]->currentText();
        r.FILTERCRITERIA = m_choices[i] ? criteriaList[i]->currentText() : criteria[i]->text();
        // The first row always reads "AND"; a later row reads "NO" when neither AND nor OR is
        // checked.
        if (i == 0)
            r.FILTERBOOLEAN = QStringLiteral("AND");
        else
            r.FILTERBOOLEAN = joinAnd[i - 1]->isChecked()  ? QStringLiteral("AND")
                              : joinOr[i - 1]->isChecked() ? QStringLiteral("OR")
                                                           : QStringLiteral("NO");
    }
    return out;
}

} // namespace zarn
