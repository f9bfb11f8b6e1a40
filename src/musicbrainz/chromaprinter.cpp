/*
 * Turns the beginning of a track into the compressed text form of a Chromaprint fingerprint.
 * getFingerprint() opens the audio and picks the frames, then calcFingerprint() reads them in one
 * go, converts them to 16-bit samples and feeds them to the library. A failure at any of these
 * steps ends in an empty string, with the cause at most in the log.
 */
#include "musicbrainz/chromaprinter.h"

#include <chromaprint.h>

#include <vector>

#include "sources/audiosourcestereoproxy.h"
#include "sources/soundsourceproxy.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/performancetimer.h"
#include "util/samplebuffer.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("ChromaPrinter");

// The library's default algorithm; the service decodes fingerprints of it.
constexpr int kAlgorithm = 1;
// Stops the build if the library's default changes, rather than letting fingerprints of another
// algorithm go out.
static_assert(kAlgorithm == CHROMAPRINT_ALGORITHM_DEFAULT);

QString calcFingerprint(
        tarvo::AudioSourceStereoProxy& audioSourceProxy, tarvo::IndexRange frameRange) {
    PerformanceTimer timer;
    timer.start();

    // Samples count each channel separately: 120 seconds of stereo at 44100 Hz are 5292000 frames
    // and 10584000 samples.
    const SINT sampleCount = audioSourceProxy.frames2samples(frameRange.length());
    tarvo::SampleBuffer sampleBuffer(sampleCount);
    const tarvo::ReadableSampleFrames readFrames = audioSourceProxy.readSampleFrames(
            tarvo::WritableSampleFrames(frameRange,
                    tarvo::SampleBuffer::WritableSlice(sampleBuffer)));
    // A short read is refused, because the conversion below covers sampleCount samples and would
    // run past those actually read.
    if (readFrames.frameIndexRange() != frameRange) {
        kLogger.warning() << "Failed to read sample data for fingerprint";
        return QString();
    }

    std::vector<int16_t> s16Samples(static_cast<size_t>(sampleCount));
    SampleUtil::convertFloat32ToS16(s16Samples.data(), readFrames.readableData(), sampleCount);

    if (kLogger.debugEnabled()) {
        kLogger.debug() << "reading file took" << timer.restart().formatMillisWithUnit();
    } else {
        timer.restart();
    }

    // From here on, each way out must free the context.
    ChromaprintContext* pContext = chromaprint_new(kAlgorithm);
    chromaprint_start(pContext,
            static_cast<int>(audioSourceProxy.sampleRate()),
            static_cast<int>(audioSourceProxy.channelCount()));
    // The length is in samples over both channels, not in frames. The result is tested after
    // chromaprint_finish(), which has to come before the fingerprint is fetched.
    const int fed = chromaprint_feed(pContext, s16Samples.data(), static_cast<int>(sampleCount));
    chromaprint_finish(pContext);
    if (!fed) {
        kLogger.warning() << "Failed to generate fingerprint from sample data";
        chromaprint_free(pContext);
        return QString();
    }

    QString fingerprint;
    uint32_t* pRawFingerprint = nullptr;
    int rawFingerprintSize = 0;
    // The library allocates both buffers, so they go back through chromaprint_dealloc(); the
    // QString has its own copy of the text by then. The final 1 asks for base64 instead of raw
    // bytes. If encoding fails, fingerprint stays empty.
    if (chromaprint_get_raw_fingerprint(pContext, &pRawFingerprint, &rawFingerprintSize)) {
        char* pEncoded = nullptr;
        int encodedSize = 0;
        if (chromaprint_encode_fingerprint(pRawFingerprint, rawFingerprintSize, kAlgorithm,
                    &pEncoded, &encodedSize, 1)) {
            fingerprint = QString::fromLatin1(pEncoded, encodedSize);
        }
        chromaprint_dealloc(pEncoded);
        chromaprint_dealloc(pRawFingerprint);
    }
    chromaprint_free(pContext);

    if (kLogger.debugEnabled()) {
        kLogger.debug() << "generating fingerprint took" << timer.elapsed().formatMillisWithUnit();
    }
    return fingerprint;
}

} // namespace

ChromaPrinter::ChromaPrinter(QObject* parent)
        : QObject(parent) {
}

QString ChromaPrinter::getFingerprint(TrackPointer pTrack) {
    if (!pTrack) {
        return QString();
    }
    SoundSourceProxy soundSourceProxy(pTrack);
    const tarvo::AudioSourcePointer pAudioSource =
            soundSourceProxy.openAudioSource(tarvo::AudioSource::OpenParams(2, 0));
    if (!pAudioSource) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Failed to open file for fingerprinting" << pTrack->getLocation();
        }
        return QString();
    }
    const tarvo::IndexRange sourceRange = pAudioSource->frameIndexRange();
    const SINT maxFrames = static_cast<SINT>(kFingerprintSeconds) * pAudioSource->sampleRate();
    // The range begins at the source's own first frame, which needn't be 0. A 30-second source at
    // 44100 Hz keeps its 1323000 frames, while a longer one is cut at 5292000.
    const tarvo::IndexRange frameRange = tarvo::intersect(sourceRange,
            tarvo::IndexRange::forward(sourceRange.start(), maxFrames));
    if (frameRange.empty()) {
        return QString();
    }
    // Sized for the whole range, since calcFingerprint() reads it with a single call.
    tarvo::AudioSourceStereoProxy audioSourceProxy(pAudioSource, frameRange.length());
    return calcFingerprint(audioSourceProxy, frameRange);
}
