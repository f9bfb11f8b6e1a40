/*
 * Turns the decoded samples of one track into stored beats. initialize() reads the settings, asks
 * isDisabledOrLoadStoredSuccess() whether the stored beats still serve, and only then creates the
 * Vamp detector in m_pVamp. That pointer is the state of the run: while it is null, process() and
 * finalize() do nothing. process() feeds the detector, and finalize() takes the beat positions,
 * drops the detector and decides whether the new beats replace, shift or leave those of the track.
 */
#include "analyzer/analyzerbeats.h"

#include <QDebug>

#include "analyzer/vamp/vampanalyzer.h"
#include "track/beatfactory.h"
#include "track/beats.h"
#include "track/track.h"

namespace {

const QString kBpmGroup = QStringLiteral("[BPM]");
const QString kVampGroup = QStringLiteral("[Vamp]");

const QString kDefaultBeatLibrary = QStringLiteral("libtarvominimal");
const QString kDefaultBeatPluginId = QStringLiteral("qm-tempotracker:0");

constexpr int kMaxBpmUnlimited = 9999;

// An empty (or absent) text gives the default.
QString readOrDefault(const UserSettingsPointer& pConfig,
        const QString& group, const QString& item, const QString& defaultValue) {
    const QString value = pConfig->getValueString(ConfigKey(group, item));
    return value.isEmpty() ? defaultValue : value;
}

} // namespace

AnalyzerBeats::AnalyzerBeats(UserSettingsPointer pConfig, bool forceBeatDetection)
        : m_pConfig(pConfig),
          m_bForceBeatDetection(forceBeatDetection) {
}

AnalyzerBeats::~AnalyzerBeats() = default;

// The map goes into the sub-version by which stored beats and keys are recognised as current. The
// fast_analysis entry exists only when the option is on, so adding an entry for the off state
// could make existing results look outdated.
QHash<QString, QString> AnalyzerBeats::makeAnalyzerVersionInfo(
        const QString& pluginId, bool bFastAnalysis) {
    QHash<QString, QString> extraVersionInfo;
    extraVersionInfo[QStringLiteral("vamp_plugin_id")] = pluginId;
    if (bFastAnalysis) {
        extraVersionInfo[QStringLiteral("fast_analysis")] = QStringLiteral("1");
    }
    return extraVersionInfo;
}

// Both the check of stored beats and the making of new ones take their range from here, so that
// the two agree on the sub-version.
void AnalyzerBeats::readBpmRange(int* pMinBpm, int* pMaxBpm) const {
    if (!m_pConfig->getValue<bool>(ConfigKey(kBpmGroup, "BPMAboveRangeEnabled"), false)) {
        *pMinBpm = m_pConfig->getValueString(ConfigKey(kBpmGroup, "BPMRangeStart")).toInt();
        *pMaxBpm = m_pConfig->getValueString(ConfigKey(kBpmGroup, "BPMRangeEnd")).toInt();
    } else {
        *pMinBpm = 0;
        *pMaxBpm = kMaxBpmUnlimited;
    }
}

bool AnalyzerBeats::initialize(TrackPointer tio, int sampleRate, int totalSamples) {
    if (totalSamples == 0) {
        return false;
    }
    const bool bPreferencesBeatDetectionEnabled = m_bForceBeatDetection ||
            m_pConfig->getValue<bool>(ConfigKey(kBpmGroup, "BPMDetectionEnabled"), false);
    if (!bPreferencesBeatDetectionEnabled) {
        qDebug() << "Beat calculation is deactivated";
        return false;
    }
    if (tio->isBpmLocked()) {
        qDebug() << "Track is BpmLocked: Beat calculation will not start";
        return false;
    }

    // These members have to be filled before the check below, which builds the expected
    // sub-version from them.
    readBpmRange(&m_iMinBpm, &m_iMaxBpm);
    m_bPreferencesFixedTempo = m_pConfig->getValue<bool>(
            ConfigKey(kBpmGroup, "BeatDetectionFixedTempoAssumption"), false);
    m_bPreferencesOffsetCorrection = m_pConfig->getValue<bool>(
            ConfigKey(kBpmGroup, "FixedTempoOffsetCorrection"), false);
    m_bPreferencesReanalyzeOldBpm = m_pConfig->getValue<bool>(
            ConfigKey(kBpmGroup, "ReanalyzeWhenSettingsChange"), false);
    m_bPreferencesFastAnalysis = m_pConfig->getValue<bool>(
            ConfigKey(kBpmGroup, "FastAnalysisEnabled"), false);

    // The defaults that the stored-beats check assumes, so that detection
    // also runs before the plug-in settings were ever written.
    const QString library = readOrDefault(
            m_pConfig, kVampGroup, "AnalyserBeatLibrary", kDefaultBeatLibrary);
    m_pluginId = readOrDefault(
            m_pConfig, kVampGroup, "AnalyserBeatPluginID", kDefaultBeatPluginId);
    m_iSampleRate = sampleRate;
    m_iTotalSamples = totalSamples;

    // The detector exists only if the stored beats do not serve and Init() succeeded, so the
    // return value follows from the pointer alone.
    if (!isDisabledOrLoadStoredSuccess(tio)) {
        m_pVamp = std::make_unique<VampAnalyzer>();
        if (!m_pVamp->Init(library, m_pluginId, m_iSampleRate, totalSamples,
                    m_bPreferencesFastAnalysis)) {
            m_pVamp.reset();
        }
    }

    if (m_pVamp) {
        qDebug() << "Beat calculation started with plugin" << m_pluginId;
    } else {
        qDebug() << "Beat calculation will not start";
    }
    return static_cast<bool>(m_pVamp);
}

bool AnalyzerBeats::isDisabledOrLoadStoredSuccess(TrackPointer tio) const {
    int minBpm;
    int maxBpm;
    readBpmRange(&minBpm, &maxBpm);

    if (tio->isBpmLocked()) {
        qDebug() << "Track is BpmLocked: Beat calculation will not start";
        return true;
    }

    const QString pluginId = readOrDefault(
            m_pConfig, kVampGroup, "AnalyserBeatPluginID", kDefaultBeatPluginId);

    const BeatsPointer pBeats = tio->getBeats();
    if (!pBeats) {
        return false;
    }

    const QString version = BeatFactory::getPreferredVersion(m_bPreferencesFixedTempo);
    const QString subVersion = BeatFactory::getPreferredSubVersion(
            m_bPreferencesFixedTempo, m_bPreferencesOffsetCorrection, minBpm, maxBpm,
            makeAnalyzerVersionInfo(pluginId, m_bPreferencesFastAnalysis));
    // A match ends the check here, so a grid made with the current settings is kept even if its
    // BPM is 0 or its first beat lies at 0; the tests below concern only outdated grids.
    if (pBeats->getVersion() == version && pBeats->getSubVersion() == subVersion) {
        return true;
    }
    if (m_bPreferencesReanalyzeOldBpm) {
        return false;
    }
    if (pBeats->getBpm() == 0.0) {
        qDebug() << "BPM is 0 for track so re-analyzing despite preference settings.";
        return false;
    }
    if (pBeats->findNextBeat(0) <= 0.0) {
        qDebug() << "First beat is 0 for grid so analyzing track to find first beat.";
        return false;
    }
    qDebug() << "Beat calculation skips analyzing because the track has"
             << "a BPM computed by a previous Tarvo version and user"
             << "preferences indicate we should not change it.";
    return true;
}

void AnalyzerBeats::process(const float* pIn, const int iLen) {
    if (!m_pVamp) {
        return;
    }
    // After a failure the detector is dropped: later blocks are ignored and finalize() stores
    // nothing, rather than beats from part of the track.
    if (!m_pVamp->Process(pIn, iLen)) {
        m_pVamp.reset();
    }
}

void AnalyzerBeats::cleanup(TrackPointer) {
    m_pVamp.reset();
}

void AnalyzerBeats::finalize(TrackPointer tio) {
    if (!m_pVamp) {
        return;
    }
    // Finish() has to come before the results are fetched: the default tracker delivers its beats
    // only once the input has ended. The positions are taken out before the detector goes.
    m_pVamp->Finish();
    qDebug() << "Beat Calculation" << "complete";
    const QVector<double> beats = m_pVamp->GetFeatureFrames();
    m_pVamp.reset();

    if (beats.isEmpty()) {
        qDebug() << "Could not detect beat positions from Vamp.";
        return;
    }

    const BeatsPointer pBeats = BeatFactory::makePreferredBeats(*tio, beats,
            makeAnalyzerVersionInfo(m_pluginId, m_bPreferencesFastAnalysis),
            m_bPreferencesFixedTempo, m_bPreferencesOffsetCorrection,
            m_iSampleRate, m_iTotalSamples, m_iMinBpm, m_iMaxBpm);
    if (!pBeats) {
        return;
    }

    // The beats are read again because the track may have changed during the analysis.
    const BeatsPointer pCurrentBeats = tio->getBeats();
    if (!pCurrentBeats) {
        tio->setBeats(pBeats);
        return;
    }
    if (tio->isBpmLocked()) {
        qDebug() << "Track was BPM-locked as we were analyzing it. Aborting analysis.";
        return;
    }
    if (pCurrentBeats->getBpm() != 0.0) {
        if (m_bPreferencesReanalyzeOldBpm) {
            tio->setBeats(pBeats);
            return;
        }
        // An existing grid with a tempo is kept when re-analysis is off. Only a grid whose first
        // beat sits at 0 is moved: with a new first beat of 11025 it is shifted by 11025, not
        // replaced.
        const double currentFirstBeat = pCurrentBeats->findNextBeat(0);
        const double newFirstBeat = pBeats->findNextBeat(0);
        if (currentFirstBeat == 0.0 && newFirstBeat > 0.0) {
            pCurrentBeats->translate(newFirstBeat);
        }
        return;
    }
    qDebug() << "Replacing 0-BPM beatgrid with a" << pBeats->getBpm() << "beatgrid.";
    tio->setBeats(pBeats);
}
