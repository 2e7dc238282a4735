/*
 * Runs spelling checks over a window's registered text controls. Init records the window, the
 * button whose clicks run CheckAll, and the macro setting; AddControl lists each control with an
 * optional receiver of its text. CheckAll walks the list and CheckControl reads each control's
 * text. CheckText runs a SpellingSession through a modal SpellCheckDialog, and the corrected text
 * goes back to the control and to its receiver. CreateSpeller loads the Speller on the first check
 * and keeps it until Kill.
 */
#include "framework/text/SpellCheckerClass.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

#include "framework/text/SpellCheckDialog.h"
#include "framework/text/Speller.h"
#include "framework/text/SpellingSession.h"
#include "platform/Prompt.h"

namespace zarn {

namespace {

const char* const kMakerWebAddress = "www.quorvane.com";

QString controlText(QWidget* control)
{
    if (auto* e = qobject_cast<QLineEdit*>(control))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(control))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(control))
        return e->toPlainText();
    // Any other control goes through its "text" property; one without that property reads as an
    // empty string.
    return control->property("text").toString();
}

void setControlText(QWidget* control, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(control))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(control))
        e->setPlainText(text);
    else
        control->setProperty("text", text);
}

} // namespace

SpellCheckerClass::SpellCheckerClass(QObject* parent) : QObject(parent), m_dictionary(Speller::defaultDictionary()) {}

SpellCheckerClass::~SpellCheckerClass() = default;

void SpellCheckerClass::Init(QWidget* window, QAbstractButton* spellCheckButton, bool allowMacros, bool useWrapper)
{
    SPELLERWINDOW = window;
    SPELLCHECKBUTTON = spellCheckButton;
    ALLOWMACROS = allowMacros;
    USEWRAPPER = useWrapper;
    // Init starts a fresh list; useWrapper is only stored.
    CONTROLLIST.clear();
    if (spellCheckButton)
        connect(spellCheckButton, &QAbstractButton::clicked, this, [this] { CheckAll(); });
}

void SpellCheckerClass::AddControl(QWidget* control, Variable variable)
{
    if (control)
        CONTROLLIST.push_back(Control{control, std::move(variable)});
}

void SpellCheckerClass::setDictionary(const QString& base)
{
    m_dictionary = base;
}

Level SpellCheckerClass::CheckAll(QWidget* control)
{
    // A copy: a check may run the event loop while the window changes its list.
    const std::vector<Control> controls = CONTROLLIST;
    for (const Control& c : controls) {
        // Destroyed controls are skipped; with a control given, only its entries run, and a
        // control never added gives Done without a check.
        if (!c.CONTROL || (control && c.CONTROL != control))
            continue;
        if (const Level l = CheckControl(c.CONTROL, c.CONTROLVALUE); l != Level::Done)
            return l;
    }
    return Level::Done;
}

Level SpellCheckerClass::CheckControl(QWidget* control, const Variable& variable)
{
    if (!control)
        return Level::Done;
    const QString before = controlText(control);
    QString text = before;
    // The check works on a copy, so a cancelled or unavailable check leaves the control and the
    // variable untouched.
    const Level l = CheckText(text, ALLOWMACROS);
    if (l != Level::Done)
        return l;
    // Written back only when changed, so an unchanged control receives no set call.
    if (text != before)
        setControlText(control, text);
    if (variable)
        variable(text);
    return Level::Done;
}

Level SpellCheckerClass::CheckText(QString& text, bool allowMacros)
{
    // Both NotAvailable and Failed from CreateSpeller end here, with the message, and the result
    // is NotAvailable.
    if (CreateSpeller() != Level::Done) {
        showMessage(QStringLiteral("Spell Checking Error"),
                    QStringLiteral("The Spell Checking system has not been properly installed. ()|"
                                   "Please contact Quorvane if this problem persists.|")
                        + QLatin1String(kMakerWebAddress),
                    Icon::Stop);
        return Level::NotAvailable;
    }
    SpellingSession session(*SPELLERCONTROL, text, allowMacros);
    const std::optional<Misspelling> first = session.next();
    if (!first)
        return Level::Done;
    SpellCheckDialog dialog(session, *first, SPELLERWINDOW);
    // The dialog edits the session's own copy; on Cancel text keeps its value and the result is
    // Failed.
    if (dialog.exec() != QDialog::Accepted)
        return Level::Failed;
    text = session.text();
    return Level::Done;
}

Level SpellCheckerClass::CreateSpeller()
{
    if (SPELLERCONTROL)
        return Level::Done;
    // A failed load is remembered by this object: later checks return Failed without reading the
    // files again, even after setDictionary or Kill.
    if (m_spellerFailed)
        return Level::Failed;
    auto speller = std::make_unique<Speller>();
    if (!speller->load(m_dictionary)) {
        m_spellerFailed = true;
        return Level::NotAvailable;
    }
    SPELLERCONTROL = std::move(speller);
    return Level::Done;
}

void SpellCheckerClass::Kill()
{
    CONTROLLIST.clear();
    SPELLERCONTROL.reset();
}

} // namespace zarn
