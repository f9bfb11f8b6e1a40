/*
 * Turns the peaks of interleaved stereo audio into 8-bit levels for two pictures of a track, a
 * detailed one and a coarser summary. initialize() either finds finished waveforms or puts two new
 * ones on the track, process() fills them buffer by buffer, and then finalize() stores them or
 * cleanup() takes them off again. The raw data pointers and the stride accumulator are valid only
 * between initialize() and that last step. Summary entries are built from the detailed peaks, so
 * the two stores must run in that order on a shared frame.
 */
#include "analyzer/analyzerwaveform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/filters/enginefilterbessel4.h"
#include "library/dao/analysisdao.h"
#include "track/track.h"
#include "util/logger.h"
#include "waveform/waveformfactory.h"

namespace {

const tarvo::Logger kLogger("AnalyzerWaveform");

constexpr int kVisualSampleRate = 441;
constexpr int kSummaryMaxVisualSamples = 3840;
// Both corners are shared by neighbouring filters: the band filter starts where the low filter
// ends and ends where the high filter starts.
constexpr double kLowCorner = 600.0;
constexpr double kHighCorner = 4000.0;
constexpr float kPowerExponent = 0.632f;

// Rounds to the nearest level by adding 0.5 before truncating. With scale 255, a peak of 0.5 gives
// 128.0 and so 128, while 1.0 gives 255.5 and is capped at 255. The cap also keeps peaks above
// full scale from going out of range in the cast. The value must not be negative, which holds
// because callers pass absolute peaks or their averages.
unsigned char toLevel(float scale, float value) {
    return static_cast<unsigned char>(
            std::min(255.0, static_cast<double>(scale * value) + 0.5));
}

// High band and whole signal are shown on a compressed scale; zero stays
// zero without evaluating the power.
unsigned char toPoweredLevel(float scale, float value) {
    if (value == 0.0f) {
        return 0;
    }
    // The exponent below 1 lifts quiet values: with scale 255, a peak of 0.25 becomes about 0.416
    // and level 106, where the linear scale gives 64.
    return toLevel(scale, std::pow(value, kPowerExponent));
}

} // namespace

// Assigning a fresh object drops position, peaks and sums of the previous track in one go, so the
// lengths and first end positions must be set after it.
void AnalyzerWaveform::StrideAccumulator::init(
        double strideLength, double summaryStrideLength) {
    *this = StrideAccumulator();
    m_length = strideLength;
    m_summaryLength = summaryStrideLength;
    m_nextStore = nextVisualSampleEnd(0, m_length);
    m_nextSummaryStore = nextVisualSampleEnd(0, m_summaryLength);
}

// The result is greater than p, which process() relies on when it compares positions for equality.
// With a length of 2.5 the ends are 3, 5, 8 and 10: from 3 the next multiple is 5.0, from 5 it is
// 7.5, rounded up to 8. Steps thus vary by a frame while the average stays at the length, without
// an error that adds up.
int AnalyzerWaveform::nextVisualSampleEnd(int p, double length) {
    if (!(length > 0.0)) {
        // No frame counter is expected to reach the largest int, so this value means that no
        // visual sample ends.
        return std::numeric_limits<int>::max(); // fmod gives NaN: never
    }
    if (length < 1.0) {
        return p + 1; // every frame ends a visual sample
    }
    // The first position at or past the next multiple of the length; fmod
    // is exact, so it settles the cases where the product was rounded.
    const double multiple = (std::floor(p / length) + 1.0) * length;
    int candidate = std::max(p + 1, static_cast<int>(std::ceil(multiple)));
    // Steps back while the position before also lies less than one frame past a multiple, so the
    // first match is returned even if the product came out too high. It stops at p + 1 to keep the
    // result past p.
    while (candidate > p + 1 && std::fmod(candidate - 1, length) < 1.0) {
        --candidate;
    }
    while (std::fmod(candidate, length) >= 1.0) {
        ++candidate;
    }
    return candidate;
}

// Closes one visual sample: writes one entry per channel from the peaks since the last call, adds
// those peaks to the sums for the summary, and clears them. Levels are written first because the
// second loop zeroes the peaks.
void AnalyzerWaveform::StrideAccumulator::storePeaks(WaveformData* pEntries) {
    for (int c = 0; c < ChannelCount; ++c) {
        WaveformData& entry = pEntries[c];
        entry.filtered.low = toLevel(m_scale, m_filteredData[c][Low]);
        entry.filtered.mid = toLevel(m_scale, m_filteredData[c][Mid]);
        entry.filtered.high = toPoweredLevel(m_scale, m_filteredData[c][High]);
        entry.filtered.all = toPoweredLevel(m_scale, m_overallData[c]);
    }
    // Counted once per visual sample, not per channel, since both channels share the divisor.
    ++m_averageDivisor;
    for (int c = 0; c < ChannelCount; ++c) {
        m_averageOverallData[c] += m_overallData[c];
        m_overallData[c] = 0.0f;
        for (int f = 0; f < FilterCount; ++f) {
            m_averageFilteredData[c][f] += m_filteredData[c][f];
            m_filteredData[c][f] = 0.0f;
        }
    }
}

// Closes one summary sample with the mean of the peaks stored since the last one. Two peaks of
// 0.25 and 0.75 give 0.5, which is level 128 in the low band. Averaging happens on the raw peaks,
// before the power scale is applied.
void AnalyzerWaveform::StrideAccumulator::storeAverages(WaveformData* pEntries) {
    for (int c = 0; c < ChannelCount; ++c) {
        float overall;
        float filtered[FilterCount];
        if (m_averageDivisor != 0) {
            const float divisor = static_cast<float>(m_averageDivisor);
            overall = m_averageOverallData[c] / divisor;
            for (int f = 0; f < FilterCount; ++f) {
                filtered[f] = m_averageFilteredData[c][f] / divisor;
            }
        } else {
            // No waveform visual sample ended since the last one.
            overall = m_overallData[c];
            for (int f = 0; f < FilterCount; ++f) {
                filtered[f] = m_filteredData[c][f];
            }
        }
        WaveformData& entry = pEntries[c];
        entry.filtered.low = toLevel(m_scale, filtered[Low]);
        entry.filtered.mid = toLevel(m_scale, filtered[Mid]);
        entry.filtered.high = toPoweredLevel(m_scale, filtered[High]);
        entry.filtered.all = toPoweredLevel(m_scale, overall);
    }
    m_averageDivisor = 0;
    for (int c = 0; c < ChannelCount; ++c) {
        m_averageOverallData[c] = 0.0f;
        for (int f = 0; f < FilterCount; ++f) {
            m_averageFilteredData[c][f] = 0.0f;
        }
    }
}

AnalyzerWaveform::AnalyzerWaveform(AnalysisDao* pAnalysisDao)
        : m_pAnalysisDao(pAnalysisDao) {
}

// Defined here rather than in the header, where the filter classes are only forward declared:
// unique_ptr needs the complete types to delete them.
AnalyzerWaveform::~AnalyzerWaveform() {
    kLogger.debug() << "~AnalyzerWaveform():";
    destroyFilters();
}

void AnalyzerWaveform::destroyFilters() {
    m_pLowFilter.reset();
    m_pBandFilter.reset();
    m_pHighFilter.reset();
}

// Gives up this object's hold on the waveforms; the track keeps its own. The raw pointers point
// into the waveforms' data, so they are cleared along with them. process() returns early
// afterwards.
void AnalyzerWaveform::releaseWaveforms() {
    m_waveformData = nullptr;
    m_waveformSummaryData = nullptr;
    m_waveform.reset();
    m_waveformSummary.reset();
}

// Returns true only when the samples have to be analysed. m_skipProcessing is reset first, since
// it may still be set from a previous track that needed no work.
bool AnalyzerWaveform::initialize(TrackPointer tio, int sampleRate, int totalSamples) {
    m_skipProcessing = false;
    m_timer.start();

    if (totalSamples == 0) {
        qWarning() << "AnalyzerWaveform::initialize - no waveform/waveform summary";
        return false;
    }
    if (isDisabledOrLoadStoredSuccess(tio)) {
        m_skipProcessing = true;
        return false;
    }

    destroyFilters();
    m_pLowFilter = std::make_unique<EngineFilterBessel4Low>(sampleRate, kLowCorner);
    m_pBandFilter = std::make_unique<EngineFilterBessel4Band>(sampleRate, kLowCorner, kHighCorner);
    m_pHighFilter = std::make_unique<EngineFilterBessel4High>(sampleRate, kHighCorner);
    m_pLowFilter->markSettled();
    m_pBandFilter->markSettled();
    m_pHighFilter->markSettled();

    m_waveform = WaveformPointer(
            new Waveform(sampleRate, totalSamples, kVisualSampleRate, -1));
    m_waveformSummary = WaveformPointer(new Waveform(
            sampleRate, totalSamples, kVisualSampleRate, kSummaryMaxVisualSamples));
    // The track gets the waveforms while they are still empty, so process() fills the same objects
    // that the track holds. cleanup() has to remove them if the analysis is broken off.
    tio->setWaveform(m_waveform);
    tio->setWaveformSummary(m_waveformSummary);

    m_waveformData = m_waveform->data();
    m_waveformSummaryData = m_waveformSummary->data();
    m_stride.init(m_waveform->getAudioVisualRatio(),
            m_waveformSummary->getAudioVisualRatio());
    // Both strides count entries, not frames: one visual sample takes two entries, left then
    // right.
    m_currentStride = 0;
    m_currentSummaryStride = 0;
    return true;
}

// True when the track has both waveforms, either from before or loaded here. The store is searched
// only if one is missing, the track has a valid id and there is a store. The search may also
// delete entries, although the method is const.
bool AnalyzerWaveform::isDisabledOrLoadStoredSuccess(TrackPointer tio) const {
    ConstWaveformPointer pTrackWaveform = tio->getWaveform();
    ConstWaveformPointer pTrackWaveformSummary = tio->getWaveformSummary();
    ConstWaveformPointer pLoadedTrackWaveform;
    ConstWaveformPointer pLoadedTrackWaveformSummary;

    const TrackId trackId = tio->getId();
    bool missingWaveform = pTrackWaveform.isNull();
    bool missingWavesummary = pTrackWaveformSummary.isNull();

    if (trackId.isValid() && (missingWaveform || missingWavesummary) && m_pAnalysisDao) {
        const QList<AnalysisDao::AnalysisInfo> analyses =
                m_pAnalysisDao->getAnalysesForTrack(trackId);
        for (const AnalysisDao::AnalysisInfo& analysis : analyses) {
            WaveformFactory::VersionClass versionClass;
            if (analysis.type == AnalysisDao::AnalysisWaveform) {
                versionClass = WaveformFactory::waveformVersionToVersionClass(analysis.version);
                if (missingWaveform && versionClass == WaveformFactory::VersionClass::Use) {
                    pLoadedTrackWaveform = ConstWaveformPointer(
                            WaveformFactory::loadWaveformFromAnalysis(analysis));
                    // Clearing the flag lets only the first usable entry load. A further usable
                    // one of the same type falls to the branch below and is deleted as a
                    // duplicate; entries classed as Keep are neither loaded nor deleted.
                    missingWaveform = false;
                } else if (versionClass != WaveformFactory::VersionClass::Keep) {
                    m_pAnalysisDao->deleteAnalysis(analysis.analysisId);
                }
            } else if (analysis.type == AnalysisDao::AnalysisWaveformSummary) {
                versionClass = WaveformFactory::waveformSummaryVersionToVersionClass(
                        analysis.version);
                if (missingWavesummary && versionClass == WaveformFactory::VersionClass::Use) {
                    pLoadedTrackWaveformSummary = ConstWaveformPointer(
                            WaveformFactory::loadWaveformFromAnalysis(analysis));
                    missingWavesummary = false;
                } else if (versionClass != WaveformFactory::VersionClass::Keep) {
                    m_pAnalysisDao->deleteAnalysis(analysis.analysisId);
                }
            }
        }
    }

    // Loaded waveforms reach the track only when the pair is complete. With one missing, nothing
    // is set here and initialize() builds both anew.
    if (missingWaveform || missingWavesummary) {
        return false;
    }

    kLogger.debug() << "loadStored - Stored waveform loaded";
    if (pLoadedTrackWaveform) {
        tio->setWaveform(pLoadedTrackWaveform);
    }
    if (pLoadedTrackWaveformSummary) {
        tio->setWaveformSummary(pLoadedTrackWaveformSummary);
    }
    return true;
}

void AnalyzerWaveform::process(const float* buffer, const int bufferLength) {
    if (m_skipProcessing || !m_waveform || !m_waveformSummary) {
        return;
    }

    // The three band buffers are resized together, so checking one is enough. They only grow;
    // after a shorter buffer the old samples at the end are not read, as the loop stops at
    // bufferLength.
    if (m_buffers[Low].size() < static_cast<size_t>(bufferLength)) {
        for (auto& band : m_buffers) {
            band.resize(bufferLength);
        }
    }
    m_pLowFilter->process(buffer, m_buffers[Low].data(), bufferLength);
    m_pBandFilter->process(buffer, m_buffers[Mid].data(), bufferLength);
    m_pHighFilter->process(buffer, m_buffers[High].data(), bufferLength);

    m_waveform->setStoreState(Waveform::StoreState::NotStored);
    m_waveformSummary->setStoreState(Waveform::StoreState::NotStored);

    const float* pLow = m_buffers[Low].data();
    const float* pMid = m_buffers[Mid].data();
    const float* pHigh = m_buffers[High].data();
    const int waveformSize = m_waveform->getDataSize();
    const int summarySize = m_waveformSummary->getDataSize();

    // One pass handles one stereo frame; a single sample left over at the end is ignored.
    for (int i = 0; i + 1 < bufferLength; i += 2) {
        for (int c = 0; c < ChannelCount; ++c) {
            const int s = i + c;
            m_stride.m_overallData[c] = std::max(m_stride.m_overallData[c], std::fabs(buffer[s]));
            m_stride.m_filteredData[c][Low] =
                    std::max(m_stride.m_filteredData[c][Low], std::fabs(pLow[s]));
            m_stride.m_filteredData[c][Mid] =
                    std::max(m_stride.m_filteredData[c][Mid], std::fabs(pMid[s]));
            m_stride.m_filteredData[c][High] =
                    std::max(m_stride.m_filteredData[c][High], std::fabs(pHigh[s]));
        }
        m_stride.m_position++;

        // Equality is enough because the position grows by one and the next end lies past it. This
        // check must come before the summary check: when both end on the same frame, the peaks
        // stored here still count in that summary average.
        if (m_stride.m_position == m_stride.m_nextStore) {
            m_stride.m_nextStore = nextVisualSampleEnd(
                    m_stride.m_position, m_stride.m_length);
            // Both channels must fit. With a size of 10, stride 8 still writes entries 8 and 9,
            // and stride 10 is refused.
            if (m_currentStride + ChannelCount > waveformSize) {
                qWarning() << "AnalyzerWaveform::process - currentStride >= waveform size";
                return;
            }
            m_stride.storePeaks(m_waveformData + m_currentStride);
            m_currentStride += ChannelCount;
            // Completion is counted in entries, the same unit as getDataSize().
            m_waveform->setCompletion(m_currentStride);
        }

        if (m_stride.m_position == m_stride.m_nextSummaryStore) {
            m_stride.m_nextSummaryStore = nextVisualSampleEnd(
                    m_stride.m_position, m_stride.m_summaryLength);
            if (m_currentSummaryStride + ChannelCount > summarySize) {
                qWarning() << "AnalyzerWaveform::process - current summary stride >="
                              " waveform summary size";
                return;
            }
            m_stride.storeAverages(m_waveformSummaryData + m_currentSummaryStride);
            m_currentSummaryStride += ChannelCount;
            m_waveformSummary->setCompletion(m_currentSummaryStride);
        }
    }
}

// Undoes initialize() for an analysis that is not completed. Half-filled waveforms left on the
// track would make isDisabledOrLoadStoredSuccess() take them for finished ones. When processing
// was skipped, the track's waveforms were there before or came from the store, so they stay.
void AnalyzerWaveform::cleanup(TrackPointer tio) {
    if (m_skipProcessing) {
        return;
    }
    tio->setWaveform(ConstWaveformPointer());
    tio->setWaveformSummary(ConstWaveformPointer());
    releaseWaveforms();
}

void AnalyzerWaveform::finalize(TrackPointer tio) {
    if (m_skipProcessing) {
        return;
    }
    // State, completion, version and description are set before the save below, which receives
    // these same objects through the track. The version is what a later load uses to decide
    // whether the entry is usable.
    if (m_waveform) {
        m_waveform->setStoreState(Waveform::StoreState::StorePending);
        m_waveform->setCompletion(m_waveform->getDataSize());
        m_waveform->setVersion(WaveformFactory::currentWaveformVersion());
        m_waveform->setDescription(WaveformFactory::currentWaveformDescription());
    }
    if (m_waveformSummary) {
        m_waveformSummary->setStoreState(Waveform::StoreState::StorePending);
        m_waveformSummary->setCompletion(m_waveformSummary->getDataSize());
        m_waveformSummary->setVersion(WaveformFactory::currentWaveformSummaryVersion());
        m_waveformSummary->setDescription(WaveformFactory::currentWaveformSummaryDescription());
    }
    releaseWaveforms();

    if (m_pAnalysisDao) {
        m_pAnalysisDao->saveTrackAnalyses(
                tio->getId(), tio->getWaveform(), tio->getWaveformSummary());
    }
    kLogger.debug() << "Waveform generation for track" << tio->getId() << "done"
                    << QStringLiteral("%1s").arg(m_timer.elapsed().toIntegerSeconds());
}
