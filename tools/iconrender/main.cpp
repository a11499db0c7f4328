// SPDX-License-Identifier: GPL-3.0-or-later
// iconrender: draws the program's SVG icon at the sizes a window icon needs and writes them as
// a C++ source of plain pixel arrays, at build time, so that the program shows its icon without
// an SVG renderer or an image decoder at start.
//   iconrender <icon.svg> <output.cpp> <size>...
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: iconrender <icon.svg> <output.cpp> <size>...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "iconrender: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray out =
        "// Written by tools/iconrender from resources/rufblitz.svg; do not edit.\n"
        "#include \"common/programicon.h\"\n\nnamespace rufblitz {\n\nnamespace {\n\n";
    QByteArray table;
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        out += "const unsigned int Pixels" + QByteArray::number(size) + "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const unsigned int*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x) {
                out += (x % 8 == 0 ? "\n    0x" : " 0x") + QByteArray::number(line[x], 16) + ",";
            }
        }
        out += "\n};\n\n";
        table +=
            "    {" + QByteArray::number(size) + ", Pixels" + QByteArray::number(size) + "},\n";
    }
    out += "}  // namespace\n\nconst IconImage ProgramIconImages[] = {\n" + table + "};\n" +
           "const int ProgramIconImageCount = " + QByteArray::number(argc - 3) + ";\n\n" +
           "}  // namespace rufblitz\n";
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "iconrender: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
