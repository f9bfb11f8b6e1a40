#pragma once

#include <QObject>
#include <QString>

#include "control/atomicring.h"
#include "engine/hint.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class EngineBuffer;
class EngineMaster;
struct GroupFeatureState;

// The deck's position record, in samples of interleaved stereo.
struct SampleOfTrack {
    double current;
    double total;
    double rate; // the track's sample rate in Hz
};

// The base of every deck control that the deck's engine buffer drives once
// per callback. The engine buffer calls the hooks in the order of its
// control list: setCurrentSample then process of each control after the
// audio of a callback, hintReader while building the read hints,
// notifySeek after every seek and trackLoaded after a load.
class EngineControl : public QObject {
    Q_OBJECT
  public:
    EngineControl(const QString& group, UserSettingsPointer pConfig);
    ~EngineControl() override;

    QString getGroup() const {
        return m_group;
    }
    // Any thread: the last published position record. A control of a
    // deck reads the one record that the deck's engine buffer publishes;
    // a control on its own reads its own.
    SampleOfTrack getSampleOfTrack() const {
        return m_pSampleOfTrack->getValue();
    }

    // Set-up, before the engine runs.
    void setEngineBuffer(EngineBuffer* pEngineBuffer);
    EngineBuffer* getEngineBuffer() const {
        return m_pEngineBuffer;
    }
    EngineMaster* getEngineMaster() const {
        return m_pEngineMaster;
    }

    // Queue a seek of the deck for its next callback: a standard seek
    // (which quantize may phase-align) or one to exactly the position, in
    // samples. Nothing happens without an engine buffer.
    void seekAbs(double sample);
    void seekExact(double sample);

    // The engine buffer of the deck this deck should beat-sync to once;
    // null without a master mixer or when no other deck qualifies.
    EngineBuffer* pickSyncTarget();

    // Engine thread hooks; the base does nothing unless it says otherwise.
    // rate is the signed sample-consumption rate of this callback.
    virtual void process(double rate, double currentSample, int bufferSize);
    virtual void hintReader(HintVector* pHintList);
    // At construction: stores the master.
    virtual void setEngineMaster(EngineMaster* pEngineMaster);
    // Publishes the record of a control on its own; a deck's control
    // has nothing to do, its engine buffer published the record already.
    virtual void setCurrentSample(double currentSample, double totalSamples, double trackSampleRate);
    virtual void collectFeatures(GroupFeatureState* pGroupFeatures);
    virtual void notifySeek(double newPosition);
    // On the thread that delivers the reader's load result; null when the
    // deck was emptied.
    virtual void trackLoaded(TrackPointer pNewTrack);

  protected:
    UserSettingsPointer getConfig() const {
        return m_pConfig;
    }

  private:
    const QString m_group;
    const UserSettingsPointer m_pConfig;
    // One writer (the engine thread), any number of lock-free readers.
    AtomicRing<SampleOfTrack> m_sampleOfTrack;
    // m_sampleOfTrack, or the engine buffer's record once attached.
    const AtomicRing<SampleOfTrack>* m_pSampleOfTrack;
    EngineMaster* m_pEngineMaster; // not owned; set at construction
    EngineBuffer* m_pEngineBuffer; // not owned; set at construction
};
