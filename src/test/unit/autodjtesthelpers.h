#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <memory>
#include <vector>

#include "control/controllinpotmeter.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "library/autodj/autodjprocessor.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"

namespace autodjtest {

// Writes a 16-bit stereo WAV of a sine tone (both channels); false when the
// file cannot be written.
inline bool writeToneWav(const QString& path, double seconds, double frequency,
        int sampleRate = 44100, double amplitude = 0.5) {
    const int frames = static_cast<int>(std::lround(seconds * sampleRate));
    QByteArray data;
    data.reserve(frames * 4);
    for (int f = 0; f < frames; ++f) {
        const double value = amplitude * std::sin(2 * M_PI * frequency * f / sampleRate);
        const qint16 sample = static_cast<qint16>(std::lround(value * 32767));
        char bytes[2];
        qToLittleEndian(sample, bytes);
        data.append(bytes, 2);
        data.append(bytes, 2);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << static_cast<quint32>(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(sampleRate)
        << quint32(sampleRate * 4) << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << static_cast<quint32>(data.size());
    out.writeRawData(data.constData(), data.size());
    return out.status() == QDataStream::Ok;
}

// The crossfader controls of the master mixer.
class FakeMaster {
  public:
    FakeMaster()
            : crossfader(ConfigKey("[Master]", "crossfader"), -1.0, 1.0),
              crossfaderReverse(ConfigKey("[Mixer Profile]", "xFaderReverse")) {
        crossfaderReverse.setButtonMode(ControlPushButton::TOGGLE);
    }

    ControlPotmeter crossfader;
    ControlPushButton crossfaderReverse;
};

// A deck whose controls the test sets and whose load reports it makes. A
// position before the start (a pause) is allowed, as on a real deck.
class FakeDeck : public BaseTrackPlayer {
  public:
    explicit FakeDeck(const QString& group)
            : BaseTrackPlayer(nullptr, group),
              playposition(ConfigKey(group, "playposition"), -1.0, 1.0, 0.0, 0.0, true),
              play(ConfigKey(group, "play")),
              repeat(ConfigKey(group, "repeat")) {
        play.setButtonMode(ControlPushButton::TOGGLE);
        repeat.setButtonMode(ControlPushButton::TOGGLE);
        playposition.set(0.0);
    }

    TrackPointer getLoadedTrack() const override {
        return loadedTrack;
    }
    void slotLoadTrack(TrackPointer pTrack, bool bPlay) override {
        loadedTrack = pTrack;
        play.set(bPlay ? 1.0 : 0.0);
    }

    // The player's side of a load that succeeded.
    void loaded(TrackPointer pTrack, bool bPlay) {
        slotLoadTrack(pTrack, bPlay);
        emit newTrackLoaded(pTrack);
    }
    // The player's side of a load that failed.
    void failed(TrackPointer pTrack) {
        play.set(0.0);
        emit loadingTrack(TrackPointer(), pTrack);
        loadedTrack.reset();
        emit playerEmpty();
    }

    TrackPointer loadedTrack;
    ControlLinPotmeter playposition;
    ControlPushButton play;
    ControlPushButton repeat;
};

// Hands out the fake decks by group; the count comes from the list.
class FakePlayerManager : public PlayerManagerInterface {
  public:
    BaseTrackPlayer* getPlayer(const QString& group) const override {
        for (FakeDeck* pDeck : decks) {
            if (pDeck->getGroup() == group) {
                return pDeck;
            }
        }
        return nullptr;
    }
    Deck* getDeck(unsigned int) const override {
        return nullptr;
    }
    unsigned int numberOfDecks() const override {
        return static_cast<unsigned int>(decks.size());
    }
    PreviewDeck* getPreviewDeck(unsigned int) const override {
        return nullptr;
    }
    unsigned int numberOfPreviewDecks() const override {
        return 0;
    }
    Sampler* getSampler(unsigned int) const override {
        return nullptr;
    }
    unsigned int numberOfSamplers() const override {
        return 0;
    }

    QList<FakeDeck*> decks;
};

// What the processor asked for, in order.
struct LoadRequest {
    TrackPointer pTrack;
    QString group;
    bool play;
};

// A processor that records its requests and state announcements (and
// still emits them).
class RecordingAutoDJProcessor : public AutoDJProcessor {
  public:
    using AutoDJProcessor::AutoDJProcessor;

    void emitLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play) override {
        loads.push_back(LoadRequest{pTrack, group, play});
        AutoDJProcessor::emitLoadTrackToPlayer(pTrack, group, play);
    }
    void emitAutoDJStateChanged(AutoDJProcessor::AutoDJState state) override {
        states.push_back(state);
        AutoDJProcessor::emitAutoDJStateChanged(state);
    }

    std::vector<LoadRequest> loads;
    std::vector<AutoDJProcessor::AutoDJState> states;
};

} // namespace autodjtest
