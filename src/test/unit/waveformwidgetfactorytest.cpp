/*
 * Drives the waveform widget factory through real viewers and compares three places: the factory's
 * getters, the stored [Waveform] settings and the widgets inside the viewers. Every test calls
 * createFactory() before addViewer(), because registration goes through the factory pointer that
 * createFactory() sets. Settings meant to count at start-up are written to config() before that
 * call. Frames come from renderCycle() or a hand-emitted vsyncSwap, and signal spies and paint
 * counters then show what the factory did with them. A type change replaces the widgets, so tests
 * fetch them again through widgetOf() afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "skin/skincontext.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/waveformfactoryscope.h"
#include "test/unit/waveformrenderfixture.h"
#include "util/cmdlineargs.h"
#include "waveform/vsyncthread.h"
#include "waveform/waveformwidgetfactory.h"
#include "waveform/widgets/waveformwidgetabstract.h"
#include "widget/wwaveformviewer.h"

namespace {

// Tests pick decks by index from here. The fixture constructor makes a zoom control for each entry
// but adds decks by hand, so a new entry needs its own addDeck() call there.
const QString kGroups[] = {
        QStringLiteral("[Channel1]"), QStringLiteral("[Channel2]"), QStringLiteral("[Channel3]")};

// Returns the raw stored text, so a test can check how a number was written, such as "0.123457".
// An item that was never written gives a null string, which the visual gain test relies on.
QString waveformSetting(const UserSettingsPointer& pConfig, const char* item) {
    return pConfig->getValueString(ConfigKey(QStringLiteral("[Waveform]"), item));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // Counting starts here. Paints still pending from show() would be counted too, so tests run
    // processEvents() before they create a counter.
    explicit PaintCounter(QWidget* pWidget) {
        pWidget->installEventFilter(this);
    }
    int m_paints = 0;

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        Q_UNUSED(pObject);
        if (pEvent->type() == QEvent::Paint) {
            ++m_paints;
        }
        // Returning false passes the event on to the widget; true would swallow the paint that is
        // being counted.
        return false;
    }
};

// Switches the command line's safe mode on for its lifetime.
class SafeModeScope {
  public:
    SafeModeScope() {
        // The first entry stands for the program name, as in a real argument list, and the option
        // follows it.
        CommandLineArgs::instance().parse({QStringLiteral("tarvo"), QStringLiteral("--safeMode")});
    }
    ~SafeModeScope() {
        // The command line object is shared by the whole process, so a plain list is parsed again
        // to keep the option out of later tests.
        CommandLineArgs::instance().parse({QStringLiteral("tarvo")});
    }
};

// The process-wide factory on the test's settings, with real viewers on
// real decks in a window on the (offscreen) screen. Its vertical-sync
// thread is stopped: the tests emit the render and swap signals
// themselves, as the thread would.
class WaveformWidgetFactoryTest : public WaveformRenderFixture {
  protected:
    WaveformWidgetFactoryTest()
            : m_skinContext(config(), QStringLiteral("skin.xml")) {
        addDeck(kGroups[1]);
        addDeck(kGroups[2]);
        // The players own the zoom, the viewers follow it.
        for (const QString& group : kGroups) {
            // Created before any viewer exists, so that a viewer finds its deck's zoom control
            // when it is built.
            m_zoomControls.push_back(std::make_unique<ControlObject>(
                    ConfigKey(group, QStringLiteral("waveform_zoom"))));
        }
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a
        // constructor does not allow. The bare element carries no skin settings.
        EXPECT_TRUE(m_document.setContent(QStringLiteral("<Visual></Visual>")));
        m_window.resize(400, 300);
    }

    ~WaveformWidgetFactoryTest() override {
        // The factory goes while the viewers registered with it still exist, then the viewers,
        // then the controls they follow. The viewers must also go before m_window: as its children
        // they would be deleted by it while the unique_ptrs still own them. The order of the
        // member declarations gives the same sequence.
        m_pFactoryScope.reset();
        m_viewers.clear();
        m_zoomControls.clear();
    }

    // Builds the factory on the settings as they stand now, so a test writes start-up values
    // first. Call it once per test: on a second call the new scope would be constructed before the
    // old one is released.
    WaveformWidgetFactory* createFactory() {
        m_pFactoryScope = std::make_unique<WaveformFactoryScope>(config());
        m_pFactory = m_pFactoryScope->get();
        return m_pFactory;
    }

    // A viewer of the group, registered with the factory.
    WWaveformViewer* addViewer(const QString& group) {
        // The viewer has a Qt parent and a unique_ptr owner. That works as long as the unique_ptr
        // deletes first, since a dying child takes itself off its parent's list.
        auto pViewer = std::make_unique<WWaveformViewer>(group, config(), &m_window);
        // Viewers are stacked 60 pixels apart: the third one, with two already in the list, starts
        // at y = 120. The 400 by 60 size is checked again after a type change.
        pViewer->setGeometry(0, static_cast<int>(m_viewers.size()) * 60, 400, 60);
        m_pFactory->setWaveformWidget(pViewer.get(), m_document.documentElement(), m_skinContext);
        m_viewers.push_back(std::move(pViewer));
        // The plain pointer stays valid when later viewers are added: a growing vector moves the
        // unique_ptrs, not the viewers they point to.
        return m_viewers.back().get();
    }

    // Reads the deck's control and not the widget, so that tests can check that both hold the same
    // zoom.
    static double zoomControl(const WWaveformViewer* pViewer) {
        return ControlObject::get(ConfigKey(pViewer->getGroup(), QStringLiteral("waveform_zoom")));
    }

    // Null when the viewer holds no widget. Do not keep the result across a type change or a new
    // registration, as both delete the old widget and build another.
    static WaveformWidgetAbstract* widgetOf(const WWaveformViewer* pViewer) {
        return dynamic_cast<WaveformWidgetAbstract*>(pViewer->getWaveformWidget());
    }

    // Tests read their counters right after this call, so the slots have to run inside the emit;
    // with a queued connection the counts would still be at their old values.
    void renderCycle() {
        emit m_pFactory->getVSyncThread()->vsyncRender();
    }

    // The index of the handle of that type; fails when none offers it.
    int handleOf(WaveformWidgetType::Type type) const {
        const int index = m_pFactory->findHandleIndexFromType(type);
        // A missing type does not end the test here. The index -1 goes back to the caller, where
        // setWidgetTypeFromHandle() refuses it and the caller's ASSERT_TRUE stops the test.
        EXPECT_GE(index, 0) << "no handle of type " << type;
        return index;
    }

    // Declared first and so destroyed last, after the viewers that follow these controls.
    std::vector<std::unique_ptr<ControlObject>> m_zoomControls;
    QDomDocument m_document;
    SkinContext m_skinContext;
    QWidget m_window;
    std::vector<std::unique_ptr<WWaveformViewer>> m_viewers;
    std::unique_ptr<WaveformFactoryScope> m_pFactoryScope;
    // Not an owner: m_pFactoryScope is. Null until createFactory() has run, and not to be used
    // once the scope is reset.
    WaveformWidgetFactory* m_pFactory = nullptr;
};

// The rate is held between 1 and 120, and the interval is a million microseconds divided by it,
// rounded down: 1000000 / 120 gives 8333 and 1000000 / 60 gives 16666.
TEST_F(WaveformWidgetFactoryTest, FrameRateIsClampedAndPacesTheThread) {
    createFactory();
    struct Case {
        int frameRate;
        int stored;
        int intervalMicros;
    };
    for (const Case c : {Case{0, 1, 1000000},
                 Case{-5, 1, 1000000},
                 Case{500, 120, 8333},
                 Case{120, 120, 8333},
                 Case{60, 60, 16666}}) {
        m_pFactory->setFrameRate(c.frameRate);
        EXPECT_EQ(c.stored, m_pFactory->getFrameRate()) << c.frameRate;
        EXPECT_EQ(c.intervalMicros, m_pFactory->getVSyncThread()->getSyncIntervalMicros())
                << c.frameRate;
        // The setting holds the clamped rate, not the requested one: asking for 500 stores "120".
        EXPECT_EQ(QString::number(c.stored), waveformSetting(config(), "FrameRate"))
                << c.frameRate;
    }
}

// Zooms outside 1 to 10 move to the nearer end, so 0 becomes 1 and 11 becomes 10. Getter, setting
// and the widgets already registered agree on the clamped value.
TEST_F(WaveformWidgetFactoryTest, DefaultZoomIsClampedAndGivenToEveryViewer) {
    createFactory();
    WWaveformViewer* pFirst = addViewer(kGroups[0]);
    WWaveformViewer* pSecond = addViewer(kGroups[1]);
    struct Case {
        int zoom;
        int stored;
    };
    for (const Case c : {Case{0, 1}, Case{11, 10}, Case{4, 4}}) {
        m_pFactory->setDefaultZoom(c.zoom);
        EXPECT_EQ(c.stored, m_pFactory->getDefaultZoom()) << c.zoom;
        EXPECT_EQ(QString::number(c.stored), waveformSetting(config(), "DefaultZoom")) << c.zoom;
        EXPECT_EQ(c.stored, widgetOf(pFirst)->getZoomFactor()) << c.zoom;
        EXPECT_EQ(c.stored, widgetOf(pSecond)->getZoomFactor()) << c.zoom;
    }
}

TEST_F(WaveformWidgetFactoryTest, PlayMarkerPositionIsStoredAsGivenButWidgetsGetItClamped) {
    createFactory();
    WWaveformViewer* pViewer = addViewer(kGroups[0]);
    struct Case {
        double position;
        const char* stored;
        double shown;
    };
    // Unlike frame rate and zoom, the position is clamped only on its way to the widget. For 1.5
    // the getter and the setting keep 1.5 while the widget shows 1.0.
    for (const Case c : {Case{1.5, "1.5", 1.0}, Case{-0.2, "-0.2", 0.0}, Case{0.3, "0.3", 0.3}}) {
        m_pFactory->setPlayMarkerPosition(c.position);
        EXPECT_EQ(c.position, m_pFactory->getPlayMarkerPosition());
        EXPECT_EQ(QString::fromLatin1(c.stored), waveformSetting(config(), "PlayMarkerPosition"));
        EXPECT_DOUBLE_EQ(c.shown, widgetOf(pViewer)->getPlayMarkerPosition()) << c.position;
    }
    // A viewer registered later gets the clamped stored position as well.
    m_pFactory->setPlayMarkerPosition(1.5);
    EXPECT_DOUBLE_EQ(1.0, widgetOf(addViewer(kGroups[1]))->getPlayMarkerPosition());
}

// A refused index is not a no-op: the call returns false, yet the factory switches to the empty
// type and stores that.
TEST_F(WaveformWidgetFactoryTest, InvalidHandlesSelectTheEmptyType) {
    createFactory();
    const int count = m_pFactory->getAvailableTypes().size();
    // One index below the range, the first one past its end, and one well beyond.
    for (const int index : {-1, count, count + 7}) {
        // Back to a real type each round; otherwise the empty type left by the previous index
        // would satisfy the checks below by itself.
        ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::RGBWaveform)));
        ASSERT_EQ(WaveformWidgetType::RGBWaveform, m_pFactory->getType());
        EXPECT_FALSE(m_pFactory->setWidgetTypeFromHandle(index)) << index;
        EXPECT_EQ(WaveformWidgetType::EmptyWaveform, m_pFactory->getType()) << index;
        EXPECT_EQ(QStringLiteral("0"), waveformSetting(config(), "WaveformType")) << index;
    }
}

TEST_F(WaveformWidgetFactoryTest, TypesNoHandleOffersAreRefused) {
    createFactory();
    ASSERT_TRUE(m_pFactory->setWidgetType(WaveformWidgetType::HSVWaveform));
    // The setting is the type's number as text: 8 for HSV here, 0 for the empty type further down.
    EXPECT_EQ(QStringLiteral("8"), waveformSetting(config(), "WaveformType"));
    // Type 1 names no widget and the count names no type.
    for (const auto type : {static_cast<WaveformWidgetType::Type>(1),
                 WaveformWidgetType::Count_WaveformwidgetType}) {
        // Same reset as in the handle test, so that each refusal is seen to change the type.
        ASSERT_TRUE(m_pFactory->setWidgetType(WaveformWidgetType::HSVWaveform));
        EXPECT_FALSE(m_pFactory->setWidgetType(type)) << type;
        EXPECT_EQ(WaveformWidgetType::EmptyWaveform, m_pFactory->getType()) << type;
        EXPECT_EQ(QStringLiteral("0"), waveformSetting(config(), "WaveformType")) << type;
    }
}

// The first viewer is the one registered first, and its zoom wins whenever the sync setting is
// written, even when it is switched off.
TEST_F(WaveformWidgetFactoryTest, ZoomSyncGivesEveryViewerTheFirstOnesZoom) {
    createFactory();
    WWaveformViewer* pViewers[] = {
            addViewer(kGroups[0]), addViewer(kGroups[1]), addViewer(kGroups[2])};
    // Three different zooms, so that a 3 found everywhere afterwards can only have come from the
    // first viewer.
    const int zooms[] = {3, 5, 8};
    for (int i = 0; i < 3; ++i) {
        pViewers[i]->setZoom(zooms[i]);
        ASSERT_EQ(zooms[i], widgetOf(pViewers[i])->getZoomFactor());
    }

    // Switched off or on, the first viewer's zoom goes to the others.
    m_pFactory->setZoomSync(false);
    EXPECT_EQ(QStringLiteral("0"), waveformSetting(config(), "ZoomSynchronization"));
    for (WWaveformViewer* pViewer : pViewers) {
        EXPECT_EQ(3, widgetOf(pViewer)->getZoomFactor());
        EXPECT_EQ(3, zoomControl(pViewer));
    }

    // Off, a change of a deck's zoom stays its own; on, it spreads.
    ControlObject::set(ConfigKey(kGroups[2], QStringLiteral("waveform_zoom")), 8);
    EXPECT_EQ(8, widgetOf(pViewers[2])->getZoomFactor());
    EXPECT_EQ(3, widgetOf(pViewers[0])->getZoomFactor());
    EXPECT_EQ(3, widgetOf(pViewers[1])->getZoomFactor());

    // Deck 3 stands at 8 while the others are at 3. The change to 6 then comes from the second
    // deck, which shows that with sync on the source need not be the first viewer.
    m_pFactory->setZoomSync(true);
    ControlObject::set(ConfigKey(kGroups[1], QStringLiteral("waveform_zoom")), 6);
    for (WWaveformViewer* pViewer : pViewers) {
        EXPECT_EQ(6, widgetOf(pViewer)->getZoomFactor());
        EXPECT_EQ(6, zoomControl(pViewer));
    }
}

TEST_F(WaveformWidgetFactoryTest, RegisteringAViewerAgainReplacesItsWidgetInPlace) {
    createFactory();
    WWaveformViewer* pFirst = addViewer(kGroups[0]);
    WWaveformViewer* pSecond = addViewer(kGroups[1]);
    // A QPointer turns null when its widget is deleted, which a plain pointer could not show.
    const QPointer<QWidget> pOldWidget = widgetOf(pFirst)->getWidget();

    m_pFactory->setWaveformWidget(pFirst, m_document.documentElement(), m_skinContext);

    // No event loop has run since the call, so the old widget was deleted at once and not through
    // a deferred delete.
    EXPECT_TRUE(pOldWidget.isNull());
    // Registering again must reuse the entry. A third one would leave the viewer listed twice and
    // shift the order that zoom sync depends on.
    ASSERT_EQ(2, m_pFactory->getRegisteredViewerCount());
    const auto& entries = m_pFactory->getRegisteredViewers();
    EXPECT_EQ(pFirst, entries[0].m_pViewer);
    EXPECT_EQ(pSecond, entries[1].m_pViewer);
    ASSERT_NE(nullptr, entries[0].m_pWidget);
    EXPECT_EQ(entries[0].m_pWidget, widgetOf(pFirst));
    EXPECT_EQ(pFirst, entries[0].m_pWidget->getWidget()->parentWidget());
}

TEST_F(WaveformWidgetFactoryTest, SafeModeGivesEveryViewerTheEmptyWidget) {
    // A real type is stored and confirmed first, so the empty widgets below can only be due to
    // safe mode.
    config()->setValue(ConfigKey(QStringLiteral("[Waveform]"), QStringLiteral("WaveformType")),
            static_cast<int>(WaveformWidgetType::RGBWaveform));
    createFactory();
    ASSERT_EQ(WaveformWidgetType::RGBWaveform, m_pFactory->getType());
    // Switched on after the factory is built and before the viewers come, so safe mode has to be
    // looked up when a widget is created.
    SafeModeScope safeMode;

    WWaveformViewer* pFirst = addViewer(kGroups[0]);
    WWaveformViewer* pSecond = addViewer(kGroups[1]);
    EXPECT_EQ(WaveformWidgetType::EmptyWaveform, widgetOf(pFirst)->getType());
    EXPECT_EQ(WaveformWidgetType::EmptyWaveform, widgetOf(pSecond)->getType());

    // The change itself succeeds, but the rebuilt widgets are still empty ones: safe mode decides
    // what is built, not which handle is accepted.
    ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(
            handleOf(WaveformWidgetType::SoftwareWaveform)));
    EXPECT_EQ(WaveformWidgetType::EmptyWaveform, widgetOf(pFirst)->getType());
    EXPECT_EQ(WaveformWidgetType::EmptyWaveform, widgetOf(pSecond)->getType());
}

TEST_F(WaveformWidgetFactoryTest, ARenderCycleDuringATypeChangePaintsNothing) {
    createFactory();
    WWaveformViewer* pViewer = addViewer(kGroups[0]);
    m_window.show();
    QSignalSpy spinnies(m_pFactory, &WaveformWidgetFactory::renderSpinnies);
    QSignalSpy ticks(m_pFactory, &WaveformWidgetFactory::waveformUpdateTick);
    ControlProxy guiTickTime(QStringLiteral("[Master]"), QStringLiteral("guiTickTime"));

    // The cycle comes in while the old widget goes.
    int spinniesDuringChange = -1;
    // The -1 start values expose a lambda that never ran: the spinnies count would then not be 0,
    // and the tick time would not have grown.
    double tickTimeBefore = -1;
    double tickTimeDuring = -1;
    // destroyed is emitted from the widget's destructor, so this render cycle runs nested inside
    // setWidgetTypeFromHandle(), at the moment the viewer's old widget is already going.
    QObject::connect(widgetOf(pViewer)->getWidget(), &QObject::destroyed, [&] {
        tickTimeBefore = guiTickTime.get();
        renderCycle();
        spinniesDuringChange = spinnies.count();
        tickTimeDuring = guiTickTime.get();
    });
    ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::HSVWaveform)));

    EXPECT_EQ(0, spinniesDuringChange);
    EXPECT_EQ(0, ticks.count());
    // The GUI tick goes on.
    EXPECT_GT(tickTimeDuring, tickTimeBefore);

    // With the change complete, a normal cycle signals once again, so the block on rendering is
    // lifted.
    renderCycle();
    EXPECT_EQ(1, spinnies.count());
    EXPECT_EQ(1, ticks.count());
    EXPECT_EQ(WaveformWidgetType::HSVWaveform, widgetOf(pViewer)->getType());
    EXPECT_TRUE(widgetOf(pViewer)->getWidget()->isVisible());
}

// The zoom, marker and track are given to the viewer only once. The new widget has to get them
// during the type change, as nothing sets them afterwards.
TEST_F(WaveformWidgetFactoryTest, ATypeChangeKeepsZoomPlayMarkerAndTrack) {
    createFactory();
    WWaveformViewer* pViewer = addViewer(kGroups[0]);
    pViewer->setZoom(7);
    pViewer->setPlayMarkerPosition(0.25);
    // The sample content is irrelevant; only the identity of the track is compared.
    TrackPointer pTrack = loadGeneratedTrack(44100, [](int) { return WaveformData(); });
    pViewer->slotTrackLoaded(pTrack);

    ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::HSVWaveform)));

    WaveformWidgetAbstract* pWidget = widgetOf(pViewer);
    ASSERT_NE(nullptr, pWidget);
    EXPECT_EQ(7, pWidget->getZoomFactor());
    EXPECT_EQ(0.25, pWidget->getPlayMarkerPosition());
    EXPECT_EQ(pTrack, pWidget->getTrack());
    // The new widget also takes the 400 by 60 size that addViewer() gave the viewer.
    EXPECT_EQ(400, pWidget->getWidth());
    EXPECT_EQ(60, pWidget->getHeight());
}

TEST_F(WaveformWidgetFactoryTest, TheEmptyTypeSignalsTheCycleButPaintsNothing) {
    createFactory();
    ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::EmptyWaveform)));
    WWaveformViewer* pFirst = addViewer(kGroups[0]);
    WWaveformViewer* pSecond = addViewer(kGroups[1]);
    m_window.show();
    // Delivers the paints that show() caused before the counters are installed.
    QCoreApplication::processEvents();
    PaintCounter firstPaints(widgetOf(pFirst)->getWidget());
    PaintCounter secondPaints(widgetOf(pSecond)->getWidget());
    QSignalSpy spinnies(m_pFactory, &WaveformWidgetFactory::renderSpinnies);
    QSignalSpy ticks(m_pFactory, &WaveformWidgetFactory::waveformUpdateTick);
    QSignalSpy swaps(m_pFactory, &WaveformWidgetFactory::swapSpinnies);

    renderCycle();
    emit m_pFactory->getVSyncThread()->vsyncSwap();

    // One signal per cycle and not one per viewer, although two are registered.
    EXPECT_EQ(1, spinnies.count());
    EXPECT_EQ(1, ticks.count());
    EXPECT_EQ(1, swaps.count());
    EXPECT_EQ(0, firstPaints.m_paints);
    EXPECT_EQ(0, secondPaints.m_paints);
}

// Once a second the cycle reports the frames per second it counted and the
// thread's dropped frames.
TEST_F(WaveformWidgetFactoryTest, TheFrameRateIsMeasuredOnceASecond) {
    createFactory();
    QSignalSpy measured(m_pFactory, &WaveformWidgetFactory::waveformMeasured);
    for (int i = 0; i < 3; ++i) {
        renderCycle();
    }
    EXPECT_EQ(0, measured.count());
    // Together with the quick cycles before it, this passes the one-second mark, so the fourth
    // cycle is the one that reports.
    QTest::qSleep(1050);
    renderCycle();
    ASSERT_EQ(1, measured.count());
    // Four frames in a little more than a second.
    const float frameRate = measured[0][0].toFloat();
    // Four frames in 1.05 seconds are about 3.8 per second. The lower bound leaves room for a slow
    // machine, up to 1.6 seconds, and the upper one holds because more than a second has passed.
    EXPECT_GT(frameRate, 2.5f);
    EXPECT_LT(frameRate, 4.0f);
    EXPECT_EQ(0, measured[0][1].toInt());
    // The report starts a new period, so the cycle right after it stays silent.
    renderCycle();
    EXPECT_EQ(1, measured.count());
}

TEST_F(WaveformWidgetFactoryTest, OnlyVisibleWidgetsArePainted) {
    createFactory();
    ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::RGBWaveform)));
    WWaveformViewer* pShown = addViewer(kGroups[0]);
    WWaveformViewer* pHidden = addViewer(kGroups[1]);
    WWaveformViewer* pEmpty = addViewer(kGroups[2]);
    m_window.show();
    pHidden->hide();
    // This viewer is not hidden but has no height, a second way of having nothing to paint.
    pEmpty->resize(400, 0);
    QCoreApplication::processEvents();
    PaintCounter shownPaints(widgetOf(pShown)->getWidget());
    PaintCounter hiddenPaints(widgetOf(pHidden)->getWidget());
    PaintCounter emptyPaints(widgetOf(pEmpty)->getWidget());

    renderCycle();
    renderCycle();

    // Two cycles give two paints with no event loop in between, so the cycle repaints directly.
    // Merely requested updates would still be waiting and count as 0.
    EXPECT_EQ(2, shownPaints.m_paints);
    EXPECT_EQ(0, hiddenPaints.m_paints);
    EXPECT_EQ(0, emptyPaints.m_paints);
}

// An entry whose widget could not be built (here: registered without a
// viewer) is passed over by every operation on the registered widgets.
TEST_F(WaveformWidgetFactoryTest, EntriesWithoutAWidgetAreSkipped) {
    createFactory();
    // The null viewer is accepted and gets entry 0, ahead of the real ones. Code that takes the
    // first entry without checking its widget would fail on it.
    EXPECT_TRUE(m_pFactory->setWaveformWidget(
            nullptr, m_document.documentElement(), m_skinContext));
    ASSERT_EQ(nullptr, m_pFactory->getRegisteredViewers()[0].m_pWidget);
    WWaveformViewer* pFirst = addViewer(kGroups[0]);
    WWaveformViewer* pSecond = addViewer(kGroups[1]);
    m_window.show();
    pFirst->setZoom(6);
    pSecond->setZoom(2);

    m_pFactory->setZoomSync(false);
    // The leading zoom comes from the first entry that has a widget: pFirst's 6 replaces pSecond's
    // 2.
    EXPECT_EQ(6, widgetOf(pSecond)->getZoomFactor());
    m_pFactory->setZoomSync(true);
    pSecond->setZoom(4);
    m_pFactory->notifyZoomChange(pSecond);
    EXPECT_EQ(4, widgetOf(pFirst)->getZoomFactor());

    m_pFactory->setDefaultZoom(5);
    m_pFactory->setBeatGridAlpha(40);
    m_pFactory->setPlayMarkerPosition(0.4);
    EXPECT_EQ(5, widgetOf(pFirst)->getZoomFactor());
    EXPECT_EQ(40, widgetOf(pSecond)->getBeatGridAlpha());
    EXPECT_DOUBLE_EQ(0.4, widgetOf(pSecond)->getPlayMarkerPosition());

    renderCycle();
    emit m_pFactory->getVSyncThread()->vsyncSwap();
    EXPECT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::HSVWaveform)));
    // The type change rebuilds the other widgets and leaves this entry empty.
    EXPECT_EQ(nullptr, m_pFactory->getRegisteredViewers()[0].m_pWidget);
    EXPECT_EQ(WaveformWidgetType::HSVWaveform, widgetOf(pFirst)->getType());
}

TEST_F(WaveformWidgetFactoryTest, SettingsAreReadAtConstruction) {
    struct Setting {
        const char* item;
        const char* value;
    };
    // Values go in as text, the way they are stored. The frame rate of 500 and the zoom of 0 are
    // out of range and must come out as 120 and 1, just as through the setters.
    for (const Setting s : {Setting{"FrameRate", "500"},
                 Setting{"DefaultZoom", "0"},
                 Setting{"ZoomSynchronization", "0"},
                 Setting{"VisualGain_2", "1.75"},
                 Setting{"OverviewNormalized", "1"},
                 Setting{"beatGridAlpha", "33"},
                 Setting{"PlayMarkerPosition", "0.2"},
                 Setting{"WaveformType", "8"}}) {
        config()->setValue(ConfigKey(QStringLiteral("[Waveform]"), s.item),
                QString::fromLatin1(s.value));
    }
    createFactory();
    EXPECT_EQ(120, m_pFactory->getFrameRate());
    EXPECT_EQ(8333, m_pFactory->getVSyncThread()->getSyncIntervalMicros());
    EXPECT_EQ(1, m_pFactory->getDefaultZoom());
    EXPECT_FALSE(m_pFactory->isZoomSync());
    // Only band 2 was written, so band 1 shows the default gain.
    EXPECT_EQ(1.0, m_pFactory->getVisualGain(1));
    EXPECT_EQ(1.75, m_pFactory->getVisualGain(2));
    EXPECT_TRUE(m_pFactory->isOverviewNormalized());
    EXPECT_EQ(33, m_pFactory->getBeatGridAlpha());
    EXPECT_EQ(0.2, m_pFactory->getPlayMarkerPosition());
    EXPECT_EQ(WaveformWidgetType::HSVWaveform, m_pFactory->getType());
    // Absent: the end-of-track layer's own default.
    EXPECT_EQ(30, m_pFactory->getEndOfTrackWarningTime());

    WWaveformViewer* pViewer = addViewer(kGroups[0]);
    // The values read at construction also have to reach a viewer that registers later.
    EXPECT_EQ(WaveformWidgetType::HSVWaveform, widgetOf(pViewer)->getType());
    EXPECT_EQ(33, widgetOf(pViewer)->getBeatGridAlpha());
    EXPECT_DOUBLE_EQ(0.2, widgetOf(pViewer)->getPlayMarkerPosition());
}

TEST_F(WaveformWidgetFactoryTest, AStoredTypeThisMachineLacksStartsAsTheDefault) {
    // No widget goes by type 1. At start-up that leads to the RGB default and leaves the setting
    // alone, whereas setWidgetType() with the same number stores the empty type.
    config()->setValue(ConfigKey(QStringLiteral("[Waveform]"), QStringLiteral("WaveformType")),
            QStringLiteral("1"));
    createFactory();
    EXPECT_EQ(WaveformWidgetType::RGBWaveform, m_pFactory->getType());
    // The user's choice stays stored.
    EXPECT_EQ(QStringLiteral("1"), waveformSetting(config(), "WaveformType"));
}

TEST_F(WaveformWidgetFactoryTest, VisualGainsAreWrittenPerBand) {
    createFactory();
    m_pFactory->setVisualGain(3, 2.5);
    // Gains are written with six significant digits, so 0.123456789 is stored as "0.123457".
    m_pFactory->setVisualGain(0, 0.123456789);
    // No such band: nothing changes.
    m_pFactory->setVisualGain(4, 9.0);
    m_pFactory->setVisualGain(-1, 9.0);
    EXPECT_EQ(2.5, m_pFactory->getVisualGain(3));
    EXPECT_EQ(QStringLiteral("2.5"), waveformSetting(config(), "VisualGain_3"));
    EXPECT_EQ(QStringLiteral("0.123457"), waveformSetting(config(), "VisualGain_0"));
    EXPECT_EQ(1.0, m_pFactory->getVisualGain(1));
    // Null rather than empty text: the item for a band outside 0 to 3 was never created.
    EXPECT_TRUE(waveformSetting(config(), "VisualGain_4").isNull());
}

// Without an OpenGL context (the offscreen platform) only the plain types
// are offered; on a display with OpenGL its types come too.
TEST_F(WaveformWidgetFactoryTest, TheOfferedTypesFollowOpenGL) {
    createFactory();
    std::vector<int> offered;
    for (const WaveformWidgetTypeHandle& handle : m_pFactory->getAvailableTypes()) {
        offered.push_back(handle.getType());
        EXPECT_FALSE(handle.getDisplayName().isEmpty());
    }
    if (!m_pFactory->isOpenGlAvailable()) {
        EXPECT_FALSE(m_pFactory->isOpenGlesAvailable());
        // Compares the order as well as the set of type numbers.
        EXPECT_EQ((std::vector<int>{0, 2, 8, 10}), offered);
    } else {
        EXPECT_LE(11u, offered.size());
    }
}

TEST_F(WaveformWidgetFactoryTest, ARenderCycleOfTenHiddenViewersAllocatesNothing) {
    // Where malloc is not counted, allocations that bypass operator new would go unnoticed and a
    // count of 0 would prove little.
    if (!kCountsMalloc) {
        GTEST_SKIP() << "only operator new is counted here";
    }
    createFactory();
    ASSERT_TRUE(m_pFactory->setWidgetTypeFromHandle(handleOf(WaveformWidgetType::RGBWaveform)));
    for (int i = 0; i < 10; ++i) {
        // Ten viewers share three decks: numbers 0, 3, 6 and 9 go to the first one. The window is
        // never shown, so they all stay hidden.
        addViewer(kGroups[i % 3]);
    }
    // The first cycle may allocate things that are set up once; only the second is measured.
    renderCycle();
    EXPECT_EQ(0, allocationsOf([this] { renderCycle(); }));
}

} // namespace
