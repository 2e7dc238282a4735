#pragma once

#include "dictionary/tables/Tips.h"
#include "framework/windows/AppWindowManager.h"
#include "framework/windows/ThreadManagerClass.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

// "Tip of the day": one tip at a time from the tips file, in code order,
// going on from where it stopped last time. Registers as "Tips".
class TipsWindow final : public AppWindowManager {
    Q_OBJECT

public:
    TipsWindow();
    ~TipsWindow() override;

    // Started with a blank mode at every data-file open: nothing when the
    // user switched the tips off. Any other mode is the user asking.
    static StartResult start(ThreadManagerClass& tm, const QString& mode);

    Level Init() override;
    void Kill() override;

    // Shows the tip after the one on screen.
    void NextTip();
    const Tips& tip() const { return m_tip; }

    QLabel* tipName() const { return m_name; }
    QPlainTextEdit* tipDescription() const { return m_description; }
    QCheckBox* showAtStartup() const { return m_showAtStartup; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* closeButton() const { return m_close; }

private:
    void showTip();

    Tips m_tip;
    QLabel* m_name;
    QPlainTextEdit* m_description;
    QCheckBox* m_showAtStartup;
    QPushButton* m_next;
    QPushButton* m_close;
};

} // namespace zarn
