/*
 * Turns the count controls of [Master] into players: a changed value reaches the slot of its kind,
 * which hands it to growPlayers(), and that runs the matching inner add method until the list is
 * long enough. The public add methods raise the control and then call the same slot themselves.
 * m_mutex guards the player lists and the group map, and is released before controls are set,
 * signals emitted or tracks loaded. Requests that carry a track go straight to a player, those
 * that carry a location leave as a signal. The static count functions read the controls and need
 * no PlayerManager object.
 */
#include "mixer/playermanager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "control/controlobject.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "engine/enginedeck.h"
#include "engine/enginemaster.h"
#include "mixer/auxiliary.h"
#include "mixer/deck.h"
#include "mixer/livecontrolproxy.h"
#include "mixer/microphone.h"
#include "mixer/previewdeck.h"
#include "mixer/sampler.h"
#include "mixer/samplerbank.h"
#include "soundio/audiopath.h"
#include "soundio/devices/soundmanager.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("PlayerManager");

// One process-wide proxy per count control, made on the first call and
// dropped again while the control does not exist, so that a later call
// looks again.
unsigned int readCountControl(std::unique_ptr<LiveControlProxy>* ppProxy,
        std::mutex* pMutex,
        const char* item) {
    // Covers making, refreshing and dropping the proxy as one step, so that no thread uses a proxy
    // that another one is resetting.
    std::lock_guard<std::mutex> locker(*pMutex);
    if (!*ppProxy) {
        *ppProxy = std::make_unique<LiveControlProxy>(ConfigKey("[Master]", item));
    }
    if (!(*ppProxy)->refresh()) {
        ppProxy->reset();
        return 0;
    }
    const double value = (*ppProxy)->get();
    // A negative value becomes 0 here, because converting a negative double to an unsigned type is
    // undefined.
    return value > 0.0 ? static_cast<unsigned int>(value) : 0;
}

// The most players of each kind. Decks, microphones and auxiliaries are
// reached through a sound path whose index is one byte; samplers go as far
// as a sampler bank can name them, and preview decks, which have no sound
// path, as far as samplers.
constexpr int kMaxSoundPathPlayers = std::numeric_limits<unsigned char>::max() + 1;
// 255 + 1 = 256 players, with indexes 0 to 255. A larger limit would let the cast to unsigned char
// in addDeckInner() wrap: index 256 would become 0 and share the sound path of the first deck.
constexpr int kMaxDecks = kMaxSoundPathPlayers;
constexpr int kMaxMicrophones = kMaxSoundPathPlayers;
constexpr int kMaxAuxiliaries = kMaxSoundPathPlayers;
constexpr int kMaxSamplers = SamplerBank::kMaxSamplersFromBank;
constexpr int kMaxPreviewDecks = SamplerBank::kMaxSamplersFromBank;

// The count a control value asks for: cut to an integer and at most the
// limit; none for a value that is not a finite number.
std::optional<int> requestedCount(double value, int limit) {
    // Must come before the clamp, which cannot bring NaN into range.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Clamped while still a double, since converting a double outside the range of int is
    // undefined. With a limit of 256, 1e12 gives 256 and 2.9 gives 2; -3 stays -3, which
    // growPlayers() then treats as a request to reduce.
    return static_cast<int>(std::clamp(value,
            static_cast<double>(std::numeric_limits<int>::min()),
            static_cast<double>(limit)));
}

// Maps a 1-based number to the 0-based list: 1 gives the first player, while 0 and numbers past
// the end give null. The test for 0 has to precede the subtraction, which would wrap around in
// unsigned arithmetic. The caller holds m_mutex, as the list may be growing.
template<typename Player>
Player* playerAt(const QList<Player*>& players, unsigned int number) {
    if (number < 1 || number > static_cast<unsigned int>(players.size())) {
        return nullptr;
    }
    return players.at(number - 1);
}

} // namespace

// static
unsigned int PlayerManager::numDecks() {
    // Mutex and proxy belong to this one function and are separate from m_mutex, so the count can
    // be read while players are being added. It may run ahead of numberOfDecks(), because the
    // control is raised before the deck is built.
    static std::mutex s_mutex;
    static std::unique_ptr<LiveControlProxy> s_pProxy;
    return readCountControl(&s_pProxy, &s_mutex, "num_decks");
}

// static
unsigned int PlayerManager::numSamplers() {
    static std::mutex s_mutex;
    static std::unique_ptr<LiveControlProxy> s_pProxy;
    return readCountControl(&s_pProxy, &s_mutex, "num_samplers");
}

// static
unsigned int PlayerManager::numPreviewDecks() {
    static std::mutex s_mutex;
    static std::unique_ptr<LiveControlProxy> s_pProxy;
    return readCountControl(&s_pProxy, &s_mutex, "num_preview_decks");
}

PlayerManager::PlayerManager(UserSettingsPointer pConfig,
        SoundManager* pSoundManager,
        EffectsManager* pEffectsManager,
        EngineMaster* pEngine,
        QObject* pAnalyzerQueue)
        : m_pConfig(std::move(pConfig)),
          m_pSoundManager(pSoundManager),
          m_pEffectsManager(pEffectsManager),
          m_pEngine(pEngine),
          m_pAnalyzerQueue(pAnalyzerQueue),
          m_pCONumDecks(std::make_unique<ControlObject>(ConfigKey("[Master]", "num_decks"))),
          m_pCONumSamplers(
                  std::make_unique<ControlObject>(ConfigKey("[Master]", "num_samplers"))),
          m_pCONumPreviewDecks(
                  std::make_unique<ControlObject>(ConfigKey("[Master]", "num_preview_decks"))),
          m_pCONumMicrophones(
                  std::make_unique<ControlObject>(ConfigKey("[Master]", "num_microphones"))),
          m_pCONumAuxiliaries(
                  std::make_unique<ControlObject>(ConfigKey("[Master]", "num_auxiliaries"))) {
    // Direct connections run the slot inside the emission, in the thread that changed the control,
    // so the new players exist once the change returns. A queued call would leave a gap in which
    // the control names players that cannot be found yet.
    connect(m_pCONumDecks.get(),
            &ControlObject::valueChanged,
            this,
            &PlayerManager::slotNumDecksControlChanged,
            Qt::DirectConnection);
    connect(m_pCONumSamplers.get(),
            &ControlObject::valueChanged,
            this,
            &PlayerManager::slotNumSamplersControlChanged,
            Qt::DirectConnection);
    connect(m_pCONumPreviewDecks.get(),
            &ControlObject::valueChanged,
            this,
            &PlayerManager::slotNumPreviewDecksControlChanged,
            Qt::DirectConnection);
    connect(m_pCONumMicrophones.get(),
            &ControlObject::valueChanged,
            this,
            &PlayerManager::slotNumMicrophonesControlChanged,
            Qt::DirectConnection);
    connect(m_pCONumAuxiliaries.get(),
            &ControlObject::valueChanged,
            this,
            &PlayerManager::slotNumAuxiliariesControlChanged,
            Qt::DirectConnection);
}

PlayerManager::~PlayerManager() {
    // The players are deleted by hand because the count controls are members, and members are
    // destroyed before the QObject base class deletes its children. A deleted child leaves its
    // parent's list, so that nothing is deleted twice.
    std::lock_guard<std::mutex> locker(m_mutex);
    // The players are children; they go before the count controls do.
    qDeleteAll(m_decks);
    qDeleteAll(m_samplers);
    qDeleteAll(m_previewDecks);
    qDeleteAll(m_microphones);
    qDeleteAll(m_auxiliaries);
    // The map holds the same pointers as the deck, sampler and preview deck lists, so its entries
    // are dropped without another delete.
    m_players.clear();
}

BaseTrackPlayer* PlayerManager::getPlayer(const QString& group) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    // The map holds decks, samplers and preview decks. The group of a microphone or auxiliary
    // gives null, as those are kept in their own lists alone.
    return m_players.value(group, nullptr);
}

Deck* PlayerManager::getDeck(unsigned int player) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return playerAt(m_decks, player);
}

unsigned int PlayerManager::numberOfDecks() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    // Counts the decks that have been built, unlike the static numDecks(), which reports what the
    // control says.
    return m_decks.size();
}

PreviewDeck* PlayerManager::getPreviewDeck(unsigned int libPreviewPlayer) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return playerAt(m_previewDecks, libPreviewPlayer);
}

unsigned int PlayerManager::numberOfPreviewDecks() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_previewDecks.size();
}

Sampler* PlayerManager::getSampler(unsigned int sampler) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return playerAt(m_samplers, sampler);
}

unsigned int PlayerManager::numberOfSamplers() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_samplers.size();
}

Microphone* PlayerManager::getMicrophone(unsigned int microphone) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return playerAt(m_microphones, microphone);
}

unsigned int PlayerManager::numberOfMicrophones() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_microphones.size();
}

Auxiliary* PlayerManager::getAuxiliary(unsigned int auxiliary) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return playerAt(m_auxiliaries, auxiliary);
}

unsigned int PlayerManager::numberOfAuxiliaries() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_auxiliaries.size();
}

void PlayerManager::raiseCount(ControlObject* pCountControl, void (PlayerManager::*slot)(double)) {
    // The control does not tell its own writes back to its owner.
    const double count = pCountControl->get() + 1;
    // The control is written first, so that growPlayers() can correct it afterwards. With 256
    // decks it goes to 257, the slot adds nothing and the control is set back to 256.
    pCountControl->set(count);
    (this->*slot)(count);
}

void PlayerManager::addDeck() {
    raiseCount(m_pCONumDecks.get(), &PlayerManager::slotNumDecksControlChanged);
}

void PlayerManager::addSampler() {
    raiseCount(m_pCONumSamplers.get(), &PlayerManager::slotNumSamplersControlChanged);
}

void PlayerManager::addPreviewDeck() {
    raiseCount(m_pCONumPreviewDecks.get(), &PlayerManager::slotNumPreviewDecksControlChanged);
}

void PlayerManager::addMicrophone() {
    raiseCount(m_pCONumMicrophones.get(), &PlayerManager::slotNumMicrophonesControlChanged);
}

void PlayerManager::addAuxiliary() {
    raiseCount(m_pCONumAuxiliaries.get(), &PlayerManager::slotNumAuxiliariesControlChanged);
}

// Shared by the five count slots, which supply the list size and the inner add method as
// callbacks. With 2 decks, a value of 4 adds two and leaves the control alone; a value of 1 adds
// none and puts the control back to 2; a value of 300 fills up to 256 and sets the control to 256.
bool PlayerManager::growPlayers(double value,
        int limit,
        ControlObject* pCountControl,
        const char* playersName,
        const std::function<int()>& count,
        const std::function<void()>& addInner) {
    const std::optional<int> requested = requestedCount(value, limit);
    int current;
    bool added = false;
    {
        // Both callbacks run with this lock held. They must therefore not call getDeck(),
        // numberOfDecks() or another method that takes m_mutex, or the thread would block on
        // itself.
        std::lock_guard<std::mutex> locker(m_mutex);
        current = count();
        if (requested && *requested >= current) {
            // The size is asked again on each round, so addInner() has to append a player every
            // time or the loop does not end.
            while (count() < *requested) {
                addInner();
            }
            added = count() != current;
            current = count();
        }
    }
    // Outside the lock: setting the control back comes back here, with a
    // count that adds nothing.
    if (!requested) {
        kLogger.warning() << "Ignoring request to set the number of" << playersName << "to"
                          << value;
    } else if (*requested < current) {
        kLogger.debug() << "Ignoring request to reduce the number of" << playersName << "to"
                        << *requested;
    } else if (value > limit) {
        kLogger.warning() << "Limiting the number of" << playersName << "to" << limit;
    } else {
        // The control already agrees with the request, so it is not written again.
        return added;
    }
    pCountControl->set(current);
    return added;
}

void PlayerManager::slotNumDecksControlChanged(double value) {
    const std::optional<int> requested = requestedCount(value, kMaxDecks);
    // The sound manager learns the count before growPlayers() runs, and so before addDeckInner()
    // registers the paths of the new decks. It gets the limited integer, and nothing at all for a
    // value that is not finite.
    if (m_pSoundManager && requested) {
        m_pSoundManager->setConfiguredDeckCount(*requested);
    }
    if (growPlayers(
                value,
                kMaxDecks,
                m_pCONumDecks.get(),
                "decks",
                [this] { return m_decks.size(); },
                [this] { addDeckInner(); })) {
        // Emitted once per change, however many decks were added: going from 2 to 4 sends a single
        // signal with 4. growPlayers() has released m_mutex by now, which numberOfDecks() needs to
        // lock.
        emit numberOfDecksChanged(static_cast<int>(numberOfDecks()));
    }
}

void PlayerManager::slotNumSamplersControlChanged(double value) {
    growPlayers(
            value,
            kMaxSamplers,
            m_pCONumSamplers.get(),
            "samplers",
            [this] { return m_samplers.size(); },
            [this] { addSamplerInner(); });
}

void PlayerManager::slotNumPreviewDecksControlChanged(double value) {
    growPlayers(
            value,
            kMaxPreviewDecks,
            m_pCONumPreviewDecks.get(),
            "preview decks",
            [this] { return m_previewDecks.size(); },
            [this] { addPreviewDeckInner(); });
}

void PlayerManager::slotNumMicrophonesControlChanged(double value) {
    growPlayers(
            value,
            kMaxMicrophones,
            m_pCONumMicrophones.get(),
            "microphones",
            [this] { return m_microphones.size(); },
            [this] { addMicrophoneInner(); });
}

void PlayerManager::slotNumAuxiliariesControlChanged(double value) {
    growPlayers(
            value,
            kMaxAuxiliaries,
            m_pCONumAuxiliaries.get(),
            "auxiliaries",
            [this] { return m_auxiliaries.size(); },
            [this] { addAuxiliaryInner(); });
}

void PlayerManager::connectToAnalyzerQueue(BaseTrackPlayer* pPlayer) {
    if (m_pAnalyzerQueue) {
        // The string form is needed because the receiver is known only as a QObject. The compiler
        // does not check these names: after renaming the slot or the signal, the code still
        // builds, and the connection fails at run time with a warning.
        connect(pPlayer,
                SIGNAL(newTrackLoaded(TrackPointer)),
                m_pAnalyzerQueue,
                SLOT(slotAnalyseTrack(TrackPointer)));
    }
}

void PlayerManager::addDeckInner() {
    // The index has to be read before the deck is appended. It fixes the group, the side and the
    // sound path together: index 2 gives "[Channel3]", left, path index 2.
    const int index = m_decks.size();
    const QString group = deckGroupName(index);
    if (m_players.contains(group)) {
        return;
    }
    // Odd decks to the left, even ones to the right.
    const EngineChannel::Orientation orientation =
            (index + 1) % 2 == 1 ? EngineChannel::LEFT : EngineChannel::RIGHT;
    Deck* pDeck = new Deck(this, m_pConfig, m_pEngine, m_pEffectsManager, orientation, group);
    EngineDeck* pEngineDeck = pDeck->getEngineDeck();
    connect(pEngineDeck,
            &EngineDeck::noPassthroughInputConfigured,
            this,
            &PlayerManager::noDeckPassthroughInputConfigured);
    connect(pDeck,
            &BaseTrackPlayer::noVinylControlInputConfigured,
            this,
            &PlayerManager::noVinylControlInputConfigured);
    connectToAnalyzerQueue(pDeck);
    m_players.insert(group, pDeck);
    m_decks.append(pDeck);

    if (m_pSoundManager) {
        // The engine master is the source of the deck's output, whereas the vinyl control input
        // goes to the deck's own engine channel. Both are two channels wide and use the deck's
        // index.
        m_pSoundManager->registerOutput(
                AudioOutput(AudioPath::DECK, 0, 2, static_cast<unsigned char>(index)),
                m_pEngine);
        m_pSoundManager->registerInput(
                AudioInput(AudioPath::VINYLCONTROL, 0, 2, static_cast<unsigned char>(index)),
                pEngineDeck);
    }

    // The effects manager and each rack may be absent; the deck is already in the lists by then
    // and stays usable without them.
    if (m_pEffectsManager) {
        EqualizerRackPointer pEqRack = m_pEffectsManager->getEqualizerEffectRack(0);
        if (pEqRack) {
            pEqRack->setupForGroup(group);
            pDeck->setupEqControls();
        }
        QuickEffectRackPointer pQuickEffectRack = m_pEffectsManager->getQuickEffectRack(0);
        if (pQuickEffectRack) {
            pQuickEffectRack->setupForGroup(group);
        }
    }
}

void PlayerManager::addSamplerInner() {
    const QString group = samplerGroupName(m_samplers.size());
    if (m_players.contains(group)) {
        return;
    }
    // Samplers sit in the centre, so the crossfader weighting in PlayerInfo does not apply to
    // them, and they register no sound path here.
    Sampler* pSampler = new Sampler(
            this, m_pConfig, m_pEngine, m_pEffectsManager, EngineChannel::CENTER, group);
    connectToAnalyzerQueue(pSampler);
    m_players.insert(group, pSampler);
    m_samplers.append(pSampler);
}

void PlayerManager::addPreviewDeckInner() {
    const QString group = previewDeckGroupName(m_previewDecks.size());
    if (m_players.contains(group)) {
        return;
    }
    PreviewDeck* pPreviewDeck = new PreviewDeck(
            this, m_pConfig, m_pEngine, m_pEffectsManager, EngineChannel::CENTER, group);
    connectToAnalyzerQueue(pPreviewDeck);
    m_players.insert(group, pPreviewDeck);
    m_previewDecks.append(pPreviewDeck);
}

void PlayerManager::addMicrophoneInner() {
    const int index = m_microphones.size();
    // The index names the group and selects the sound card input: 0 gives "[Microphone]", 1 gives
    // "[Microphone2]". The microphone registers its input in its own constructor.
    Microphone* pMicrophone = new Microphone(this,
            microphoneGroupName(index),
            index,
            m_pSoundManager,
            m_pEngine,
            m_pEffectsManager);
    // Signal to signal: listeners connect once to the manager and also hear from microphones added
    // later.
    connect(pMicrophone,
            &Microphone::noMicrophoneInputConfigured,
            this,
            &PlayerManager::noMicrophoneInputConfigured);
    m_microphones.append(pMicrophone);
}

void PlayerManager::addAuxiliaryInner() {
    const int index = m_auxiliaries.size();
    Auxiliary* pAuxiliary = new Auxiliary(this,
            auxiliaryGroupName(index),
            index,
            m_pSoundManager,
            m_pEngine,
            m_pEffectsManager);
    m_auxiliaries.append(pAuxiliary);
}

void PlayerManager::slotLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play) {
    // getPlayer() has released the lock when the track is loaded, so code reached from
    // slotLoadTrack() may ask the manager for players. The pointer stays valid because players are
    // not removed before the destructor.
    BaseTrackPlayer* pPlayer = getPlayer(group);
    if (!pPlayer) {
        kLogger.warning() << "Invalid group argument " << group << " to slotLoadTrackToPlayer.";
        return;
    }
    pPlayer->slotLoadTrack(pTrack, play);
}

void PlayerManager::slotLoadTrackToPlayer(TrackPointer pTrack, QString group) {
    slotLoadTrackToPlayer(pTrack, group, false);
}

void PlayerManager::slotLoadToPlayer(QString location, QString group) {
    // Whoever resolves locations to tracks answers this.
    emit loadLocationToPlayer(location, group);
}

void PlayerManager::slotLoadToDeck(QString location, int deck) {
    // Deck numbers start at 1 and group helpers at 0, so deck 1 becomes index 0 and "[Channel1]".
    // The number is not checked against the existing decks; the group name goes out in the signal
    // as it is.
    slotLoadToPlayer(location, deckGroupName(deck - 1));
}

void PlayerManager::slotLoadToPreviewDeck(QString location, int previewDeck) {
    slotLoadToPlayer(location, previewDeckGroupName(previewDeck - 1));
}

void PlayerManager::slotLoadToSampler(QString location, int sampler) {
    slotLoadToPlayer(location, samplerGroupName(sampler - 1));
}

// Walks the list in order, so the lowest idle number wins, even if it already holds a track. An
// empty list gives null. The caller must hold m_mutex. The template body is visible in this source
// file alone, so it can be instantiated only from here.
template<typename Player>
BaseTrackPlayer* PlayerManager::findIdlePlayer(const QList<Player*>& players) const {
    for (Player* pPlayer : players) {
        const ControlObject* pPlay =
                ControlObject::getControl(ConfigKey(pPlayer->getGroup(), "play"), false);
        if (pPlay && pPlay->get() != 1.0) {
            return pPlayer;
        }
    }
    return nullptr;
}

void PlayerManager::slotLoadTrackIntoNextAvailableDeck(TrackPointer pTrack) {
    BaseTrackPlayer* pPlayer;
    {
        // The lock covers the search and not the load, for the same reason as in
        // slotLoadTrackToPlayer().
        std::lock_guard<std::mutex> locker(m_mutex);
        pPlayer = findIdlePlayer(m_decks);
    }
    // With no idle deck the request ends here without effect; a playing deck is not replaced. The
    // false below loads the track without starting it.
    if (pPlayer) {
        pPlayer->slotLoadTrack(pTrack, false);
    }
}

void PlayerManager::slotLoadTrackIntoNextAvailableSampler(TrackPointer pTrack) {
    BaseTrackPlayer* pPlayer;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        pPlayer = findIdlePlayer(m_samplers);
    }
    if (pPlayer) {
        pPlayer->slotLoadTrack(pTrack, false);
    }
}
