/*
 * Checks what LegacySkinParser makes of skin XML: widgets, sizes, styles, controls, connections,
 * templates and script variables. The fixture writes skin.xml and its templates or pictures into a
 * temporary directory, parses it with m_parent as parent, and the tests look the results up by
 * ObjectName. Tests that go through a table hold the root of a case in a unique_ptr, so its
 * widgets are gone before the next case reuses the same names. Problems in a skin show up as log
 * messages rather than return values, so a MessageCapture has to exist before the parse whose
 * messages it counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "controllers/controllerenumerator.h"
#include "controllers/controllerlearningeventfilter.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "controllers/manager/controllermanager.h"
#include "skin/legacy/legacyskinparser.h"
#include "test/unit/plainimageloaders.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/threadexecutor.h"
#include "widget/controlwidgetconnection.h"
#include "widget/wbasewidget.h"
#include "util/cmdlineargs.h"
#include "widget/wlabel.h"
#include "widget/wpushbutton.h"

namespace {

// Counted as a part of the captured messages. Where a test expects 0, a changed wording in the
// parser would go unnoticed; UnknownAndUnavailableElementsGiveNoWidget expects exactly 1 and so
// ties this text to the parser.
const QString kSkinError = QStringLiteral("SKIN ERROR");

// Skins written into a temporary directory and parsed with a parser that
// has no services beyond the keyboard filter.
class SkinParserTest : public TarvoTest, private PlainImageLoaders {
  protected:
    // Creates the folders of the name first, so "sub/outer.xml" works without preparation. Opening
    // with WriteOnly truncates, so a second call with the same name replaces the file. An ASSERT
    // needs a function returning void, and its failure leaves just this helper: the calling test
    // runs on.
    void write(const QString& name, const QByteArray& content) {
        const QString path = m_skinDir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    // Unlike write(), this makes no folders: the skin directory must exist. The size matters to
    // the callers, which read it back as widget or pixmap size.
    void writePng(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(m_skinDir.filePath(name), "PNG"));
    }

    // Parses skin.xml with the content; the top widget or null.
    QWidget* parse(const QByteArray& skinXml) {
        write(QStringLiteral("skin.xml"), skinXml);
        return parseWritten();
    }

    // For tests that wrote skin.xml themselves, want it absent, or parse the same file twice. Each
    // call builds a new parser, so nothing kept in a parser carries over, and the parser is gone
    // before the caller looks at the widgets.
    QWidget* parseWritten() {
        LegacySkinParser parser(config(), m_pKeyboard.get(), nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr);
        // The root becomes a child of m_parent, yet callers also hold it in a unique_ptr. This
        // works because deleting a QObject removes it from its parent, so m_parent does not delete
        // it again. The root must go before m_parent, which holds for the locals of a test.
        return parser.parseSkin(m_skinDir.path(), &m_parent);
    }

    // An absolute-position skin holding the elements.
    QWidget* parseElements(const QByteArray& elements) {
        // Takes several sibling elements as well as one. Content that has to stand directly in the
        // root, such as a manifest or a background, can be passed here too, but the tests give the
        // whole document to parse() for that.
        return parse("<skin>" + elements + "</skin>");
    }

    // Searches the whole tree under m_parent, not just the latest root: a widget of an earlier
    // parse that is still alive would be found as well. Gives null when there is no match, which
    // tests use to prove that an element made no widget.
    QWidget* find(const char* objectName) {
        return m_parent.findChild<QWidget*>(QString::fromLatin1(objectName));
    }

    QTemporaryDir m_skinDir;
    QWidget m_parent;
    // Must be declared before m_pKeyboard, which is given its address. Members are destroyed in
    // reverse order, so the filter goes before the configuration it points to.
    ConfigObject<ConfigValueKeyboard> m_keyboardConfig{QString()};
    std::unique_ptr<KeyboardEventFilter> m_pKeyboard =
            std::make_unique<KeyboardEventFilter>(&m_keyboardConfig);
};

// The class is compared through the meta object, so the name is that of the object's actual class
// and not of a base it could be cast to. Elements may share a class: Number and NumberBpm both
// give WNumber.
TEST_F(SkinParserTest, ElementNamesSelectTheirWidgetClass) {
    struct Case {
        const char* element;
        const char* widgetClass;
    };
    const Case cases[] = {
            {"PushButton", "WPushButton"},
            {"ComboBox", "WComboBox"},
            {"StatusLight", "WStatusLight"},
            {"Display", "WDisplay"},
            {"Knob", "WKnob"},
            {"KnobComposed", "WKnobComposed"},
            {"Label", "WLabel"},
            {"Number", "WNumber"},
            {"NumberBpm", "WNumber"},
            {"NumberDb", "WNumberDb"},
            {"NumberPos", "WNumberPos"},
            {"NumberRate", "WNumberRate"},
            {"Time", "WTime"},
            {"Key", "WKey"},
            {"Battery", "WBattery"},
            {"RecordingDuration", "WRecordingDuration"},
            {"BeatSpinBox", "WBeatSpinBox"},
            {"WidgetStack", "WWidgetStack"},
            {"SizeAwareStack", "WSizeAwareStack"},
            {"CoverArt", "WCoverArt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        MessageCapture capture;
        // For "Knob" this gives
        // <Knob><ObjectName>Subject</ObjectName><Group>[Channel1]</Group></Knob>. The group is the
        // same for all elements, including those that have no use for it.
        const QByteArray element = QByteArray("<") + c.element +
                "><ObjectName>Subject</ObjectName><Group>[Channel1]</Group></" + c.element +
                ">";
        // Must live until the checks below are done, since pSubject belongs to its tree. At the
        // end of the round it is deleted, so the next find("Subject") cannot return the widget of
        // this case.
        std::unique_ptr<QWidget> pRoot(parseElements(element));
        ASSERT_TRUE(pRoot);
        QWidget* pSubject = find("Subject");
        ASSERT_TRUE(pSubject);
        EXPECT_STREQ(c.widgetClass, pSubject->metaObject()->className());
        EXPECT_EQ(0, capture.count(kSkinError)) << capture.messages().join('\n').toStdString();
    }
}

// A bad element costs its own widget but not the skin: the root is still returned and the sibling
// after it is still parsed.
TEST_F(SkinParserTest, UnknownAndUnavailableElementsGiveNoWidget) {
    struct Case {
        const char* element;
        const char* warning;
    };
    const Case cases[] = {
            // Names are case-sensitive.
            {"pushbutton", "Invalid node name in skin: pushbutton"},
            {"Nonsense", "Invalid node name in skin: Nonsense"},
            // Without the library hub.
            {"Library", "needs the library"},
            {"LibrarySidebar", "needs the library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        MessageCapture capture;
        // The Label behind the tested element shows whether parsing went on. With "Nonsense" the
        // skin holds <Nonsense>…</Nonsense> followed by a Label named After.
        const QByteArray element =
                QByteArray("<") + c.element + "><ObjectName>Subject</ObjectName></" +
                c.element + "><Label><ObjectName>After</ObjectName></Label>";
        std::unique_ptr<QWidget> pRoot(parseElements(element));
        ASSERT_TRUE(pRoot);
        EXPECT_FALSE(find("Subject"));
        EXPECT_TRUE(find("After"));
        // Exactly one error for the element: neither its ObjectName child nor the Label after it
        // may add another. The next check ties an error text to the case.
        EXPECT_EQ(1, capture.count(kSkinError));
        EXPECT_EQ(1, capture.count(QString::fromLatin1(c.warning)))
                << capture.messages().join('\n').toStdString();
    }
}

// A failed parse returns null and must also leave m_parent without children, so that no half-built
// widget stays behind without an owner.
TEST_F(SkinParserTest, MissingOrBrokenSkinGivesNull) {
    struct Case {
        const char* name;
        const char* skinXml; // null: no file
    };
    // The cases fail at different stages: no file, an unclosed element, a file of zero length, and
    // well-formed XML whose root holds nothing to build.
    for (const Case c : {Case{"missing", nullptr}, Case{"not xml", "<skin><Label>"},
                 Case{"empty", ""}, Case{"no widgets", "<Nonsense/>"}}) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case wrote, so the case without a file does not depend on its
        // place in the table. When there is no file, remove() returns false and that is ignored.
        QFile::remove(m_skinDir.filePath(QStringLiteral("skin.xml")));
        // The pointer decides, not the length: "" is not null, so it goes through parse() and
        // leaves an empty file on disk, which is another case than no file at all.
        QWidget* pRoot = c.skinXml ? parse(c.skinXml) : parseWritten();
        EXPECT_FALSE(pRoot);
        EXPECT_TRUE(m_parent.children().isEmpty());
    }
    // This parser has no keyboard filter either, and the directory does not exist; the result must
    // still be a plain null.
    LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr);
    EXPECT_FALSE(parser.parseSkin(m_skinDir.filePath(QStringLiteral("nowhere")), &m_parent));
}

// Pins down the nesting of such a skin: m_parent holds an outer widget, that holds an inner
// widget, and the inner one holds the background label and the skin's widgets.
TEST_F(SkinParserTest, AbsolutePositionRootWithBackground) {
    writePng(QStringLiteral("bg.png"), 120, 80);
    MessageCapture capture;
    std::unique_ptr<QWidget> pOuter(parse(
            "<skin><Background><Path>bg.png</Path><BgColor>#102030</BgColor></Background>"
            "<Label><ObjectName>Deck</ObjectName><Pos>10,20</Pos></Label></skin>"));
    ASSERT_TRUE(pOuter);
    EXPECT_EQ(&m_parent, pOuter->parentWidget());
    // The size comes from the picture, 120 by 80, as the skin names no size itself.
    EXPECT_EQ(QSize(120, 80), pOuter->minimumSize());
    EXPECT_EQ(QColor(0x10, 0x20, 0x30), pOuter->palette().color(QPalette::Window));
    EXPECT_TRUE(pOuter->autoFillBackground());

    QWidget* pDeck = find("Deck");
    ASSERT_TRUE(pDeck);
    QWidget* pInner = pDeck->parentWidget();
    EXPECT_EQ(pOuter.get(), pInner->parentWidget());
    // Equal minimum and maximum fix the inner widget at the picture's size, so positions such as
    // 10,20 keep matching the picture. For the outer widget just the minimum is checked.
    EXPECT_EQ(QSize(120, 80), pInner->minimumSize());
    EXPECT_EQ(QSize(120, 80), pInner->maximumSize());
    EXPECT_EQ(QPoint(10, 20), pDeck->pos());
    // WLabel is a QLabel too, so Deck would also match. The search goes through the children in
    // order, and therefore finds the background label, which was added first.
    auto* pLabel = pInner->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(pLabel);
    EXPECT_EQ(QSize(120, 80), pLabel->pixmap(Qt::ReturnByValue).size());
    // The background lies under the widgets.
    EXPECT_EQ(pLabel, pInner->children().first());
    // Background is no widget element.
    EXPECT_EQ(1, capture.count(QStringLiteral("Invalid node name in skin: Background")));
}

// The skin asks for bg.png in each case, while the file on disk differs. The 2x file gives 240/2
// by 160/2 and the 3x file 360/3 by 240/3, both 120 by 80, the same as the plain picture.
TEST_F(SkinParserTest, BackgroundTakesTheScaledVariantOfAMissingPicture) {
    struct Case {
        const char* name;
        int width;
        int height;
    };
    // Only the variant exists: it is scaled down to the size of the 1x picture.
    for (const Case c : {Case{"bg@2x.png", 240, 160}, Case{"bg@3x.png", 360, 240},
                 Case{"bg.png", 120, 80}}) {
        SCOPED_TRACE(c.name);
        // A picture left from the previous case would be found instead of the one under test.
        // removeRecursively() deletes the directory itself as well, so it must be made again
        // before writePng() can save into it.
        QDir(m_skinDir.path()).removeRecursively();
        QDir().mkpath(m_skinDir.path());
        writePng(QString::fromLatin1(c.name), c.width, c.height);
        std::unique_ptr<QWidget> pOuter(parse(
                "<skin><Background><Path>bg.png</Path></Background></skin>"));
        ASSERT_TRUE(pOuter);
        EXPECT_EQ(QSize(120, 80), pOuter->minimumSize());
        // Black without BgColor.
        EXPECT_EQ(QColor(Qt::black), pOuter->palette().color(QPalette::Window));
    }
}

// Covers how a manifest attribute meets a control that exists, one that does not, a value that is
// no number, and persistent controls with and without a stored setting. "TRUE" and "true" both
// count as persist.
TEST_F(SkinParserTest, ManifestAttributesSetControls) {
    // Belongs to the test, not to the skin: the attribute sets its value to 0.5, and it must still
    // be there after the widget tree is deleted.
    ControlObject existing(ConfigKey(QStringLiteral("[Skin]"), QStringLiteral("existing")));
    // Has to be stored before the parse, because the persistent control reads its start value when
    // it is created. The attribute's 5 must then lose against this 4.
    config()->set(ConfigKey(QStringLiteral("[Skin]"), QStringLiteral("stored")),
            ConfigValue(QStringLiteral("4")));
    MessageCapture capture;
    std::unique_ptr<QWidget> pRoot(parse(
            "<skin><manifest><title>T</title><author>A</author><attributes>"
            "<attribute config_key=\"[Skin],existing\">0.5</attribute>"
            "<attribute config_key=\"[Skin],created\">2</attribute>"
            "<attribute config_key=\"[Skin],bad\">two</attribute>"
            "<attribute config_key=\"[Skin],fresh\" persist=\"TRUE\">3</attribute>"
            "<attribute config_key=\"[Skin],stored\" persist=\"true\">5</attribute>"
            "<attribute>7</attribute>"
            "</attributes></manifest>"
            "<Label><ObjectName>Subject</ObjectName></Label></skin>"));
    ASSERT_TRUE(pRoot);
    struct Case {
        const char* item;
        bool exists;
        double value;
        const char* setting; // null: none
    };
    const Case cases[] = {
            {"existing", true, 0.5, nullptr},
            {"created", true, 2.0, nullptr},
            {"bad", false, 0.0, nullptr},
            // A persistent control starts from the setting, which the
            // attribute writes only when it is empty.
            {"fresh", true, 3.0, "3"},
            {"stored", true, 4.0, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const ConfigKey key(QStringLiteral("[Skin]"), QString::fromLatin1(c.item));
        ControlObject* pControl = ControlObject::getControl(key, false);
        EXPECT_EQ(c.exists, pControl != nullptr);
        // Guards the value check for "bad", where no control is expected; the check before it has
        // already compared the existence itself.
        if (pControl) {
            EXPECT_EQ(c.value, pControl->get());
        }
        // A null and an empty QString compare equal in Qt, so QString() here means that no text is
        // stored for the key. For "existing" and "created" this shows that setting a control does
        // not by itself write a setting.
        EXPECT_EQ(c.setting ? QString::fromLatin1(c.setting) : QString(),
                config()->getValueString(key));
    }
    EXPECT_EQ(1, capture.count(
                         QStringLiteral("Error reading double value from skin attribute:  two")));
    // The created controls go with the widget tree.
    pRoot.reset();
    EXPECT_FALSE(ControlObject::getControl(
            ConfigKey(QStringLiteral("[Skin]"), QStringLiteral("created")), false));
    EXPECT_TRUE(ControlObject::getControl(
            ConfigKey(QStringLiteral("[Skin]"), QStringLiteral("existing")), false));
}

// Both readers are static and need neither a parser nor widgets, so a skin can be described
// without being loaded. The attribute lies inside a <group> element and must still be found, and
// "True" must be read as persist.
TEST_F(SkinParserTest, ManifestAndSchemesAreRead) {
    write(QStringLiteral("skin.xml"),
            "<skin><manifest><title>Title</title><author>Author</author>"
            "<version>1.2</version><language>en</language><description>D</description>"
            "<license>L</license><attributes><group><attribute config_key=\"[A],b\" "
            "persist=\"True\">1</attribute></group></attributes></manifest>"
            "<Schemes><Scheme><Name>Dark</Name></Scheme><!-- c --><Scheme><Name>Light</Name>"
            "</Scheme></Schemes></skin>");
    const tarvo::skin::SkinManifest manifest =
            LegacySkinParser::getSkinManifest(LegacySkinParser::openSkin(m_skinDir.path()));
    EXPECT_EQ("Title", manifest.title());
    EXPECT_EQ("Author", manifest.author());
    EXPECT_EQ("1.2", manifest.version());
    EXPECT_EQ("en", manifest.language());
    EXPECT_EQ("D", manifest.description());
    EXPECT_EQ("L", manifest.license());
    // An ASSERT, because attribute(0) below needs the element to exist.
    ASSERT_EQ(1, manifest.attribute_size());
    EXPECT_EQ("[A],b", manifest.attribute(0).config_key());
    EXPECT_TRUE(manifest.attribute(0).persist());
    EXPECT_EQ("1", manifest.attribute(0).value());
    // The comment counts as a scheme without a name.
    EXPECT_EQ((QStringList{QStringLiteral("Dark"), QString(), QStringLiteral("Light")}),
            LegacySkinParser::getSkinColorSchemes(m_skinDir.path()));
}

// Width and height are read separately, each as a number with an optional suffix. The suffix picks
// the size policy, while the number goes into the minimum size; just f also sets the maximum.
TEST_F(SkinParserTest, SizesPoliciesAndSuffixes) {
    struct Case {
        const char* children;
        QSize minimum;
        QSize maximum;
        QSizePolicy::Policy horizontal;
        QSizePolicy::Policy vertical;
    };
    // Qt's own value for a widget without a maximum size, so it stands for an unlimited direction
    // in the table.
    constexpr int kMax = QWIDGETSIZE_MAX;
    const auto P = QSizePolicy::Preferred;
    // Traced for "40f,20": the width gets minimum 40, maximum 40 and Fixed, the height gets
    // minimum 20 and keeps Preferred and no maximum. A SizePolicy of e,e then replaces both
    // policies but leaves the maximum width at 40. "10max" gives the policy Maximum, not a maximum
    // height. A single number as in "30" serves for both directions, and a part that is empty or
    // unreadable, as in ",12" or "50,x", leaves its direction alone.
    const Case cases[] = {
            {"<Size>40f,20</Size>", QSize(40, 20), QSize(40, kMax), QSizePolicy::Fixed, P},
            {"<Size>40f,20</Size><SizePolicy>e,e</SizePolicy>", QSize(40, 20),
                    QSize(40, kMax), QSizePolicy::Expanding, QSizePolicy::Expanding},
            // Suffixes are case-sensitive: no width.
            {"<Size>40F,20</Size>", QSize(0, 20), QSize(kMax, kMax), P, P},
            {"<Size>30me,10max</Size>", QSize(30, 10), QSize(kMax, kMax),
                    QSizePolicy::MinimumExpanding, QSizePolicy::Maximum},
            {"<Size>5i,6min</Size>", QSize(5, 6), QSize(kMax, kMax), QSizePolicy::Ignored,
                    QSizePolicy::Minimum},
            {"<Size>7p,8f</Size>", QSize(7, 8), QSize(kMax, 8), P, QSizePolicy::Fixed},
            {"<MinimumSize>30</MinimumSize>", QSize(30, 30), QSize(kMax, kMax), P, P},
            {"<MinimumSize>,12</MinimumSize><MaximumSize>50,x</MaximumSize>", QSize(0, 12),
                    QSize(50, kMax), P, P},
            {"<SizePolicy>me</SizePolicy>", QSize(0, 0), QSize(kMax, kMax),
                    QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        MessageCapture capture;
        std::unique_ptr<QWidget> pRoot(parseElements(
                QByteArray("<SizeAwareStack><ObjectName>Subject</ObjectName>") + c.children +
                "</SizeAwareStack>"));
        QWidget* pSubject = find("Subject");
        ASSERT_TRUE(pSubject);
        EXPECT_EQ(c.minimum, pSubject->minimumSize());
        EXPECT_EQ(c.maximum, pSubject->maximumSize());
        EXPECT_EQ(c.horizontal, pSubject->sizePolicy().horizontalPolicy());
        EXPECT_EQ(c.vertical, pSubject->sizePolicy().verticalPolicy());
        // Covers "40F" and "50,x" too: an unreadable part next to a readable one raises no skin
        // error.
        EXPECT_EQ(0, capture.count(kSkinError));
    }

    // Here no part of either size can be read, so each is reported with its full text. The policy
    // is judged by its parts: q is reported as the horizontal one, e is valid.
    MessageCapture capture;
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<SizeAwareStack><MinimumSize>a,b</MinimumSize><MaximumSize>x</MaximumSize>"
            "<SizePolicy>q,e</SizePolicy></SizeAwareStack>"));
    EXPECT_EQ(1, capture.count(QStringLiteral("Could not parse widget MinimumSize: a,b")));
    EXPECT_EQ(1, capture.count(QStringLiteral("Could not parse widget MaximumSize: x")));
    EXPECT_EQ(1, capture.count(QStringLiteral("Could not parse horizontal size policy: q")));
}

// Direction and emit option are bit sets, and a separate default bit records that the skin did not
// choose the value itself. Naming one of the two elements of a pair clears that bit, even when the
// resulting direction equals the default.
TEST_F(SkinParserTest, ConnectionDirectionAndEmitDefaults) {
    using C = ControlParameterWidgetConnection;
    struct Case {
        const char* children;
        int direction;
        int emitOption;
        bool warning;
    };
    // With ConnectValueFromWidget true the direction is the same as with no element, but without
    // DIRECTION_IS_DEFAULT. For the emit option, EmitOnDownPress false together with
    // EmitOnPressAndRelease true gives RELEASE, and the latter alone gives PRESS_AND_RELEASE.
    // EmitOnPressAndRelease false is not accepted: it gives PRESS and a warning.
    const Case cases[] = {
            {"", C::FROM_AND_TO_WIDGET | C::DIRECTION_IS_DEFAULT, C::PRESS | C::EMIT_IS_DEFAULT,
                    false},
            {"<ConnectValueFromWidget>false</ConnectValueFromWidget>"
             "<ConnectValueToWidget>false</ConnectValueToWidget>",
                    C::NON, C::PRESS | C::EMIT_IS_DEFAULT, false},
            {"<ConnectValueToWidget>false</ConnectValueToWidget>", C::FROM_WIDGET,
                    C::PRESS | C::EMIT_IS_DEFAULT, false},
            {"<ConnectValueFromWidget>true</ConnectValueFromWidget>", C::FROM_AND_TO_WIDGET,
                    C::PRESS | C::EMIT_IS_DEFAULT, false},
            {"<EmitOnDownPress>false</EmitOnDownPress>"
             "<EmitOnPressAndRelease>true</EmitOnPressAndRelease>",
                    C::FROM_AND_TO_WIDGET | C::DIRECTION_IS_DEFAULT, C::RELEASE, false},
            {"<EmitOnDownPress>TRUE</EmitOnDownPress>",
                    C::FROM_AND_TO_WIDGET | C::DIRECTION_IS_DEFAULT, C::PRESS, false},
            {"<EmitOnPressAndRelease>true</EmitOnPressAndRelease>",
                    C::FROM_AND_TO_WIDGET | C::DIRECTION_IS_DEFAULT, C::PRESS_AND_RELEASE, false},
            {"<EmitOnPressAndRelease>false</EmitOnPressAndRelease>",
                    C::FROM_AND_TO_WIDGET | C::DIRECTION_IS_DEFAULT, C::PRESS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        MessageCapture capture;
        std::unique_ptr<QWidget> pRoot(parseElements(
                QByteArray("<Display><ObjectName>Subject</ObjectName><Connection>"
                           "<ConfigKey>[Test],control</ConfigKey>") +
                c.children + "</Connection></Display>"));
        // A dynamic_cast of null is null, so the check below covers both a missing widget and one
        // that is no WBaseWidget.
        auto* pSubject = dynamic_cast<WBaseWidget*>(find("Subject"));
        ASSERT_TRUE(pSubject);
        // An ASSERT, since first() must not be called on an empty list.
        ASSERT_EQ(1, pSubject->connections().size());
        EXPECT_EQ(c.direction, pSubject->connections().first()->directionOption());
        EXPECT_EQ(c.emitOption, pSubject->connections().first()->emitOption());
        EXPECT_EQ(c.warning ? 1 : 0,
                capture.count(QStringLiteral("EmitOnPressAndRelease must not set false")));
    }
}

// A connection goes into one of three lists by its ButtonState, and one of them may also become
// the display connection, from which the widget shows a value.
TEST_F(SkinParserTest, ConnectionListsAndTheDisplayConnection) {
    struct Case {
        const char* connections;
        int plain;
        int left;
        int right;
        const char* displayItem; // null: none
    };
    // In the first case "left" is read after "plain" and becomes the display connection, whereas
    // the right-button connection after it does not. In the third case b does not write to the
    // widget, so a stays. The button name is not case-sensitive: "rightbutton" lands in the right
    // list. The property connection of the last case appears in none of the three lists.
    const Case cases[] = {
            {"<Connection><ConfigKey>[T],plain</ConfigKey></Connection>"
             "<Connection><ConfigKey>[T],left</ConfigKey><ButtonState>LeftButton</ButtonState>"
             "</Connection>"
             "<Connection><ConfigKey>[T],right</ConfigKey><ButtonState>rightbutton"
             "</ButtonState></Connection>",
                    1, 1, 1, "left"},
            {"<Connection><ConfigKey>[T],right</ConfigKey><ButtonState>RightButton"
             "</ButtonState></Connection>",
                    0, 0, 1, nullptr},
            {"<Connection><ConfigKey>[T],a</ConfigKey></Connection>"
             "<Connection><ConfigKey>[T],b</ConfigKey>"
             "<ConnectValueToWidget>false</ConnectValueToWidget></Connection>",
                    2, 0, 0, "a"},
            // A property connection is no display connection; a connection
            // without key is skipped.
            {"<Connection><ConfigKey>[T],p</ConfigKey><BindProperty>visible</BindProperty>"
             "</Connection><Connection><ConfigKey></ConfigKey></Connection>"
             "<Connection></Connection>",
                    0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connections);
        std::unique_ptr<QWidget> pRoot(parseElements(
                QByteArray("<Display><ObjectName>Subject</ObjectName>") + c.connections +
                "</Display>"));
        auto* pSubject = dynamic_cast<WBaseWidget*>(find("Subject"));
        ASSERT_TRUE(pSubject);
        EXPECT_EQ(c.plain, pSubject->connections().size());
        EXPECT_EQ(c.left, pSubject->leftConnections().size());
        EXPECT_EQ(c.right, pSubject->rightConnections().size());
        // The null case is checked as well, so a right-button connection alone must not be taken
        // for display as a last resort.
        if (c.displayItem) {
            ASSERT_TRUE(pSubject->displayConnection());
            EXPECT_EQ(QString::fromLatin1(c.displayItem),
                    pSubject->displayConnection()->getKey().item);
        } else {
            EXPECT_FALSE(pSubject->displayConnection());
        }
    }
}

// A skin may name a control that nobody has made. It is then created as a toggling push button and
// lives as long as the connection, which dies with the widget tree.
TEST_F(SkinParserTest, ConnectionsCreateMissingControlsOwnedByTheConnection) {
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Display><Connection><ConfigKey persist=\"true\">[Created],persistent</ConfigKey>"
            "</Connection><Connection><ConfigKey>[Created],plain</ConfigKey></Connection>"
            "</Display>"));
    ASSERT_TRUE(pRoot);
    const ConfigKey persistent(QStringLiteral("[Created]"), QStringLiteral("persistent"));
    const ConfigKey plain(QStringLiteral("[Created]"), QStringLiteral("plain"));
    for (const ConfigKey& key : {persistent, plain}) {
        // qobject_cast gives null both for a missing control and for one of another class, so one
        // check covers both.
        auto* pButton = qobject_cast<ControlPushButton*>(ControlObject::getControl(key, false));
        ASSERT_TRUE(pButton);
        EXPECT_EQ(ControlPushButton::TOGGLE, pButton->getButtonMode());
    }
    // Must happen before the tree is deleted. By the time the control is gone the setting has to
    // hold 1, which is what the next parse of such a skin would start from.
    ControlObject::set(persistent, 1.0);
    pRoot.reset();
    EXPECT_FALSE(ControlObject::getControl(plain, false));
    EXPECT_FALSE(ControlObject::getControl(persistent, false));
    // A persistent control keeps its value in the settings.
    EXPECT_EQ(QStringLiteral("1"), config()->getValueString(persistent));
}

// The tooltip is put together during the parse from the Tooltip text and one line per shortcut
// found for the connected control.
TEST_F(SkinParserTest, TooltipsAndShortcutLines) {
    // Set before parsing, because the lines are written into the tooltip at that time. The keys
    // with _activate and _toggle belong to the same button as "play" and get lines of their own.
    m_keyboardConfig.set(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play")),
            ConfigValueKeyboard(QStringLiteral("D")));
    m_keyboardConfig.set(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play_activate")),
            ConfigValueKeyboard(QStringLiteral("Shift+D")));
    m_keyboardConfig.set(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play_toggle")),
            ConfigValueKeyboard(QStringLiteral("Ctrl+D")));
    // Shortcuts are configured in portable form but shown in the notation of the platform, which
    // differs for example between macOS and Linux. Converting the expected text in the same way
    // keeps the table valid on each of them.
    const auto native = [](const char* portable) {
        return QKeySequence(QString::fromLatin1(portable), QKeySequence::PortableText)
                .toString(QKeySequence::NativeText);
    };
    struct Case {
        const char* element;
        QString tooltip;
    };
    // The order of the lines is fixed: plain shortcut, activate, toggle. The last case has neither
    // a Tooltip text nor a mapped key, so the tooltip stays empty instead of holding an empty
    // shortcut line.
    const Case cases[] = {
            {"<PushButton><Tooltip>Play</Tooltip><Connection><ConfigKey>[Channel1],play"
             "</ConfigKey></Connection></PushButton>",
                    QStringLiteral("Play\nShortcut: ") + native("D") +
                            QStringLiteral("\nShortcut activate: ") + native("Shift+D") +
                            QStringLiteral("\nShortcut toggle: ") + native("Ctrl+D")},
            // Only the push buttons get the suffixed lines.
            {"<Display><Tooltip>Play</Tooltip><Connection><ConfigKey>[Channel1],play"
             "</ConfigKey></Connection></Display>",
                    QStringLiteral("Play\nShortcut: ") + native("D")},
            // No line for a connection that the widget does not write.
            {"<Display><Tooltip>Play</Tooltip><Connection><ConfigKey>[Channel1],play"
             "</ConfigKey><ConnectValueFromWidget>false</ConnectValueFromWidget></Connection>"
             "</Display>",
                    QStringLiteral("Play")},
            {"<Display><Connection><ConfigKey>[Channel1],unmapped</ConfigKey></Connection>"
             "</Display>",
                    QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        MessageCapture capture;
        QByteArray element(c.element);
        // Puts the name right after the opening tag, so the table need not repeat it. For
        // "<Display>" the first '>' is at index 8 and the insertion at 9.
        element.insert(element.indexOf('>') + 1, "<ObjectName>Subject</ObjectName>");
        std::unique_ptr<QWidget> pRoot(parseElements(element));
        QWidget* pSubject = find("Subject");
        ASSERT_TRUE(pSubject);
        EXPECT_EQ(c.tooltip, pSubject->toolTip());
        EXPECT_EQ(0, capture.count(kSkinError));
    }

    // An unknown id is a fault in the skin file: it is reported with the id once.
    MessageCapture capture;
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Display><ObjectName>Subject</ObjectName><TooltipId>no_such_id</TooltipId>"
            "</Display>"));
    EXPECT_EQ(1, capture.count(QStringLiteral("Invalid <TooltipId> in skin.xml: no_such_id")));
}

// The key text is read once per connection: a script in it runs once, and
// the shortcut line is that of the control the connection was made for.
TEST_F(SkinParserTest, ConnectionKeyWithAScriptIsReadOnce) {
    // The two controls have different shortcuts, so the tooltip shows which of them the text was
    // read for: D for the first reading, E for a second.
    m_keyboardConfig.set(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("key1")),
            ConfigValueKeyboard(QStringLiteral("D")));
    m_keyboardConfig.set(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("key2")),
            ConfigValueKeyboard(QStringLiteral("E")));
    // The script counts its own runs. At first reads is undefined, so it becomes 0 + 1 and the key
    // text is "[Channel1],key1"; a second run would find the number 1 and give "[Channel1],key2".
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Display><ObjectName>Subject</ObjectName><Connection><ConfigKey>[Channel1],"
            "<Variable expression=\"reads = (typeof reads == 'number' ? reads : 0) + 1; "
            "'key' + reads\"/></ConfigKey></Connection></Display>"));
    QWidget* pSubject = find("Subject");
    ASSERT_TRUE(pSubject);
    // Starts with a line break because the shortcut line is appended to a tooltip text that is
    // empty here.
    EXPECT_EQ(QStringLiteral("\nShortcut: ") +
                    QKeySequence(QStringLiteral("D"), QKeySequence::PortableText)
                            .toString(QKeySequence::NativeText),
            pSubject->toolTip());
    EXPECT_TRUE(ControlObject::getControl(
            ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("key1")), false));
    // The missing second control proves that creating the control did not evaluate the script
    // again either.
    EXPECT_FALSE(ControlObject::getControl(
            ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("key2")), false));
}

// A stack takes its pages from Children. An element that gives no widget is reported and left out,
// and the pages around it are kept.
TEST_F(SkinParserTest, WidgetStackPagesAndTheirControls) {
    MessageCapture capture;
    // The trigger attribute names a control for its page, NextControl one for the stack itself.
    // Neither exists yet, so the parse has to create both.
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<WidgetStack currentpage=\"[Stack],page\"><ObjectName>Stack</ObjectName>"
            "<NextControl>[Stack],next</NextControl><Children>"
            "<Label trigger=\"[Stack],first\"><ObjectName>First</ObjectName></Label>"
            "<Nonsense/>"
            "<Label on_hide_select=\"x\"><ObjectName>Second</ObjectName></Label>"
            "</Children></WidgetStack>"));
    QWidget* pStack = find("Stack");
    ASSERT_TRUE(pStack);
    EXPECT_STREQ("WWidgetStack", pStack->metaObject()->className());
    EXPECT_EQ(pStack, find("First")->parentWidget());
    EXPECT_EQ(1, capture.count(QStringLiteral("WidgetStack child produced no widget.")));
    ControlObject* pTrigger = ControlObject::getControl(
            ConfigKey(QStringLiteral("[Stack]"), QStringLiteral("first")), false);
    ASSERT_TRUE(pTrigger);
    // The control is a QObject child of the page it belongs to, so it is deleted together with
    // that page.
    EXPECT_EQ(find("First"), pTrigger->parent());
    ControlObject* pNext = ControlObject::getControl(
            ConfigKey(QStringLiteral("[Stack]"), QStringLiteral("next")), false);
    ASSERT_TRUE(pNext);
    // This control acts on the whole stack and thus hangs on the stack, not on one of the pages.
    EXPECT_EQ(pStack, pNext->parent());
}

// The style sheets are compared as whole strings, so spaces, line breaks and the order of the
// rules are part of what is checked.
TEST_F(SkinParserTest, StyleSheetsOfWidgetsSchemesAndTheLibrary) {
    // The fixed rules that come first in the sheet of a widget with LegacyTableViewStyle, before
    // those made from its colours.
    const QString libraryBase = QStringLiteral(
            "#LibraryPreviewButton { background: transparent; border: 0; }"
            "#LibraryPreviewButton:checked {  image: "
            "url(:/images/library/ic_library_preview_pause.svg);}"
            "#LibraryPreviewButton:!checked {  image: "
            "url(:/images/library/ic_library_preview_play.svg);}"
            "QPushButton#LibraryBPMButton { background: transparent; border: 0; }"
            "QPushButton#LibraryBPMButton:checked {image: "
            "url(:/images/library/ic_library_locked.svg);}"
            "QPushButton#LibraryBPMButton:!checked {image: "
            "url(:/images/library/ic_library_unlocked.svg);}");
    // Three widgets with styles of their own: the root, a plain stack and a stack that asks for
    // the library rules. The QGroupBox in the root's Style appears as WWidgetGroup in the result,
    // while the QLabel in the plain stack is left as it is.
    std::unique_ptr<QWidget> pRoot(parse(
            "<skin><Schemes><Scheme><Name>S</Name><Style>#Scheme {}</Style></Scheme></Schemes>"
            "<ObjectName>Root</ObjectName><Style>QGroupBox { }</Style>"
            "<SizeAwareStack><ObjectName>Plain</ObjectName><Style>QLabel { }</Style>"
            "</SizeAwareStack>"
            "<SizeAwareStack><ObjectName>Library</ObjectName><Style>#L { }</Style>"
            "<LegacyTableViewStyle>true</LegacyTableViewStyle><BgColorRowEven>#102030"
            "</BgColorRowEven><FgColor>#ff0000</FgColor></SizeAwareStack></skin>"));
    ASSERT_TRUE(pRoot);
    // The scheme's style goes to the first widget set up: the inner widget.
    EXPECT_EQ(QStringLiteral("WWidgetGroup { }#Scheme {}"), find("Root")->styleSheet());
    // Neither the scheme's style nor the library rules may leak into a widget that comes later and
    // did not ask for them.
    EXPECT_EQ(QStringLiteral("QLabel { }"), find("Plain")->styleSheet());
    // One FgColor is spread over seven widget classes, while BgColorRowEven gives a single
    // background rule for the table. The widget's own Style comes last, so for rules of equal
    // specificity it wins over the generated ones.
    EXPECT_EQ(libraryBase +
                    QStringLiteral("WLibraryTableView { color: #ff0000; }\n "
                                   "WLibrarySidebar { color: #ff0000; }\n "
                                   "WSearchLineEdit { color: #ff0000; }\n "
                                   "QTextBrowser { color: #ff0000; }\n "
                                   "QLabel { color: #ff0000; }\n "
                                   "QRadioButton { color: #ff0000; }\n "
                                   "QSpinBox { color: #ff0000; }\n "
                                   "WLibraryTableView { background: #102030; }\n #L { }"),
            find("Library")->styleSheet());
}

// The function hands out plain char pointers, and equal groups must give the same address. The
// first pointer therefore has to stay valid through the later calls. No fixture is needed, as the
// function is static.
TEST(SkinGroupInterningTest, EqualGroupsShareOneString) {
    const char* pFirst = LegacySkinParser::internGroupString(QStringLiteral("[Channel1]"));
    EXPECT_STREQ("[Channel1]", pFirst);
    // EXPECT_EQ on two char pointers compares the addresses, whereas EXPECT_STREQ above compares
    // the characters; both are meant.
    EXPECT_EQ(pFirst, LegacySkinParser::internGroupString(QStringLiteral("[Channel1]")));
    EXPECT_NE(pFirst, LegacySkinParser::internGroupString(QStringLiteral("[Channel2]")));
    // A group with a zero character is not taken for its front part.
    const char* pZero = LegacySkinParser::internGroupString(QString::fromLatin1("[Channel1]\0x", 12));
    // "[Channel1]" has 10 characters, and with the zero and the x the string has 12. Read as C
    // strings both look the same, so just the address can tell that the whole string was used for
    // the lookup.
    EXPECT_NE(pFirst, pZero);
    EXPECT_EQ(pZero, LegacySkinParser::internGroupString(QString::fromLatin1("[Channel1]\0x", 12)));
}

// In safe mode the element is replaced by a text label that ignores its name, size, style and
// group.
TEST_F(SkinParserTest, SpinnyInSafeModeIsAPlainLabel) {
    ASSERT_TRUE(CommandLineArgs::instance().parse({QStringLiteral("tarvo"), QStringLiteral("--safeMode")}));
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Spinny><ObjectName>Subject</ObjectName><Size>300f,300f</Size>"
            "<Style>QLabel { color: red; }</Style><Group>[Channel1]</Group></Spinny>"));
    // The arguments are shared by the whole process, so they are replaced as soon as the parse is
    // done. This comes before the first ASSERT on the result, which could otherwise end the test
    // with the flag still given.
    CommandLineArgs::instance().parse({QStringLiteral("tarvo")});
    ASSERT_TRUE(pRoot);
    // Found by type, because the label carries no object name by which find() could look for it.
    auto* pLabel = pRoot->findChild<WLabel*>();
    ASSERT_TRUE(pLabel);
    EXPECT_EQ(QStringLiteral("Safe Mode Enabled"), pLabel->text());
    // No set-up at all.
    EXPECT_TRUE(pLabel->objectName().isEmpty());
    EXPECT_TRUE(pLabel->styleSheet().isEmpty());
    EXPECT_EQ(QSize(0, 0), pLabel->minimumSize());
}

// A script in a skin can loop without end. The parser has to break it off, report it and carry on
// with the elements after it.
TEST_F(SkinParserTest, LoopingScriptStopsAndTheSkinGoesOn) {
    MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<SetVariable name=\"v\" expression=\"while (true) {}\"/>"
            "<Label><ObjectName>After</ObjectName></Label>"));
    // Taken right after the parse, so it bounds the time of the whole skin. It is a generous limit
    // for slow machines, not the expected duration.
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_TRUE(pRoot);
    EXPECT_TRUE(find("After"));
    EXPECT_EQ(1, capture.count(QStringLiteral("Script stopped after")));
}

// Within one parse a template file is read from disk once, however often it is used, but it is
// built anew with the variables of each use.
TEST_F(SkinParserTest, TemplatesAreReadOncePerParse) {
    // The two labels take their names from the variable group, so each use leaves two widgets
    // whose names show its value.
    write(QStringLiteral("deck.xml"),
            "<Template><Label><ObjectName><Variable name=\"group\"/></ObjectName></Label>"
            "<Label><ObjectName>second_<Variable name=\"group\"/></ObjectName></Label>"
            "</Template>");
    MessageCapture capture;
    LogLevelScope debug(3);
    // The first use gives "one" and "second_one", the second "two" and "second_two". Had the first
    // result been reused instead of the template's text, the names with "two" would be missing.
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Template src=\"skin:deck.xml\"><SetVariable name=\"group\">one</SetVariable>"
            "</Template>"
            "<Template src=\"skin:deck.xml\"><SetVariable name=\"group\">two</SetVariable>"
            "</Template>"));
    ASSERT_TRUE(pRoot);
    for (const char* name : {"one", "second_one", "two", "second_two"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(find(name));
    }
    EXPECT_EQ(1, capture.count(QStringLiteral("Reading template file:")))
            << capture.messages().join('\n').toStdString();
    EXPECT_EQ(0, capture.count(kSkinError));

    // A new parse reads it again.
    std::unique_ptr<QWidget> pAgain(parseWritten());
    EXPECT_EQ(2, capture.count(QStringLiteral("Reading template file:")));
}

// A "skin:" path names what the search path of the moment finds: after a
// template from another folder has been read, the same path may find a
// file there that it did not find before.
TEST_F(SkinParserTest, TemplatePathsResolveThroughTheSearchPathOfTheMoment) {
    // The skin has no inner.xml at its top, just in sub. The first use of "skin:inner.xml"
    // therefore fails, and the use inside sub/outer.xml finds the file beside it.
    write(QStringLiteral("sub/outer.xml"),
            "<Template><Template src=\"skin:inner.xml\"/></Template>");
    write(QStringLiteral("sub/inner.xml"),
            "<Template><Label><ObjectName>inner</ObjectName></Label></Template>");
    MessageCapture capture;
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<Template src=\"skin:inner.xml\"/>"
            "<Template src=\"skin:sub/outer.xml\"/>"));
    ASSERT_TRUE(pRoot);
    // Exactly one failure: a failed lookup must not be remembered under its "skin:" path, or the
    // second use would fail too and the widget below would be missing.
    EXPECT_EQ(1, capture.count(QStringLiteral(
                         "Template instantiation for template failed: skin:inner.xml")));
    EXPECT_TRUE(find("inner"));
}

// A template sees the variables around it, may change them for itself, and leaves the caller's
// values as they were.
TEST_F(SkinParserTest, VariableScopes) {
    // Reads v, changes it, and reads it again, so the two labels show the value before and after
    // the change inside the template.
    write(QStringLiteral("inner.xml"),
            "<Template><Label><ObjectName>in_<Variable name=\"v\"/>_<Variable name=\"w\"/>"
            "</ObjectName></Label>"
            "<SetVariable name=\"v\">changed</SetVariable>"
            "<Label><ObjectName>later_<Variable name=\"v\"/></ObjectName></Label></Template>");
    MessageCapture capture;
    // Traced: v is "outer" and w is "w0". The template gets w as "w1" from its child and inherits
    // v, giving in_outer_w1, then later_changed after its own change. Behind it the old values are
    // back: after_outer_w0. The expression sees v as a script variable and gives outer_x.
    std::unique_ptr<QWidget> pRoot(parseElements(
            "<SetVariable name=\"v\">outer</SetVariable>"
            "<SetVariable name=\"w\">w0</SetVariable>"
            // SetVariable children apply before the template's elements,
            // even after other children.
            "<Template src=\"skin:inner.xml\"><Other/>"
            "<SetVariable name=\"w\">w1</SetVariable></Template>"
            "<Label><ObjectName>after_<Variable name=\"v\"/>_<Variable name=\"w\"/>"
            "</ObjectName></Label>"
            "<SetVariable name=\"e\" expression=\"v + '_x'\"/>"
            "<Label><ObjectName><Variable name=\"e\"/></ObjectName></Label>"));
    ASSERT_TRUE(pRoot);
    for (const char* name : {"in_outer_w1", "later_changed", "after_outer_w0", "outer_x"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(find(name));
    }
    EXPECT_EQ(0, capture.count(kSkinError));
}

// Templates that contain themselves, directly or through another one, must end with a warning
// instead of recursing, and a template that cannot be read gives nothing.
TEST_F(SkinParserTest, TemplateFailuresGiveNoWidgets) {
    // Includes itself twice. If this were just stopped at some depth, the work would double with
    // each level, which is what the time limit in the loop would catch.
    write(QStringLiteral("self.xml"),
            "<Template><Label><ObjectName>self</ObjectName></Label>"
            "<Template src=\"skin:self.xml\"/><Template src=\"skin:self.xml\"/></Template>");
    write(QStringLiteral("a.xml"), "<Template><Template src=\"skin:b.xml\"/></Template>");
    write(QStringLiteral("b.xml"), "<Template><Template src=\"skin:a.xml\"/></Template>");
    write(QStringLiteral("broken.xml"), "<Template><Label>");
    struct Case {
        const char* element;
        const char* warning;
        int widgets;
    };
    // In self.xml the Label is built before the nested uses are refused, so one widget remains.
    // The files a.xml and b.xml have no elements but each other, so refusing the return to a.xml
    // leaves none.
    const Case cases[] = {
            {"<Template src=\"skin:self.xml\"/>", "Template instantiates itself:", 1},
            {"<Template src=\"skin:a.xml\"/>", "Template instantiates itself:", 0},
            {"<Template>text</Template>", "Template instantiation without src attribute: text", 0},
            {"<Template src=\"skin:missing.xml\"/>",
                    "Template instantiation for template failed: skin:missing.xml", 0},
            {"<Template src=\"skin:broken.xml\"/>",
                    "Template instantiation for template failed: skin:broken.xml", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> pRoot(
                parseElements(QByteArray("<SizeAwareStack><ObjectName>Subject</ObjectName>"
                                         "<Children>") +
                        c.element + "</Children></SizeAwareStack>"));
        EXPECT_LT(timer.elapsed(), 5000);
        ASSERT_TRUE(find("Subject"));
        // Counted below Subject, so the labels that came out of the template are all that is
        // counted.
        EXPECT_EQ(c.widgets, find("Subject")->findChildren<QLabel*>().size());
        // At least one instead of exactly one: self.xml names itself twice and may be refused for
        // each.
        EXPECT_LE(1, capture.count(QString::fromLatin1(c.warning)))
                << capture.messages().join('\n').toStdString();
    }
}

// Each name is tested with typeof, which gives "undefined" for an undeclared name instead of
// raising an error. The result is put into the object name of a label, from where the test can
// read it.
TEST_F(SkinParserTest, SkinScriptsReachNoFilesProcessesOrNetwork) {
    // The dotted names look for a member of an object that does exist. The last one takes the
    // Function constructor from console, uses it to get the global object, and asks that for
    // QFile.
    const char* const names[] = {"XMLHttpRequest", "require", "importExtension", "load",
            "readFile", "File", "Process", "QFile", "QProcess", "fetch", "console.readFile",
            "svg.load", "console.constructor.constructor('return this')().QFile"};
    QByteArray elements;
    // For "File" this gives a label named File_undefined. All probes share the variable t, which
    // works because each label is read right after its own SetVariable. The expression stands in
    // double quotes, so a name may contain single quotes but not double ones.
    const auto probe = [&elements](const char* name) {
        elements += QByteArray("<SetVariable name=\"t\" expression=\"typeof ") + name +
                "\"/><Label><ObjectName>" + name + "_<Variable name=\"t\"/></ObjectName>"
                "</Label>";
    };
    for (const char* name : names) {
        probe(name);
    }
    probe("console");
    probe("svg");
    std::unique_ptr<QWidget> pRoot(parseElements(elements));
    ASSERT_TRUE(pRoot);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Looks up the name directly, because find() takes a char pointer and this name is put
        // together as a QString.
        EXPECT_TRUE(m_parent.findChild<QWidget*>(QString::fromLatin1(name) + "_undefined"));
    }
    // The two extensions are there, and give nothing beyond logging and hooks.
    for (const char* name : {"console", "svg"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(m_parent.findChild<QWidget*>(QString::fromLatin1(name) + "_object"));
    }
}

// Events are sent to the parsed widgets as Qt would deliver them, to show that the parser has put
// the filters in place: one that reports clicked controls to the learning code and one that turns
// keys into controls.
TEST_F(SkinParserTest, WidgetsReportClicksAndKeysThroughTheFilters) {
    // Made before the manager starts its thread; ends that thread in a way
    // the thread sanitizer can follow.
    ThreadExecutor executor;
    // The function returns no enumerators, so the manager finds no devices and the test does not
    // depend on the machine.
    ControllerManager manager(config(), [] { return QList<ControllerEnumerator*>(); });
    executor.moveToThread(manager.thread());
    // Declared after the executor and the manager, so it runs before their destructors, and also
    // when an ASSERT leaves the test early. The order matters: shut the manager down, wait for it,
    // then join the thread.
    const auto shutDown = qScopeGuard([&] {
        executor.run([&manager] {
            QMetaObject::invokeMethod(&manager, "slotShutdown", Qt::DirectConnection);
        });
        manager.waitForShutdown();
        executor.join();
    });
    // Both controls exist before the parse, so the connections attach to these objects instead of
    // creating their own, and the address of play can be compared below.
    ControlPushButton play(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play")));
    ControlPushButton cue(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("cue")));
    m_keyboardConfig.set(cue.getKey(), ConfigValueKeyboard(QStringLiteral("C")));
    // Hands over the mapping after the entry for cue was added and before the key event is sent.
    m_pKeyboard->setKeyboardMapping(&m_keyboardConfig);
    write(QStringLiteral("skin.xml"),
            "<skin><Display><ObjectName>Shown</ObjectName><Connection>"
            "<ConfigKey>[Channel1],play</ConfigKey>"
            "<ConnectValueFromWidget>false</ConnectValueFromWidget></Connection></Display>"
            "<Display><ObjectName>Written</ObjectName><Connection>"
            "<ConfigKey>[Channel1],play</ConfigKey><EmitOnDownPress>false</EmitOnDownPress>"
            "</Connection></Display></skin>");
    // Built here instead of through parseWritten(), which passes null where the controller manager
    // is needed.
    LegacySkinParser parser(config(), m_pKeyboard.get(), nullptr, &manager, nullptr, nullptr,
            nullptr, nullptr);
    std::unique_ptr<QWidget> pRoot(parser.parseSkin(m_skinDir.path(), &m_parent));
    ASSERT_TRUE(pRoot);
    ControllerLearningEventFilter* pLearning = manager.learningEventFilter();
    QSignalSpy spy(pLearning, &ControllerLearningEventFilter::controlClicked);
    // Must come before the clicks, as the filter is expected to report them while it is listening.
    pLearning->startListening();
    for (const char* name : {"Shown", "Written"}) {
        SCOPED_TRACE(name);
        // The spy collects over both rounds, so without this the count for the second widget would
        // include signals from the first.
        spy.clear();
        // Press and release are sent as a pair, as a click consists of both. The release names the
        // left button as the one that changed but lists no button as still held down.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton,
                Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(find(name), &press);
        QApplication::sendEvent(find(name), &release);
        // Only a widget that writes its control can teach it.
        if (QLatin1String(name) == QLatin1String("Written")) {
            // An ASSERT, because first() on the next line needs a recorded signal.
            ASSERT_EQ(1, spy.count());
            EXPECT_EQ(&play, spy.first().first().value<ControlObject*>());
        } else {
            EXPECT_EQ(0, spy.count());
        }
    }
    // Being reported to the learning filter is not the same as writing the control: neither of the
    // two clicks may change the value of play.
    EXPECT_EQ(0.0, play.get());

    // The widget has no connection to cue. The key can reach that control just through the
    // keyboard filter, where C is mapped to it, so a value of 1 shows that the filter sees the
    // widget's events.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    QApplication::sendEvent(find("Shown"), &key);
    EXPECT_EQ(1.0, cue.get());
}

} // namespace
