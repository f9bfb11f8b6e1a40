#include "track/replaygainsettings.h"

#include "track/track.h"

namespace {

const QString kConfigGroup = QStringLiteral("[ReplayGain]");
// The stored names are spelled "Analyser".
const ConfigKey kAnalyzerEnabledKey(kConfigGroup, QStringLiteral("ReplayGainAnalyserEnabled"));
const ConfigKey kAnalyzerVersionKey(kConfigGroup, QStringLiteral("ReplayGainAnalyserVersion"));
const ConfigKey kReanalyzeKey(kConfigGroup, QStringLiteral("ReplayGainReanalyze"));
const ConfigKey kInitialDefaultBoostKey(kConfigGroup, QStringLiteral("InitialDefaultBoost"));
const ConfigKey kInitialReplayGainBoostKey(kConfigGroup, QStringLiteral("InitialReplayGainBoost"));
const ConfigKey kReplayGainEnabledKey(kConfigGroup, QStringLiteral("ReplayGainEnabled"));

constexpr bool kAnalyzerEnabledDefault = true;
constexpr int kAnalyzerVersionDefault = 2;

} // anonymous namespace

ReplayGainSettings::ReplayGainSettings(UserSettingsPointer pConfig)
        : m_pConfig(std::move(pConfig)) {
}

bool ReplayGainSettings::getReplayGainAnalyzerEnabled() const {
    return m_pConfig->getValue(kAnalyzerEnabledKey, kAnalyzerEnabledDefault);
}

void ReplayGainSettings::setReplayGainAnalyzerEnabled(bool enabled) {
    m_pConfig->setValue(kAnalyzerEnabledKey, enabled);
}

int ReplayGainSettings::getReplayGainAnalyzerVersion() const {
    return m_pConfig->getValue(kAnalyzerVersionKey, kAnalyzerVersionDefault);
}

void ReplayGainSettings::setReplayGainAnalyzerVersion(int version) {
    m_pConfig->setValue(kAnalyzerVersionKey, version);
}

bool ReplayGainSettings::getReplayGainReanalyze() const {
    // Missing or not a number counts as 0.
    return m_pConfig->getValueString(kReanalyzeKey).toInt() > 0;
}

void ReplayGainSettings::setReplayGainReanalyze(bool reanalyze) {
    m_pConfig->setValue(kReanalyzeKey, reanalyze);
}

void ReplayGainSettings::setInitialDefaultBoost(int boost) {
    m_pConfig->setValue(kInitialDefaultBoostKey, boost);
}

void ReplayGainSettings::setInitialReplayGainBoost(int boost) {
    m_pConfig->setValue(kInitialReplayGainBoostKey, boost);
}

void ReplayGainSettings::setReplayGainEnabled(bool enabled) {
    m_pConfig->setValue(kReplayGainEnabledKey, enabled);
}

bool ReplayGainSettings::isAnalyzerDisabled(int version, TrackPointer pTrack) const {
    if (!getReplayGainAnalyzerEnabled() || getReplayGainAnalyzerVersion() != version) {
        return true;
    }
    if (getReplayGainReanalyze()) {
        return false;
    }
    return pTrack && pTrack->getReplayGain().getRatio() > 0.0;
}
