/*
 * Builds the marks of a display from its skin node in two passes. The first keeps the valid marks
 * whose position item is new and indexes those that belong to a hot cue; the second makes marks
 * from the default's node for the hot cues still without one. The list and the hot cue index share
 * the same mark objects.
 */
#include "waveform/renderers/waveformmarkset.h"

#include <QDomNode>
#include <QSet>

#include "skin/skincontext.h"
#include "util/logger.h"
#include "waveform/renderers/waveformsignalcolors.h"

namespace {

const tarvo::Logger kLogger("WaveformMarkSet");

} // namespace

WaveformMarkSet::WaveformMarkSet() = default;

WaveformMarkSet::~WaveformMarkSet() = default;

void WaveformMarkSet::clear() {
    m_pDefaultMark.reset();
    m_marks.clear();
    m_hotCueMarks.clear();
}

void WaveformMarkSet::setup(const QString& group,
        const QDomNode& node,
        const SkinContext& context,
        const WaveformSignalColors& colors) {
    // Without this, a second setup would keep the old marks, and old hot cue entries would block
    // new default ones.
    clear();
    m_marks.reserve(40);
    QSet<QString> controlItems;
    QDomNode defaultChild;

    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        if (name == QLatin1String("DefaultMark")) {
            // A later "DefaultMark" replaces an earlier one. Its node is remembered along with it,
            // because the second pass builds from the node and not from this object.
            m_pDefaultMark = std::make_unique<WaveformMark>(group, child, context, colors);
            defaultChild = child;
        } else if (name == QLatin1String("Mark")) {
            auto pMark = QSharedPointer<WaveformMark>::create(group, child, context, colors);
            if (!pMark->isValid()) {
                continue;
            }
            const QString item = pMark->getPositionKey().item;
            // The first mark for a position item wins; a repeated one is logged and dropped.
            if (controlItems.contains(item)) {
                kLogger.warning() << "WaveformRenderMark::setup - redefinition of" << item;
                continue;
            }
            controlItems.insert(item);
            m_marks.append(pMark);
            if (pMark->getHotCue() >= 0) {
                m_hotCueMarks.insert(pMark->getHotCue(), pMark);
            }
        }
    }

    if (!m_pDefaultMark) {
        return;
    }
    // Runs after the whole node is read, so a hot cue's own mark wins even when it follows the
    // "DefaultMark". With own marks for hot cues 0 and 1, this appends 35 marks, for 2 to 36.
    for (int hotCue = 0; hotCue < kNumHotCues; ++hotCue) {
        if (m_hotCueMarks.contains(hotCue)) {
            continue;
        }
        auto pMark = QSharedPointer<WaveformMark>::create(
                group, defaultChild, context, colors, hotCue);
        m_marks.append(pMark);
        m_hotCueMarks.insert(hotCue, pMark);
    }
}
