#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class Auxiliary;
class BaseTrackPlayer;
class ControlObject;
class Deck;
class EffectsManager;
class EngineMaster;
class Microphone;
class PreviewDeck;
class Sampler;
class SoundManager;

// The narrow view of the players that other parts (Auto DJ, the library,
// the sampler bank) use. Player numbers are 1-based.
class PlayerManagerInterface {
  public:
    virtual ~PlayerManagerInterface() = default;

    // Null when the group has no track player.
    virtual BaseTrackPlayer* getPlayer(const QString& group) const = 0;
    virtual Deck* getDeck(unsigned int player) const = 0;
    virtual unsigned int numberOfDecks() const = 0;
    virtual PreviewDeck* getPreviewDeck(unsigned int libPreviewPlayer) const = 0;
    virtual unsigned int numberOfPreviewDecks() const = 0;
    virtual Sampler* getSampler(unsigned int sampler) const = 0;
    virtual unsigned int numberOfSamplers() const = 0;
};

// Creates the players when the count controls of [Master] grow, wires each
// into the engine master, the sound manager, the effect racks and the
// analyzer queue, and routes load requests to them. Players are only ever
// added. Main thread.
//
// The static group helpers are inline so that lower layers (the engine,
// the controllers) can name groups without linking the players.
class PlayerManager : public QObject, public PlayerManagerInterface {
    Q_OBJECT
  public:
    // The analyzer queue may be null; otherwise its slot
    // slotAnalyseTrack(TrackPointer) receives every track a deck, sampler
    // or preview deck has loaded. It is taken as a QObject because the
    // analyzer sits above the players.
    PlayerManager(UserSettingsPointer pConfig,
            SoundManager* pSoundManager,
            EffectsManager* pEffectsManager,
            EngineMaster* pEngine,
            QObject* pAnalyzerQueue = nullptr);
    ~PlayerManager() override;

    // Group names from the 0-based index.
    static QString deckGroupName(int i) {
        return QStringLiteral("[Channel%1]").arg(i + 1);
    }
    static QString samplerGroupName(int i) {
        return QStringLiteral("[Sampler%1]").arg(i + 1);
    }
    static QString previewDeckGroupName(int i) {
        return QStringLiteral("[PreviewDeck%1]").arg(i + 1);
    }
    static QString microphoneGroupName(int i) {
        return i == 0 ? QStringLiteral("[Microphone]")
                      : QStringLiteral("[Microphone%1]").arg(i + 1);
    }
    static QString auxiliaryGroupName(int i) {
        return QStringLiteral("[Auxiliary%1]").arg(i + 1);
    }

    // True when the group is "[Channel<n>]" (or sampler, preview deck) with
    // a decimal n > 0, which goes to *pNumber when given.
    static bool isDeckGroup(const QString& group, int* pNumber = nullptr) {
        return parseGroupNumber(group, QStringLiteral("[Channel"), pNumber);
    }
    static bool isSamplerGroup(const QString& group, int* pNumber = nullptr) {
        return parseGroupNumber(group, QStringLiteral("[Sampler"), pNumber);
    }
    static bool isPreviewDeckGroup(const QString& group, int* pNumber = nullptr) {
        return parseGroupNumber(group, QStringLiteral("[PreviewDeck"), pNumber);
    }

    // The values of [Master] num_decks, num_samplers, num_preview_decks;
    // 0 while the control does not exist. Any thread.
    static unsigned int numDecks();
    static unsigned int numSamplers();
    static unsigned int numPreviewDecks();

    BaseTrackPlayer* getPlayer(const QString& group) const override;
    Deck* getDeck(unsigned int player) const override;
    unsigned int numberOfDecks() const override;
    PreviewDeck* getPreviewDeck(unsigned int libPreviewPlayer) const override;
    unsigned int numberOfPreviewDecks() const override;
    Sampler* getSampler(unsigned int sampler) const override;
    unsigned int numberOfSamplers() const override;
    // Null for a number without a player.
    Microphone* getMicrophone(unsigned int microphone) const;
    unsigned int numberOfMicrophones() const;
    Auxiliary* getAuxiliary(unsigned int auxiliary) const;
    unsigned int numberOfAuxiliaries() const;

    // Raise the count control by one, which adds the player.
    void addDeck();
    void addSampler();
    void addPreviewDeck();
    void addMicrophone();
    void addAuxiliary();

  public slots:
    void slotLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play);
    void slotLoadTrackToPlayer(TrackPointer pTrack, QString group);
    void slotLoadToPlayer(QString location, QString group);
    void slotLoadTrackIntoNextAvailableDeck(TrackPointer pTrack);
    void slotLoadToDeck(QString location, int deck);
    void slotLoadToPreviewDeck(QString location, int previewDeck);
    void slotLoadTrackIntoNextAvailableSampler(TrackPointer pTrack);
    void slotLoadToSampler(QString location, int sampler);

    void slotNumDecksControlChanged(double value);
    void slotNumSamplersControlChanged(double value);
    void slotNumPreviewDecksControlChanged(double value);
    void slotNumMicrophonesControlChanged(double value);
    void slotNumAuxiliariesControlChanged(double value);

  signals:
    void loadLocationToPlayer(QString location, QString group);
    void noMicrophoneInputConfigured();
    void noDeckPassthroughInputConfigured();
    void noVinylControlInputConfigured();
    void numberOfDecksChanged(int decks);

  private:
    static bool parseGroupNumber(const QString& group, const QString& prefix, int* pNumber) {
        if (!group.startsWith(prefix)) {
            return false;
        }
        // Exactly prefix, decimal digits, "]".
        const int end = group.size() - 1;
        if (end <= prefix.size() || group.at(end) != QChar(']')) {
            return false;
        }
        for (int i = prefix.size(); i < end; ++i) {
            if (group.at(i) < QChar('0') || group.at(i) > QChar('9')) {
                return false;
            }
        }
        bool ok = false;
        const int number = group.mid(prefix.size(), end - prefix.size()).toInt(&ok, 10);
        if (!ok || number <= 0) {
            return false;
        }
        if (pNumber) {
            *pNumber = number;
        }
        return true;
    }

    void raiseCount(ControlObject* pCountControl, void (PlayerManager::*slot)(double));
    // Adds players under the lock until count() reaches the value, at most
    // the limit; the control is set to the count where it says otherwise
    // (a lower value, a value above the limit, a value that is not a finite
    // number, which adds nothing). True when players were added.
    bool growPlayers(double value,
            int limit,
            ControlObject* pCountControl,
            const char* playersName,
            const std::function<int()>& count,
            const std::function<void()>& addInner);
    // Under m_mutex.
    void connectToAnalyzerQueue(BaseTrackPlayer* pPlayer);
    void addDeckInner();
    void addSamplerInner();
    void addPreviewDeckInner();
    void addMicrophoneInner();
    void addAuxiliaryInner();
    // The first player of the list whose play control exists and is not
    // exactly 1; null when every one plays.
    template<typename Player>
    BaseTrackPlayer* findIdlePlayer(const QList<Player*>& players) const;

    mutable std::mutex m_mutex;
    UserSettingsPointer m_pConfig;
    SoundManager* m_pSoundManager;
    EffectsManager* m_pEffectsManager;
    EngineMaster* m_pEngine;
    QObject* m_pAnalyzerQueue;
    std::unique_ptr<ControlObject> m_pCONumDecks;
    std::unique_ptr<ControlObject> m_pCONumSamplers;
    std::unique_ptr<ControlObject> m_pCONumPreviewDecks;
    std::unique_ptr<ControlObject> m_pCONumMicrophones;
    std::unique_ptr<ControlObject> m_pCONumAuxiliaries;
    QList<Deck*> m_decks;
    QList<Sampler*> m_samplers;
    QList<PreviewDeck*> m_previewDecks;
    QList<Microphone*> m_microphones;
    QList<Auxiliary*> m_auxiliaries;
    QMap<QString, BaseTrackPlayer*> m_players;
};
