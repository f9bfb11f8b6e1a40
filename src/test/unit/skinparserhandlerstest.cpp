/*
 * Checks what LegacySkinParser makes of skin XML: which widget class an element gives, when it
 * gives no widget, what it logs, and how the widgets follow players, settings and the waveform
 * factory afterwards. Most tests pass a fragment to parseElements, which wraps it in a layout
 * skin, writes it to a temporary folder and parses it below m_parent; the widgets are then looked
 * up by object name. The caller holds the returned root in a unique_ptr. Releasing it before the
 * next round matters, because lookups search everything below m_parent and would otherwise find
 * the earlier widget of the same name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "skin/legacy/legacyskinparser.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/messagecapture.h"
#include "test/unit/playermanagerfixture.h"
#include "test/unit/showntext.h"
#include "test/unit/waveformfactoryscope.h"
#include <QKeySequence>
#include <cstring>

#include "controllers/keyboard/keyboardeventfilter.h"
#include "effects/effectrack.h"
#include "widget/wbasewidget.h"
#include "widget/wcoverart.h"
#include "widget/woverviewhsv.h"
#include "widget/woverviewlmh.h"
#include "widget/woverviewrgb.h"
#include "widget/wlabel.h"
#include "widget/wtracktext.h"
#include "widget/wvumeter.h"
#include "widget/wwaveformviewer.h"
#include "waveform/widgets/waveformwidgetabstract.h"

namespace {

// Text searched for in captured messages; a count of zero means that the parser logged no skin
// error.
const QString kSkinError = QStringLiteral("SKIN ERROR");

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
  public:
    // Starts counting at once, so paints that should not count must be over before this is
    // constructed. The int is borrowed and has to outlive the counter.
    PaintCounter(QWidget* pWidget, int* pPaints)
            : m_pPaints(pPaints) {
        pWidget->installEventFilter(this);
    }
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        Q_UNUSED(pObject);
        if (pEvent->type() == QEvent::Paint) {
            // Adds one per event, so repeated paints of the same widget show up in the total.
            ++*m_pPaints;
        }
        return false;
    }

  private:
    int* const m_pPaints;
};

// Skins parsed with a player manager holding two decks and an effects
// manager.
class SkinParserHandlersTest : public PlayerManagerFixture, private PlainImageLoaders {
  protected:
    SkinParserHandlersTest() {
        // The two decks are the players behind [Channel1] and [Channel2]; tests use [Channel3] as
        // a group without a player.
        m_pPlayerManager->addDeck();
        m_pPlayerManager->addDeck();
        // The effect elements in the tests name rack 1, so a rack has to exist before a skin is
        // parsed.
        m_pRack = m_pEffectsManager->addStandardEffectRack();
    }
    ~SkinParserHandlersTest() override {
        // Drops the fixture's reference to the rack before the members and then the base fixture
        // are torn down.
        m_pRack.clear();
    }

    // Opening with WriteOnly truncates, so a second call with the same name replaces the file.
    // This lets one test parse several skins from the same folder. The return type must stay void
    // for ASSERT_TRUE to compile.
    void write(const QString& name, const QByteArray& content) {
        QFile file(QDir(m_skinDir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The parser lives only for this call, so whatever the widgets do later has to work without
    // it. The root becomes a child of m_parent, yet callers take it in a unique_ptr; deleting it
    // also detaches it from m_parent. The keyboard filter is null here, so a test about shortcuts
    // has to build its own parser.
    QWidget* parse(const QByteArray& skinXml) {
        write(QStringLiteral("skin.xml"), skinXml);
        LegacySkinParser parser(config(), nullptr, m_pPlayerManager.get(), nullptr, nullptr,
                nullptr, m_pEffectsManager.get(), nullptr);
        return parser.parseSkin(m_skinDir.path(), &m_parent);
    }

    // A layout skin holding the elements.
    QWidget* parseElements(const QByteArray& elements) {
        // The Layout node makes the root a WWidgetGroup, and the elements become its children. An
        // element that gives no widget still leaves a root to return.
        return parse("<skin><Layout>vertical</Layout><ObjectName>Root</ObjectName><Children>" +
                elements + "</Children></skin>");
    }

    // Searches below m_parent at any depth and gives null when nothing has the name, which tests
    // use to show that an element made no widget.
    QWidget* find(const char* objectName) {
        return m_parent.findChild<QWidget*>(QString::fromLatin1(objectName));
    }

    // The variant of an overview widget.
    static const char* overviewKind(QWidget* pWidget) {
        if (dynamic_cast<WOverviewLMH*>(pWidget)) {
            return "LMH";
        }
        if (dynamic_cast<WOverviewHSV*>(pWidget)) {
            return "HSV";
        }
        if (dynamic_cast<WOverviewRGB*>(pWidget)) {
            return "RGB";
        }
        return "none";
    }

    StandardEffectRackPointer m_pRack;
    QTemporaryDir m_skinDir;
    QWidget m_parent;
    // The program has it while a skin is parsed; null while a test
    // parses without it.
    std::unique_ptr<WaveformFactoryScope> m_pFactory =
            std::make_unique<WaveformFactoryScope>(config());
};

// Runs one element per row and checks its class, its direct parent and the absence of skin errors.
// A new element is covered by adding a row with the child nodes it needs.
TEST_F(SkinParserHandlersTest, ElementNamesSelectTheirWidgetClass) {
    struct Case {
        const char* element;
        // Inserted after the ObjectName node, so a row lists only what its element needs beyond a
        // name.
        const char* children;
        const char* widgetClass;
    };
    const char* const kDeck = "<Group>[Channel1]</Group>";
    // Points at the first effect slot of the fixture's rack. The button parameter row spells out
    // its own nodes because it needs EffectButtonParameter in place of EffectParameter.
    const char* const kEffect = "<EffectRack>1</EffectRack><EffectUnit>1</EffectUnit>"
                                "<Effect>1</Effect><EffectParameter>1</EffectParameter>";
    const Case cases[] = {
            {"WidgetGroup", "<Layout>horizontal</Layout>", "WWidgetGroup"},
            {"Splitter", "", "WSplitter"},
            {"SliderComposed", "<Handle>h.svg</Handle><Slider>s.svg</Slider>", "WSliderComposed"},
            {"VuMeter", "", "WVuMeter"},
            {"Text", kDeck, "WTrackText"},
            {"TrackProperty", "<Group>[Channel2]</Group><Property>title</Property>",
                    "WTrackProperty"},
            {"StarRating", kDeck, "WStarRating"},
            {"Overview", kDeck, "WOverview"},
            // Channel names the deck.
            {"Text", "<Channel>2</Channel>", "WTrackText"},
            {"EffectSelector", kEffect, "WEffectSelector"},
            {"EffectChainName", kEffect, "WEffectChain"},
            {"EffectName", kEffect, "WEffect"},
            {"EffectParameterName", kEffect, "WEffectParameter"},
            {"EffectButtonParameterName",
                    "<EffectRack>1</EffectRack><EffectUnit>1</EffectUnit><Effect>1</Effect>"
                    "<EffectButtonParameter>1</EffectButtonParameter>",
                    "WEffectButtonParameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // Made anew for each row, so an error is counted against the element that caused it.
        MessageCapture capture;
        // Starting with a QByteArray makes the + operators join text instead of adding pointers.
        // The VuMeter row becomes <VuMeter><ObjectName>Subject</ObjectName></VuMeter>.
        const QByteArray element = QByteArray("<") + c.element +
                "><ObjectName>Subject</ObjectName>" + c.children + "</" + c.element + ">";
        std::unique_ptr<QWidget> pRoot(parseElements(element));
        ASSERT_TRUE(pRoot);
        EXPECT_STREQ("WWidgetGroup", pRoot->metaObject()->className());
        QWidget* pSubject = find("Subject");
        ASSERT_TRUE(pSubject);
        EXPECT_STREQ(c.widgetClass, pSubject->metaObject()->className());
        // The element must sit directly in the root, with no wrapper widget in between.
        EXPECT_EQ(pRoot.get(), pSubject->parentWidget());
        EXPECT_EQ(0, capture.count(kSkinError)) << capture.messages().join('\n').toStdString();
    }
}

// An element whose player cannot be found is left out quietly: no widget and no skin error, while
// the rest of the skin is still built. The rows cover a deck that was not added, channel 0, no
// group at all and a group that is not a deck.
TEST_F(SkinParserHandlersTest, PlayerBoundElementsNeedAPlayer) {
    struct Case {
        const char* element;
        const char* group;
    };
    for (const Case c : {Case{"Text", "<Group>[Channel3]</Group>"},
                 Case{"TrackProperty", "<Channel>0</Channel>"}, Case{"StarRating", ""},
                 Case{"Overview", "<Group>[Master]</Group>"},
                 Case{"Visual", "<Group>[Channel3]</Group>"}}) {
        SCOPED_TRACE(c.element);
        MessageCapture capture;
        std::unique_ptr<QWidget> pRoot(parseElements(QByteArray("<") + c.element +
                "><ObjectName>Subject</ObjectName>" + c.group + "</" + c.element + ">"));
        ASSERT_TRUE(pRoot);
        EXPECT_FALSE(find("Subject"));
        EXPECT_EQ(0, capture.count(kSkinError));
    }
}

// The values 0, 1 and 2 select LMH, HSV and RGB. An unknown number such as 7 and a missing setting
// both end at RGB.
TEST_F(SkinParserHandlersTest, OverviewTypeFromTheSettings) {
    struct Case {
        const char* type; // null: not set
        const char* widgetClass;
    };
    for (const Case c : {Case{"0", "LMH"}, Case{"1", "HSV"}, Case{"2", "RGB"}, Case{"7", "RGB"},
                 Case{nullptr, "RGB"}}) {
        SCOPED_TRACE(c.type ? c.type : "none");
        const ConfigKey key(QStringLiteral("[Waveform]"), QStringLiteral("WaveformOverviewType"));
        // The config is shared by all rows. Without this removal the last row, which sets nothing,
        // would still read the 7 of the row before it.
        config()->remove(key);
        if (c.type) {
            config()->set(key, ConfigValue(QString::fromLatin1(c.type)));
        }
        std::unique_ptr<QWidget> pRoot(parseElements(
                "<Overview><ObjectName>Subject</ObjectName><Group>[Channel1]</Group></Overview>"));
        ASSERT_TRUE(find("Subject"));
        EXPECT_STREQ(c.widgetClass, overviewKind(find("Subject")));
    }
}

TEST_F(SkinParserHandlersTest, TrackLabelsFollowTheirPlayer) {
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Text><ObjectName>Subject</ObjectName><Group>[Channel1]</Group></Text>"));
    auto* pText = qobject_cast<WTrackText*>(find("Subject"));
    ASSERT_TRUE(pText);
    // Before a track is loaded the label has no text, so the text found later must come from the
    // track.
    EXPECT_TRUE(pText->text().isEmpty());
    const TrackPointer pTrack = loadAndWait(QStringLiteral("[Channel1]"));
    ASSERT_TRUE(pTrack);
    // No events are processed between this call and the next check, so the label has to update
    // within setTitle itself.
    pTrack->setTitle(QStringLiteral("Sine"));
    EXPECT_TRUE(pText->text().contains(QStringLiteral("Sine")));
    EXPECT_EQ(pTrack->getInfo(), pText->text());

    // A label made while the track is loaded shows it at once.
    std::unique_ptr<QWidget> pAgain(parseElements(
            "<Text><ObjectName>Again</ObjectName><Group>[Channel1]</Group></Text>"));
    auto* pAgainText = qobject_cast<WTrackText*>(find("Again"));
    ASSERT_TRUE(pAgainText);
    EXPECT_EQ(pTrack->getInfo(), pAgainText->text());
}

// A track's tags in a deck label and a skin's words in its tooltip show as
// they are: neither applied as markup nor followed to an image.
TEST_F(SkinParserHandlersTest, TagsInLabelsAndSkinWordsInTooltipsShowAsTheyAre) {
    const QString tooltip = QStringLiteral("<img src=\"picture.png\"> <b>x</b>");
    // The tooltip is escaped for XML, so < is written as &lt; and the parser reads back the
    // original characters. Unescaped, the tags would become child nodes of Tooltip.
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Text><ObjectName>Subject</ObjectName><Group>[Channel1]</Group>"
            "<Tooltip>" + tooltip.toHtmlEscaped().toUtf8() + "</Tooltip></Text>"));
    auto* pText = qobject_cast<WTrackText*>(find("Subject"));
    ASSERT_TRUE(pText);
    EXPECT_EQ(tooltip, shownText(pText->toolTip()));
    const TrackPointer pTrack = loadAndWait(QStringLiteral("[Channel1]"));
    ASSERT_TRUE(pTrack);
    for (const QString& title : {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=a.png>")}) {
        SCOPED_TRACE(title.toStdString());
        pTrack->setTitle(title);
        // With Qt's default AutoText a title such as <b>x</b> would be taken for rich text and
        // lose its tags on screen. PlainText has to hold for each title, since the format could be
        // changed when the text is.
        EXPECT_EQ(Qt::PlainText, pText->textFormat());
        EXPECT_TRUE(pText->text().contains(title)) << pText->text().toStdString();
    }
}

// The two cover widgets differ only in having a group: with one the widget follows a deck and
// accepts drops, without one it does neither.
TEST_F(SkinParserHandlersTest, CoverArtFollowsItsDeckAndTakesDrops) {
    MessageCapture capture;
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<CoverArt><ObjectName>Deck</ObjectName><Group>[Channel1]</Group>"
            "<BgColor>#102030</BgColor></CoverArt>"
            "<CoverArt><ObjectName>Library</ObjectName></CoverArt>"));
    ASSERT_TRUE(pRoot);
    EXPECT_EQ(0, capture.count(kSkinError)) << capture.messages().join('\n').toStdString();
    auto* pDeck = qobject_cast<WCoverArt*>(find("Deck"));
    auto* pLibrary = qobject_cast<WCoverArt*>(find("Library"));
    ASSERT_TRUE(pDeck);
    ASSERT_TRUE(pLibrary);
    EXPECT_EQ(pRoot.get(), pDeck->parentWidget());
    EXPECT_TRUE(pDeck->acceptDrops());
    EXPECT_FALSE(pLibrary->acceptDrops());
    // The hex digits of #102030 are the three channels, 16, 32 and 48, and they must arrive in the
    // palette entry for the widget's background role.
    EXPECT_EQ(QColor(0x10, 0x20, 0x30), pDeck->palette().color(pDeck->backgroundRole()));

    // The deck's cover follows its player.
    const TrackPointer pTrack = loadAndWait(QStringLiteral("[Channel1]"));
    EXPECT_EQ(pTrack, pDeck->loadedTrack());
    EXPECT_FALSE(pLibrary->loadedTrack());

    // A file dropped on it goes to the player manager for its deck.
    QSignalSpy loads(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    // Emitting the widget's signal replaces a real drag and drop. What is checked is the
    // forwarding: one signal from the player manager, with location and group unchanged.
    emit pDeck->trackDropped(QStringLiteral("/music/a.ogg"), QStringLiteral("[Channel1]"));
    ASSERT_EQ(1, loads.count());
    EXPECT_EQ(QStringLiteral("/music/a.ogg"), loads[0][0].toString());
    EXPECT_EQ(QStringLiteral("[Channel1]"), loads[0][1].toString());
}

// These elements carry only a name, so there is nothing to attach them to. Unlike elements without
// a player, they still give a widget, and the problem shows up as one warning.
TEST_F(SkinParserHandlersTest, EffectWidgetsWithoutConnectionStayUnattached) {
    struct Case {
        const char* element;
        const char* warning;
    };
    for (const Case c : {Case{"EffectPushButton", "EffectPushButton node could not attach"},
                 Case{"EffectParameterKnob", "EffectParameterKnob node could not attach"},
                 Case{"EffectParameterKnobComposed",
                         "EffectParameterKnobComposed node could not attach"}}) {
        SCOPED_TRACE(c.element);
        MessageCapture capture;
        std::unique_ptr<QWidget> pRoot(parseElements(QByteArray("<") + c.element +
                "><ObjectName>Subject</ObjectName></" + c.element + ">"));
        EXPECT_TRUE(find("Subject"));
        EXPECT_EQ(1, capture.count(QString::fromLatin1(c.warning)));
    }
}

// Covers both kinds of root: a filled Layout gives a WWidgetGroup that manages its children, and
// an empty one gives a plain QWidget.
TEST_F(SkinParserHandlersTest, LayoutRootAndEmptyLayout) {
    std::unique_ptr<QWidget> pRoot(parse(
            "<skin><Layout>horizontal</Layout><ObjectName>Root</ObjectName>"
            "<Style>QGroupBox { }</Style><Children><Label><ObjectName>A</ObjectName></Label>"
            "<Label><ObjectName>B</ObjectName></Label></Children></skin>"));
    ASSERT_TRUE(pRoot);
    EXPECT_STREQ("WWidgetGroup", pRoot->metaObject()->className());
    EXPECT_EQ(QStringLiteral("Root"), pRoot->objectName());
    EXPECT_EQ(&m_parent, pRoot->parentWidget());
    ASSERT_TRUE(pRoot->layout());
    // Both labels must be items of the layout; being child widgets alone would not position them.
    EXPECT_EQ(2, pRoot->layout()->count());
    // The style was written for QGroupBox, and the selector comes out as WWidgetGroup, so that it
    // applies to the class of the root.
    EXPECT_EQ(QStringLiteral("WWidgetGroup { }"), pRoot->styleSheet());

    // An empty Layout makes an absolute-position skin.
    MessageCapture capture;
    // The first root is still alive, so this skin uses the unused name C for its label.
    std::unique_ptr<QWidget> pAbsolute(parse(
            "<skin><Layout></Layout><Label><ObjectName>C</ObjectName></Label></skin>"));
    ASSERT_TRUE(pAbsolute);
    EXPECT_STREQ("QWidget", pAbsolute->metaObject()->className());
    EXPECT_TRUE(find("C"));
    // With no layout chosen, the Layout node is treated like any other child element, and its name
    // is not that of a widget; hence exactly one such message.
    EXPECT_EQ(1, capture.count(QStringLiteral("Invalid node name in skin: Layout")));
}

TEST_F(SkinParserHandlersTest, SingletonsAreSharedByTheWholeSkin) {
    // The definition is in its own template file, so this also shows that it carries over to the
    // skin including it. Its Children start with an XML comment, which must be passed over, and
    // end with a template that does not exist, which would be noticed if it were parsed.
    write(QStringLiteral("defines.xml"),
            "<Template><SingletonDefinition><ObjectName>Shared</ObjectName><Children>"
            "<!-- the widget --><WidgetGroup><ObjectName>Ignored</ObjectName>"
            "<Layout>vertical</Layout></WidgetGroup>"
            "<Template src=\"skin:missing.xml\"/></Children></SingletonDefinition></Template>");
    MessageCapture capture;
    // The template comes first because a container can only find a singleton that is already
    // defined. One container is directly in the root and one is in a nested group, so both refer
    // to the same widget from different levels.
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Template src=\"skin:defines.xml\"/>"
            "<SingletonContainer><ObjectName>Shared</ObjectName></SingletonContainer>"
            "<WidgetGroup><Layout>vertical</Layout><Children>"
            "<SingletonContainer><ObjectName>Shared</ObjectName></SingletonContainer>"
            "</Children></WidgetGroup>"));
    ASSERT_TRUE(pRoot);
    // Defined once, by the name; the second child was not parsed.
    const QList<QWidget*> shared = m_parent.findChildren<QWidget*>(QStringLiteral("Shared"));
    int groups = 0;
    for (QWidget* pWidget : shared) {
        // Other widgets may carry the same object name, so only the WWidgetGroup ones are counted;
        // the comparison adds 1 or 0.
        groups += QLatin1String(pWidget->metaObject()->className()) == QLatin1String("WWidgetGroup");
    }
    EXPECT_EQ(1, groups);
    // The name from the definition replaces the one the child was given, so nothing called Ignored
    // may remain.
    EXPECT_FALSE(find("Ignored"));
    // No message about the missing template means that parsing stopped after the first widget.
    EXPECT_EQ(0, capture.count(QStringLiteral("missing.xml")));
    EXPECT_EQ(0, capture.count(kSkinError)) << capture.messages().join('\n').toStdString();
}

// Each faulty definition or reference must log its own warning exactly once and still leave a
// usable root, so one bad singleton does not cost the whole skin.
TEST_F(SkinParserHandlersTest, SingletonDefinitionFailures) {
    struct Case {
        const char* definition;
        const char* warning;
    };
    // A missing Children node and an empty one give the same warning. Children that hold only an
    // unknown element or an XML comment get further and fail because no widget came out.
    const Case cases[] = {
            {"<SingletonDefinition><Children><Label/></Children></SingletonDefinition>",
                    "SingletonDefinition requires an ObjectName"},
            {"<SingletonDefinition><ObjectName>N</ObjectName></SingletonDefinition>",
                    "SingletonDefinition Children node is empty"},
            {"<SingletonDefinition><ObjectName>N</ObjectName><Children/></SingletonDefinition>",
                    "SingletonDefinition Children node is empty"},
            {"<SingletonDefinition><ObjectName>N</ObjectName><Children><Nonsense/></Children>"
             "</SingletonDefinition>",
                    "SingletonDefinition child produced no widget."},
            {"<SingletonDefinition><ObjectName>N</ObjectName><Children><!-- c --></Children>"
             "</SingletonDefinition>",
                    "SingletonDefinition child produced no widget."},
            {"<SingletonContainer><ObjectName>Unknown</ObjectName></SingletonContainer>",
                    "Asked for an unknown singleton widget:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        MessageCapture capture;
        std::unique_ptr<QWidget> pRoot(parseElements(c.definition));
        ASSERT_TRUE(pRoot);
        // On a failure the captured messages are printed, which shows whether the warning was
        // missing, repeated or worded differently.
        EXPECT_EQ(1, capture.count(QString::fromLatin1(c.warning)))
                << capture.messages().join('\n').toStdString();
    }
}

TEST_F(SkinParserHandlersTest, TheProjectSkinParses) {
    // Built from the current directory, so the test depends on where it is started; elsewhere it
    // is skipped instead of failing.
    const QString skinPath = QDir::current().absoluteFilePath(QStringLiteral("res/skins/Quorne"));
    if (!QDir(skinPath).exists()) {
        GTEST_SKIP() << "the project skin is not in this checkout";
    }
    MessageCapture capture;
    LegacySkinParser parser(config(), nullptr, m_pPlayerManager.get(), nullptr, nullptr, nullptr,
            m_pEffectsManager.get(), nullptr);
    std::unique_ptr<QWidget> pSkin(parser.parseSkin(skinPath, &m_parent));
    ASSERT_TRUE(pSkin);
    EXPECT_FALSE(m_parent.findChildren<WTrackText*>().isEmpty());
    // The only skin errors are the library panes, which need the library
    // hub this test does not make, and the splitter that misses them.
    for (const QString& message : capture.messages().filter(kSkinError)) {
        SCOPED_TRACE(message.toStdString());
        EXPECT_TRUE(message.contains(QStringLiteral("needs the library; it gives no widget")) ||
                message.contains(QStringLiteral("does not match the number of children nodes")));
    }
}

// The tooltip lists the shortcuts of the connected control and of its four step controls. The keys
// stay the same while the direction words follow the orientation: a horizontal slider says right
// and left where a vertical one says up and down.
TEST_F(SkinParserHandlersTest, SliderShortcutLinesFollowTheOrientation) {
    ConfigObject<ConfigValueKeyboard> mapping{QString()};
    // Each control gets the function key numbered by the length of its name: rate gives F4,
    // rate_up F7, rate_down F9, rate_up_small F13 and rate_down_small F15. The lengths differ, so
    // a mixed-up shortcut shows in the text.
    for (const char* item : {"rate", "rate_up", "rate_down", "rate_up_small", "rate_down_small"}) {
        mapping.set(ConfigKey(QStringLiteral("[Channel1]"), QString::fromLatin1(item)),
                ConfigValueKeyboard(QStringLiteral("F%1").arg(std::strlen(item))));
    }
    KeyboardEventFilter keyboard(&mapping);
    // Shortcuts are shown in the platform's own notation, so the expected text goes through the
    // same conversion instead of fixing one spelling.
    const auto native = [](int f) {
        return QKeySequence(QStringLiteral("F%1").arg(f), QKeySequence::PortableText)
                .toString(QKeySequence::NativeText);
    };
    struct Case {
        const char* horizontal;
        // In the order the tooltip lists them: up, down, small up, small down.
        const char* commands[4];
    };
    for (const Case c : {Case{"true", {"right", "left", "right small", "left small"}},
                 Case{"false", {"up", "down", "up small", "down small"}}}) {
        SCOPED_TRACE(c.horizontal);
        write(QStringLiteral("skin.xml"),
                QByteArray("<skin><Layout>vertical</Layout><Children><SliderComposed>"
                           "<ObjectName>Subject</ObjectName><Horizontal>") +
                        c.horizontal +
                        "</Horizontal><Connection><ConfigKey>[Channel1],rate</ConfigKey>"
                        "</Connection></SliderComposed></Children></skin>");
        // parse() passes no keyboard filter, so the parser is built here with one that knows the
        // mapping.
        LegacySkinParser parser(config(), &keyboard, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr);
        std::unique_ptr<QWidget> pSkin(parser.parseSkin(m_skinDir.path(), &m_parent));
        ASSERT_TRUE(find("Subject"));
        // The first line is for the control itself and has no direction word. For the horizontal
        // slider the next one reads "Shortcut right: " and then F7, the key of rate_up.
        const QString expected = QStringLiteral("\nShortcut: ") + native(4) +
                QStringLiteral("\nShortcut %1: ").arg(c.commands[0]) + native(7) +
                QStringLiteral("\nShortcut %1: ").arg(c.commands[1]) + native(9) +
                QStringLiteral("\nShortcut %1: ").arg(c.commands[2]) + native(13) +
                QStringLiteral("\nShortcut %1: ").arg(c.commands[3]) + native(15);
        EXPECT_EQ(expected, find("Subject")->toolTip());
    }
}

} // namespace

// Parses the same three elements with the waveform factory and then without it. Only the waveform
// viewer depends on it to exist: without the factory it is left out with one error, while the
// label and the meter are still made.
TEST_F(SkinParserHandlersTest, WaveformsTurntablesAndMetersFollowTheFactory) {
    const QByteArray elements =
            "<Visual><ObjectName>Wave</ObjectName><Group>[Channel1]</Group></Visual>"
            "<Spinny><ObjectName>Spin</ObjectName><Group>[Channel1]</Group></Spinny>"
            "<VuMeter><ObjectName>Meter</ObjectName></VuMeter>";
    // The round with the factory has to come first, because the reset below removes it for the
    // rest of the test.
    for (const bool withFactory : {true, false}) {
        SCOPED_TRACE(withFactory ? "with the factory" : "without it");
        if (!withFactory) {
            m_pFactory.reset();
        }
        MessageCapture capture;
        std::unique_ptr<QWidget> pRoot(parseElements(elements));
        ASSERT_TRUE(pRoot);

        // The viewer hosts a widget the factory made and registered.
        auto* pViewer = qobject_cast<WWaveformViewer*>(find("Wave"));
        if (withFactory) {
            ASSERT_TRUE(pViewer);
            EXPECT_EQ(QStringLiteral("[Channel1]"), pViewer->getGroup());
            ASSERT_TRUE(pViewer->getWaveformWidget());
            // One entry, and it is this viewer: the viewer was registered once and nothing else
            // was.
            ASSERT_EQ(1u, m_pFactory->get()->getRegisteredViewers().size());
            EXPECT_EQ(pViewer, m_pFactory->get()->getRegisteredViewers().front().m_pViewer);
            EXPECT_EQ(0, capture.count(kSkinError)) << capture.messages().join('\n').toStdString();
        } else {
            EXPECT_FALSE(pViewer);
            EXPECT_EQ(1, capture.count(QStringLiteral("without the waveform widget factory")));
        }

        // Offscreen there is no OpenGL: the turntable is a plain label.
        const QList<WLabel*> labels = pRoot->findChildren<WLabel*>();
        ASSERT_EQ(1, labels.size());
        EXPECT_EQ(QStringLiteral("No OpenGL\nsupport."), labels.first()->text());
        EXPECT_FALSE(find("Spin"));

        // The meter repaints on the factory's frame tick once its value
        // changed.
        auto* pMeter = qobject_cast<WVuMeter*>(find("Meter"));
        ASSERT_TRUE(pMeter);
        if (withFactory) {
            // A hidden widget gets no paint events, so the parent is shown. Processing events then
            // finishes the first paints before the counter is installed.
            m_parent.show();
            pMeter->setFixedSize(10, 40);
            QApplication::processEvents();
            int paints = 0;
            PaintCounter counter(pMeter, &paints);
            // Sets a new value without painting yet; the count is read only after the tick.
            pMeter->onConnectedControlChanged(0.5, 0.5);
            emit m_pFactory->get()->waveformUpdateTick();
            // No events are processed after the tick, so the paint has to happen during the signal
            // itself.
            EXPECT_EQ(1, paints);
            emit m_pFactory->get()->waveformUpdateTick();
            // The value has not changed since the last tick, so a second one must leave the count
            // at 1.
            EXPECT_EQ(1, paints);
        }
    }
}

// Deleting a skin must also take its viewers off the factory's list, or the factory would keep
// pointers to deleted widgets.
TEST_F(SkinParserHandlersTest, ViewersLeaveTheFactoryWithTheirSkin) {
    // Two rounds are needed to see leftovers: if the first skin's viewers stayed registered, the
    // second round would find 4 instead of 2.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QWidget> pRoot(parseElements(
                "<Visual><Group>[Channel1]</Group></Visual>"
                "<Visual><Group>[Channel2]</Group></Visual>"));
        ASSERT_TRUE(pRoot);
        EXPECT_EQ(2u, m_pFactory->get()->getRegisteredViewers().size());
    }
    // The last skin went without destroyWidgets(): nothing is left to
    // delete twice.
    EXPECT_TRUE(m_pFactory->get()->getRegisteredViewers().empty());
}
