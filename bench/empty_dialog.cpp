// The floor for the desktop program's start-up under Wine: an empty Qt
// dialog built exactly as rampolo.exe is (static Qt, the same plugins),
// shown the same way (bench/windows_startup.sh).
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Empty dialog"));
    dialog.resize(640, 480);
    dialog.show();
    return app.exec();
}
