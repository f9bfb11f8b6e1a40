/*
 * Reads the waveform colours from a skin node and fills the gaps. setup first settles the colours
 * that have defaults of their own, then decides the low, mid and high bands together. If one band
 * is invalid, all three are derived from the signal colour. Without a signal colour, green takes
 * its place and the same derivation follows.
 */
#include "waveform/renderers/waveformsignalcolors.h"

#include <QDomNode>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "skin/wskincolor.h"

namespace {

const tarvo::Logger kLogger("WaveformSignalColors");

QColor corrected(const QColor& color) {
    return WSkinColor::getCorrectColor(color).toRgb();
}

QColor namedColor(const QDomNode& node, const SkinContext& context, const char* key) {
    QColor color;
    // A name Qt cannot parse leaves the colour invalid, which is how setup recognises a value it
    // has to replace.
    color.setNamedColor(context.selectString(node, QString::fromLatin1(key)));
    return color;
}

// Hue steps wrap around the colour circle, in single precision.
float wrappedHue(double hue, double step) {
    // Keeps the sum within the 0 to 1 range that setHslF accepts: hue 0.01 with step -0.025 gives
    // -0.015, which wraps to 0.985.
    float sum = static_cast<float>(hue + step);
    if (sum < 0.0f) {
        sum += 1.0f;
    } else if (sum > 1.0f) {
        sum -= 1.0f;
    }
    return sum;
}

QColor hsl(double h, double s, double l) {
    QColor color;
    color.setHslF(h, s, l, 1.0);
    return color.toRgb();
}

} // namespace

bool WaveformSignalColors::setup(const QDomNode& node, const SkinContext& context) {
    m_signalColor = corrected(namedColor(node, context, "SignalColor"));
    m_lowColor = corrected(namedColor(node, context, "SignalLowColor"));
    m_midColor = corrected(namedColor(node, context, "SignalMidColor"));
    m_highColor = corrected(namedColor(node, context, "SignalHighColor"));

    // The RGB colours are defaulted one by one and do not affect the return value. The default is
    // put in before the correction, so it is corrected like a skin colour.
    m_rgbLowColor = namedColor(node, context, "SignalRGBLowColor");
    if (!m_rgbLowColor.isValid()) {
        m_rgbLowColor = Qt::red;
    }
    m_rgbLowColor = corrected(m_rgbLowColor);
    m_rgbMidColor = namedColor(node, context, "SignalRGBMidColor");
    if (!m_rgbMidColor.isValid()) {
        m_rgbMidColor = Qt::green;
    }
    m_rgbMidColor = corrected(m_rgbMidColor);
    m_rgbHighColor = namedColor(node, context, "SignalRGBHighColor");
    if (!m_rgbHighColor.isValid()) {
        m_rgbHighColor = Qt::blue;
    }
    m_rgbHighColor = corrected(m_rgbHighColor);

    // Must be settled before the play position colour, which falls back to the corrected axes
    // colour.
    m_axesColor = context.selectColor(node, QStringLiteral("AxesColor"));
    if (!m_axesColor.isValid()) {
        m_axesColor = QColor(245, 245, 245, 255);
    }
    m_axesColor = corrected(m_axesColor);

    m_playPosColor = corrected(context.selectColor(node, QStringLiteral("PlayPosColor")));
    if (!m_playPosColor.isValid()) {
        m_playPosColor = m_axesColor;
    }

    m_playedOverlayColor =
            corrected(context.selectColor(node, QStringLiteral("PlayedOverlayColor")));
    if (!m_playedOverlayColor.isValid()) {
        m_playedOverlayColor = Qt::transparent;
    }

    m_bgColor = context.selectColor(node, QStringLiteral("BgColor"));
    if (!m_bgColor.isValid()) {
        m_bgColor = Qt::transparent;
    }
    m_bgColor = corrected(m_bgColor);

    if (m_signalColor.isValid()) {
        if (m_lowColor.isValid() && m_midColor.isValid() && m_highColor.isValid()) {
            return true;
        }
        // Overwrites all three bands, so a valid low colour is dropped when only the mid colour is
        // missing.
        fallBackFromSignalColor();
        return false;
    }
    fallBackDefaultColor();
    return false;
}

void WaveformSignalColors::fallBackFromSignalColor() {
    qreal h = 0.0;
    qreal s = 0.0;
    qreal l = 0.0;
    qreal a = 0.0;
    m_signalColor.getHslF(&h, &s, &l, &a);

    // The low band is the signal colour itself, made opaque because hsl sets full alpha.
    m_lowColor = hsl(h, s, l);
    if (s < 0.1) {
        // Greys: the saturation grows with one minus the hue.
        m_midColor = hsl(h, s + 0.2 * (1.0 - h), l);
        m_highColor = hsl(h, s + 0.4 * (1.0 - h), l);
    } else if (l < 0.1) {
        // Very dark colours move a share of the way to white: lightness 0.05 gives 0.24 for mid
        // and 0.43 for high.
        m_midColor = hsl(h, s, l + 0.2 * (1.0 - l));
        m_highColor = hsl(h, s, l + 0.4 * (1.0 - l));
    } else if (l < 0.5) {
        // The hue moves 0.025, or 9 degrees, down for mid and up for high, and both get lighter:
        // 0.3 gives 0.37 and 0.58.
        m_midColor = hsl(wrappedHue(h, -0.025), s, l + 0.1 * (1.0 - l));
        m_highColor = hsl(wrappedHue(h, 0.025), s, l + 0.4 * (1.0 - l));
    } else if (l < 0.9) {
        // Light colours get darker instead, with the same hue steps: 0.6 gives 0.54 for mid and
        // 0.36 for high.
        m_midColor = hsl(wrappedHue(h, -0.025), s, 0.9 * l);
        m_highColor = hsl(wrappedHue(h, 0.025), s, 0.6 * l);
    } else {
        m_midColor = hsl(h, s, 0.8 * l);
        m_highColor = hsl(h, s, 0.6 * l);
    }
}

void WaveformSignalColors::fallBackDefaultColor() {
    kLogger.warning() << "WaveformSignalColors::fallBackDefaultColor - skin do not provide "
                         "valid signal colors ! Default colors is use ...";
    // Must be stored first, since the derivation below reads m_signalColor.
    m_signalColor = QColor(Qt::green).toRgb();
    fallBackFromSignalColor();
}
