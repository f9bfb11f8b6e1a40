// Prints the outline of one line of bold "DejaVu Sans" text as SVG path
// data, as Qt's SVG renderer draws a <text> element: the glyphs laid out
// at 100 pixels and scaled to the font size (letter spacing is not
// applied). tools/gen-skin-images writes the skin's captions with these
// outlines, so that drawing them needs no font. On stderr: how far the
// path's pixels are from those of the text element.
//
// Build and run (Qt 5 development packages):
//   g++ -fPIC tools/skin-text-outlines.cpp -o /tmp/skin-text-outlines \
//       $(pkg-config --cflags --libs Qt5Gui Qt5Svg)
//   QT_QPA_PLATFORM=offscreen /tmp/skin-text-outlines CUE 36.0 28.2 15.8 middle 72 44
//   QT_QPA_PLATFORM=offscreen /tmp/skin-text-outlines QUORNE 18 19 15 start 132 26
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QImage render(const QByteArray& svg) {
    QSvgRenderer renderer(svg);
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    image.fill(0);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QString number(double value) {
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

QString pathData(const QPainterPath& path) {
    QString data;
    const auto point = [](const QPainterPath::Element& e) {
        return number(e.x) + QLatin1Char(' ') + number(e.y);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            data += QLatin1Char('M') + point(e);
        } else if (e.type == QPainterPath::LineToElement) {
            data += QLatin1Char('L') + point(e);
        } else if (e.type == QPainterPath::CurveToElement) {
            data += QLatin1Char('C') + point(e) + QLatin1Char(' ') + point(path.elementAt(i + 1)) +
                    QLatin1Char(' ') + point(path.elementAt(i + 2));
            i += 2;
        }
    }
    return data + QLatin1Char('Z');
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s TEXT X Y SIZE start|middle WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const QString text = QString::fromUtf8(argv[1]);
    const double x = std::atof(argv[2]);
    const double y = std::atof(argv[3]);
    const double size = std::atof(argv[4]);
    const bool middle = QByteArray(argv[5]) == "middle";
    const QByteArray head = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") +
            argv[6] + "\" height=\"" + argv[7] + "\">";

    const double scale = size / 100.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, text);
    const double width = QFontMetricsF(font).horizontalAdvance(text) * scale;
    QTransform transform;
    transform.translate(middle ? x - width / 2.0 : x, y);
    transform.scale(scale, scale);
    const QByteArray data = pathData(transform.map(glyphs)).toLatin1();

    const QImage expected = render(head + "<text x=\"" + argv[2] + "\" y=\"" + argv[3] +
            "\" font-family=\"DejaVu Sans\" font-weight=\"bold\" font-size=\"" + argv[4] + "\"" +
            (middle ? " text-anchor=\"middle\"" : "") + " fill=\"#fff\">" + argv[1] +
            "</text></svg>");
    const QImage actual = render(head + "<path d=\"" + data + "\" fill=\"#fff\"/></svg>");
    int largest = 0;
    for (int row = 0; row < expected.height(); ++row) {
        for (int column = 0; column < expected.width(); ++column) {
            largest = std::max(largest,
                    std::abs(qAlpha(expected.pixel(column, row)) -
                            qAlpha(actual.pixel(column, row))));
        }
    }
    std::fprintf(stderr, "largest coverage difference: %d of 255\n", largest);
    std::printf("%s\n", data.constData());
    return 0;
}
