#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/Status.h"

class QAbstractButton;
class QWidget;

namespace zarn {

class Speller;

// Spelling checks for the text controls of one window. The window's
// spell-check button checks every control added; the window also calls
// CheckAll() when it completes (OK), and completes whatever the answer. A
// control's corrected text goes back into the control and, when one was given
// with the control, into its variable.
class SpellCheckerClass : public QObject {
    Q_OBJECT
public:
    // Receives a control's corrected text, e.g. the record field behind it.
    using Variable = std::function<void(const QString&)>;

    explicit SpellCheckerClass(QObject* parent = nullptr);
    ~SpellCheckerClass() override;

    // useWrapper chose how the former checker reported back; it has no
    // meaning here and is kept for callers.
    void Init(QWidget* window, QAbstractButton* spellCheckButton, bool allowMacros, bool useWrapper = false);
    // A QLineEdit, QPlainTextEdit, QTextEdit or any control with a "text" property.
    void AddControl(QWidget* control, Variable variable = {});
    // The dictionary to load in place of the default (before the first check).
    void setDictionary(const QString& base);

    // Results: Done checked, NotAvailable no checker (after a message),
    // Failed cancelled by the user.
    // Every control added, or only the one given; stops at the first that is
    // not Done.
    virtual Level CheckAll(QWidget* control = nullptr);
    virtual Level CheckControl(QWidget* control, const Variable& variable);
    // Checks text whole; on Done it holds the corrections, otherwise it is
    // unchanged.
    virtual Level CheckText(QString& text, bool allowMacros);
    // Loads the dictionary once per window: Done when loaded, NotAvailable when
    // it cannot be, Failed when it could not be before.
    virtual Level CreateSpeller();
    void Kill();

private:
    struct Control {
        QPointer<QWidget> CONTROL;
        Variable CONTROLVALUE;
    };

    QPointer<QWidget> SPELLERWINDOW;
    std::unique_ptr<Speller> SPELLERCONTROL;
    bool m_spellerFailed = false;
    QPointer<QAbstractButton> SPELLCHECKBUTTON;
    bool ALLOWMACROS = false;
    bool USEWRAPPER = false;
    std::vector<Control> CONTROLLIST;
    QString m_dictionary;
};

} // namespace zarn
