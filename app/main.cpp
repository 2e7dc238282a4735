#include <QApplication>
#include <QMainWindow>

#include "framework/utility/Globals.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn"));
    QApplication::setOrganizationName(QStringLiteral("Zarn"));

    zarn::ProcessObjects objects;
    zarn::installProcessObjects(&objects);

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Zarn"));
    frame.resize(1024, 700);
    frame.show();
    const int rc = app.exec();
    zarn::installProcessObjects(nullptr);
    return rc;
}
