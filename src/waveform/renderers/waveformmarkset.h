#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <memory>

#include "waveform/renderers/waveformmark.h"

class QDomNode;
class SkinContext;
class WaveformSignalColors;

// The marks of one waveform display, read from its "Mark" children, plus
// one mark per hot cue made from its "DefaultMark". Iterated in drawing
// order. GUI thread.
class WaveformMarkSet {
  public:
    typedef QList<QSharedPointer<WaveformMark>>::const_iterator const_iterator;

    // Hot cues that a "DefaultMark" covers.
    static constexpr int kNumHotCues = 37;

    WaveformMarkSet();
    virtual ~WaveformMarkSet();

    void setup(const QString& group,
            const QDomNode& node,
            const SkinContext& context,
            const WaveformSignalColors& colors);

    const_iterator begin() const {
        return m_marks.begin();
    }
    const_iterator end() const {
        return m_marks.end();
    }
    int size() const {
        return m_marks.size();
    }

    // Null without a "DefaultMark".
    const WaveformMark* getDefaultMark() const {
        return m_pDefaultMark.get();
    }
    // Null when the hot cue has no mark.
    QSharedPointer<WaveformMark> getHotCueMark(int hotCue) const {
        return m_hotCueMarks.value(hotCue);
    }

  private:
    void clear();

    std::unique_ptr<WaveformMark> m_pDefaultMark;
    QList<QSharedPointer<WaveformMark>> m_marks;
    QMap<int, QSharedPointer<WaveformMark>> m_hotCueMarks;
};
