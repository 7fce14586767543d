// Build tool: draws a program's scalable icon at the sizes an X window manager
// is handed for an icon without fixed sizes (16, 32, 64 and 128 pixels), with
// Qt's own SVG renderer, and writes the pixels as the program loads them at
// start-up: for each size its width and height, then its rows of ARGB32
// premultiplied pixels, all in the machine's own 32-bit words. The program
// then shows exactly the pixels it would have drawn, without loading the SVG
// renderer before its first paint.
//   icon_pixels <icon.svg> <output>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pixels <icon.svg> <output>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QIcon icon(QString::fromLocal8Bit(argv[1]));
    QFile output(QString::fromLocal8Bit(argv[2]));
    if (icon.isNull() || !output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "icon_pixels: cannot turn %s into %s\n", argv[1], argv[2]);
        return 1;
    }
    for (const int size : {16, 32, 64, 128}) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const uint32_t extent[] = {static_cast<uint32_t>(image.width()),
                                   static_cast<uint32_t>(image.height())};
        output.write(reinterpret_cast<const char*>(extent), sizeof extent);
        for (int row = 0; row < image.height(); ++row) {
            output.write(reinterpret_cast<const char*>(image.constScanLine(row)),
                         static_cast<qint64>(image.width()) * 4);
        }
    }
    return output.flush() ? 0 : 1;
}
