/*
 * Gives render tests a deck with a generated waveform and a play position that stands still. A
 * test generates the track first and then sets the position, which is a fraction of that track.
 */
#include "test/unit/waveformrenderfixture.h"

#include <QFileInfo>
#include <cmath>

#include "control/controlobject.h"
#include "track/track.h"
#include "waveform/visualplayposition.h"

WaveformRenderFixture::WaveformRenderFixture() {
    addDeck(QString::fromLatin1(kGroup));
}

WaveformRenderFixture::~WaveformRenderFixture() {
    // The position object is looked up by group name and not owned here, so it is invalidated to
    // keep a later user of the group from reading this one's position.
    VisualPlayPosition::getVisualPlayPosition(QString::fromLatin1(kGroup))->setInvalid();
    m_pTrack.reset();
}

// Low stays within 20 to 220, mid within 20 to 140 and high within 10 to 70, so no cast overflows.
WaveformData WaveformRenderFixture::musicLevels(double t) {
    return levels(static_cast<unsigned char>(120 + 100 * std::sin(t * 0.031)),
            static_cast<unsigned char>(80 + 60 * std::sin(t * 0.173 + 1.0)),
            static_cast<unsigned char>(40 + 30 * std::sin(t * 0.71 + 2.0)),
            255);
}

WaveformPointer WaveformRenderFixture::makeWaveform(int frames, const Generator& generator) {
    auto pWaveform = WaveformPointer::create(kSampleRate, frames * 2, kVisualSampleRate, -1);
    // The data size counts an entry per channel, hence half as many visual samples.
    const int visualSamples = pWaveform->getDataSize() / 2;
    for (int i = 0; i < visualSamples; ++i) {
        const WaveformData data = generator(i);
        pWaveform->at(2 * i) = data;
        pWaveform->at(2 * i + 1) = data;
    }
    // Set last, when every entry is filled.
    pWaveform->setCompletion(pWaveform->getDataSize());
    return pWaveform;
}

TrackPointer WaveformRenderFixture::loadGeneratedTrack(int frames, const Generator& generator) {
    m_pTrack = Track::createUncached(QFileInfo(QStringLiteral("generated.wav")));
    m_pTrack->setWaveform(makeWaveform(frames, generator));
    ControlObject::set(ConfigKey(kGroup, "track_samples"), frames * 2.0);
    return m_pTrack;
}

void WaveformRenderFixture::setPlayPosition(double position) {
    // Rate 0: the extrapolation to the next sync leaves it where it is.
    VisualPlayPosition::getVisualPlayPosition(QString::fromLatin1(kGroup))
            ->set(position, 0.0, 0.0, position);
}
