/*
 * Gives effect tests a real effects manager whose effects can be mocks. A test registers the
 * backend first and then its manifests. registerTestEffect() stores a manifest with a mock
 * instantiator, which can hand a mock processor to the code that asks for one. gMock checks the
 * expectations set on a mock when that mock is destroyed.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QScopedPointer>

#include "effects/effectsbackend.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "engine/effects/effectprocessor.h"
#include "test/tarvotest.h"

// A backend into which a test registers manifests of its own.
class TestEffectBackend : public EffectsBackend {
  public:
    TestEffectBackend()
            : EffectsBackend(nullptr, EffectManifest::BackendType::Unknown) {
    }
    ~TestEffectBackend() override = default;

    // Makes registration callable from the fixture by passing it on to registerEffect().
    void registerTestEffect(const QString& id,
            EffectManifestPointer pManifest,
            EffectInstantiatorPointer pInstantiator) {
        registerEffect(id, pManifest, pInstantiator);
    }
};

class MockEffectProcessor : public EffectProcessor {
  public:
    MOCK_METHOD3(initialize,
            void(const QSet<ChannelHandleAndGroup>& activeInputChannels,
                    EffectsManager* pEffectsManager,
                    const tarvo::EngineParameters& bufferParameters));
    MOCK_METHOD1(createState, EffectState*(const tarvo::EngineParameters& bufferParameters));
    MOCK_METHOD2(loadStatesForInputChannel,
            bool(const ChannelHandle* inputChannel,
                    const ChannelHandleMap<EffectState*>* pStatesMap));
    MOCK_METHOD1(deleteStatesForInputChannel, void(const ChannelHandle* inputChannel));
    MOCK_METHOD7(process,
            void(const ChannelHandle& inputHandle,
                    const ChannelHandle& outputHandle,
                    const CSAMPLE* pInput,
                    CSAMPLE* pOutput,
                    const tarvo::EngineParameters& bufferParameters,
                    EffectEnableState enableState,
                    const GroupFeatureState& groupFeatures));
};

class MockEffectInstantiator : public EffectInstantiator {
  public:
    // A call with no expectation set returns a null pointer, gMock's default for pointer results.
    MOCK_METHOD2(instantiate,
            EffectProcessor*(EngineEffect* pEngineEffect, EffectManifestPointer pManifest));
};

// An effects manager on the fixture's settings, with an optional test
// backend.
class BaseEffectTest : public TarvoTest {
  protected:
    BaseEffectTest();
    ~BaseEffectTest() override;

    void registerTestBackend();
    // With willAddToEngine the instantiator must be asked exactly once and
    // hands out a new mock processor.
    void registerTestEffect(EffectManifestPointer pManifest, bool willAddToEngine);

    // Declared before the manager because members are initialised in this order and the manager's
    // constructor takes this pointer. The fixture deletes it.
    ChannelHandleFactory* m_pChannelHandleFactory;
    // Null until registerTestBackend() runs; the fixture itself does not delete it.
    TestEffectBackend* m_pTestBackend;
    QScopedPointer<EffectsManager> m_pEffectsManager;
};
