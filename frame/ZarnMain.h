#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QMainWindow>
#include <QVariantList>

#include "framework/security/AccessArea.h"

class QAction;
class QEventLoop;
class QLabel;
class QMdiArea;
class QMenu;
class QPrinter;
class QTimer;

namespace zarn {

class UtilityClass;

// The program's main window: the menus that start every part of Zarn, the
// windows inside it, and a status bar with the data file, the user, the date
// and the time. It holds at most one data file, from the moment one is
// chosen until the user closes it or leaves; while none is open it offers
// the start window.
class ZarnMain final : public QMainWindow {
    Q_OBJECT

public:
    explicit ZarnMain(QWidget* parent = nullptr);
    ~ZarnMain() override;

    // Shows the frame, opens the file to open (or offers the start window)
    // and runs until the frame has closed.
    void Run();

    // Opens the file to open (blank: the user picks one) and fits the frame
    // to it: folders, title, menus by the user's rights, status bar, tips and
    // the navigation toolbox.
    void OpenDataFile();
    // Offers the start window until a data file is open or the user leaves.
    void SelectDataFile();
    // Closes the open data file once every other window has closed, makes
    // the backup on exit and offers the start window again. False when the
    // user stopped the wait: the file and its windows stay open.
    bool CloseDataFile();

    // The open data file was replaced under this station (restored onto,
    // converted or moved by another): once no form or question is up, the
    // user is told so and may close the windows and open the file now at
    // that name.
    void dataFileReplaced(const QString& path);

    bool dataFileOpen() const { return m_dataFileOpen; }
    void setFileToOpen(const QString& fileName) { m_fileToOpen = fileName; }
    QString fileToOpen() const { return m_fileToOpen; }

    // Shows each item the signed-on user's rights allow and hides the rest,
    // with the Accounts and Reports menus when all their items are hidden.
    void ApplyMenuRights();

    // The item at a menu path, "&" left out ({"View", "Matters"},
    // {"Reports", "Accrual Reports", "Balance Sheet"}, {"View"} for the menu itself).
    QAction* menuItem(const QStringList& path) const;
    QMdiArea* mdiArea() const { return m_area; }
    // The text of a status bar zone (2 data file, 3 user, 5 date, 6 time).
    QString statusZone(int zone) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct RightItem {
        QAction* action;
        Area area;
        int32_t bit;
    };

    void buildFileMenu();
    void buildViewMenu();
    void buildAccountsMenu();
    void buildReportsMenu();
    void buildToolsMenu();
    void buildHelpMenu();
    QAction* addItem(QMenu* menu, const QString& text, std::function<void()> run,
                     std::optional<std::pair<Area, int32_t>> right = std::nullopt);
    QAction* addWindowItem(QMenu* menu, const QString& text, const QString& procedure,
                           std::optional<std::pair<Area, int32_t>> right = std::nullopt, QVariantList args = {});

    void showDataFileState(bool open);
    void writeDataFileZone();
    void writeUserZone();
    void writeClock();
    void tidyAfterClose();
    // Closes the windows and then the file; false when the user stopped the wait.
    bool closeWindowsAndFile(bool backup);
    void askAboutReplacedFile();
    void takeOpenWindow();

    void newDataFile();
    void printSetup();
    void startSelf(const QString& mode);
    void rebuildKeys();
    void systemSettings();
    void toolbar();
    void restoreFrameGeometry();
    void saveFrameGeometry();

    std::unique_ptr<UtilityClass> m_utility;
    QMdiArea* m_area;
    QLabel* m_zones[7] = {};
    QTimer* m_clock;
    std::unique_ptr<QPrinter> m_printer;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_accountsMenu = nullptr;
    QMenu* m_reportsMenu = nullptr;
    QMenu* m_accrualMenu = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_new = nullptr;
    QAction* m_open = nullptr;
    QAction* m_close = nullptr;
    QAction* m_verify = nullptr;
    std::vector<RightItem> m_rightItems;
    // Separators that go with the item below them.
    std::vector<std::pair<QAction*, QAction*>> m_separators;

    QString m_fileToOpen;
    QString m_chosenTemplates; // from the start window's history entry
    QString m_chosenDocuments;
    bool m_dataFileOpen = false;
    bool m_choosing = false;
    bool m_frameClosing = false;
    bool m_closed = false;
    QString m_replaced; // a replaced data file not yet asked about
    QTimer* m_replacedWait = nullptr;
    QEventLoop* m_runLoop = nullptr;
};

} // namespace zarn
