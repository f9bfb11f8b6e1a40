#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "control/control.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/messagecapture.h"
#include "test/unit/playermanagerfixture.h"
#include "test/unit/waveformfactoryscope.h"

namespace {

QString skinDir() {
    return QDir::current().absoluteFilePath(QStringLiteral("res/skins/Quorne"));
}

QSet<QString> controlKeys() {
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    QSet<QString> keys;
    for (const QSharedPointer<ControlDoublePrivate>& pControl : controls) {
        keys.insert(pControl->getKey().group + QLatin1Char(',') + pControl->getKey().item);
    }
    return keys;
}

// Objects of exactly that class, or of it and the classes derived from it.
enum class Derived { No, Yes };
int countOfClass(const QObject* pRoot, const char* className, Derived derived) {
    int count = 0;
    for (const QObject* pChild : pRoot->findChildren<QObject*>()) {
        const bool match = derived == Derived::Yes
                ? pChild->inherits(className)
                : qstrcmp(pChild->metaObject()->className(), className) == 0;
        count += match ? 1 : 0;
    }
    return count;
}

// The elements whose widgets need the library hub, which these tests do not
// make (the library pane and its sidebar). Their handlers report that they
// need it; no other skin error is accepted.
const QStringList kAwaitedElements = {QStringLiteral("Library"),
        QStringLiteral("LibrarySidebar")};

// Sorts the skin errors into the awaited elements that were reported as
// needing the library and the other errors.
QStringList otherSkinErrors(const QStringList& messages, QSet<QString>* pAwaited) {
    QStringList others;
    for (const QString& message : messages.filter(QStringLiteral("SKIN ERROR"))) {
        bool awaited = false;
        for (const QString& element : kAwaitedElements) {
            if (message.contains(QStringLiteral("<%1>:").arg(element)) &&
                    (message.contains(QStringLiteral("needs the library; it gives no widget")) ||
                            message.contains(QStringLiteral("Invalid node name in skin:")))) {
                pAwaited->insert(element);
                awaited = true;
            }
        }
        if (!awaited) {
            others.append(message);
        }
    }
    return others;
}

// The shipped skin over real players (two decks, four samplers) and the
// standard effect rack, in a window of 1920 x 1080 pixels.
class QuorneSkinParseTest : public PlayerManagerFixture, private PlainImageLoaders {
  protected:
    QuorneSkinParseTest() {
        m_pEffectsManager->addStandardEffectRack();
        m_pPlayerManager->addDeck();
        m_pPlayerManager->addDeck();
        for (int i = 0; i < 4; ++i) {
            m_pPlayerManager->addSampler();
        }
    }

    // Parses the skin into a new window with the colour scheme of that
    // name; the skin fills the window.
    QWidget* load(const QString& scheme = QString()) {
        config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("Scheme")),
                ConfigValue(scheme));
        m_pWindow = std::make_unique<QWidget>();
        LegacySkinParser parser(config(), nullptr, m_pPlayerManager.get(), nullptr, nullptr,
                nullptr, m_pEffectsManager.get(), nullptr);
        QWidget* pSkin = parser.parseSkin(skinDir(), m_pWindow.get());
        if (pSkin) {
            auto* pLayout = new QVBoxLayout(m_pWindow.get());
            pLayout->setContentsMargins(0, 0, 0, 0);
            pLayout->addWidget(pSkin);
            m_pWindow->resize(1920, 1080);
            m_pWindow->show();
            QApplication::processEvents();
        }
        return pSkin;
    }

    // The program has it while a skin is parsed: waveforms, turntables
    // and the meters' frame tick come from it.
    WaveformFactoryScope m_factory{config()};
    std::unique_ptr<QWidget> m_pWindow;
};

TEST_F(QuorneSkinParseTest, BuildsEveryPartWithoutSkinErrors) {
    MessageCapture capture;
    QWidget* pSkin = load();
    ASSERT_NE(nullptr, pSkin);
    QSet<QString> awaited;
    EXPECT_EQ("", otherSkinErrors(capture.messages(), &awaited).join('\n').toStdString());

    struct Case {
        const char* element;
        const char* className;
        int count;
        Derived derived = Derived::No;
    };
    const Case cases[] = {
            // Deck: cue, play, 4 hot cues, 4 loop buttons, sync, keylock and
            // quantize (13 each); mixer: 2 headphone buttons; top bar: 2
            // toggles; effect unit: 2 assignments, 3 enables; samplers: 4.
            {"PushButton", "WPushButton", 13 * 2 + 2 + 2 + 5 + 4},
            // Mixer: 2 gains, master, cue mix, phones; effect unit: mix,
            // super; samplers: 4 gains.
            {"KnobComposed", "WKnobComposed", 2 + 3 + 2 + 4},
            {"EffectParameterKnobComposed", "WEffectParameterKnobComposed", 3 * 2},
            {"EffectParameterName", "WEffectParameter", 3 * 2},
            {"EffectSelector", "WEffectSelector", 3},
            // Deck badges, rate captions, 7 knob captions, the effect unit's
            // title, the sampler numbers.
            {"Label", "WLabel", 2 + 2 + 7 + 1 + 4},
            {"SliderComposed", "WSliderComposed", 2 + 2 + 1},
            {"VuMeter", "WVuMeter", 2 + 2 + 4},
            {"Text", "WTrackText", 2 + 4},
            {"TrackProperty", "WTrackProperty", 2},
            // The overview kind is a setting; each kind is a WOverview.
            {"Overview", "WOverview", 2 + 4, Derived::Yes},
            {"Visual", "WWaveformViewer", 2},
            {"NumberBpm", "WNumber", 2},
            {"NumberPos", "WNumberPos", 2 + 4},
            {"NumberRate", "WNumberRate", 2},
            {"Key", "WKey", 2},
            {"Time", "WTime", 1},
            {"Splitter", "WSplitter", 1},
            {"SearchBox", "WSearchLineEdit", 1},
            {"LibrarySidebar", "WLibrarySidebar", 1},
            {"Library", "WLibrary", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const bool available = !awaited.contains(QLatin1String(c.element));
        EXPECT_EQ(available ? c.count : 0, countOfClass(pSkin, c.className, c.derived));
    }
}

// With TARVO_SCREENSHOT_DIR set, the window of each scheme is saved there as
// quorne-<scheme>.png.
TEST_F(QuorneSkinParseTest, FitsTheWindowInEveryScheme) {
    const TrackPointer pTrack = loadAndWait(QStringLiteral("[Channel1]"));
    ASSERT_TRUE(pTrack);
    pTrack->setArtist(QStringLiteral("Test Signal"));
    pTrack->setTitle(QStringLiteral("Sine at 440 Hz"));
    pTrack->setAlbum(QStringLiteral("Reference Tones"));
    for (const QString& scheme : LegacySkinParser::getSkinColorSchemes(skinDir())) {
        SCOPED_TRACE(scheme.toStdString());
        MessageCapture capture;
        QWidget* pSkin = load(scheme);
        ASSERT_NE(nullptr, pSkin);
        QSet<QString> awaited;
        EXPECT_EQ("", otherSkinErrors(capture.messages(), &awaited).join('\n').toStdString());
        EXPECT_EQ(m_pWindow->rect(), pSkin->geometry());
        // Nothing is pushed out of the window by the layouts.
        for (const QWidget* pWidget : pSkin->findChildren<QWidget*>()) {
            if (!pWidget->isVisibleTo(m_pWindow.get()) || pWidget->isWindow()) {
                continue;
            }
            const QRect rect(pWidget->mapTo(m_pWindow.get(), QPoint(0, 0)), pWidget->size());
            EXPECT_TRUE(m_pWindow->rect().contains(rect))
                    << pWidget->metaObject()->className() << " "
                    << pWidget->objectName().toStdString() << " at " << rect.x() << ","
                    << rect.y() << " " << rect.width() << "x" << rect.height();
        }
        const QImage screenshot = m_pWindow->grab().toImage();
        EXPECT_EQ(QSize(1920, 1080), screenshot.size());
        const QByteArray dir = qgetenv("TARVO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            screenshot.save(QDir(QString::fromLocal8Bit(dir))
                                    .filePath(QStringLiteral("quorne-%1.png").arg(scheme)));
        }
    }
}

// A control that the skin names but nothing else made is created by the
// skin, silently: a misspelt item or group would give a dead widget.
TEST_F(QuorneSkinParseTest, NamesOnlyExistingControls) {
    const QSet<QString> before = controlKeys();
    ASSERT_NE(nullptr, load());
    const QSet<QString> created = controlKeys() - before;
    const QSet<QString> expected = {QStringLiteral("[Quorne],show_effects"),
            QStringLiteral("[Quorne],show_samplers")};
    QStringList unexpected = (created - expected).values();
    unexpected.sort();
    EXPECT_EQ(QStringList(), unexpected);
    EXPECT_EQ(expected, created & expected);
}

TEST_F(QuorneSkinParseTest, DeckButtonsWriteTheirOwnDeck) {
    QWidget* pSkin = load();
    ASSERT_NE(nullptr, pSkin);
    struct Case {
        const char* button;
        const char* item;
    };
    for (const Case c : {Case{"KeylockButton", "keylock"}, Case{"QuantizeButton", "quantize"},
                 Case{"PflButton", "pfl"}}) {
        SCOPED_TRACE(c.button);
        const QList<QWidget*> buttons = pSkin->findChildren<QWidget*>(QLatin1String(c.button));
        ASSERT_EQ(2, buttons.size());
        const ConfigKey first(QStringLiteral("[Channel1]"), QLatin1String(c.item));
        const ConfigKey second(QStringLiteral("[Channel2]"), QLatin1String(c.item));
        ControlObject::set(first, 0.0);
        ControlObject::set(second, 0.0);
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(0.0, ControlObject::get(first));
        EXPECT_DOUBLE_EQ(1.0, ControlObject::get(second));
        // The button shows its deck's state.
        EXPECT_EQ(1, buttons.at(1)->property("displayValue").toInt());
        EXPECT_EQ(0, buttons.at(0)->property("displayValue").toInt());
    }
}

TEST_F(QuorneSkinParseTest, TopBarTogglesHideTheirPanels) {
    QWidget* pSkin = load();
    ASSERT_NE(nullptr, pSkin);
    struct Case {
        const char* button;
        const char* panel;
        const char* key;
    };
    for (const Case c : {Case{"ToggleSamplers", "Samplers", "show_samplers"},
                 Case{"ToggleEffects", "EffectUnit", "show_effects"}}) {
        SCOPED_TRACE(c.button);
        auto* pButton = pSkin->findChild<QWidget*>(QLatin1String(c.button));
        auto* pPanel = pSkin->findChild<QWidget*>(QLatin1String(c.panel));
        ASSERT_NE(nullptr, pButton);
        ASSERT_NE(nullptr, pPanel);
        const ConfigKey key(QStringLiteral("[Quorne]"), QLatin1String(c.key));
        EXPECT_DOUBLE_EQ(1.0, ControlObject::get(key));
        EXPECT_TRUE(pPanel->isVisible());
        QTest::mouseClick(pButton, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(0.0, ControlObject::get(key));
        EXPECT_FALSE(pPanel->isVisible());
        QTest::mouseClick(pButton, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(pPanel->isVisible());
    }
}

// The sync button is the deck's long-press latching sync_enabled: a click
// syncs once and leaves sync off, a hold locks it, a click while locked
// unlocks; its tooltip says so.
TEST_F(QuorneSkinParseTest, SyncButtonClickMatchesOnceAndHoldLocks) {
    const TrackPointer pFirst = loadAndWait(QStringLiteral("[Channel1]"));
    const TrackPointer pSecond = loadAndWait(QStringLiteral("[Channel2]"));
    ASSERT_TRUE(pFirst && pSecond);
    pFirst->setBpm(100.0);
    pSecond->setBpm(130.0);
    QWidget* pSkin = load();
    ASSERT_NE(nullptr, pSkin);
    const QList<QWidget*> buttons = pSkin->findChildren<QWidget*>(QStringLiteral("SyncButton"));
    ASSERT_EQ(2, buttons.size());
    const QString tooltip = buttons.at(0)->toolTip();
    EXPECT_TRUE(tooltip.contains(QStringLiteral("once; sync stays off"))) << tooltip.toStdString();
    EXPECT_TRUE(tooltip.contains(QStringLiteral("Left-click and hold"))) << tooltip.toStdString();
    EXPECT_FALSE(tooltip.contains(QStringLiteral("toggle"))) << tooltip.toStdString();

    const auto key = [](const char* group, const char* item) {
        return ConfigKey(QLatin1String(group), QLatin1String(item));
    };
    ControlObject::set(key("[Channel1]", "play"), 1.0);
    ControlObject::set(key("[Channel2]", "play"), 1.0);
    // The engine runs all the time, as it does behind a sound card.
    const auto runEngine = [this](int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        do {
            m_pMaster->process(1024);
            QTest::qWait(5);
        } while (timer.elapsed() < milliseconds);
    };
    runEngine(0);
    ASSERT_NEAR(100.0, ControlObject::get(key("[Channel1]", "bpm")), 0.01);
    ASSERT_NEAR(130.0, ControlObject::get(key("[Channel2]", "bpm")), 0.01);

    // Held past the long-press time of 300 ms: deck 1 leads the sync.
    QTest::mousePress(buttons.at(0), Qt::LeftButton);
    runEngine(400);
    QTest::mouseRelease(buttons.at(0), Qt::LeftButton);
    runEngine(50);
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(key("[Channel1]", "sync_enabled")));
    EXPECT_EQ(1, buttons.at(0)->property("displayValue").toInt());

    // A click on deck 2 (on and off before the engine's next callback) is a
    // one-off sync that leaves its sync off.
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    runEngine(50);
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(key("[Channel2]", "sync_enabled")));
    EXPECT_EQ(0, buttons.at(1)->property("displayValue").toInt());
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(key("[Channel1]", "sync_enabled")));

    // A click while locked unlocks.
    QTest::mouseClick(buttons.at(0), Qt::LeftButton);
    runEngine(50);
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(key("[Channel1]", "sync_enabled")));
    EXPECT_EQ(0, buttons.at(0)->property("displayValue").toInt());
}

} // namespace
