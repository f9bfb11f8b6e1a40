/*
 * Exercises vinyl control from stored settings and control objects through a manager down to a
 * processor and its decoders. Where a test needs a manager, it is built inside the test body,
 * after the controls it works on exist, and results are read back from those controls, a signal
 * spy or the manager's processor. The processor's deck toggle is tested apart from the manager,
 * with fake decoders whose state is a plain flag. Decks are counted from zero in toggle calls and
 * enable signals but from one in group names and settings keys, so index 3 is "[Channel4]".
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <QThread>

#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "engine/vinylcontrolcontrol.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "vinylcontrol/vinylcontrol.h"
#include "vinylcontrol/vinylcontrolmanager.h"
#include "vinylcontrol/vinylcontrolprocessor.h"
#include "vinylcontrol/vinylsignalquality.h"

namespace {

// Two more than the four vinyl inputs the manager supports, so that decks at indexes 4 and 5 can
// show that they are left alone.
constexpr int kDecks = 6;

// The controls are fixture members and the manager is a local of each test, so the controls exist
// before the manager and outlive it.
class VinylControlManagerTest : public TarvoTest {
  protected:
    VinylControlManagerTest()
            : m_numDecks(ConfigKey("[Master]", "num_decks")) {
        for (int i = 0; i < kDecks; ++i) {
            const QString group = QString("[Channel%1]").arg(i + 1);
            for (const char* item :
                    {"vinylcontrol_enabled", "vinylcontrol_mode", "vinylcontrol_cueing"}) {
                m_controls.push_back(std::make_unique<ControlObject>(ConfigKey(group, item)));
                // Not yet restored: a value the settings never give.
                m_controls.back()->set(-7);
            }
        }
    }

    // Takes a zero-based deck: value(2, ...) reads the control of "[Channel3]".
    static double value(int deck, const char* item) {
        return ControlObject::get(ConfigKey(QString("[Channel%1]").arg(deck + 1), item));
    }

    ControlObject m_numDecks;
    std::vector<std::unique_ptr<ControlObject>> m_controls;
};

TEST_F(VinylControlManagerTest, DeckIndexForGroup) {
    struct Case {
        const char* group;
        int index;
    };
    // Index 11 shows that parsing a name is not bound by the four vinyl inputs. The rejected names
    // cover zero, a leading zero, another kind of group, text before or after the name, a missing
    // number and a number too large for a 32-bit int.
    for (const Case c : {Case{"[Channel1]", 0}, Case{"[Channel2]", 1}, Case{"[Channel12]", 11},
                 Case{"[Channel0]", -1}, Case{"[Channel02]", -1}, Case{"[Sampler1]", -1},
                 Case{"[Channel1]x", -1}, Case{"x[Channel1]", -1}, Case{"[Channel]", -1},
                 Case{"[Channel99999999999]", -1}}) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(c.index, VinylControlManager::deckIndexForGroup(c.group));
    }
}

TEST_F(VinylControlManagerTest, NewDecksTakeModeAndCueingFromTheSettings) {
    // Set before the manager is built, because the count at construction decides which decks are
    // configured at once.
    m_numDecks.set(2);
    config()->setValue(ConfigKey("[VinylControl]", "mode_ch3"), 2);
    config()->setValue(ConfigKey("[VinylControl]", "cueing_ch3"), 1);
    // Decks present at construction are configured at once.
    VinylControlManager manager(nullptr, config());
    // Nothing is stored for deck 1, so these are the defaults: mode 1 and cueing 0. Deck 3 has
    // stored values but is not counted yet, so it keeps -7.
    EXPECT_EQ(1, value(0, "vinylcontrol_mode"));
    EXPECT_EQ(0, value(0, "vinylcontrol_cueing"));
    EXPECT_EQ(-7, value(2, "vinylcontrol_mode"));

    MessageCapture capture;
    // Going from 2 to 6 adds two decks with vinyl control and two without; the warning still comes
    // once, not once per extra deck.
    m_numDecks.set(kDecks);
    EXPECT_EQ(1, capture.count("Number of decks increased to 6, but Tarvo only supports 4 "
                               "vinyl inputs.  Decks above the maximum will not have  vinyl "
                               "control"));
    EXPECT_EQ(2, value(2, "vinylcontrol_mode"));
    EXPECT_EQ(1, value(2, "vinylcontrol_cueing"));
    EXPECT_EQ(1, value(3, "vinylcontrol_mode"));
    // Decks above four get no vinyl control.
    EXPECT_EQ(-7, value(4, "vinylcontrol_mode"));
    EXPECT_EQ(-7, value(5, "vinylcontrol_cueing"));

    // A change of deck 1's settings is not re-applied: the count only grows.
    ControlObject::set(ConfigKey("[Channel1]", "vinylcontrol_mode"), 0);
    // Six decks were already seen, so going down to 1 and up to 3 configures nothing. Configuring
    // deck 1 again would replace the 0 with the default 1.
    m_numDecks.set(1);
    m_numDecks.set(3);
    EXPECT_EQ(0, value(0, "vinylcontrol_mode"));
}

TEST_F(VinylControlManagerTest, EnableChangesAndToggling) {
    m_numDecks.set(kDecks);
    VinylControlManager manager(nullptr, config());
    QSignalSpy enabled(&manager, &VinylControlManager::vinylControlDeckEnabled);

    manager.toggleVinylControl(1);
    EXPECT_EQ(1, value(1, "vinylcontrol_enabled"));
    manager.toggleVinylControl(1);
    EXPECT_EQ(0, value(1, "vinylcontrol_enabled"));

    // Changes from elsewhere (the deck's button, a controller) are
    // reported with the deck's index.
    ControlObject::set(ConfigKey("[Channel4]", "vinylcontrol_enabled"), 1);
    // A fractional value counts as enabled: 0.5 is reported as true.
    ControlObject::set(ConfigKey("[Channel2]", "vinylcontrol_enabled"), 0.5);
    ControlObject::set(ConfigKey("[Channel4]", "vinylcontrol_enabled"), 0);
    // Only the three direct changes are counted. The two toggles before them went through the
    // manager and were not reported.
    ASSERT_EQ(3, enabled.count());
    EXPECT_EQ(QVariantList({3, true}), enabled.at(0));
    EXPECT_EQ(QVariantList({1, true}), enabled.at(1));
    EXPECT_EQ(QVariantList({3, false}), enabled.at(2));
    // A deck enabled elsewhere is switched off by the toggle.
    manager.toggleVinylControl(1);
    EXPECT_EQ(0, value(1, "vinylcontrol_enabled"));

    // Decks without vinyl control and invalid indexes are ignored.
    for (int deck : {-1, 4, 5, 100}) {
        // Indexes 4 and 5 have controls in this fixture, so a missing range check would show up as
        // a changed -7.
        manager.toggleVinylControl(deck);
    }
    EXPECT_EQ(-7, value(4, "vinylcontrol_enabled"));
    ControlObject::set(ConfigKey("[Channel5]", "vinylcontrol_enabled"), 1);
    EXPECT_EQ(3, enabled.count());
}

// For tests outside VinylControlManagerTest; inside that fixture its static member of the same
// name hides this function.
double value(const char* group, const char* item) {
    return ControlObject::get(ConfigKey(group, item));
}

// The decks' own vinyl controls take the restored settings.
class VinylControlManagerDeckTest : public TarvoTest {};

TEST_F(VinylControlManagerDeckTest, DeckVinylControlsTakeTheSettings) {
    ControlObject numDecks(ConfigKey("[Master]", "num_decks"));
    VinylControlControl deck1("[Channel1]", config());
    VinylControlControl deck2("[Channel2]", config());
    config()->setValue(ConfigKey("[VinylControl]", "mode_ch1"), 2);
    config()->setValue(ConfigKey("[VinylControl]", "cueing_ch1"), 2);
    VinylControlManager manager(nullptr, config());
    // The count is set after the manager exists, so the settings reach the decks through the
    // change of the count and not through the constructor.
    numDecks.set(2);
    EXPECT_EQ(VinylControlControl::MODE_CONSTANT, value("[Channel1]", "vinylcontrol_mode"));
    EXPECT_EQ(VinylControlControl::CUEING_HOT_CUES, value("[Channel1]", "vinylcontrol_cueing"));
    EXPECT_EQ(VinylControlControl::MODE_RELATIVE, value("[Channel2]", "vinylcontrol_mode"));
    EXPECT_EQ(VinylControlControl::CUEING_OFF, value("[Channel2]", "vinylcontrol_cueing"));
    // Restoring mode and cueing does not switch vinyl control on; that takes the toggle.
    EXPECT_FALSE(deck1.isEnabled());
    manager.toggleVinylControl(0);
    EXPECT_TRUE(deck1.isEnabled());
}

class CountingListener : public VinylSignalQualityListener {
  public:
    // Keeps each report's deck in order of arrival, so a report delivered twice would show as {2,
    // 2}.
    void onVinylSignalQualityUpdate(const VinylSignalQualityReport& report) override {
        m_decks.append(report.deck);
    }
    QList<int> m_decks;
};

TEST_F(VinylControlManagerTest, SignalQualityTimerRunsWhileListenersAreRegistered) {
    VinylControlManager manager(nullptr, config());
    VinylControlProcessor* pProcessor = manager.processor();
    CountingListener first;
    CountingListener second;
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());
    EXPECT_FALSE(pProcessor->isSignalQualityReporting());

    manager.addSignalQualityListener(&first);
    manager.addSignalQualityListener(&second);
    EXPECT_TRUE(manager.isSignalQualityTimerRunning());
    EXPECT_TRUE(pProcessor->isSignalQualityReporting());

    pProcessor->reportSignalQuality({2, 0.5f});
    // Delivery needs the event loop, which this macro runs for up to two seconds. The second
    // listener is then checked without waiting, so both must be served in the same pass.
    QTRY_COMPARE_WITH_TIMEOUT(first.m_decks, QList<int>({2}), 2000);
    EXPECT_EQ(QList<int>({2}), second.m_decks);

    manager.removeSignalQualityListener(&first);
    EXPECT_TRUE(manager.isSignalQualityTimerRunning());
    // Removing the last listener stops the timer and the reporting. Both are removed before the
    // test ends, as they are declared after the manager and destroyed before it.
    manager.removeSignalQualityListener(&second);
    EXPECT_FALSE(manager.isSignalQualityTimerRunning());
    EXPECT_FALSE(pProcessor->isSignalQualityReporting());
    // Without listeners reports are not kept.
    pProcessor->reportSignalQuality({1, 0.5f});
    EXPECT_TRUE(pProcessor->takeSignalQualityReports().isEmpty());
}

TEST_F(VinylControlManagerTest, ReloadRequestReachesTheProcessorOnce) {
    VinylControlManager manager(nullptr, config());
    EXPECT_FALSE(manager.processor()->takeReloadRequest());
    manager.requestReloadConfig();
    EXPECT_TRUE(manager.processor()->takeReloadRequest());
    // Taking a request clears it, so one request causes one reload.
    EXPECT_FALSE(manager.processor()->takeReloadRequest());

    // A waiting thread is woken by the request.
    std::thread waiter([&manager] {
        EXPECT_TRUE(manager.processor()->takeReloadRequest(10000));
    });
    // Gives the thread time to start waiting. If it is late, the request stays pending, as shown
    // above, and the call still returns true.
    QThread::msleep(20);
    manager.requestReloadConfig();
    // Must come before the end of the test: the thread uses the manager by reference, and
    // destroying a joinable std::thread ends the process.
    waiter.join();
}

class FakeDecoder : public VinylControl {
  public:
    bool isEnabled() const override {
        return m_enabled;
    }
    void toggleVinylControl(bool enable) override {
        m_enabled = enable;
    }
    bool m_enabled = false;
};

class VinylControlProcessorTest : public TarvoTest {
  protected:
    // Decoders at the places; returns them in place order (null for gaps).
    std::vector<FakeDecoder*> setDecoders(const std::vector<bool>& present) {
        std::vector<FakeDecoder*> decoders;
        for (size_t i = 0; i < present.size(); ++i) {
            if (present[i]) {
                auto pDecoder = std::make_unique<FakeDecoder>();
                // The processor takes ownership below; this raw pointer is only borrowed and must
                // not be used once the place gets another decoder.
                decoders.push_back(pDecoder.get());
                m_processor.setDecoder(static_cast<int>(i), std::move(pDecoder));
            } else {
                decoders.push_back(nullptr);
                // Null is set explicitly, so that a decoder from an earlier call does not stay in
                // a place meant to be a gap.
                m_processor.setDecoder(static_cast<int>(i), nullptr);
            }
        }
        return decoders;
    }

    // Calls the slot by name. The direct connection runs it before returning, so states can be
    // checked right away; the assertion fails if no slot matches the name and the double argument.
    void toggle(double value = 1.0) {
        ASSERT_TRUE(QMetaObject::invokeMethod(
                &m_processor, "toggleDeck", Qt::DirectConnection, Q_ARG(double, value)));
    }

    static std::vector<bool> enabledStates(const std::vector<FakeDecoder*>& decoders) {
        std::vector<bool> states;
        for (const FakeDecoder* pDecoder : decoders) {
            // A gap counts as not enabled, which keeps the result aligned with the places.
            states.push_back(pDecoder && pDecoder->m_enabled);
        }
        return states;
    }

    VinylControlProcessor m_processor;
};

TEST_F(VinylControlProcessorTest, ToggleMovesToTheNextDecoder) {
    const auto decoders = setDecoders({true, false, true});
    decoders[0]->m_enabled = true;
    toggle();
    // From place 0 the toggle skips the gap at 1 and enables 2; the next one wraps from 2 back to
    // 0.
    EXPECT_EQ(std::vector<bool>({false, false, true}), enabledStates(decoders));
    toggle();
    EXPECT_EQ(std::vector<bool>({true, false, false}), enabledStates(decoders));
    // A release does nothing.
    toggle(0.0);
    EXPECT_EQ(std::vector<bool>({true, false, false}), enabledStates(decoders));
}

TEST_F(VinylControlProcessorTest, ToggleEdgeCases) {
    {
        SCOPED_TRACE("none enabled: the first decoder");
        // Each block fills all three places of the shared processor with new, disabled decoders,
        // so no state carries over from the block before.
        const auto decoders = setDecoders({false, true, true});
        toggle();
        EXPECT_EQ(std::vector<bool>({false, true, false}), enabledStates(decoders));
    }
    {
        SCOPED_TRACE("two enabled: unchanged");
        const auto decoders = setDecoders({true, true, true});
        decoders[0]->m_enabled = true;
        decoders[2]->m_enabled = true;
        // With places 0 and 2 both enabled there is no single decoder to move on from, and neither
        // flag changes.
        toggle();
        EXPECT_EQ(std::vector<bool>({true, false, true}), enabledStates(decoders));
    }
    {
        SCOPED_TRACE("the only decoder stays");
        const auto decoders = setDecoders({false, true, false});
        decoders[1]->m_enabled = true;
        toggle();
        EXPECT_EQ(std::vector<bool>({false, true, false}), enabledStates(decoders));
    }
}

} // namespace
