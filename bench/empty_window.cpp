// The floor of the window timings: a Qt window with one line box and nothing else. Its start is
// the floor of the program's start, and a letter typed into it the floor of a repaint.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit box(QStringLiteral("ORQDados"));
    box.resize(599, 433);
    box.show();
    return app.exec();
}
