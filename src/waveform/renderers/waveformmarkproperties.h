#pragma once

#include <QColor>
#include <QString>
#include <Qt>

class QDomNode;
class SkinContext;
class WaveformSignalColors;

// What one "Mark" or "DefaultMark" skin element says about a mark.
class WaveformMarkProperties final {
  public:
    WaveformMarkProperties() = default;
    // hotCue counts from 0; -1 for a mark that is no hot cue.
    WaveformMarkProperties(const QDomNode& node,
            const SkinContext& context,
            const WaveformSignalColors& colors,
            int hotCue);

    // Lower case, parts split at "|"; a part that is missing or ambiguous
    // in one direction takes that direction of the default.
    static Qt::Alignment decodeAlignmentFlags(
            const QString& alignString, Qt::Alignment defaultFlags);

    QColor m_color;
    QColor m_textColor;
    QString m_text;
    Qt::Alignment m_align;
    QString m_pixmapPath;
};
