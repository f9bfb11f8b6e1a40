/*
 * Hands every open, close and read through to a wrapped audio source, unchanged, while holding a
 * reference to the track.
 */
#include "sources/audiosourcetrackproxy.h"

namespace tarvo {

AudioSourcePointer AudioSourceTrackProxy::create(
        TrackPointer pTrack, AudioSourcePointer pAudioSource) {
    // QSharedPointer constructs the object itself and so needs a public constructor; the private
    // tag type keeps other code from calling it.
    return QSharedPointer<AudioSourceTrackProxy>::create(
            Private(), std::move(pTrack), std::move(pAudioSource));
}

AudioSourceTrackProxy::AudioSourceTrackProxy(
        Private, TrackPointer pTrack, AudioSourcePointer pAudioSource)
        : AudioSource(*pAudioSource),
          m_pTrack(std::move(pTrack)),
          m_pAudioSource(std::move(pAudioSource)) {
}

void AudioSourceTrackProxy::close() {
    m_pAudioSource->close();
}

AudioSource::OpenResult AudioSourceTrackProxy::tryOpen(OpenMode mode, const OpenParams& params) {
    return m_pAudioSource->open(mode, params);
}

ReadableSampleFrames AudioSourceTrackProxy::readSampleFramesClamped(
        const WritableSampleFrames& sampleFrames) {
    return m_pAudioSource->readSampleFramesClamped(sampleFrames);
}

} // namespace tarvo
