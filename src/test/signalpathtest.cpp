/*
 * Builds a mixing engine for tests and steps it by hand, one process() call per simulated
 * callback. The base constructor creates the shared objects first, then the decks that take
 * pointers to them, and the base destructor deletes the decks before what they point to. One
 * derived fixture loads a real sound file into three decks and waits for the loads and first
 * reads, recording a test failure when they do not finish. The other puts mock scalers and fake
 * tracks into the decks, so a test can read back the tempo and pitch the engine asked for.
 */
#include "test/signalpathtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

#include "control/controlobject.h"
#include "effects/effectsmanager.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/engineworkerscheduler.h"
#include "mixer/deck.h"
#include "mixer/previewdeck.h"
#include "test/goldenbuffer.h"
#include "test/readerwait.h"
#include "track/track.h"
#include "waveform/guitick.h"

namespace {

// Both paths start with a slash because they are appended to QDir::currentPath(), which normally
// ends without one.
const QString kReferenceDir = QStringLiteral("/src/test/reference_buffers/");
const QString kTestFile = QStringLiteral("/src/test/sine-30.wav");

// A deck that has not loaded the test file by then never will.
constexpr int kLoadTimeoutMillis = 10000;

// A key without a control is skipped and records no failure, so a mistyped item shows only as a
// setting that did not take effect.
void setControl(const QString& group, const char* item, double value) {
    ControlObject* pControl = ControlObject::getControl(ConfigKey(group, item));
    if (pControl) {
        pControl->set(value);
    }
}

} // namespace

const QString BaseSignalPathTest::m_sGroup1 = QStringLiteral("[Channel1]");
const QString BaseSignalPathTest::m_sGroup2 = QStringLiteral("[Channel2]");
const QString BaseSignalPathTest::m_sGroup3 = QStringLiteral("[Channel3]");
const QString BaseSignalPathTest::m_sMasterGroup = QStringLiteral("[Master]");
const QString BaseSignalPathTest::m_sInternalClockGroup = QStringLiteral("[InternalClock]");
const QString BaseSignalPathTest::m_sPreviewGroup = QStringLiteral("[PreviewDeck1]");
const QString BaseSignalPathTest::m_sSamplerGroup = QStringLiteral("[Sampler1]");
// Before C++17 a static constexpr member needs this definition once it is bound to a reference, as
// the arguments of EXPECT_EQ are.
constexpr int BaseSignalPathTest::kProcessBufferSize;
constexpr double BaseSignalPathTest::kDefaultRateRange;
constexpr double BaseSignalPathTest::kDefaultRateDir;

// Both values stay at -1.0 until the first getScaled(); clear() does not put them back.
MockScaler::MockScaler()
        : m_processedTempo(-1.0),
          m_processedPitch(-1.0) {
}

double MockScaler::getScaled(CSAMPLE* pOutput, SINT iBufferSize) {
    Q_UNUSED(pOutput);
    m_processedTempo = m_dTempoRatio;
    m_processedPitch = m_dPitchRatio;
    // The buffer size counts interleaved stereo samples, so half of it is frames: 1024 samples at
    // tempo 1.08 give 512 * 1.08 = 552.96, reported as 553. A negative ratio gives a negative
    // count.
    return std::round((iBufferSize / 2) * m_dTempoRatio);
}

BaseSignalPathTest::BaseSignalPathTest() {
    m_pGuiTick.reset(new GuiTick());
    m_pChannelHandleFactory = new ChannelHandleFactory();
    // Has to exist before the addDeck() calls below, which read and raise it.
    m_pNumDecks = new ControlObject(ConfigKey(m_sMasterGroup, "num_decks"));
    m_pEffectsManager = new EffectsManager(nullptr, config(), m_pChannelHandleFactory);
    m_pEngineMaster = new TestEngineMaster(
            m_pConfig, m_sMasterGroup, m_pEffectsManager, m_pChannelHandleFactory, false);

    m_pMixerDeck1 = new Deck(nullptr,
            m_pConfig,
            m_pEngineMaster,
            m_pEffectsManager,
            EngineChannel::CENTER,
            m_sGroup1);
    m_pMixerDeck1->setupEqControls();
    m_pMixerDeck2 = new Deck(nullptr,
            m_pConfig,
            m_pEngineMaster,
            m_pEffectsManager,
            EngineChannel::CENTER,
            m_sGroup2);
    m_pMixerDeck2->setupEqControls();
    m_pMixerDeck3 = new Deck(nullptr,
            m_pConfig,
            m_pEngineMaster,
            m_pEffectsManager,
            EngineChannel::CENTER,
            m_sGroup3);
    m_pMixerDeck3->setupEqControls();

    // Borrowed from the mixer decks: these pointers are valid only as long as the decks are.
    m_pChannel1 = m_pMixerDeck1->getEngineDeck();
    m_pChannel2 = m_pMixerDeck2->getEngineDeck();
    m_pChannel3 = m_pMixerDeck3->getEngineDeck();

    m_pPreviewDeck = new PreviewDeck(nullptr,
            m_pConfig,
            m_pEngineMaster,
            m_pEffectsManager,
            EngineChannel::CENTER,
            m_sPreviewGroup);
    setControl(m_sPreviewGroup, "file_bpm", 2.0);

    // The preview deck is not passed to addDeck(), so "num_decks" rises by three, not four.
    addDeck(m_pChannel1);
    addDeck(m_pChannel2);
    addDeck(m_pChannel3);

    m_pEngineSync = m_pEngineMaster->getEngineSync();
    setControl(m_sMasterGroup, "enabled", 1.0);
}

BaseSignalPathTest::~BaseSignalPathTest() {
    // The decks were given the engine and the effects manager, so they go first. The handle
    // factory was passed to both of those and goes last.
    delete m_pMixerDeck1;
    delete m_pMixerDeck2;
    delete m_pMixerDeck3;
    m_pChannel1 = nullptr;
    m_pChannel2 = nullptr;
    m_pChannel3 = nullptr;
    m_pEngineSync = nullptr;
    delete m_pPreviewDeck;
    delete m_pEngineMaster;
    delete m_pEffectsManager;
    delete m_pNumDecks;
    // Reset by hand because the scoped pointer would otherwise delete its object only after this
    // body, when the handle factory is already gone.
    m_pGuiTick.reset();
    delete m_pChannelHandleFactory;
}

void BaseSignalPathTest::addDeck(EngineDeck* pDeck) {
    const QString group = pDeck->getGroup();
    setControl(group, "master", 1.0);
    setControl(group, "rate_dir", kDefaultRateDir);
    setControl(group, "rateRange", kDefaultRateRange);
    // Adds one on each call without checking for repeats, so a deck passed twice counts twice.
    m_pNumDecks->set(m_pNumDecks->get() + 1);
}

void BaseSignalPathTest::assertBufferMatchesReference(const CSAMPLE* pBuffer,
        const int iBufferSize,
        QString referenceTitle,
        const double delta) {
    assertBufferMatchesReferenceFile(QDir::currentPath() + kReferenceDir + referenceTitle,
            referenceTitle,
            pBuffer,
            iBufferSize,
            delta);
}

SignalPathTest::SignalPathTest() {
    const QString path = QDir::currentPath() + kTestFile;
    if (!QFileInfo::exists(path)) {
        ADD_FAILURE() << "test file missing: " << qPrintable(path)
                      << " (run the tests from the repository root)";
        // The recorded failure is not fatal, so the test body still runs, with no track loaded in
        // the decks.
        return;
    }
    // The three decks share this one Track object, so a change made to it through one deck is seen
    // by the others.
    TrackPointer pTrack = Track::createUncached(QFileInfo(path));
    loadTrack(m_pMixerDeck1, pTrack);
    loadTrack(m_pMixerDeck2, pTrack);
    loadTrack(m_pMixerDeck3, pTrack);
    // The later loads' callbacks asked the readers of decks 1 and 2 for
    // their start: a test's first callback plays it however busy the
    // machine is. (Deck 3 has had no callback since its load.)
    // The scheduler may have missed the last callback's signal (the engine
    // signals without taking its mutex): each round signals again, as the
    // next callback would.
    EngineWorkerScheduler* pScheduler = m_pEngineMaster->getWorkerScheduler();
    const auto wake = [pScheduler] { pScheduler->runWorkers(); };
    // This list depends on the load order above: it may name only decks that had another deck
    // loaded after them.
    for (EngineDeck* pDeck : {m_pChannel1, m_pChannel2}) {
        if (!waitUntilCached(pDeck->getEngineBuffer(), 0, 8 * kProcessBufferSize, wake)) {
            ADD_FAILURE() << qPrintable(pDeck->getGroup()) << " did not read its start";
        }
    }
}

void SignalPathTest::loadTrack(Deck* pDeck, TrackPointer pTrack) {
    EngineBuffer* pEngineBuffer = pDeck->getEngineDeck()->getEngineBuffer();
    // Emitted on the reader's thread; the player hears it only through the
    // event loop, which does not run here.
    auto pFailed = std::make_shared<std::atomic<bool>>(false);
    // Connected without a receiver object, the lambda runs directly on the emitting thread, hence
    // the atomic. It holds its own reference to the flag, which therefore outlives this function
    // if a call is still in progress.
    const QMetaObject::Connection connection = QObject::connect(pEngineBuffer,
            &EngineBuffer::trackLoadFailed,
            [pFailed](TrackPointer, QString) { pFailed->store(true); });
    pDeck->slotLoadTrack(pTrack, false);
    m_pEngineMaster->process(kProcessBufferSize);
    QElapsedTimer timer;
    timer.start();
    // A deck that held a track before reports loaded at once: wait for this
    // one, and for its load to end (the track is current a little before
    // its callbacks play it and ask for its samples).
    while (!pEngineBuffer->isTrackLoaded() || pEngineBuffer->getLoadedTrack() != pTrack ||
            pEngineBuffer->isTrackLoading()) {
        // Checked before the time limit so that a failed load is reported as such at once, not as
        // a timeout ten seconds later.
        if (pFailed->load()) {
            ADD_FAILURE() << "loading " << qPrintable(pTrack->getLocation()) << " into "
                          << qPrintable(pDeck->getGroup()) << " failed";
            break;
        }
        if (timer.elapsed() > kLoadTimeoutMillis) {
            ADD_FAILURE() << qPrintable(pDeck->getGroup()) << " did not load "
                          << qPrintable(pTrack->getLocation()) << " within "
                          << kLoadTimeoutMillis << " ms";
            break;
        }
        // The load waits for the reader's worker, which the callback's
        // signal to the scheduler may have missed.
        m_pEngineMaster->getWorkerScheduler()->runWorkers();
        // Gives the worker threads time to run; unlike qWait(), it does not process events.
        QTest::qSleep(1);
    }
    // Reached after success, failure and timeout alike, so no connection builds up on the engine
    // buffer with each load.
    QObject::disconnect(connection);
}

MockedEngineBackendTest::MockedEngineBackendTest() {
    m_pMockScaleVinyl1 = new MockScaler();
    m_pMockScaleKeylock1 = new MockScaler();
    m_pMockScaleVinyl2 = new MockScaler();
    m_pMockScaleKeylock2 = new MockScaler();
    m_pMockScaleVinyl3 = new MockScaler();
    m_pMockScaleKeylock3 = new MockScaler();
    // The base constructor has already built the decks. The scalers go in before the fake tracks
    // are loaded and stay owned by this fixture, whose destructor deletes them.
    m_pChannel1->getEngineBuffer()->setScalerForTest(m_pMockScaleVinyl1, m_pMockScaleKeylock1);
    m_pChannel2->getEngineBuffer()->setScalerForTest(m_pMockScaleVinyl2, m_pMockScaleKeylock2);
    m_pChannel3->getEngineBuffer()->setScalerForTest(m_pMockScaleVinyl3, m_pMockScaleKeylock3);
    m_pTrack1 = m_pMixerDeck1->loadFakeTrack(false, 0.0);
    m_pTrack2 = m_pMixerDeck2->loadFakeTrack(false, 0.0);
    m_pTrack3 = m_pMixerDeck3->loadFakeTrack(false, 0.0);
}

// Runs before the base destructor, while the decks still exist, so no process() call may follow
// these deletes.
MockedEngineBackendTest::~MockedEngineBackendTest() {
    delete m_pMockScaleVinyl1;
    delete m_pMockScaleVinyl2;
    delete m_pMockScaleVinyl3;
    delete m_pMockScaleKeylock1;
    delete m_pMockScaleKeylock2;
    delete m_pMockScaleKeylock3;
    m_pTrack3.reset();
    m_pTrack2.reset();
    m_pTrack1.reset();
}
