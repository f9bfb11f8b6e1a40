/*
 * Finds the key changes of a track from its decoded samples. initialize() reads the settings and
 * creates the Vamp detector in m_pVamp unless the stored keys still serve; process() feeds it, and
 * finalize() pairs its times with its key values and stores the list. While m_pVamp is null,
 * process() and finalize() do nothing, so a detector that fails to start or to take a block leaves
 * the stored keys untouched.
 */
#include "analyzer/analyzerkey.h"

#include <QDebug>

#include "analyzer/analyzerbeats.h"
#include "analyzer/vamp/vampanalyzer.h"
#include "track/keyfactory.h"
#include "track/keys.h"
#include "track/track.h"

namespace {

const QString kKeyGroup = QStringLiteral("[Key]");
const QString kVampGroup = QStringLiteral("[Vamp]");

const QString kDefaultKeyLibrary = QStringLiteral("libtarvominimal");
const QString kDefaultKeyPluginId = QStringLiteral("qm-keydetector:2");

QString readOrDefault(const UserSettingsPointer& pConfig,
        const QString& item, const QString& defaultValue) {
    const QString value = pConfig->getValueString(ConfigKey(kVampGroup, item));
    return value.isEmpty() ? defaultValue : value;
}

} // namespace

AnalyzerKey::AnalyzerKey(UserSettingsPointer pConfig)
        : m_pConfig(pConfig) {
}

// Defaulted here because the header only declares VampAnalyzer, and destroying a unique_ptr needs
// the complete type.
AnalyzerKey::~AnalyzerKey() = default;

bool AnalyzerKey::initialize(TrackPointer tio, int sampleRate, int totalSamples) {
    if (totalSamples == 0) {
        return false;
    }
    m_bPreferencesKeyDetectionEnabled = m_pConfig->getValue<bool>(
            ConfigKey(kKeyGroup, "KeyDetectionEnabled"), false);
    if (!m_bPreferencesKeyDetectionEnabled) {
        qDebug() << "Key detection is deactivated";
        return false;
    }

    m_bPreferencesFastAnalysisEnabled = m_pConfig->getValue<bool>(
            ConfigKey(kKeyGroup, "FastAnalysisEnabled"), false);
    // The check below reads this member, so it has to be set first.
    m_bPreferencesReanalyzeEnabled = m_pConfig->getValue<bool>(
            ConfigKey(kKeyGroup, "ReanalyzeWhenSettingsChange"), false);
    const QString library = readOrDefault(m_pConfig, "AnalyserKeyLibrary", kDefaultKeyLibrary);
    // Kept as a member because finalize() records it with the keys; it must be the ID that the
    // detector really ran with.
    m_pluginId = readOrDefault(m_pConfig, "AnalyserKeyPluginID", kDefaultKeyPluginId);
    m_iSampleRate = sampleRate;
    m_iTotalSamples = totalSamples;

    if (!isDisabledOrLoadStoredSuccess(tio)) {
        m_pVamp = std::make_unique<VampAnalyzer>();
        if (!m_pVamp->Init(library, m_pluginId, m_iSampleRate, totalSamples,
                    m_bPreferencesFastAnalysisEnabled)) {
            m_pVamp.reset();
        }
    }

    if (m_pVamp) {
        qDebug() << "Key calculation started with plugin" << m_pluginId;
    } else {
        qDebug() << "Key calculation will not start.";
    }
    return static_cast<bool>(m_pVamp);
}

// Plug-in ID and fast analysis are read afresh, while the re-analysis choice is the one left by
// the last initialize(), or false before the first.
bool AnalyzerKey::isDisabledOrLoadStoredSuccess(TrackPointer tio) const {
    const bool bPreferencesFastAnalysisEnabled = m_pConfig->getValue<bool>(
            ConfigKey(kKeyGroup, "FastAnalysisEnabled"), false);
    const QString pluginId = readOrDefault(m_pConfig, "AnalyserKeyPluginID", kDefaultKeyPluginId);

    const Keys keys = tio->getKeys();
    if (!keys.isValid()) {
        return false;
    }
    const QString version = KeyFactory::getPreferredVersion();
    // The version info must be built just as in finalize(); otherwise keys stored by this analyzer
    // would not be recognised as current.
    const QString subVersion = KeyFactory::getPreferredSubVersion(
            AnalyzerBeats::makeAnalyzerVersionInfo(pluginId, bPreferencesFastAnalysisEnabled));
    if (keys.getVersion() == version && keys.getSubVersion() == subVersion) {
        qDebug() << "Keys version/sub-version unchanged since previous analysis. Not analyzing.";
        return true;
    }
    if (m_bPreferencesReanalyzeEnabled) {
        return false;
    }
    qDebug() << "Track has previous key detection result that is not up"
             << "to date with latest settings but user preferences"
             << "indicate we should not re-analyze it.";
    return true;
}

void AnalyzerKey::process(const float* pIn, const int iLen) {
    if (!m_pVamp) {
        return;
    }
    // A failed block ends the run, so that keys from an incomplete track are not stored.
    if (!m_pVamp->Process(pIn, iLen)) {
        m_pVamp.reset();
    }
}

void AnalyzerKey::cleanup(TrackPointer) {
    m_pVamp.reset();
}

void AnalyzerKey::finalize(TrackPointer tio) {
    if (!m_pVamp) {
        return;
    }
    m_pVamp->Finish();
    qDebug() << "Key Detection" << "complete";
    const QVector<double> frames = m_pVamp->GetFeatureFrames();
    const QVector<double> keys = m_pVamp->GetFeatureLastValues();
    m_pVamp.reset();

    // Each time belongs to the value at the same index, so lists of different length cannot be
    // paired.
    if (frames.isEmpty() || frames.size() != keys.size()) {
        qWarning() << "AnalyzerKey: Key sequence and list of times do not match.";
        return;
    }

    KeyFactory::KeyChangeList keyChanges;
    for (int i = 0; i < keys.size(); ++i) {
        // The detector reports keys as doubles, so 7.0 becomes 7. Numbers outside the enumeration
        // are skipped together with their time, which keeps the remaining pairs aligned.
        const int key = static_cast<int>(keys[i]);
        if (tarvo::track::io::key::ChromaticKey_IsValid(key)) {
            keyChanges.emplace_back(
                    static_cast<tarvo::track::io::key::ChromaticKey>(key), frames[i]);
        }
    }
    const Keys newKeys = KeyFactory::makePreferredKeys(keyChanges,
            AnalyzerBeats::makeAnalyzerVersionInfo(m_pluginId, m_bPreferencesFastAnalysisEnabled),
            m_iSampleRate, m_iTotalSamples);
    tio->setKeys(newKeys);
}
