/*
 * Two small dialogs for a list column, each giving its result through accessors read after the
 * dialog is accepted. FormatColumnDialog maps an alignment to one of three radio buttons and back,
 * and accepts only a non-blank label. RenameColumnDialog shows the current name read-only and
 * refuses a blank new name with a message.
 */
#include "framework/list/ColumnDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"

namespace zarn {

FormatColumnDialog::FormatColumnDialog(const QString& label, Qt::Alignment alignment, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Format Column"));
    labelEdit = new QLineEdit(label, this);
    labelEdit->setMaxLength(40);
    auto* prompt = new QLabel(QStringLiteral("Column &Label:"), this);
    prompt->setBuddy(labelEdit);

    auto* box = new QGroupBox(QStringLiteral("Alignment"), this);
    left = new QRadioButton(QStringLiteral("&Left"), box);
    centre = new QRadioButton(QStringLiteral("&Centre"), box);
    right = new QRadioButton(QStringLiteral("&Right"), box);
    auto* choices = new QHBoxLayout(box);
    choices->addWidget(left);
    choices->addWidget(centre);
    choices->addWidget(right);
    // Right wins over centre, and flags with neither bit, such as AlignLeft or AlignJustify, check
    // Left. Vertical bits are ignored, so AlignRight | AlignVCenter checks Right.
    if (alignment & Qt::AlignRight)
        right->setChecked(true);
    else if (alignment & Qt::AlignHCenter)
        centre->setChecked(true);
    else
        left->setChecked(true);

    save = new QPushButton(QStringLiteral("&Save"), this);
    save->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(prompt);
    row->addWidget(labelEdit);
    layout->addLayout(row);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, [this] {
        // A label of only blanks leaves the dialog open without a message; label() trims the same
        // way, so a label accepted through Save is never empty.
        if (!labelEdit->text().trimmed().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString FormatColumnDialog::label() const
{
    return labelEdit->text().trimmed();
}

Qt::Alignment FormatColumnDialog::alignment() const
{
    // Only a horizontal flag comes back, so any vertical alignment passed in is not kept.
    if (right->isChecked())
        return Qt::AlignRight;
    if (centre->isChecked())
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

RenameColumnDialog::RenameColumnDialog(const QString& currentName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rename Column"));
    currentEdit = new QLineEdit(currentName, this);
    currentEdit->setMaxLength(50);
    // Both names are limited to 50 characters; the current name is only shown and never read back.
    currentEdit->setReadOnly(true);
    newEdit = new QLineEdit(this);
    newEdit->setMaxLength(50);
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Current Name"), currentEdit);
    form->addRow(QStringLiteral("&New Name"), newEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        // Blankness is judged after trimming, the same way newName() trims, so a dialog accepted
        // through OK yields a non-empty name.
        if (newEdit->text().trimmed().isEmpty()) {
            showMessage(QStringLiteral("Rename Column"), QStringLiteral("You must enter a name for the column"),
                        Icon::Stop);
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString RenameColumnDialog::newName() const
{
    return newEdit->text().trimmed();
}

} // namespace zarn
