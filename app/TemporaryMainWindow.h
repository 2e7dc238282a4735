#pragma once

#include <QMainWindow>

class QAction;
class QLabel;

namespace zarn {

// The main window "Zarn" with its File menu (New, Open, Close, Exit) until the
// frame with its menus, start window and toolbox takes its place.
class TemporaryMainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit TemporaryMainWindow(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void newDataFile();
    void openDataFile();
    void closeDataFile();
    void showState();

    QAction* m_new = nullptr;
    QAction* m_open = nullptr;
    QAction* m_close = nullptr;
    QLabel* m_file = nullptr;
};

} // namespace zarn
