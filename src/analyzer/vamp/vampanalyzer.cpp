/*
 * Runs a track through one output of a Vamp plugin and gathers the features it reports. Init()
 * loads the plugin and fixes block and step size, Process() cuts interleaved stereo buffers of any
 * length into blocks that may overlap, and Finish() fetches what is left and frees the buffers.
 * The getters then read the gathered features as frame positions or values. Remaining input is
 * counted in single samples, while the block position is counted in frames.
 */
#include "analyzer/vamp/vampanalyzer.h"

#include <QDebug>
#include <QStringList>

namespace {

constexpr int kDefaultBlockSize = 1024;
// At 44100 frames per second this comes to a limit of 5292000 frames.
constexpr int kFastAnalysisSeconds = 120;
// Adapt the input domain and the channel count.
constexpr int kAdapterFlags = Vamp::HostExt::PluginLoader::ADAPT_INPUT_DOMAIN |
        Vamp::HostExt::PluginLoader::ADAPT_CHANNEL_COUNT;

} // namespace

VampAnalyzer::~VampAnalyzer() = default;

// State from an earlier run is cleared before the first check, so the results are empty even when
// Init() fails. False means that the track cannot be analysed with this plugin.
bool VampAnalyzer::Init(const QString library, const QString pluginId,
        const int sampleRate, const int totalSamples, bool bFastAnalysis) {
    m_iOUT = 0;
    m_iSampleCount = 0;
    m_bDone = false;
    m_results.clear();

    if (sampleRate <= 0) {
        qWarning() << "VampAnalyzer: Track has non-positive samplerate" << sampleRate;
        return false;
    }
    if (totalSamples <= 0) {
        qWarning() << "VampAnalyzer: Track has non-positive # of samples" << totalSamples;
        return false;
    }

    // The id must be a plugin name and an output number joined by one colon: "name:0" selects
    // output 0, while "name", "name:x" and "a:b:0" are refused.
    const QStringList parts = pluginId.split(QLatin1Char(':'));
    bool isNumber = false;
    if (parts.size() == 2) {
        m_iOutput = parts.at(1).toInt(&isNumber);
    }
    if (!isNumber) {
        qWarning() << "VampAnalyzer: got malformed pluginId: " << pluginId;
        return false;
    }

    const auto key = tarvo::VampPluginAdapter::composePluginKey(
            library.toStdString(), parts.at(0).toStdString());
    m_plugin.loadPlugin(key, static_cast<float>(sampleRate), kAdapterFlags);
    if (!m_plugin.isPluginLoaded()) {
        qWarning() << "VampAnalyzer: Cannot load Vamp Plug-in.";
        qWarning() << "Please copy libtarvominimal.so from build dir to one of the following:";
        for (const std::string& path : tarvo::VampPluginAdapter::getPluginPath()) {
            qWarning() << QString::fromStdString(path);
        }
        return false;
    }

    const Vamp::Plugin::OutputList outputs = m_plugin.getOutputDescriptors();
    if (outputs.empty()) {
        qWarning() << "VampAnalyzer: Plugin has no outputs!";
        return false;
    }
    // collect() looks features up by this number, so it has to name an existing output.
    if (m_iOutput < 0 || m_iOutput >= static_cast<int>(outputs.size())) {
        qWarning() << "VampAnalyzer: Invalid output number!";
        return false;
    }

    m_iBlockSize = static_cast<int>(m_plugin.getPreferredBlockSize());
    qDebug() << "VampAnalyzer BlockSize: " << m_iBlockSize;
    // In the Vamp API a preferred size of 0 means that the plugin has no preference.
    if (m_iBlockSize == 0) {
        m_iBlockSize = kDefaultBlockSize;
        qDebug() << "VampAnalyzer: setting block size to" << m_iBlockSize;
    }

    m_iStepSize = static_cast<int>(m_plugin.getPreferredStepSize());
    qDebug() << "VampAnalyzer StepSize: " << m_iStepSize;
    // A step equal to the block size means no overlap. A step larger than the block must not pass,
    // because Process() computes the overlap as block minus step and copies from the step position
    // onward.
    if (m_iStepSize == 0 || m_iStepSize > m_iBlockSize) {
        m_iStepSize = m_iBlockSize;
        qDebug() << "VampAnalyzer: setting step size to" << m_iStepSize;
    }

    if (!m_plugin.initialise(2, m_iStepSize, m_iBlockSize)) {
        qWarning() << "VampAnalyzer: Cannot initialize plugin";
        return false;
    }

    m_iRemainingSamples = totalSamples;
    m_rate = sampleRate;
    m_left.assign(m_iBlockSize, 0.0f);
    m_right.assign(m_iBlockSize, 0.0f);
    m_bFastAnalysis = bFastAnalysis;
    m_iMaxSamplesToAnalyse = 0;
    if (m_bFastAnalysis) {
        qDebug() << "Using fast analysis methods for BPM and Replay Gain.";
        m_iMaxSamplesToAnalyse = kFastAnalysisSeconds * m_rate;
    }
    return true;
}

// A feature set maps output numbers to lists. Other outputs are ignored, and a block without
// features for this one adds nothing.
void VampAnalyzer::collect(const Vamp::Plugin::FeatureSet& features) {
    const auto it = features.find(m_iOutput);
    if (it != features.end()) {
        m_results.insert(m_results.end(), it->second.begin(), it->second.end());
    }
}

// A partly filled block is kept between calls in m_left, m_right and m_iOUT. Once done, further
// input is accepted and ignored, so the caller sees success.
bool VampAnalyzer::Process(const float* pIn, const int iLen) {
    if (!m_plugin.isPluginLoaded()) {
        qWarning() << "VampAnalyzer: Plugin not loaded";
        return false;
    }
    if (m_left.empty() || m_right.empty()) {
        qWarning() << "VampAnalyzer: Buffer points to NULL";
        return false;
    }
    if (m_bDone) {
        return true;
    }

    // Subtracted before the loop so that the last frame of the track can be recognised. For 3000
    // samples with block 1024 and step 512, calls of 2048 and 952 samples bring this to 0 in the
    // second. Its 476 frames join 512 kept ones, and the remaining 36 places of the block are
    // filled with zeros.
    m_iRemainingSamples -= iLen;
    const int frames = iLen / 2;
    for (int i = 0; i < frames; ++i) {
        m_left[m_iOUT] = pIn[2 * i];
        m_right[m_iOUT] = pIn[2 * i + 1];
        ++m_iOUT;

        const bool lastBlock = m_iRemainingSamples <= 0 && i == frames - 1;
        if (lastBlock) {
            std::fill(m_left.begin() + m_iOUT, m_left.end(), 0.0f);
            std::fill(m_right.begin() + m_iOUT, m_right.end(), 0.0f);
            // Pretends the block is full so that the padded rest runs through the same code as a
            // complete block.
            m_iOUT = m_iBlockSize;
        }

        if (m_iOUT == m_iBlockSize) {
            const float* buffers[2] = {m_left.data(), m_right.data()};
            const Vamp::RealTime timestamp =
                    Vamp::RealTime::frame2RealTime(m_iSampleCount, m_rate);
            collect(m_plugin.process(buffers, timestamp));
            if (lastBlock) {
                collect(m_plugin.getRemainingFeatures());
                m_bDone = true;
            }
            // The next block starts one step later; with overlapping blocks
            // a block's time stamp is its first frame, not a block count.
            m_iSampleCount += m_iStepSize;
            m_iOUT = 0;
            // Moves the end of the block to the front, where it begins the next one; copying
            // forward is fine as the target lies before the source.
            if (m_iStepSize < m_iBlockSize) {
                const int overlap = m_iBlockSize - m_iStepSize;
                std::copy(m_left.begin() + m_iStepSize, m_left.end(), m_left.begin());
                std::copy(m_right.begin() + m_iStepSize, m_right.end(), m_right.begin());
                m_iOUT = overlap;
            }
            // Compares the start of the next block, so the block that crosses the limit is still
            // analysed. With a limit of 5292000 and a step of 1024 it ends after 5168 blocks.
            if (m_iMaxSamplesToAnalyse > 0 && m_iSampleCount >= m_iMaxSamplesToAnalyse) {
                m_bDone = true;
                m_iRemainingSamples = 0;
            }
            if (m_bDone) {
                break;
            }
        }
    }
    return true;
}

// Frees the block buffers but keeps results and rate for the getters. Process() fails after this
// until Init() allocates buffers again.
bool VampAnalyzer::Finish() {
    // Not done: the last block never came through Process().
    if (!m_bDone && m_plugin.isPluginLoaded()) {
        collect(m_plugin.getRemainingFeatures());
    }
    m_bDone = true;
    m_left.clear();
    m_left.shrink_to_fit();
    m_right.clear();
    m_right.shrink_to_fit();
    return true;
}

// Positions are in frames at the track's rate, not in single samples. Features without a time
// stamp are left out.
QVector<double> VampAnalyzer::GetFeatureFrames() const {
    QVector<double> frames;
    for (const Vamp::Plugin::Feature& feature : m_results) {
        if (feature.hasTimestamp) {
            frames.append(static_cast<double>(
                    Vamp::RealTime::realTime2Frame(feature.timestamp, m_rate)));
        }
    }
    return frames;
}

// Features without values are left out, so an index here need not match the same index in
// GetFeatureFrames().
QVector<double> VampAnalyzer::GetFeatureLastValues() const {
    QVector<double> values;
    for (const Vamp::Plugin::Feature& feature : m_results) {
        if (!feature.values.empty()) {
            values.append(feature.values.back());
        }
    }
    return values;
}
