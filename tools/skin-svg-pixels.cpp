// Rasterises an SVG file as the skin rasterises a picture drawn at one
// size: into a cleared Format_ARGB32 image of the file's size times the
// scale, with QSvgRenderer::render. On stdout: the width and the height
// (32-bit big-endian each), then the pixels as straight RGBA bytes, row by
// row. tools/gen-skin-images writes them as PNG files, so that the skin
// reads a bitmap where it would have parsed and drawn the vector file.
//
// Build (Qt 5 development packages):
//   g++ -fPIC tools/skin-svg-pixels.cpp -o /tmp/skin-svg-pixels \
//       $(pkg-config --cflags --libs Qt5Gui Qt5Svg)
// Run: QT_QPA_PLATFORM=offscreen /tmp/skin-svg-pixels FILE.svg SCALE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void putSize(unsigned value, std::vector<unsigned char>* pOut) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        pOut->push_back(static_cast<unsigned char>((value >> shift) & 0xff));
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE.svg SCALE\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer;
    if (!renderer.load(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const double scale = std::atof(argv[2]);
    const QSize size = renderer.defaultSize();
    QImage image(static_cast<int>(std::lround(size.width() * scale)),
            static_cast<int>(std::lround(size.height() * scale)), QImage::Format_ARGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "no pixels for %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    image.fill(0);
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    std::vector<unsigned char> out;
    out.reserve(8 + 4 * static_cast<std::size_t>(image.width()) * image.height());
    putSize(static_cast<unsigned>(image.width()), &out);
    putSize(static_cast<unsigned>(image.height()), &out);
    for (int y = 0; y < image.height(); ++y) {
        const auto* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            out.push_back(static_cast<unsigned char>(qRed(pLine[x])));
            out.push_back(static_cast<unsigned char>(qGreen(pLine[x])));
            out.push_back(static_cast<unsigned char>(qBlue(pLine[x])));
            out.push_back(static_cast<unsigned char>(qAlpha(pLine[x])));
        }
    }
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
