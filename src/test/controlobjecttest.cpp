/*
 * Controls are checked as holders of a value, as entries found by key or alias, and as values
 * restored from the settings. The fixture owns two controls, and each can be found only while its
 * object lives. A persistent control takes its starting value when it is constructed, so those
 * tests prepare the settings first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control/control.h"
#include "control/controlobject.h"
#include "test/tarvotest.h"

namespace {

class ControlObjectTest : public TarvoTest {
  protected:
    void SetUp() override {
        ck1 = ConfigKey("[Channel1]", "co1");
        ck2 = ConfigKey("[Channel1]", "co2");
        co1 = std::make_unique<ControlObject>(ck1);
        co2 = std::make_unique<ControlObject>(ck2);
    }

    ConfigKey ck1;
    ConfigKey ck2;
    std::unique_ptr<ControlObject> co1;
    std::unique_ptr<ControlObject> co2;
};

const ConfigKey kPersistKey("[Test]", "persist");

TEST_F(ControlObjectTest, SetGet) {
    co1->set(1.0);
    EXPECT_DOUBLE_EQ(1.0, co1->get());
    co2->set(2.0);
    EXPECT_DOUBLE_EQ(2.0, co2->get());
}

// The lookup gives the very object that was created, not a copy. Destroying it must also remove
// its entry, or the lookup would return a dangling pointer.
TEST_F(ControlObjectTest, getControl) {
    EXPECT_EQ(co1.get(), ControlObject::getControl(ck1));
    EXPECT_EQ(co2.get(), ControlObject::getControl(ck2));
    co2.reset();
    EXPECT_EQ(nullptr, ControlObject::getControl(ck2));
}

TEST_F(ControlObjectTest, AliasRetrieval) {
    const ConfigKey key("[Microphone1]", "volume");
    const ConfigKey alias("[Microphone]", "volume");
    auto pControl = std::make_unique<ControlObject>(key);
    // The control already exists under its own key when the alias is added; both keys then lead to
    // the same object.
    ControlDoublePrivate::insertAlias(alias, key);
    EXPECT_EQ(pControl.get(), ControlObject::getControl(alias));
}

TEST_F(ControlObjectTest, Persistence_NotPresent) {
    ASSERT_FALSE(m_pConfig->exists(kPersistKey));
    ControlObject persistent(kPersistKey, true, false, true, 3.0);
    EXPECT_DOUBLE_EQ(3.0, persistent.get());
}

// Text that is no number falls back to the default 3.0, the last argument, as a missing entry
// does.
TEST_F(ControlObjectTest, Persistence_InvalidValue) {
    m_pConfig->set(kPersistKey, ConfigValue(QString("NotANumber")));
    saveAndReloadSettings();
    ControlObject persistent(kPersistKey, true, false, true, 3.0);
    EXPECT_DOUBLE_EQ(3.0, persistent.get());
}

TEST_F(ControlObjectTest, Persistence_EmptyValue) {
    m_pConfig->set(kPersistKey, ConfigValue(QString("")));
    saveAndReloadSettings();
    ControlObject persistent(kPersistKey, true, false, true, 3.0);
    EXPECT_DOUBLE_EQ(3.0, persistent.get());
}

TEST_F(ControlObjectTest, Persistence_ValidValue) {
    m_pConfig->set(kPersistKey, ConfigValue(QString("5")));
    saveAndReloadSettings();
    // The stored 5 differs from the default 3.0, so the check shows which of them was used.
    ControlObject persistent(kPersistKey, true, false, true, 3.0);
    EXPECT_DOUBLE_EQ(5.0, persistent.get());
}

} // namespace
