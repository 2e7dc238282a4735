#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarn"));
    QApplication::setOrganizationName(QStringLiteral("Zarn"));

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Zarn"));
    frame.resize(1024, 700);
    frame.show();
    return app.exec();
}
