/*
 * Pins down how control cells are registered under keys, shared between handles, tied to the
 * settings and given up. A handle looks its cell up when it is made, and the cell lives as long as
 * some handle holds it, so several tests depend on the order in which handles are made and
 * dropped. Persistent cells take their start value from the settings and write it back when they
 * die. MessageCapture collects the log where a refusal or a failed lookup has to be seen as a
 * message.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <thread>

#include "control/control.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

class ControlRegistryTest : public TarvoTest {
  protected:
    const ConfigKey m_key{"[Channel1]", "registry"};
};

TEST_F(ControlRegistryTest, PersistentControlWritesItsValueWhenItsCellDies) {
    const ConfigKey key("[Test]", "third");
    {
        // As the tests here use them, the arguments after the key include whether unchanged values
        // are dropped (first), whether the value is persistent (third) and the default (last).
        ControlObject control(key, true, false, true, 0.0);
        control.set(1.0 / 3.0);
        // A proxy keeps the cell alive beyond its creator; the value is
        // written only when the last holder goes.
        ControlProxy proxy(key);
        EXPECT_FALSE(config()->exists(key));
    }
    // The cell died at the end of the block and its value was stored as text. The text is shorter
    // than the double that was set, so a later start would not get exactly 1.0 / 3.0 back.
    EXPECT_QSTRING_EQ("0.333333", config()->getValueString(key));
}

TEST_F(ControlRegistryTest, PersistentControlStartsFromSettingsButResetsToDefault) {
    const ConfigKey key("[Test]", "stored");
    config()->setValue(key, QString("0.5"));
    ControlObject control(key, true, false, true, 0.25);
    EXPECT_DOUBLE_EQ(0.5, control.get());
    EXPECT_DOUBLE_EQ(0.25, control.defaultValue());
    // The stored 0.5 replaced only the start value. The default is still 0.25, and reset goes by
    // the default.
    control.reset();
    EXPECT_DOUBLE_EQ(0.25, control.get());
}

// Both sides at once: one thread swaps the settings of the controls while
// another makes and drops persistent controls. Each control starts from one
// of the two settings, never from a torn pointer.
TEST_F(ControlRegistryTest, SettingsSwapWhileControlsComeAndGo) {
    const ConfigKey key("[Test]", "swapped");
    config()->setValue(key, QString("0.5"));
    const UserSettingsPointer pOther(new UserSettings(QString()));
    pOther->setValue(key, QString("0.75"));
    std::atomic<int> started{0};
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        ++started;
        // Each thread counts itself in and spins until the count is 2, so neither loop can run
        // through before the other thread has started.
        while (started.load() < 2) {
        }
        for (int i = 0; !stop.load(); ++i) {
            ControlDoublePrivate::setUserConfig(i % 2 ? config() : pOther);
        }
    });
    ++started;
    while (started.load() < 2) {
    }
    int unexpected = 0;
    for (int i = 0; i < 2000; ++i) {
        // Its value goes back into whichever settings are installed when
        // it dies: only this thread touches the settings' contents.
        ControlObject control(key, true, false, true, 0.25);
        const double value = control.get();
        // A control that found no setting would start at 0.25 and be counted. Both settings are
        // exact in binary and in their short text form, so comparing with == holds even after many
        // trips through the settings.
        unexpected += (value == 0.5 || value == 0.75) ? 0 : 1;
        control.set(value);
    }
    stop.store(true);
    // Join before putting the fixture's settings back: a swap still to come could otherwise
    // install pOther again, which belongs to this test alone.
    swapper.join();
    ControlDoublePrivate::setUserConfig(config());
    EXPECT_EQ(0, unexpected);
}

// Without persistence neither direction is used: the control starts at 0.25 although 0.5 is
// stored, and its last value of 0.75 is not written back.
TEST_F(ControlRegistryTest, NonPersistentControlIgnoresSettings) {
    const ConfigKey key("[Test]", "notpersistent");
    config()->setValue(key, QString("0.5"));
    {
        ControlObject control(key, true, false, false, 0.25);
        EXPECT_DOUBLE_EQ(0.25, control.get());
        control.set(0.75);
    }
    EXPECT_QSTRING_EQ("0.5", config()->getValueString(key));
}

TEST_F(ControlRegistryTest, SecondCreationReplacesTheEntryAndOlderDeathKeepsIt) {
    auto pFirst = std::make_unique<ControlObject>(m_key);
    pFirst->set(1.0);
    auto pBefore = std::make_unique<ControlProxy>(m_key);

    std::unique_ptr<ControlObject> pSecond;
    {
        // A debug line: written only when the log level lets debug through.
        MessageCapture log;
        const ControlObject quiet(ConfigKey("[Channel1]", "quiet"));
        const ControlObject quietAgain(ConfigKey("[Channel1]", "quiet"));
        EXPECT_FALSE(log.contains("already created"));
        const LogLevelScope debugLevel(3);
        pSecond = std::make_unique<ControlObject>(m_key);
        EXPECT_EQ(1, log.countStartingWith("ControlObject \"[Channel1]\" \"registry\" already created"));
    }
    pSecond->set(2.0);
    ControlProxy after(m_key);

    // A proxy stays with the cell it found when it was made: pBefore still reads the first cell,
    // while after got the one now registered.
    EXPECT_DOUBLE_EQ(1.0, pBefore->get());
    EXPECT_DOUBLE_EQ(2.0, after.get());
    EXPECT_EQ(pSecond.get(), ControlObject::getControl(m_key));

    // The older cell dies while the newer one lives: the newer one must
    // stay registered under the key.
    pBefore.reset();
    // Both calls are unique_ptr's reset, which destroys the handle, not the control's reset to its
    // default. The proxy and the first control each held the old cell, so both have to go before
    // it can die.
    pFirst.reset();
    EXPECT_EQ(pSecond.get(), ControlObject::getControl(m_key));
    EXPECT_DOUBLE_EQ(2.0, ControlObject::get(m_key));
}

TEST_F(ControlRegistryTest, LookupOfMissingControlWarnsOnlyWhenAsked) {
    MessageCapture log;
    EXPECT_TRUE(ControlDoublePrivate::getControl(m_key, false).isNull());
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(ControlDoublePrivate::getControl(m_key, true).isNull());
    EXPECT_EQ(1, log.countStartingWith("ControlDoublePrivate::getControl returning NULL for ("));
    EXPECT_TRUE(ControlDoublePrivate::getControl(ConfigKey("", ""), true).isNull());
    EXPECT_EQ(1, log.count("for empty ConfigKey."));
}

TEST_F(ControlRegistryTest, AliasNamesTheSameCell) {
    const ConfigKey alias("[Alias]", "registry");
    ControlObject control(m_key);
    ControlDoublePrivate::insertAlias(alias, m_key);

    ControlProxy viaAlias(alias);
    viaAlias.set(0.5);
    EXPECT_DOUBLE_EQ(0.5, control.get());
    control.set(0.25);
    EXPECT_DOUBLE_EQ(0.25, viaAlias.get());
    // The aliases are mapped from original key to alias, so keys(alias) searches backwards.
    // value(0) gives an empty key if nothing is found, which fails the comparison without reading
    // out of range.
    EXPECT_EQ(m_key, ControlDoublePrivate::getControlAliases().keys(alias).value(0));

    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    // The cell is listed once for its own key and once for the alias, so code that walks this list
    // meets it twice.
    EXPECT_EQ(2, controls.count(ControlDoublePrivate::getControl(m_key)));
}

TEST_F(ControlRegistryTest, AliasOfMissingOrExpiredControlIsRefused) {
    MessageCapture log;
    ControlDoublePrivate::insertAlias(ConfigKey("[Alias]", "x"), m_key);
    EXPECT_EQ(1, log.countStartingWith(
                         "WARNING: ControlDoublePrivate::insertAlias called for null control "
                         "[Channel1],registry"));
    // The refused alias leaves no entry behind: looking it up gives null, like any unknown key.
    EXPECT_TRUE(ControlDoublePrivate::getControl(ConfigKey("[Alias]", "x"), false).isNull());
}

TEST_F(ControlRegistryTest, CreatorGoneProxiesStillWork) {
    auto pControl = std::make_unique<ControlObject>(m_key);
    ControlProxy proxy(m_key);
    pControl->set(4.0);
    pControl.reset();
    // The key no longer leads to a ControlObject, but the proxy still holds the cell, so reading
    // and writing by key go on working.
    EXPECT_EQ(nullptr, ControlObject::getControl(m_key));
    EXPECT_DOUBLE_EQ(4.0, proxy.get());
    proxy.set(5.0);
    EXPECT_DOUBLE_EQ(5.0, ControlObject::get(m_key));
}

TEST_F(ControlRegistryTest, ProxyMadeBeforeItsControlStaysEmpty) {
    ControlProxy early(m_key);
    ControlObject control(m_key);
    control.set(3.0);
    // The lookup happens once, in the proxy's constructor. A control created later under the same
    // key is not picked up, so the order of creation matters.
    EXPECT_DOUBLE_EQ(0.0, early.get());
    early.set(7.0);
    EXPECT_DOUBLE_EQ(3.0, control.get());
    QObject receiver;
    EXPECT_FALSE(early.connectValueChanged(&receiver, [](double) {}));
}

TEST_F(ControlRegistryTest, IgnoreNopsDropsUnchangedValues) {
    struct Case {
        bool ignoreNops;
        int expectedSignals;
    };
    for (const Case c : {Case{true, 1}, Case{false, 3}}) {
        SCOPED_TRACE(c.ignoreNops);
        ControlObject control(m_key, c.ignoreNops);
        QSignalSpy spy(&control, &ControlObject::valueChangedFromEngine);
        // The control starts at 0.0, so the first write is a real change in both cases. Only the
        // two repeats are dropped when ignoreNops is true, which gives 1 signal instead of 3.
        control.set(1.0);
        control.set(1.0);
        control.set(1.0);
        EXPECT_EQ(c.expectedSignals, spy.count());
    }
}

TEST_F(ControlRegistryTest, ChangeRequestReceiverDecides) {
    ControlObject control(m_key);
    ControlProxy proxy(m_key);
    QObject receiver;
    int changes = 0;
    ASSERT_TRUE(proxy.connectValueChanged(
            &receiver, [&changes](double) { ++changes; }, Qt::DirectConnection));

    QList<double> requests;
    ASSERT_TRUE(control.connectValueChangeRequest(
            &receiver, [&requests](double v) { requests.append(v); }, Qt::DirectConnection));
    // With a request receiver connected, set only hands over the value: the control stays at 0.0
    // until setAndConfirm stores it. The single change counted at the end shows that the request
    // itself notified nobody.
    proxy.set(0.5);
    EXPECT_DOUBLE_EQ(0.0, control.get());
    EXPECT_EQ(QList<double>{0.5}, requests);

    control.setAndConfirm(0.5);
    EXPECT_DOUBLE_EQ(0.5, control.get());
    EXPECT_EQ(1, changes);
}

TEST_F(ControlRegistryTest, ReadOnlyRefusesSetButNotSetAndConfirm) {
    ControlObject control(m_key);
    control.setReadOnly();
    ControlProxy proxy(m_key);
    MessageCapture log;
    proxy.set(1.0);
    control.set(2.0);
    ControlObject::set(m_key, 3.0);
    EXPECT_DOUBLE_EQ(0.0, control.get());
    // One message for each way of writing: through a proxy, through the owner and by key.
    EXPECT_EQ(3, log.count("is read-only. Ignoring set of value:"));
    control.setAndConfirm(4.0);
    EXPECT_DOUBLE_EQ(4.0, proxy.get());
}

TEST_F(ControlRegistryTest, NullKeyControlHasNoCell) {
    // Proxies that live with the process (the player info's) may keep cells
    // of earlier tests: only what this control adds counts.
    QList<QSharedPointer<ControlDoublePrivate>> before;
    // The list holds shared pointers, so these cells cannot die before the second listing and
    // upset the comparison of sizes.
    ControlDoublePrivate::getControls(&before);
    ControlObject control{ConfigKey()};
    control.set(1.0);
    EXPECT_DOUBLE_EQ(0.0, control.get());
    EXPECT_FALSE(control.connectValueChangeRequest(&control, SLOT(deleteLater())));
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    EXPECT_EQ(before.size(), controls.size());
    for (const QSharedPointer<ControlDoublePrivate>& pControl : controls) {
        EXPECT_FALSE(pControl->getKey().isEmpty());
        EXPECT_TRUE(before.contains(pControl));
    }
}

} // namespace
