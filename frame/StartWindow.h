#pragma once

#include <cstdint>
#include <vector>

#include <QPointer>

#include "frame/RecentDataFiles.h"
#include "framework/windows/AppFormManager.h"

class QMenu;
class QPushButton;

namespace zarn {

// "Welcome to Zarn": shown whenever no data file is open. The user picks a
// recent data file, another one, the example or a new one, configures a
// recent one, or leaves; the window only hands the choice back.
class StartWindow final : public AppFormManager {
    Q_OBJECT

public:
    enum Choice : uint8_t { None = 0, Open = 1, Create = 2, Exit = 3 };

    explicit StartWindow(ThreadContext& ctx, QWidget* parent = nullptr);
    ~StartWindow() override;

    // Runs the window on the caller's context. Open: fileName is the file to
    // open and, for a recent file, the folders are those of its history
    // entry. A window closed any other way answers None.
    uint8_t Choose(QString& fileName, QString& templatesFolder, QString& documentsFolder);

    // The menu of "Open Your Data File", built afresh from the history:
    // up to ten recent files (a missing one disabled), then "Open Existing
    // Data File", "Open Example Data File", "Create New Data File" and the
    // submenu "Configure Data Files". Each file's items are bound to its
    // history entry. Owned by the window until the next build.
    QMenu* FileMenu();

    QPushButton* openButton() const { return m_openButton; }
    QPushButton* createButton() const { return m_createButton; }
    QPushButton* exampleButton() const { return m_exampleButton; }
    QPushButton* exitButton() const { return m_exitButton; }

private:
    void choose(uint8_t choice, const QString& fileName = {}, const QString& templates = {},
                const QString& documents = {});
    void openExisting();
    void openExample();
    void configure(const QString& fileName);
    QString menuText(const RecentDataFile& file, const QFont& font) const;

    QPushButton* m_openButton;
    QPushButton* m_createButton;
    QPushButton* m_exampleButton;
    QPushButton* m_exitButton;
    QPointer<QMenu> m_menu;
    uint8_t m_choice = None;
    QString m_fileName;
    QString m_templates;
    QString m_documents;
};

} // namespace zarn
