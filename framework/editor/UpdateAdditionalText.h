#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

#include "framework/text/PredictiveTextClass.h"
#include "framework/windows/AppFormManager.h"
#include "framework/windows/GraphicButtonClass.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace zarn {

class PageModel;
class PredictiveTextControl;
class SpellCheckerClass;

// The longest text the editor takes when the caller names no limit.
inline constexpr int kAdditionalTextSize = 64000;

// The window "Additional Text": the one editor of long free texts (invoice
// texts, notes, descriptions, references). The user types with the standard
// phrases offered as completions (F4 types the one offered, a click on the
// list types that one), inserts macros picked in "Select Macro" (F7), checks
// the spelling (F8), finds and replaces, prints, and sees the text with its
// macros expanded on the second tab.
//
// Save expands the macros and asks before keeping a text with codes that
// are no macro; a text longer than the caller's field is refused, never cut.
// The text saved loses its trailing blanks and empty lines. Cancel, Escape,
// "Exit Editor" or closing the window give back the text as it came, after
// asking when the text was changed; No keeps the editor as it was typed.
//
// Its place and size are kept in [AdditionalText] of "zarn.ini"; its font in
// [Config] ATFont, ATSize, ATColour and ATStyle.
class AdditionalTextEditor final : public AppFormManager {
    Q_OBJECT

public:
    // jobCode: the matter whose macros apply (0: global macros only); an empty
    // title keeps "Additional Text"; maxLength: the caller's field size.
    AdditionalTextEditor(ThreadContext& ctx, int32_t jobCode, const QString& title, const QString& text,
                         int maxLength = kAdditionalTextSize, QWidget* parent = nullptr);
    ~AdditionalTextEditor() override;

    Level Init() override;
    void Open() override;
    void Kill() override;

    // The text to give back: the saved one after Save, else the one given.
    const QString& result() const { return m_result; }

    // The commands of the window.
    bool save();
    void insertMacro();
    void typeSuggestion();
    void chooseText(int row);
    void editPredictiveTexts();
    void loadPredictiveTextRecords();
    void expandText();
    void print();

    // What the last expansion found: whether a code is no macro, and which.
    bool macrosMissing() const { return m_notFound; }
    const QStringList& missingCodes() const { return m_notFoundCodes; }
    QString suggestion() const;

    QPlainTextEdit* textControl() const { return m_text; }
    QPlainTextEdit* expandedControl() const { return m_expanded; }
    QListWidget* textList() const { return m_list; }
    QTabWidget* sheet() const { return m_sheet; }

    // The printed page: the heading "Zarn Additional Text" and the text.
    static PageModel layoutText(const QString& text);
    // The text as saved: without trailing blanks and line ends.
    static QString trimmedText(const QString& text);

protected:
    // The editor hands its text to whatever form or list called it, whatever
    // that one's request: typed text is never given up unasked.
    bool asksBeforeCancel() const override { return true; }

private:
    void buildMenus(QVBoxLayout* layout);
    void applyFont();
    void loadTexts();
    void showSuggestion(const QString& suggestion);

    int32_t m_jobCode;
    QString m_original;
    QString m_result;
    int m_maxLength;
    bool m_notFound = false;
    QStringList m_notFoundCodes;

    PredictiveTextClass m_predictor;
    PredictiveTextControl* m_completion = nullptr;
    SpellCheckerClass* m_speller = nullptr;
    GraphicButtonClass m_buttons;

    QTabWidget* m_sheet;
    QListWidget* m_list;
    QPlainTextEdit* m_text;
    QPlainTextEdit* m_expanded;
    QPushButton* m_print;
    QPushButton* m_type;
    QPushButton* m_spell;
    QPushButton* m_macros;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// Runs the editor on the caller's context: the text after Save, the given
// text after Cancel; `saved` tells which.
QString UpdateAdditionalText(ThreadContext& ctx, int32_t jobCode, const QString& title, const QString& text,
                             int maxLength = kAdditionalTextSize, QWidget* parent = nullptr, bool* saved = nullptr);

} // namespace zarn
