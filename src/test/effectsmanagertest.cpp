/*
 * Registers an effect with the test backend, then looks up its manifest and instantiates it
 * through the manager by id alone.
 */
#include <gtest/gtest.h>

#include "effects/effect.h"
#include "effects/effectsmanager.h"
#include "test/baseeffecttest.h"

class EffectsManagerTest : public BaseEffectTest {
  protected:
    // Runs before each test body, which needs the backend for its registration.
    void SetUp() override {
        registerTestBackend();
    }
};

TEST_F(EffectsManagerTest, CanInstantiateEffectsFromBackend) {
    EffectManifestPointer pManifest(new EffectManifest());
    pManifest->setId("org.tarvo.test.effect");
    pManifest->setName("Test Effect");
    registerTestEffect(pManifest, false);

    EffectManifestPointer pFound = m_pEffectsManager->getEffectManifest(pManifest->id());
    EXPECT_FALSE(pFound.isNull());
    // The expectation above does not abort the test, so a null manifest must be kept from being
    // dereferenced.
    if (pFound) {
        EXPECT_STREQ(pManifest->name().toLocal8Bit().constData(),
                pFound->name().toLocal8Bit().constData());
    }

    EffectPointer pEffect = m_pEffectsManager->instantiateEffect(pManifest->id());
    EXPECT_FALSE(pEffect.isNull());
}
