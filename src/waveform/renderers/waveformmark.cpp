/*
 * Ties a position control to the picture that marks it on the waveform. A constructor first
 * settles the control and hot cue number, then builds the properties, which take that number.
 * generateImage picks one of three sources and stores the result in m_image: the skin's pixmap, a
 * label drawn by labelImage from getLabel, or the bare line with triangles from shapeImage. The
 * image is a snapshot, so changed properties show only after generateImage runs again.
 */
#include "waveform/renderers/waveformmark.h"

#include <QDomNode>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include "skin/skincontext.h"
#include "skin/wimagestore.h"
#include "waveform/renderers/waveformsignalcolors.h"

namespace {

// n - 1 for "hotcue_<n>_position", else -1.
int hotCueFromControl(const QString& item) {
    const QString prefix = QStringLiteral("hotcue_");
    const QString suffix = QStringLiteral("_position");
    // The length test refuses "hotcue_position", where prefix and suffix share an underscore, and
    // "hotcue__position", with nothing between them. "hotcue_3_position" leaves "3" and gives 2; a
    // number that does not parse gives -1, and so does 0.
    if (!item.startsWith(prefix) || !item.endsWith(suffix) ||
            item.length() <= prefix.length() + suffix.length()) {
        return -1;
    }
    bool ok = false;
    const int number =
            item.mid(prefix.length(), item.length() - prefix.length() - suffix.length())
                    .toInt(&ok, 10);
    return ok ? number - 1 : -1;
}

// Skins name marks of controls that a deck may lack (hot cues beyond its
// count): such marks are dropped without a warning.
std::unique_ptr<ControlProxy> quietProxy(const ConfigKey& key) {
    auto pProxy = std::make_unique<ControlProxy>();
    pProxy->initialize(key, false);
    return pProxy;
}

// The cut length plus the three dots makes 23, so a shortened label is never longer than the
// longest uncut one.
constexpr int kMaxLabelLength = 23;
constexpr int kCutLabelLength = 20;

// Draws the line of a mark from `from` to `to` along the breadth, with a
// dark shade on both sides; `m` is its place along the time axis.
void drawMarkLine(QPainter* pPainter,
        Qt::Orientation orientation,
        int m,
        int from,
        int to,
        const QColor& lineColor,
        const QColor& shade) {
    // at is the place along the time axis, a and b the ends across it, so a horizontal display
    // gets vertical lines.
    const auto line = [orientation](int at, int a, int b) {
        return orientation == Qt::Horizontal ? QLine(at, a, at, b) : QLine(a, at, b, at);
    };
    pPainter->setPen(lineColor);
    pPainter->drawLine(line(m, from, to));
    pPainter->setPen(shade);
    pPainter->drawLine(line(m - 1, from, to));
    pPainter->drawLine(line(m + 1, from, to));
}

QImage labelImage(const QString& label,
        const WaveformMarkProperties& properties,
        Qt::Orientation orientation,
        int width,
        int height,
        float devicePixelRatio,
        double scaleFactor) {
    QFont font;
    font.setPointSizeF(10 * scaleFactor);
    font.setStretch(100);
    font.setWeight(75);

    QRect textRect = QFontMetrics(font).tightBoundingRect(label);
    textRect.moveTo(2, 2);
    // Even text sizes give even box sizes. Text of 31 by 9 becomes 32 by 10 and the box 38 by 16:
    // right() is 33, one less than left plus width, and 5 more makes 38.
    if (textRect.height() % 2 != 0) {
        textRect.setHeight(textRect.height() + 1);
    }
    if (textRect.width() % 2 != 0) {
        textRect.setWidth(textRect.width() + 1);
    }
    // The text with 2 pixels on each side and the frame around it.
    QRectF textBox(0, 0, textRect.right() + 5, textRect.bottom() + 5);
    const int boxWidth = static_cast<int>(textBox.width());
    const int boxHeight = static_cast<int>(textBox.height());

    int imageWidth;
    int imageHeight;
    // Twice the box plus one leaves a middle column (or row) for the mark line, with room for the
    // box on either side: a box 38 wide gives an image 77 wide with the line at 38.
    if (orientation == Qt::Horizontal) {
        imageWidth = 2 * boxWidth + 1;
        imageHeight = height;
    } else {
        imageWidth = width;
        imageHeight = 2 * boxHeight + 1;
    }
    // Allocated in device pixels, while the ratio set below lets the painter work in logical ones:
    // 77 wide at ratio 2 is 154 pixels.
    QImage image(static_cast<int>(imageWidth * devicePixelRatio),
            static_cast<int>(imageHeight * devicePixelRatio),
            QImage::Format_ARGB32_Premultiplied);
    // Null for an empty display size or a failed allocation; a painter could not be opened on it.
    if (image.isNull()) {
        return image;
    }
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    const Qt::Alignment halign = properties.m_align & Qt::AlignHorizontal_Mask;
    const Qt::Alignment valign = properties.m_align & Qt::AlignVertical_Mask;
    int x = 0;
    if (halign == Qt::AlignHCenter) {
        x = (imageWidth - boxWidth) / 2;
    } else if (halign == Qt::AlignRight) {
        x = imageWidth - 1 - boxWidth;
    }
    int y = 0;
    if (valign == Qt::AlignVCenter) {
        y = (imageHeight - boxHeight) / 2;
    } else if (valign == Qt::AlignBottom) {
        y = imageHeight - 1 - boxHeight;
    }
    textBox.moveTo(x, y);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setWorldMatrixEnabled(false);

    QColor lineColor = properties.m_color;
    lineColor.setAlpha(200);
    const QColor shade(0, 0, 0, 120);

    // The line runs across the display and leaves out the text box.
    if (orientation == Qt::Horizontal) {
        const int m = imageWidth / 2;
        // A box centred on the time axis lies across the middle line, which is then drawn in two
        // parts; a part is skipped when the box reaches that edge. A box to the left or right
        // leaves the line whole.
        if (halign == Qt::AlignHCenter) {
            if (y > 0) {
                drawMarkLine(&painter, orientation, m, 0, y, lineColor, shade);
            }
            if (imageHeight > boxHeight + y) {
                drawMarkLine(&painter, orientation, m, boxHeight + y, imageHeight,
                        lineColor, shade);
            }
        } else {
            drawMarkLine(&painter, orientation, m, 0, imageHeight, lineColor, shade);
        }
    } else {
        const int m = imageHeight / 2;
        if (valign == Qt::AlignVCenter) {
            if (x > 0) {
                drawMarkLine(&painter, orientation, m, 0, x, lineColor, shade);
            }
            if (imageWidth > boxWidth + x) {
                drawMarkLine(&painter, orientation, m, boxWidth + x, imageWidth,
                        lineColor, shade);
            }
        } else {
            drawMarkLine(&painter, orientation, m, 0, imageWidth, lineColor, shade);
        }
    }

    QColor fill = properties.m_color;
    fill.setAlpha(200);
    painter.setPen(properties.m_color);
    painter.setBrush(QBrush(fill));
    painter.drawRoundedRect(textBox, 2.0, 2.0);
    painter.setBrush(QBrush(Qt::transparent));
    painter.setFont(font);
    painter.setPen(properties.m_textColor);
    painter.drawText(textBox, Qt::AlignCenter, label);
    return image;
}

// Two triangles at the ends of a line across the display.
QImage shapeImage(const QColor& color, Qt::Orientation orientation, int width, int height) {
    const int length = orientation == Qt::Horizontal ? height : width;
    QImage image = orientation == Qt::Horizontal
            ? QImage(10, length, QImage::Format_ARGB32_Premultiplied)
            : QImage(length, 10, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setWorldMatrixEnabled(false);
    if (orientation == Qt::Vertical) {
        // Swaps x and y so the drawing below, written for a horizontal display, serves both.
        // setTransform also turns the world matrix back on, so it has to follow the call that
        // disables it.
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0));
    }

    QColor shapeColor = color;
    shapeColor.setAlpha(140);
    painter.setPen(Qt::transparent);
    painter.setBrush(QBrush(shapeColor));
    const QPointF top[] = {{0.5, 0}, {9.5, 0}, {4.6, 4.5}};
    painter.drawPolygon(top, 3);
    const QPointF bottom[] = {{0, static_cast<qreal>(length)},
            {9.5, static_cast<qreal>(length)},
            {4.6, length - 6.6}};
    painter.drawPolygon(bottom, 3);

    // Runs roughly from tip to tip: for length 100 the lower tip is at 93.4 and lineEnd is 94,
    // from 94.5 cut to an int.
    const int lineEnd = static_cast<int>(length - 5.5);
    painter.setPen(shapeColor);
    painter.drawLine(5, 5, 5, lineEnd);
    painter.setPen(QColor(0, 0, 0, 100));
    painter.drawLine(4, 5, 4, lineEnd);
    painter.drawLine(6, 5, 6, lineEnd);
    return image;
}

} // namespace

WaveformMark::WaveformMark(const QString& group,
        const QDomNode& node,
        const SkinContext& context,
        const WaveformSignalColors& colors)
        : m_iHotCue(-1) {
    const QString item = context.selectString(node, QStringLiteral("Control"));
    if (!item.isEmpty()) {
        m_pPositionCO = quietProxy(ConfigKey(group, item));
        m_iHotCue = hotCueFromControl(item);
    }
    m_properties = WaveformMarkProperties(node, context, colors, m_iHotCue);
}

WaveformMark::WaveformMark(const QString& group,
        const QDomNode& node,
        const SkinContext& context,
        const WaveformSignalColors& colors,
        int hotCue)
        : m_iHotCue(hotCue) {
    if (hotCue >= 0) {
        // Control names count from 1: hotCue 0 reads "hotcue_1_position".
        m_pPositionCO = quietProxy(
                ConfigKey(group, QStringLiteral("hotcue_%1_position").arg(hotCue + 1)));
    }
    m_properties = WaveformMarkProperties(node, context, colors, m_iHotCue);
}

WaveformMark::~WaveformMark() = default;

bool WaveformMark::connectSamplePositionChanged(
        const QObject* pReceiver, const char* slot) const {
    return m_pPositionCO && m_pPositionCO->connectValueChanged(pReceiver, slot);
}

QString WaveformMark::getLabel() const {
    QString label = m_properties.m_text;
    if (m_iHotCue >= 0) {
        if (!label.isEmpty()) {
            label.prepend(QStringLiteral(": "));
        }
        label.prepend(QString::number(m_iHotCue + 1));
    }
    // The number is added before the cut, so it counts towards the limit and is kept: "12: " and a
    // text of 20 make 24, cut to 20 plus the dots.
    if (label.length() > kMaxLabelLength) {
        label = label.left(kCutLabelLength) + QStringLiteral("...");
    }
    return label;
}

void WaveformMark::generateImage(Qt::Orientation orientation,
        int width,
        int height,
        float devicePixelRatio,
        double scaleFactor) {
    if (!m_properties.m_pixmapPath.isEmpty()) {
        const std::shared_ptr<QImage> pPixmap =
                WImageStore::getImageByPath(m_properties.m_pixmapPath, scaleFactor);
        if (pPixmap && !pPixmap->isNull()) {
            // Keeps the size the pixmap was loaded with; orientation, width and height play no
            // part here. A pixmap that is missing or null falls through to the drawn images.
            m_image = pPixmap->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return;
        }
    }
    // Null and empty differ here: an empty text still gets a label, which for a hot cue shows its
    // number, while a null text gets the shape without a number.
    if (m_properties.m_text.isNull()) {
        m_image = shapeImage(m_properties.m_color, orientation, width, height);
    } else {
        m_image = labelImage(getLabel(),
                m_properties,
                orientation,
                width,
                height,
                devicePixelRatio,
                scaleFactor);
    }
}
