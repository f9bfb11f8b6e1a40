/*
 * Sets up and tears down the effects manager for effect tests and fills its test backend with mock
 * effects. registerTestBackend() has to run before registerTestEffect(), which dereferences the
 * backend pointer.
 */
#include "test/baseeffecttest.h"

using ::testing::_;
using ::testing::Return;

BaseEffectTest::BaseEffectTest()
        : m_pChannelHandleFactory(new ChannelHandleFactory()),
          m_pTestBackend(nullptr),
          m_pEffectsManager(new EffectsManager(nullptr, config(), m_pChannelHandleFactory)) {
}

BaseEffectTest::~BaseEffectTest() {
    // The manager was given the raw factory pointer, so it must go before the factory; left to its
    // own destructor it would outlive it.
    m_pEffectsManager.reset();
    delete m_pChannelHandleFactory;
}

void BaseEffectTest::registerTestBackend() {
    m_pTestBackend = new TestEffectBackend();
    m_pEffectsManager->addEffectsBackend(m_pTestBackend);
}

void BaseEffectTest::registerTestEffect(EffectManifestPointer pManifest, bool willAddToEngine) {
    MockEffectProcessor* pProcessor = new MockEffectProcessor();
    MockEffectInstantiator* pInstantiator = new MockEffectInstantiator();
    if (willAddToEngine) {
        EXPECT_CALL(*pInstantiator, instantiate(_, _)).Times(1).WillOnce(Return(pProcessor));
    } else {
        // Nobody receives it.
        delete pProcessor;
    }
    m_pTestBackend->registerTestEffect(
            pManifest->id(), pManifest, EffectInstantiatorPointer(pInstantiator));
}
