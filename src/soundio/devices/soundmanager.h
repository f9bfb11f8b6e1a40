#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

#include "preferences/usersettings.h"
#include "soundio/audiodestination.h"
#include "soundio/audiopath.h"
#include "soundio/audiopathregistry.h"
#include "soundio/audiosource.h"
#include "soundio/sounddevice.h"
#include "soundio/sounddevicecatalog.h"
#include "soundio/soundmanagerconfig.h"
#include "util/retiredlist.h"
#include "util/types.h"

class ControlProxy;
class EngineMaster;
class EngineNetworkStream;
class PortAudioBackend;

// Owns the sound devices, the sound configuration and the registry of the
// engine parts that feed and consume the audio paths. The clock-reference
// device's callback runs the engine once per buffer through it and lets
// every other device read and write; it also keeps the latency-overload
// indicator.
//
// Device query, registration, configuration and closing run on the main
// thread while no stream runs; the callback entries run on the
// clock-reference thread, underflowHappened on any device's thread.
class SoundManager : public QObject, public SoundDeviceCatalog, public AudioPathRegistry {
    Q_OBJECT
  public:
    // pBackend null means the PortAudio library itself. Queries the
    // devices and reads the configuration file of the settings folder.
    SoundManager(UserSettingsPointer pConfig,
            EngineMaster* pMaster,
            PortAudioBackend* pBackend = nullptr);
    ~SoundManager() override;

    QList<SoundDevicePointer> getDeviceList(
            const QString& filterAPI, bool bOutputDevices, bool bInputDevices) const override;
    QList<QString> getHostAPIList() const override;
    QList<unsigned int> getSampleRates(const QString& api) const override;

    // What plays: the stored configuration, repaired by checkConfig.
    SoundManagerConfig getConfig() const;
    // The user's configuration, as read from its file, taken on a first
    // start or applied. A repair made because its API or a device is
    // missing serves the run only and is not stored.
    const SoundManagerConfig& storedConfig() const {
        return m_storedConfig;
    }
    // Closes the devices, takes the configuration (repaired by
    // checkConfig) as the stored one, writes it to its file and opens the
    // devices it names. When they do not open, or name no clock, the
    // network clock drives the engine.
    SoundDeviceError setConfig(const SoundManagerConfig& config);
    // Repairs what plays (not what is stored): an API that is not listed
    // gives way to the defaults, a rate the API lacks to its own.
    void checkConfig();
    // Takes the count into the stored configuration too. Before
    // openAtStart it is written there, after it at once; only when it
    // changes the file.
    bool setConfiguredDeckCount(int count);
    // Writes the stored configuration when the file does not hold it (a
    // write failed, the deck count changed); true when the file holds it.
    bool saveStoredConfig();

    void clearAndQueryDevices();
    void queryDevicesPortaudio();
    void closeDevices();
    // Opens the devices of the configuration, one as clock reference;
    // emits devicesSetup.
    SoundDeviceError setupDevices();
    // At program start. Without a stored configuration it first takes
    // firstStartConfig and stores it. Then opens the configured devices;
    // when they do not open (or none is configured), the network clock
    // drives the engine alone, with the master on the network device, and
    // the devices' error comes back.
    SoundDeviceError openAtStart();
    // What kept openAtStart from opening the stored configuration as
    // stored.
    enum class StartProblem {
        None,
        // Its API is not listed (JACK's is not while its server is down).
        ApiMissing,
        // A device it names is not listed.
        DeviceMissing,
        // A device did not open.
        OpenFailed,
        // It names no sound card output.
        NothingConfigured,
    };
    StartProblem startProblem() const {
        return m_startProblem;
    }
    // The start problem in the user's words, naming the API or device and
    // PortAudio's error text; empty without one.
    QString startProblemText() const;
    // The configuration a user expects on a first start: the JACK API when
    // a JACK server runs (its devices are listed), else the system's
    // default output device of the default API; the master on its first
    // two channels, the device's default rate and the default buffer size.
    SoundManagerConfig firstStartConfig() const;
    // Whether the settings folder holds a configuration: read at start or
    // written since.
    bool hasStoredConfig() const {
        return m_configFromFile;
    }
    // The network clock drives the engine in place of the configuration's
    // devices, which did not open.
    bool runsOnFallbackClock() const {
        return m_fallbackClock;
    }
    // Every device, in query order.
    const QList<SoundDevicePointer>& devices() const {
        return m_devices;
    }
    // The device that drives the engine; null while closed.
    SoundDevicePointer clockReferenceDevice() const {
        return m_pClkRefDevice;
    }
    QString getLastErrorMessage() const;
    // A stream ended by itself in this run: PortAudio cannot reach a
    // restarted server again until the program restarts.
    bool needsRestartToReopen() const {
        return m_paHoldsEndedStream;
    }

    void registerOutput(const AudioOutput& output, AudioSource* pSource) override;
    void registerInput(const AudioInput& input, AudioDestination* pDestination) override;
    // The paths registered so far, each once.
    QList<AudioOutput> registeredOutputs() const {
        return m_registeredSources.keys();
    }
    QList<AudioInput> registeredInputs() const {
        return m_registeredDestinations.uniqueKeys();
    }

    QSharedPointer<EngineNetworkStream> getNetworkStream() const {
        return m_pNetworkStream;
    }

    // Clock-reference thread. Runs the engine for one buffer.
    void onDeviceOutputCallback(SINT iFramesPerBuffer);
    // Hands every input path's buffer to its destinations. One thread at a
    // time (the clock reference's callback); takes no lock, allocates
    // nothing, while inputs are registered on the main thread.
    void pushInputBuffers(const QList<AudioInputBuffer>& inputs, SINT iFramesPerBuffer);
    // The blocking reads and writes of every device.
    void readProcess();
    void writeProcess();
    // Any device's thread: a real-time problem with the given code.
    void underflowHappened(int code);
    // Clock-reference thread, once per callback: raises the overload
    // control after an underflow and keeps it on for at least 500 ms.
    void processUnderflowHappened();

  signals:
    void devicesUpdated();
    void devicesSetup();
    // A device stopped while it played (its server or card went away):
    // the devices are closed and the network clock drives the engine.
    // Once per setup; the message, for the user, names the device and
    // what to do.
    void deviceError(QString message);
    void outputRegistered(AudioOutput output, AudioSource* pSource);
    void inputRegistered(AudioInput input, AudioDestination* pDestination);

  private slots:
    void slotCheckDevices();

  private:
    void freeInputBuffers();
    // The master on the network device, driven by its clock.
    SoundDeviceError openFallbackClock();
    // Closes and forgets every device and lets PortAudio go.
    void dropDevices();
    bool writeStoredConfig();
    // The start problem of the stored configuration before its devices
    // are opened: a missing API or device.
    void findMissingParts();

    EngineMaster* m_pMaster; // not owned, may be null
    UserSettingsPointer m_pConfig;
    PortAudioBackend* const m_pBackend;
    QList<unsigned int> m_samplerates;
    QList<SoundDevicePointer> m_devices;
    unsigned int m_jackSampleRate;
    QList<CSAMPLE*> m_inputBuffers; // owned
    SoundManagerConfig m_config;
    SoundManagerConfig m_storedConfig;
    // The file holds m_storedConfig, with this deck count.
    bool m_storedConfigSaved = false;
    int m_storedDeckCount = 0;
    bool m_openedAtStart = false;
    StartProblem m_startProblem = StartProblem::None;
    // The API or device the start problem names.
    QString m_startProblemSubject;
    SoundDevicePointer m_pErrorDevice;
    SoundDevicePointer m_pClkRefDevice;
    QHash<AudioOutput, AudioSource*> m_registeredSources;
    // Main thread: inputs are registered while the callback delivers them.
    QMultiHash<AudioInput, AudioDestination*> m_registeredDestinations;
    // The destinations the callback delivers to: a copy of its own, made
    // on each registration and taken at the callback's next delivery; the
    // one it let go of is freed by the next registration or the destructor.
    struct InputRoutes {
        QMultiHash<AudioInput, AudioDestination*> destinations;
        InputRoutes* pNextRetired = nullptr;
    };
    void publishInputRoutes();
    InputRoutes* m_pInputRoutes = nullptr; // the delivering thread's
    std::atomic<InputRoutes*> m_pPublishedInputRoutes{nullptr};
    RetiredList<InputRoutes> m_retiredInputRoutes;
    QSharedPointer<EngineNetworkStream> m_pNetworkStream;
    std::atomic<int> m_underflowHappened;
    int m_underflowUpdateCount;
    std::unique_ptr<ControlProxy> m_pMasterAudioLatencyOverloadCount;
    std::unique_ptr<ControlProxy> m_pMasterAudioLatencyOverload;
    bool m_paInitialized;
    // Watches the open devices for a stream that ended by itself.
    QTimer* m_pDeviceWatch; // child
    // PortAudio still holds a stream that ended by itself: terminating it
    // would wait for that stream.
    bool m_paHoldsEndedStream;
    bool m_configFromFile = false;
    bool m_fallbackClock = false;
};

Q_DECLARE_METATYPE(AudioOutput)
Q_DECLARE_METATYPE(AudioInput)
Q_DECLARE_METATYPE(AudioSource*)
Q_DECLARE_METATYPE(AudioDestination*)
