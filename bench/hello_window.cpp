// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start: the least a Qt Widgets main window costs.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Hallo"));
    window.setCentralWidget(new QLabel(QStringLiteral("Hallo, Welt!")));
    window.show();
    return QApplication::exec();
}
