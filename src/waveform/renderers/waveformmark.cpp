#include "waveform/renderers/waveformmark.h"

#include <QDomNode>

#include "skin/skincontext.h"
#include "waveform/renderers/waveformsignalcolors.h"

namespace {

// n - 1 for "hotcue_<n>_position", else -1.
int hotCueFromControl(const QString& item) {
    const QString prefix = QStringLiteral("hotcue_");
    const QString suffix = QStringLiteral("_position");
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
