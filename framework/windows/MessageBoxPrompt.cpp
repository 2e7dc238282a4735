#include "framework/windows/MessageBoxPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace zarn {

namespace {

struct ButtonPair {
    int flag;
    QMessageBox::StandardButton standard;
};

constexpr ButtonPair kButtons[] = {
    {Button::Ok, QMessageBox::Ok},         {Button::Yes, QMessageBox::Yes},     {Button::No, QMessageBox::No},
    {Button::Abort, QMessageBox::Abort},   {Button::Retry, QMessageBox::Retry}, {Button::Ignore, QMessageBox::Ignore},
    {Button::Cancel, QMessageBox::Cancel}, {Button::Help, QMessageBox::Help},
};

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QStringList customTexts(const PromptMessage& m)
{
    return m.customButtons.split(QLatin1Char('|'));
}

QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

std::unique_ptr<QMessageBox> MessageBoxPrompt::makeBox(const PromptMessage& m, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(m.title);
    box->setText(m.displayText());
    box->setTextFormat(Qt::PlainText);
    box->setIcon(boxIcon(m.icon));

    if (!m.customButtons.isEmpty()) {
        const QStringList texts = customTexts(m);
        // One role for all, so the buttons keep the order the caller gave.
        for (const QString& text : texts)
            box->addButton(text, QMessageBox::ActionRole);
        const QList<QAbstractButton*> buttons = box->buttons();
        const int wanted = m.defaultAnswer();
        if (wanted >= 1 && wanted <= buttons.size())
            box->setDefaultButton(qobject_cast<QPushButton*>(buttons.at(wanted - 1)));
        return box;
    }

    QMessageBox::StandardButtons standard;
    for (const ButtonPair& b : kButtons)
        if (m.buttons & b.flag)
            standard |= b.standard;
    if (!standard)
        standard = QMessageBox::Ok;
    box->setStandardButtons(standard);
    const int wanted = m.defaultAnswer();
    for (const ButtonPair& b : kButtons)
        if (b.flag == wanted)
            box->setDefaultButton(b.standard);
    return box;
}

int MessageBoxPrompt::answerOf(const QMessageBox& box, const PromptMessage& m)
{
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return 0;
    if (!m.customButtons.isEmpty()) {
        const int index = int(box.buttons().indexOf(clicked));
        return index >= 0 ? index + 1 : 0;
    }
    const QMessageBox::StandardButton standard = box.standardButton(clicked);
    for (const ButtonPair& b : kButtons)
        if (b.standard == standard)
            return b.flag;
    return 0;
}

int MessageBoxPrompt::message(const PromptMessage& m)
{
    std::unique_ptr<QMessageBox> box = makeBox(m, dialogParent());
    box->exec();
    return answerOf(*box, m);
}

QString MessageBoxPrompt::chooseFile(const FileChoice& c)
{
    QWidget* parent = dialogParent();
    switch (c.kind) {
    case FileChoice::Kind::Open: return QFileDialog::getOpenFileName(parent, c.title, c.path, c.filter);
    case FileChoice::Kind::Save: return QFileDialog::getSaveFileName(parent, c.title, c.path, c.filter);
    case FileChoice::Kind::Folder: return QFileDialog::getExistingDirectory(parent, c.title, c.path);
    }
    return {};
}

void installMessageBoxPrompt()
{
    installPrompt(std::make_unique<MessageBoxPrompt>());
}

} // namespace zarn
