/*
 * These tests pin down how a track reports its changes: which setters mark it dirty, which signals
 * follow and in what order, and that receivers run while the track's lock is free. A recorder
 * connected to the track collects signal names in a list, and a test drains that list after each
 * step to compare it with the expected sequence. Since the list holds whatever came after the
 * connection or the last drain, the position of markClean, the recorder's construction and the
 * drain decides what a check sees. Further tests cover the BPM and its beat grid, the cue list and
 * cue lifetime, id rules, duration rounding, metadata import, unparsable stored data and metadata
 * export against a fake source.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <thread>

#include "test/unit/messagecapture.h"
#include "test/unit/otherthreadprobe.h"
#include "track/beatfactory.h"
#include "track/beatgrid.h"
#include "track/cue.h"
#include "track/keyfactory.h"
#include "track/metadatasource.h"
#include "track/track.h"

namespace {

// Records the names of the track's signals in emission order.
class SignalRecorder {
  public:
    // Connects one lambda per signal, with m_context as the context object. A signal emitted on
    // the thread that made the recorder calls its lambda directly, inside the emit, so the list
    // keeps the true order and needs no event loop. An emission from another thread would be
    // queued instead and be absent from an immediate take().
    explicit SignalRecorder(Track* pTrack) {
        // Makes a receiver without parameters. Qt lets a receiver take fewer arguments than the
        // signal sends, so the same factory serves signals with different signatures. The name is
        // kept as a bare pointer, which is fine for the string literals passed below.
        const auto record = [this](const char* name) {
            return [this, name]() { add(QString::fromLatin1(name)); };
        };
        QObject::connect(pTrack, &Track::waveformUpdated, &m_context, record("waveformUpdated"));
        QObject::connect(pTrack, &Track::waveformSummaryUpdated, &m_context,
                record("waveformSummaryUpdated"));
        QObject::connect(pTrack, &Track::coverArtUpdated, &m_context, record("coverArtUpdated"));
        QObject::connect(pTrack, &Track::analyzerProgress, &m_context, record("analyzerProgress"));
        // The value goes into the recorded name, so one list comparison checks both the order and
        // the BPM. With the default number format 120.0 is recorded as "bpmUpdated(120)", without
        // decimals.
        QObject::connect(pTrack, &Track::bpmUpdated, &m_context, [this](double bpm) {
            add(QStringLiteral("bpmUpdated(%1)").arg(bpm));
        });
        QObject::connect(pTrack, &Track::beatsUpdated, &m_context, record("beatsUpdated"));
        QObject::connect(pTrack, &Track::keyUpdated, &m_context, record("keyUpdated"));
        QObject::connect(pTrack, &Track::keysUpdated, &m_context, record("keysUpdated"));
        QObject::connect(pTrack, &Track::ReplayGainUpdated, &m_context,
                record("ReplayGainUpdated"));
        QObject::connect(pTrack, &Track::cuesUpdated, &m_context, record("cuesUpdated"));
        QObject::connect(pTrack, &Track::changed, &m_context, record("changed"));
        QObject::connect(pTrack, &Track::dirty, &m_context, record("dirty"));
        QObject::connect(pTrack, &Track::clean, &m_context, record("clean"));
    }

    // Returns the names recorded so far and empties the list, so the next call covers only what
    // happened in between. Tests also call it without using the result, to drop signals of their
    // own setup.
    QStringList take() {
        QStringList result = m_signals;
        m_signals.clear();
        return result;
    }

    // Runs inside every receiver, after the signal is recorded.
    void setOnSignal(std::function<void(const QString&)> onSignal) {
        // Replaces any earlier callback. It runs synchronously within the emission, so whatever it
        // refers to has to stay alive for as long as the recorder is connected.
        m_onSignal = std::move(onSignal);
    }

  private:
    void add(const QString& name) {
        // The name is stored before the callback runs, so a signal is in the list even if the
        // callback finds something wrong with it.
        m_signals << name;
        if (m_onSignal) {
            m_onSignal(name);
        }
    }

    QStringList m_signals;
    std::function<void(const QString&)> m_onSignal;
    // The receiver of every connection, destroyed first: the connections
    // end with the recorder.
    QObject m_context;
};

// Gives each caller its own uncached track with an empty file info. It starts clean, which is why
// the first change in a test can be expected to emit dirty.
TrackPointer newTrack() {
    return Track::createUncached(QFileInfo());
}

// Every persistent field: its first change makes a clean track dirty and
// emits dirty, changed and the field's own signal; the same value again
// changes nothing and emits nothing.
TEST(TrackDirtyRuleTest, PersistentFieldsMarkDirtyOnce) {
    struct Case {
        // Shown by SCOPED_TRACE when an expectation fails, since all cases share the same
        // assertion lines.
        const char* field;
        std::function<void(Track*)> set;
        // Signals expected after dirty and changed, in emission order. Empty for a field without a
        // signal of its own.
        QStringList extraSignals;
    };
    // Each value has to differ from what a new track holds, or the first call would count as no
    // change. Setting plain keys is not listed because setKeys marks the track dirty even for
    // equal keys; SetKeysMarksDirtyEvenWhenEqual covers that.
    const Case cases[] = {
            {"artist", [](Track* t) { t->setArtist("a"); }, {}},
            {"title", [](Track* t) { t->setTitle("t"); }, {}},
            {"album", [](Track* t) { t->setAlbum("al"); }, {}},
            {"album artist", [](Track* t) { t->setAlbumArtist("aa"); }, {}},
            {"genre", [](Track* t) { t->setGenre("g"); }, {}},
            {"composer", [](Track* t) { t->setComposer("c"); }, {}},
            {"grouping", [](Track* t) { t->setGrouping("gr"); }, {}},
            {"year", [](Track* t) { t->setYear("2001"); }, {}},
            {"track number", [](Track* t) { t->setTrackNumber("3"); }, {}},
            {"track total", [](Track* t) { t->setTrackTotal("12"); }, {}},
            {"comment", [](Track* t) { t->setComment(" c "); }, {}},
            {"file type", [](Track* t) { t->setType("flac"); }, {}},
            {"URL", [](Track* t) { t->setURL("http://x"); }, {}},
            {"bitrate", [](Track* t) { t->setBitrate(320); }, {}},
            {"channels", [](Track* t) { t->setChannels(2); }, {}},
            {"sample rate", [](Track* t) { t->setSampleRate(44100); }, {}},
            {"duration", [](Track* t) { t->setDuration(2.5); }, {}},
            {"BPM lock", [](Track* t) { t->setBpmLocked(true); }, {}},
            {"rating", [](Track* t) { t->setRating(4); }, {}},
            {"metadata synchronized", [](Track* t) { t->setMetadataSynchronized(true); }, {}},
            {"play counter", [](Track* t) { t->setPlayCounter(PlayCounter(3)); }, {}},
            {"ReplayGain",
                    [](Track* t) { t->setReplayGain(tarvo::ReplayGain(0.5, 0.9f)); },
                    {"ReplayGainUpdated"}},
            {"cover info",
                    [](Track* t) {
                        CoverInfoRelative info;
                        info.type = CoverInfoRelative::METADATA;
                        info.hash = 42;
                        t->setCoverInfo(info);
                    },
                    {"coverArtUpdated"}},
            {"cue point", [](Track* t) { t->setCuePoint(500); }, {"cuesUpdated"}},
            {"key text",
                    [](Track* t) { t->setKeyText("Am", tarvo::track::io::key::USER); },
                    {"keyUpdated", "keysUpdated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A new track per case keeps one field's side effects out of the next case, such as the
        // main cue that setCuePoint adds.
        const TrackPointer pTrack = newTrack();
        SignalRecorder recorder(pTrack.get());

        c.set(pTrack.get());
        EXPECT_TRUE(pTrack->isDirty());
        // The order is part of the expectation: dirty first, then changed, then the field's own
        // signals. For the cue point this gives dirty, changed, cuesUpdated.
        EXPECT_EQ(QStringList({"dirty", "changed"}) + c.extraSignals, recorder.take());

        // The track is still dirty here, so a setter that skipped the comparison would show up as
        // a lone changed. The empty list proves that the equal value was detected.
        c.set(pTrack.get());
        EXPECT_EQ(QStringList(), recorder.take());

        pTrack->markClean();
        EXPECT_FALSE(pTrack->isDirty());
        EXPECT_EQ(QStringList({"clean"}), recorder.take());
    }
}

// Fields that are not persistent, or not the track's to save, change
// without the dirty flag and without dirty() or changed().
TEST(TrackDirtyRuleTest, RunTimeFieldsLeaveTheTrackClean) {
    struct Case {
        const char* field;
        std::function<void(Track*)> set;
        QStringList expectedSignals;
    };
    // A default-constructed waveform pointer is enough to trigger the waveform signals. The
    // analyzer progress of 50 differs from the initial -1, which matters because an equal value
    // would emit nothing.
    const Case cases[] = {
            {"date added",
                    [](Track* t) { t->setDateAdded(QDateTime::fromSecsSinceEpoch(1000)); },
                    {}},
            {"id", [](Track* t) { t->setId(TrackId(5)); }, {}},
            {"id reset", [](Track* t) { t->resetId(); }, {}},
            {"relocation", [](Track* t) { t->relocate(QFileInfo("/tmp/moved.flac")); }, {}},
            {"export mark", [](Track* t) { t->markForMetadataExport(); }, {}},
            {"waveform",
                    [](Track* t) { t->setWaveform(ConstWaveformPointer()); },
                    {"waveformUpdated"}},
            {"waveform summary",
                    [](Track* t) { t->setWaveformSummary(ConstWaveformPointer()); },
                    {"waveformSummaryUpdated"}},
            {"analyzer progress",
                    [](Track* t) { t->setAnalyzerProgress(50); },
                    {"analyzerProgress"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const TrackPointer pTrack = newTrack();
        SignalRecorder recorder(pTrack.get());
        c.set(pTrack.get());
        // The flag and the list are checked separately: the expected lists contain neither dirty
        // nor changed, so an unwanted markDirty would fail both checks.
        EXPECT_FALSE(pTrack->isDirty());
        EXPECT_EQ(c.expectedSignals, recorder.take());
    }
}

// dirty and clean report a switch of the state, while changed reports each change. Two titles
// therefore give dirty, changed, changed, and two calls of markClean give a single clean.
// markDirty compares nothing, so its second call still emits changed.
TEST(TrackDirtyRuleTest, SecondChangeEmitsOnlyChanged) {
    const TrackPointer pTrack = newTrack();
    SignalRecorder recorder(pTrack.get());
    pTrack->setTitle("one");
    pTrack->setTitle("two");
    EXPECT_EQ(QStringList({"dirty", "changed", "changed"}), recorder.take());
    pTrack->markClean();
    pTrack->markClean();
    EXPECT_EQ(QStringList({"clean"}), recorder.take());
    pTrack->markDirty();
    pTrack->markDirty();
    EXPECT_EQ(QStringList({"dirty", "changed", "changed"}), recorder.take());
}

TEST(TrackDirtyRuleTest, TextsAreTrimmedExceptCommentTypeAndUrl) {
    const TrackPointer pTrack = newTrack();
    // Blanks and tabs go from both ends, so "  Artist \t" is stored as "Artist".
    pTrack->setArtist("  Artist \t");
    EXPECT_EQ(QString("Artist"), pTrack->getArtist());
    pTrack->markClean();
    // Connected only after markClean, so neither the first setArtist nor the clean signal is in
    // the list.
    SignalRecorder recorder(pTrack.get());
    // The trimmed text equals the stored one.
    pTrack->setArtist(" Artist ");
    EXPECT_EQ(QStringList(), recorder.take());
    EXPECT_FALSE(pTrack->isDirty());

    // Comment and type are stored exactly as given, including the outer blanks.
    pTrack->setComment("  with blanks ");
    EXPECT_EQ(QString("  with blanks "), pTrack->getComment());
    pTrack->setType(" mp3 ");
    EXPECT_EQ(QString(" mp3 "), pTrack->getType());
}

// Unlike setKeyText, setKeys does not compare with the stored keys. A caller that sets the same
// keys again makes a clean track dirty and triggers the key signals once more.
TEST(TrackDirtyRuleTest, SetKeysMarksDirtyEvenWhenEqual) {
    const TrackPointer pTrack = newTrack();
    const Keys keys = KeyFactory::makeBasicKeysFromText("C", tarvo::track::io::key::USER);
    pTrack->setKeys(keys);
    pTrack->markClean();
    SignalRecorder recorder(pTrack.get());
    pTrack->setKeys(keys);
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_EQ(QStringList({"dirty", "changed", "keyUpdated", "keysUpdated"}), recorder.take());
}

TEST(TrackBpmTest, SetBpmWithoutBeatsMakesGridAtCuePoint) {
    const TrackPointer pTrack = newTrack();
    pTrack->setSampleRate(44100);
    // Has to come before setBpm: the new grid is anchored at the cue point the track has at that
    // moment.
    pTrack->setCuePoint(1000);
    SignalRecorder recorder(pTrack.get());

    pTrack->setBpm(120);
    EXPECT_EQ(120, pTrack->getBpm());
    EXPECT_EQ(QString("120.0"), pTrack->getBpmText());
    ASSERT_TRUE(pTrack->getBeats());
    EXPECT_EQ(QString("BeatGrid-2.0"), pTrack->getBeats()->getVersion());
    // Position 1000 is itself a beat, and findNextBeat returns a beat that lies exactly on the
    // given position. Together this shows that the grid starts at the cue point.
    EXPECT_EQ(1000, pTrack->getBeats()->findNextBeat(1000));
    // No dirty here, because setSampleRate already made the track dirty before the recorder was
    // connected.
    EXPECT_EQ(QStringList({"changed", "bpmUpdated(120)", "beatsUpdated"}), recorder.take());
}

TEST(TrackBpmTest, SetBpmZeroRemovesBeats) {
    const TrackPointer pTrack = newTrack();
    pTrack->setSampleRate(44100);
    pTrack->setBpm(128);
    pTrack->markClean();
    SignalRecorder recorder(pTrack.get());

    // A BPM of 0 means no beats: the beats pointer becomes null, and getBpm then answers 0 instead
    // of failing. The removal is announced like any other change of the beats.
    pTrack->setBpm(0);
    EXPECT_FALSE(pTrack->getBeats());
    EXPECT_EQ(0, pTrack->getBpm());
    EXPECT_EQ(QString("0.0"), pTrack->getBpmText());
    EXPECT_EQ(QStringList({"dirty", "changed", "bpmUpdated(0)", "beatsUpdated"}), recorder.take());
}

TEST(TrackBpmTest, ChangingTheBpmOfBeatsIsAnnouncedOnce) {
    const TrackPointer pTrack = newTrack();
    pTrack->setSampleRate(44100);
    pTrack->setBpm(100);
    pTrack->markClean();
    SignalRecorder recorder(pTrack.get());

    // The grid's own updated() does not announce the change a second time.
    pTrack->setBpm(110);
    EXPECT_EQ(110, pTrack->getBpm());
    EXPECT_EQ(QStringList({"dirty", "changed", "bpmUpdated(110)", "beatsUpdated"}),
            recorder.take());
    // The BPM is also held in the track's metadata. It has to follow the beats, from 100 to 110
    // here, or a reader of the metadata would get the old value.
    tarvo::TrackMetadata metadata;
    pTrack->getTrackMetadata(&metadata);
    EXPECT_EQ(110, metadata.getTrackInfo().getBpm().getValue());

    // The same BPM again changes nothing.
    pTrack->setBpm(110);
    EXPECT_EQ(QStringList(), recorder.take());
}

// Every way to change a track: each change is announced once, by the
// signals listed, and every receiver runs with the track's lock free.
TEST(TrackSignalTest, EachChangeIsAnnouncedOnceWithTheLockFree) {
    struct Case {
        const char* change;
        std::function<void(Track*)> prepare;  // may be empty; after markClean
        std::function<void(Track*)> apply;
        QStringList expectedSignals;
    };
    // The usual start of the expected list for a track that was clean before the change. Cases
    // whose prepare step already makes the track dirty spell out a list without dirty.
    const QStringList kChanged{"dirty", "changed"};
    const QStringList kCues = kChanged + QStringList{"cuesUpdated"};
    // Finds the first cue of type kTypeCue, or returns a null pointer if there is none. The setup
    // below adds exactly one, so the cases can use the result directly. Both returns have to yield
    // a CuePointer by value, since the return type is deduced from them.
    const auto hotCue = [](Track* t) {
        for (const CuePointer& pCue : t->getCuePoints()) {
            if (pCue->getType() == Cue::kTypeCue) {
                return pCue;
            }
        }
        return CuePointer();
    };
    // The values are chosen to differ from the setup in the loop: 1 channel against 2, 48000
    // against 44100, BPM 110 against 100, cue point 700 against 500. When the setup changes, a
    // case that now sets an equal value would emit nothing and fail. The lambdas that capture by
    // reference use hotCue, which outlives the loop.
    const Case cases[] = {
            {"artist", {}, [](Track* t) { t->setArtist("a"); }, kChanged},
            {"title", {}, [](Track* t) { t->setTitle("t"); }, kChanged},
            {"album", {}, [](Track* t) { t->setAlbum("al"); }, kChanged},
            {"album artist", {}, [](Track* t) { t->setAlbumArtist("aa"); }, kChanged},
            {"genre", {}, [](Track* t) { t->setGenre("g"); }, kChanged},
            {"composer", {}, [](Track* t) { t->setComposer("c"); }, kChanged},
            {"grouping", {}, [](Track* t) { t->setGrouping("gr"); }, kChanged},
            {"year", {}, [](Track* t) { t->setYear("2001"); }, kChanged},
            {"track number", {}, [](Track* t) { t->setTrackNumber("3"); }, kChanged},
            {"track total", {}, [](Track* t) { t->setTrackTotal("12"); }, kChanged},
            {"comment", {}, [](Track* t) { t->setComment("c"); }, kChanged},
            {"file type", {}, [](Track* t) { t->setType("flac"); }, kChanged},
            {"URL", {}, [](Track* t) { t->setURL("http://x"); }, kChanged},
            {"bitrate", {}, [](Track* t) { t->setBitrate(320); }, kChanged},
            {"channels", {}, [](Track* t) { t->setChannels(1); }, kChanged},
            {"sample rate", {}, [](Track* t) { t->setSampleRate(48000); }, kChanged},
            {"duration", {}, [](Track* t) { t->setDuration(2.5); }, kChanged},
            {"BPM lock", {}, [](Track* t) { t->setBpmLocked(true); }, kChanged},
            {"rating", {}, [](Track* t) { t->setRating(4); }, kChanged},
            {"synchronized", {}, [](Track* t) { t->setMetadataSynchronized(true); }, kChanged},
            {"play counter", {}, [](Track* t) { t->setPlayCounter(PlayCounter(3)); }, kChanged},
            {"played", {}, [](Track* t) { t->updatePlayCounter(true); }, kChanged},
            {"ReplayGain", {},
                    [](Track* t) { t->setReplayGain(tarvo::ReplayGain(0.5, 0.9f)); },
                    kChanged + QStringList{"ReplayGainUpdated"}},
            {"cover info", {},
                    [](Track* t) {
                        CoverInfoRelative info;
                        info.type = CoverInfoRelative::METADATA;
                        info.hash = 42;
                        t->setCoverInfo(info);
                    },
                    kChanged + QStringList{"coverArtUpdated"}},
            {"BPM of the beats", {}, [](Track* t) { t->setBpm(110); },
                    kChanged + QStringList{"bpmUpdated(110)", "beatsUpdated"}},
            {"BPM without beats", [](Track* t) { t->setBeats(BeatsPointer()); },
                    [](Track* t) { t->setBpm(120); },
                    {"changed", "bpmUpdated(120)", "beatsUpdated"}},
            {"BPM 0", {}, [](Track* t) { t->setBpm(0); },
                    kChanged + QStringList{"bpmUpdated(0)", "beatsUpdated"}},
            {"beats", {},
                    [](Track* t) { t->setBeats(BeatFactory::makeBeatGrid(*t, 90, 0)); },
                    kChanged + QStringList{"bpmUpdated(90)", "beatsUpdated"}},
            {"beats edited", {}, [](Track* t) { t->getBeats()->setBpm(130); },
                    kChanged + QStringList{"bpmUpdated(130)", "beatsUpdated"}},
            {"keys", {},
                    [](Track* t) {
                        t->setKeys(KeyFactory::makeBasicKeysFromText(
                                "C", tarvo::track::io::key::USER));
                    },
                    kChanged + QStringList{"keyUpdated", "keysUpdated"}},
            {"key text", {},
                    [](Track* t) { t->setKeyText("Am", tarvo::track::io::key::USER); },
                    kChanged + QStringList{"keyUpdated", "keysUpdated"}},
            {"cue point moves the main cue", {}, [](Track* t) { t->setCuePoint(700); }, kCues},
            {"cue point adds a main cue", [](Track* t) { t->setCuePoint(-1); },
                    [](Track* t) { t->setCuePoint(900); }, {"changed", "cuesUpdated"}},
            {"cue point removed", {}, [](Track* t) { t->setCuePoint(-1); }, kCues},
            {"cue list", {}, [](Track* t) { t->setCuePoints(t->getCuePoints()); }, kCues},
            {"cue added", {}, [](Track* t) { t->createAndAddCue(); }, kCues},
            {"cue removed", {}, [&](Track* t) { t->removeCue(hotCue(t)); }, kCues},
            {"cues of a type removed", {},
                    [](Track* t) { t->removeCuesOfType(Cue::kTypeCue); }, kCues},
            {"cue edited", {}, [&](Track* t) { hotCue(t)->setLabel("edited"); }, kCues},
            {"imported metadata", {},
                    [](Track* t) {
                        // Starts from the track's own metadata and alters just the title and the
                        // ReplayGain. BPM and key stay equal, so no beats or key signals belong in
                        // the expected list.
                        tarvo::TrackMetadata metadata;
                        t->getTrackMetadata(&metadata);
                        metadata.refTrackInfo().setTitle("imported");
                        metadata.refTrackInfo().setReplayGain(tarvo::ReplayGain(0.25, 0.5f));
                        t->importMetadata(metadata, QDateTime::currentDateTimeUtc());
                    },
                    kChanged + QStringList{"ReplayGainUpdated"}},
            {"marked dirty", {}, [](Track* t) { t->markDirty(); }, kChanged},
            {"marked clean", [](Track* t) { t->markDirty(); },
                    [](Track* t) { t->markClean(); }, {"clean"}},
            {"waveform", {}, [](Track* t) { t->setWaveform(ConstWaveformPointer()); },
                    {"waveformUpdated"}},
            {"waveform summary", {},
                    [](Track* t) { t->setWaveformSummary(ConstWaveformPointer()); },
                    {"waveformSummaryUpdated"}},
            {"analyzer progress", {}, [](Track* t) { t->setAnalyzerProgress(50); },
                    {"analyzerProgress"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Beats, a main cue and a hot cue, all connected to the track.
        const TrackPointer pTrack = newTrack();
        // The setup order matters at its end: markClean comes after all setters, so that the
        // change under test is the one that emits dirty.
        pTrack->setSampleRate(44100);
        pTrack->setChannels(2);
        pTrack->setBpm(100);
        pTrack->setCuePoint(500);
        // The cue is added first and gets its type afterwards. Both steps change the track, which
        // is one more reason to call markClean last.
        pTrack->createAndAddCue()->setType(Cue::kTypeCue);
        pTrack->markClean();
        if (c.prepare) {
            // Runs before the recorder is connected, so its own signals are not recorded. It can
            // leave the track dirty: after setBeats with a null pointer, setBpm(120) emits changed
            // but no dirty.
            c.prepare(pTrack.get());
        }

        OtherThreadProbe probe;
        QStringList signalsUnderLock;
        // Declared after the track, the probe and the list, so it is destroyed before them. The
        // callback set below holds references to the probe and the list and must not outlive them.
        SignalRecorder recorder(pTrack.get());
        // The probe's lambda copies this plain pointer and so takes no share in the track's
        // ownership. pTrack keeps the track alive for the whole case.
        Track* const pPlainTrack = pTrack.get();
        recorder.setOnSignal([&](const QString& name) {
            // getId takes the track's lock.
            if (!probe.finishesInTime([pPlainTrack] { pPlainTrack->getId(); })) {
                signalsUnderLock << name;
            }
        });
        c.apply(pTrack.get());
        EXPECT_EQ(c.expectedSignals, recorder.take());
        // Comparing with an empty list, instead of counting, makes a failure print the names of
        // the signals that were emitted under the lock.
        EXPECT_EQ(QStringList(), signalsUnderLock);
    }
}

TEST(TrackCueTest, CuePointIsMirroredByTheMainCue) {
    const TrackPointer pTrack = newTrack();
    pTrack->setCuePoint(500);
    QList<CuePointer> cues = pTrack->getCuePoints();
    ASSERT_EQ(1, cues.size());
    EXPECT_EQ(Cue::kTypeMainCue, cues.first()->getType());
    EXPECT_EQ(500, cues.first()->getPosition());

    // Moving the cue point from 500 to 700 moves the existing main cue. The list still has one
    // entry, so no second main cue piles up.
    pTrack->setCuePoint(700);
    cues = pTrack->getCuePoints();
    ASSERT_EQ(1, cues.size());
    EXPECT_EQ(700, cues.first()->getPosition());

    SignalRecorder recorder(pTrack.get());
    // -1 stands for no cue point and takes the main cue out of the list. The track is still dirty
    // from the earlier calls, so only changed and cuesUpdated follow.
    pTrack->setCuePoint(-1);
    EXPECT_TRUE(pTrack->getCuePoints().isEmpty());
    EXPECT_EQ(QStringList({"changed", "cuesUpdated"}), recorder.take());
}

TEST(TrackCueTest, RemoveCuesOfTypeSignalsOnlyARemoval) {
    const TrackPointer pTrack = newTrack();
    const CuePointer pHotCue = pTrack->createAndAddCue();
    pHotCue->setType(Cue::kTypeCue);
    pTrack->createAndAddCue()->setType(Cue::kTypeLoop);
    pTrack->markClean();
    SignalRecorder recorder(pTrack.get());

    // The list holds a hot cue and a loop but no main cue, so nothing matches and the track stays
    // clean and silent.
    pTrack->removeCuesOfType(Cue::kTypeMainCue);
    EXPECT_EQ(QStringList(), recorder.take());

    pTrack->removeCuesOfType(Cue::kTypeLoop);
    EXPECT_EQ(QList<CuePointer>({pHotCue}), pTrack->getCuePoints());
    EXPECT_EQ(QStringList({"dirty", "changed", "cuesUpdated"}), recorder.take());

    // A removed cue no longer reaches the track.
    pTrack->removeCue(pHotCue);
    // Drops the signals of the removal itself, so the last check sees only what setLabel causes.
    // pHotCue keeps the cue alive after the track has let go of it.
    recorder.take();
    pHotCue->setLabel("gone");
    EXPECT_EQ(QStringList(), recorder.take());
}

// Replacing the list and removing a cue count as changes even when the
// list stays the same; only the removal by type compares.
TEST(TrackCueTest, ListEditsMarkDirtyWithoutComparing) {
    const TrackPointer pTrack = newTrack();
    const CuePointer pCue = pTrack->createAndAddCue();
    const QList<CuePointer> cues = pTrack->getCuePoints();
    struct Case {
        const char* edit;
        std::function<void()> apply;
    };
    // The second track is a temporary that is gone after this statement. The cue lives on through
    // its own shared pointer and has never been in the list of pTrack.
    const CuePointer pStranger = newTrack()->createAndAddCue();
    const Case cases[] = {
            {"the same list again", [&] { pTrack->setCuePoints(cues); }},
            {"a cue that is not in the list", [&] { pTrack->removeCue(pStranger); }},
    };
    SignalRecorder recorder(pTrack.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        pTrack->markClean();
        // Discards the clean signal from the line above, which would otherwise lead the list
        // compared below.
        recorder.take();
        c.apply();
        EXPECT_TRUE(pTrack->isDirty());
        EXPECT_EQ(QStringList({"dirty", "changed", "cuesUpdated"}), recorder.take());
        // Both edits end with the same single cue, yet both were announced. A caller that wants no
        // signal for an unchanged list has to compare beforehand.
        EXPECT_EQ(QList<CuePointer>({pCue}), pTrack->getCuePoints());
    }
    // The re-set list is still connected: an edit of the cue reaches the track.
    pTrack->markClean();
    pCue->setLabel("still connected");
    EXPECT_TRUE(pTrack->isDirty());
}

// A load makes its cues on the reader's thread, which ends before them.
// Once their last owner goes they are freed all the same.
TEST(TrackCueTest, CuesMadeOnAThreadThatEndedAreFreed) {
    struct Case {
        const char* how;
        std::function<CuePointer(Track*)> make;
    };
    // Three ways for a cue to come into being on the calling thread: added by the track, made as
    // the mirror of the cue point, or constructed by the caller and handed over. In each the track
    // holds the cue when the thread ends.
    const Case cases[] = {
            {"createAndAddCue", [](Track* pTrack) { return pTrack->createAndAddCue(); }},
            {"the main cue of setCuePoint",
                    [](Track* pTrack) {
                        pTrack->setCuePoint(100);
                        // value(0) yields a null pointer for an empty list, where first() would
                        // require an entry. A missing main cue then shows up as a failed assertion
                        // after the join.
                        return pTrack->getCuePoints().value(0);
                    }},
            {"a cue handed to setCuePoints",
                    [](Track* pTrack) {
                        const CuePointer pCue(new Cue(pTrack->getId()));
                        pTrack->setCuePoints({pCue});
                        return pCue;
                    }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TrackPointer pTrack = newTrack();
        // Watches the cue without owning it and turns null when the cue is destroyed. A CuePointer
        // here would keep the cue alive and defeat the test.
        QPointer<Cue> pCue;
        // The CuePointer returned by make is a temporary that dies on the thread, leaving the
        // track as owner. join() makes the result visible here and guarantees that the thread has
        // ended before the track is released.
        std::thread([&] { pCue = c.make(pTrack.get()).get(); }).join();
        // The cue has to be alive while the track still owns it. Without this check an early
        // deletion would look like success at the end.
        ASSERT_FALSE(pCue.isNull());
        pTrack.reset();
        // No event loop runs here, so deferred deletions are delivered by hand. The call serves
        // only objects that belong to the current thread; a cue still waiting on the ended thread
        // would never be deleted. Several passes are made because deleting one object can post the
        // deferred deletion of another.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(pCue.isNull());
    }
}

// Passing true counts a play, and passing false takes one back. The counter goes from 0 to 0 for
// the first false, then to 1 and 2, and down to 1 at the end. Signals follow only when the counter
// really differs.
TEST(TrackDirtyRuleTest, UpdatePlayCounterComparesTheCounter) {
    const TrackPointer pTrack = newTrack();
    SignalRecorder recorder(pTrack.get());
    // Not played, and not played before: the counter stays equal.
    pTrack->updatePlayCounter(false);
    EXPECT_EQ(QStringList(), recorder.take());
    EXPECT_FALSE(pTrack->isDirty());

    pTrack->updatePlayCounter(true);
    pTrack->updatePlayCounter(true);
    EXPECT_EQ(2, pTrack->getPlayCounter().getTimesPlayed());
    EXPECT_TRUE(pTrack->getPlayCounter().isPlayed());
    EXPECT_EQ(QStringList({"dirty", "changed", "changed"}), recorder.take());

    pTrack->markClean();
    recorder.take();
    pTrack->updatePlayCounter(false);
    EXPECT_EQ(1, pTrack->getPlayCounter().getTimesPlayed());
    EXPECT_EQ(QStringList({"dirty", "changed"}), recorder.take());
}

// An id can be set while the track has none, and setting the same id again is harmless. A
// different id is refused with a logged message and the old one stays. resetId is the way back to
// an invalid id, and none of these steps makes the track dirty.
TEST(TrackIdentityTest, IdChangesOnlyFromInvalid) {
    const TrackPointer pTrack = Track::createUncachedWithId(QFileInfo(), TrackId(5));
    pTrack->setId(TrackId(5));
    EXPECT_EQ(TrackId(5), pTrack->getId());
    {
        // The inner scope limits the capture to the one call that is expected to log.
        MessageCapture capture;
        pTrack->setId(TrackId(6));
        EXPECT_TRUE(capture.messages().join('\n').contains("Cannot change id from"));
    }
    EXPECT_EQ(TrackId(5), pTrack->getId());
    pTrack->resetId();
    EXPECT_FALSE(pTrack->getId().isValid());
    EXPECT_FALSE(pTrack->isDirty());
}

TEST(TrackDurationTest, RoundsHalvesAwayFromZero) {
    const TrackPointer pTrack = newTrack();
    // 2.5 tells the rounding modes apart: half away from zero gives 3, half to even would give 2.
    // With NONE the stored value comes back unrounded, and 2.4999 rounds down to 2.
    pTrack->setDuration(2.5);
    EXPECT_EQ(3, pTrack->getDuration(Track::DurationRounding::SECONDS));
    EXPECT_EQ(2.5, pTrack->getDuration(Track::DurationRounding::NONE));
    pTrack->setDuration(2.4999);
    EXPECT_EQ(2, pTrack->getDuration(Track::DurationRounding::SECONDS));
}

TEST(TrackAnalyzerProgressTest, EmitsOnlyOnChange) {
    const TrackPointer pTrack = newTrack();
    // -1 is the value before any analysis has reported progress, so a first report of 0 would
    // still count as a change.
    EXPECT_EQ(-1, pTrack->getAnalyzerProgress());
    SignalRecorder recorder(pTrack.get());
    pTrack->setAnalyzerProgress(50);
    pTrack->setAnalyzerProgress(50);
    EXPECT_EQ(QStringList({"analyzerProgress"}), recorder.take());
}

TEST(TrackImportTest, EqualMetadataWithoutTimeStampClearsSynchronizedFlag) {
    const TrackPointer pTrack = newTrack();
    tarvo::TrackMetadata metadata;
    metadata.refTrackInfo().setTitle("Title");
    // A valid time stamp marks the metadata as synchronized with the file.
    pTrack->importMetadata(metadata, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    pTrack->markClean();
    SignalRecorder recorder(pTrack.get());

    // The metadata is equal, so the null time stamp is the only difference. It clears the
    // synchronized flag, and since that flag is persistent the track becomes dirty although no
    // text or number changed.
    pTrack->importMetadata(metadata, QDateTime());
    EXPECT_FALSE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_EQ(QStringList({"dirty", "changed"}), recorder.take());
}

TEST(TrackImportTest, ImportedBpmMakesGridOnlyWithoutBeats) {
    const TrackPointer pTrack = newTrack();
    tarvo::TrackMetadata metadata;
    // The sample rate travels with the metadata here; the track has none of its own when the
    // import makes the grid for 125 BPM.
    metadata.setSampleRate(44100);
    metadata.refTrackInfo().setBpm(tarvo::Bpm(125));
    pTrack->importMetadata(metadata);
    EXPECT_EQ(125, pTrack->getBpm());

    metadata.refTrackInfo().setBpm(tarvo::Bpm(90));
    pTrack->importMetadata(metadata);
    // The beats win over the tags.
    EXPECT_EQ(125, pTrack->getBpm());
}

// Stored bytes that do not parse leave the track without beats or keys.
TEST(TrackStoredFormsTest, UnparsableBeatsAndKeysLeaveTheTrackWithoutThem) {
    const TrackPointer pTrack = newTrack();
    pTrack->setSampleRate(44100);
    // The length is passed explicitly, so the array does not depend on where a terminating null is
    // found.
    const QByteArray garbage("\xff\xff\xff", 3);
    for (const char* version : {"BeatGrid-2.0", "BeatMap-1.0"}) {
        SCOPED_TRACE(version);
        MessageCapture capture;
        const BeatsPointer pBeats =
                BeatFactory::loadBeatsFromByteArray(*pTrack, version, QString(), garbage);
        EXPECT_FALSE(pBeats);
        EXPECT_TRUE(capture.messages().join('\n').contains("do not parse"));
        // The loader answers unparsable data with a null pointer, which setBeats accepts as "no
        // beats". A caller can pass the result on without a check, and the BPM then reads 0.
        pTrack->setBeats(pBeats);
        EXPECT_FALSE(pTrack->getBeats());
        EXPECT_EQ(0, pTrack->getBpm());
    }

    // The key loader takes a pointer to a non-const array, so it gets its own copy.
    QByteArray keyGarbage = garbage;
    MessageCapture capture;
    // The loader returns a Keys object even on failure, but an invalid one. Storing it leaves the
    // track with the key INVALID.
    pTrack->setKeys(KeyFactory::loadKeysFromByteArray("KeyMap-1.0", QString(), &keyGarbage));
    EXPECT_FALSE(capture.messages().isEmpty());
    EXPECT_EQ(tarvo::track::io::key::INVALID, pTrack->getKey());
    EXPECT_FALSE(pTrack->getKeys().isValid());
}

// Counts imports and exports; each answers with the configured result.
class FakeMetadataSource : public tarvo::MetadataSource {
  public:
    // Fills in the file's metadata even when the configured result is Failed, so a caller has to
    // look at the result before using it. The metadata pointer may be null, and the image is never
    // touched.
    std::pair<ImportResult, QDateTime> importTrackMetadataAndCoverImage(
            tarvo::TrackMetadata* pTrackMetadata, QImage*) const override {
        ++m_imports;
        if (pTrackMetadata) {
            *pTrackMetadata = m_fileMetadata;
        }
        return std::make_pair(m_importResult, QDateTime::currentDateTimeUtc());
    }

    std::pair<ExportResult, QDateTime> exportTrackMetadata(
            const tarvo::TrackMetadata&) const override {
        ++m_exports;
        // Only a successful export carries a time stamp; a failed one returns a null QDateTime.
        return std::make_pair(m_exportResult,
                m_exportResult == ExportResult::Succeeded ? QDateTime::currentDateTimeUtc()
                                                          : QDateTime());
    }

    // The results and the metadata are public so that a test can reconfigure the source between
    // calls.
    ImportResult m_importResult = ImportResult::Succeeded;
    ExportResult m_exportResult = ExportResult::Succeeded;
    // Stays empty unless a test fills it, and exports do not write to it. The simulated file
    // therefore never takes on what was exported.
    tarvo::TrackMetadata m_fileMetadata;
    // The counters are mutable because the overridden methods are const.
    mutable int m_imports = 0;
    mutable int m_exports = 0;
};

TEST(TrackExportTest, OutcomesOfExport) {
    const TrackPointer pTrack = newTrack();
    // Without a source there is nothing to write to, and the outcome is Failed, not Skipped.
    EXPECT_EQ(Track::ExportTrackMetadataResult::Failed,
            pTrack->exportMetadata(tarvo::MetadataSourcePointer()));

    const auto pSource = QSharedPointer<FakeMetadataSource>::create();
    // Neither synchronized nor marked: the file is left alone.
    EXPECT_EQ(Track::ExportTrackMetadataResult::Skipped, pTrack->exportMetadata(pSource));
    EXPECT_EQ(0, pSource->m_imports + pSource->m_exports);

    // Marked: exported without reading the file, and the mark is cleared
    // even when the export fails.
    pTrack->markForMetadataExport();
    pSource->m_exportResult = tarvo::MetadataSource::ExportResult::Failed;
    EXPECT_EQ(Track::ExportTrackMetadataResult::Failed, pTrack->exportMetadata(pSource));
    EXPECT_EQ(0, pSource->m_imports);
    EXPECT_EQ(1, pSource->m_exports);
    EXPECT_FALSE(pTrack->isMarkedForMetadataExport());

    // Synchronized: only differing metadata is written.
    pTrack->setMetadataSynchronized(true);
    // Setting the synchronized flag made the track dirty. Cleaning it here and after setTitle
    // makes the later isDirty check speak for the exports alone.
    pTrack->markClean();
    pSource->m_exportResult = tarvo::MetadataSource::ExportResult::Succeeded;
    // The fake file and the new track both have empty metadata, so they compare equal and the
    // export count stays at 1. The new title then makes them differ, and the count goes to 2.
    EXPECT_EQ(Track::ExportTrackMetadataResult::Skipped, pTrack->exportMetadata(pSource));
    EXPECT_EQ(1, pSource->m_exports);
    pTrack->setTitle("new title");
    pTrack->markClean();
    EXPECT_EQ(Track::ExportTrackMetadataResult::Succeeded, pTrack->exportMetadata(pSource));
    EXPECT_EQ(2, pSource->m_exports);
    // None of it changes the dirty state.
    EXPECT_FALSE(pTrack->isDirty());

    // The fake file still lacks the new title, so this skip does not come from equal metadata:
    // when the file cannot be read for the comparison, nothing is written to it.
    pSource->m_importResult = tarvo::MetadataSource::ImportResult::Failed;
    EXPECT_EQ(Track::ExportTrackMetadataResult::Skipped, pTrack->exportMetadata(pSource));
    EXPECT_EQ(2, pSource->m_exports);
}

} // anonymous namespace
