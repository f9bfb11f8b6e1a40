/*
 * Turns the skin settings of one mark into colours, text, alignment and a pixmap path. The
 * constructor reads the settings in turn and replaces an unusable colour with one from the
 * display's signal colours, so those have to be loaded before a mark is built. Alignment goes
 * through decodeAlignmentFlags, which judges the horizontal and the vertical direction separately.
 */
#include "waveform/renderers/waveformmarkproperties.h"

#include <QDomNode>
#include <QStringList>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "skin/wskincolor.h"

namespace {

const tarvo::Logger kLogger("WaveformMarkProperties");

constexpr Qt::Alignment kDefaultAlignment = Qt::AlignBottom | Qt::AlignHCenter;

// Compares for equality and does not test bits: two choices combined, or no flag, match nothing.
bool isOneOf(Qt::Alignment flags, std::initializer_list<Qt::AlignmentFlag> choices) {
    for (Qt::AlignmentFlag choice : choices) {
        if (flags == choice) {
            return true;
        }
    }
    return false;
}

} // namespace

WaveformMarkProperties::WaveformMarkProperties(const QDomNode& node,
        const SkinContext& context,
        const WaveformSignalColors& colors,
        int hotCue) {
    // An empty or unknown name leaves the colour invalid, which selects the fallback. The fallback
    // is taken as it stands, without the skin's colour correction.
    m_color.setNamedColor(context.selectString(node, QStringLiteral("Color")));
    if (m_color.isValid()) {
        m_color = WSkinColor::getCorrectColor(m_color);
    } else {
        m_color = colors.getAxesColor();
        kLogger.debug() << "Didn't get mark <Color>, using parent's <AxesColor>:" << m_color;
    }

    m_textColor.setNamedColor(context.selectString(node, QStringLiteral("TextColor")));
    if (!m_textColor.isValid()) {
        m_textColor = colors.getBgColor();
        kLogger.debug() << "Didn't get mark <TextColor>, using parent's <BgColor>:"
                        << m_textColor;
    }

    m_align = decodeAlignmentFlags(
            context.selectString(node, QStringLiteral("Align")), kDefaultAlignment);

    m_text = context.selectString(node, QStringLiteral("Text"));
    // Hot cues count from 0 but are shown from 1, so hotCue 2 turns "Cue %1" into "Cue 3". Other
    // marks keep their text as written, percent sign included.
    if (hotCue >= 0 && m_text.contains('%')) {
        m_text = m_text.arg(hotCue + 1);
    }

    m_pixmapPath = context.selectString(node, QStringLiteral("Pixmap"));
    if (!m_pixmapPath.isEmpty()) {
        m_pixmapPath = SkinContext::makeSkinPath(m_pixmapPath);
    }
}

Qt::Alignment WaveformMarkProperties::decodeAlignmentFlags(
        const QString& alignString, Qt::Alignment defaultFlags) {
    Qt::Alignment flags;
    const QStringList parts =
            alignString.toLower().split('|', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("center")) {
            // Sets both directions, so "center|left" has two horizontal flags and falls back
            // there, while its vertical part stays centred.
            flags |= Qt::AlignHCenter | Qt::AlignVCenter;
        } else if (part == QLatin1String("left")) {
            flags |= Qt::AlignLeft;
        } else if (part == QLatin1String("hcenter")) {
            flags |= Qt::AlignHCenter;
        } else if (part == QLatin1String("right")) {
            flags |= Qt::AlignRight;
        } else if (part == QLatin1String("top")) {
            flags |= Qt::AlignTop;
        } else if (part == QLatin1String("vcenter")) {
            flags |= Qt::AlignVCenter;
        } else if (part == QLatin1String("bottom")) {
            flags |= Qt::AlignBottom;
        }
    }
    Qt::Alignment horizontal = flags & Qt::AlignHorizontal_Mask;
    // "top|left|right" is ambiguous here and takes the default's horizontal part, but keeps its
    // top.
    if (!isOneOf(horizontal, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter})) {
        horizontal = defaultFlags & Qt::AlignHorizontal_Mask;
    }
    Qt::Alignment vertical = flags & Qt::AlignVertical_Mask;
    if (!isOneOf(vertical, {Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter})) {
        vertical = defaultFlags & Qt::AlignVertical_Mask;
    }
    return horizontal | vertical;
}
