/*
 * Tests how a splitter takes its orientation, pane sizes and collapsible flags from a skin node,
 * and how sizes dragged by the user are stored in the settings and win over the skin's at the next
 * setup. makeSplitter() adds even panes first and runs setup() last, because sizes and flags are
 * compared with the number of panes present. Refused sizes therefore show as untouched even panes,
 * and the captured messages tell whether the refusal was reported. The settings are shared state:
 * what a case stores has to be in place before makeSplitter().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTest>

#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "widget/wsplitter.h"

namespace {

// The key as the settings know it. kKeyNode names the same key in the skin's "group,item" form, so
// the two must change together.
const ConfigKey kSizesKey(QStringLiteral("[Skin]"), QStringLiteral("library_split"));
const QString kKeyNode =
        QStringLiteral("<SplitSizesConfigKey>[Skin],library_split</SplitSizesConfigKey>");

QList<int> evenSizes(int panes) {
    QList<int> sizes;
    for (int i = 0; i < panes; ++i) {
        sizes.append(100);
    }
    return sizes;
}

class WSplitterTest : public TarvoTest {
  protected:
    WSplitterTest()
            : m_context(config(), QStringLiteral("splittertest.xml")) {
    }

    // Wraps the children, which must be well-formed XML, in a root element. Calls parse into the
    // one member document, so use an element before the next call replaces its content.
    QDomElement node(const QString& children) {
        m_document.setContent(QStringLiteral("<Splitter>%1</Splitter>").arg(children));
        return m_document.documentElement();
    }

    // A horizontal splitter of the given number of panes, each 100 wide,
    // set up from the children.
    std::unique_ptr<WSplitter> makeSplitter(int panes, const QString& children) {
        // addWidget() gives the panes to the splitter, which deletes them. The handle width is
        // fixed so that the total leaves exactly 100 for each pane, 308 for three panes and two
        // handles; Qt would otherwise scale the sizes to the room there is. For the same reason
        // resize() comes before setSizes().
        auto pSplitter = std::make_unique<WSplitter>(nullptr, config());
        for (int i = 0; i < panes; ++i) {
            pSplitter->addWidget(new QWidget());
        }
        pSplitter->setHandleWidth(4);
        pSplitter->resize(panes * 100 + (panes - 1) * 4, 50);
        pSplitter->setSizes(evenSizes(panes));
        pSplitter->setup(node(children), m_context);
        return pSplitter;
    }

    SkinContext m_context;
    QDomDocument m_document;
};

// A move has no button that caused it but still holds the left one down, and a release holds none.
// The global position is worked out at sending, so it allows for a handle that has moved since the
// last event.
void sendMouse(QWidget* pWidget, QEvent::Type type, QPoint pos) {
    QMouseEvent event(type, QPointF(pos), QPointF(pWidget->mapToGlobal(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

TEST_F(WSplitterTest, OrientationTextIsMatchedExactly) {
    const struct {
        const char* text;
        Qt::Orientation orientation;
    } cases[] = {{"vertical", Qt::Vertical}, {"horizontal", Qt::Horizontal},
            {"Vertical", Qt::Horizontal}, {"", Qt::Horizontal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto pSplitter = makeSplitter(
                2, QStringLiteral("<Orientation>%1</Orientation>").arg(QString::fromLatin1(c.text)));
        EXPECT_EQ(c.orientation, pSplitter->orientation());
    }
    // Another text leaves an earlier orientation alone.
    WSplitter vertical(nullptr, config());
    // Starts from vertical because horizontal is Qt's default: in the rows above, ignoring a text
    // and setting horizontal look the same.
    vertical.setOrientation(Qt::Vertical);
    vertical.setup(node(QStringLiteral("<Orientation>sideways</Orientation>")), m_context);
    EXPECT_EQ(Qt::Vertical, vertical.orientation());
}

TEST_F(WSplitterTest, SplitSizesApplyOnlyWhenTheyFitThePanes) {
    // Reading stops at the first field that is no number, which still adds a 0. So "100,x,200"
    // gives 100 and 0: this fits two panes but is not applied, and does not fit three, which is
    // reported. "50,,250" ends the same way. The sizes that are applied add up to 300, the room of
    // three panes, so Qt does not rescale them.
    const struct {
        int panes;
        const char* text;
        QList<int> sizes;
        const char* warning;
    } cases[] = {
            {3, "50,150,100", {50, 150, 100}, nullptr},
            {3, "100,200", evenSizes(3),
                    "<SplitSizes> for <Splitter> (100,200) does not match the number of "
                    "children nodes:3"},
            // Two sizes taken, 100 and 0: the counts match, but nothing is
            // applied.
            {2, "100,x,200", evenSizes(2), nullptr},
            {3, "100,x,200", evenSizes(3), "does not match the number of children nodes:3"},
            {3, "", evenSizes(3), nullptr},
            {3, "50,,250", evenSizes(3), "does not match"},
            {1, "abc", evenSizes(1), nullptr},
            // Larger than any screen: refused before Qt's sums overflow.
            {3, "2147483647,2147483647,2147483647", evenSizes(3), "Splitter sizes too large:"},
            {3, "16777215,1,0", evenSizes(3), "Splitter sizes too large:"},
            {3, "-5,100,200", {0, 100, 200}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MessageCapture capture;
        const auto pSplitter = makeSplitter(
                c.panes, QStringLiteral("<SplitSizes>%1</SplitSizes>").arg(QString::fromLatin1(c.text)));
        EXPECT_EQ(c.sizes, pSplitter->sizes());
        if (c.warning) {
            EXPECT_EQ(1, capture.count(QStringLiteral("SKIN ERROR")));
            EXPECT_EQ(1, capture.count(QString::fromLatin1(c.warning)));
        } else {
            EXPECT_EQ(0, capture.count(QStringLiteral("SKIN ERROR")));
        }
    }
}

TEST_F(WSplitterTest, StoredSizesWinOverTheSkin) {
    // "10,20,thirty" gives three values, 10, 20 and 0, so the count fits and no message appears,
    // but the failed conversion still keeps them from being applied. "garbage" gives a single
    // value and fails on the count.
    const struct {
        const char* stored;
        QList<int> sizes;
        const char* warning;
    } cases[] = {
            {"120,80,100", {120, 80, 100}, nullptr},
            // Whatever the store holds, the skin's sizes are not used.
            {"1,2", evenSizes(3),
                    "Reading .cfg file: '[Skin] library_split 1,2' does not match the number "
                    "of children nodes:3"},
            {"garbage", evenSizes(3), "Reading .cfg file: '[Skin] library_split garbage'"},
            {"10,20,thirty", evenSizes(3), nullptr},
            {"2147483647,2147483647,2147483647", evenSizes(3), "Splitter sizes too large:"},
            // Empty: as if nothing were stored.
            {"", {60, 140, 100}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        config()->set(kSizesKey, ConfigValue(QString::fromLatin1(c.stored)));
        MessageCapture capture;
        const auto pSplitter =
                makeSplitter(3, kKeyNode + QStringLiteral("<SplitSizes>60,140,100</SplitSizes>"));
        EXPECT_EQ(c.sizes, pSplitter->sizes());
        if (c.warning) {
            EXPECT_EQ(1, capture.count(QString::fromLatin1(c.warning)));
        } else {
            EXPECT_EQ(0, capture.count(QStringLiteral("SKIN ERROR")));
        }
    }
    // Nothing stored: the skin's sizes.
    config()->remove(kSizesKey);
    const auto pSplitter =
            makeSplitter(3, kKeyNode + QStringLiteral("<SplitSizes>60,140,100</SplitSizes>"));
    EXPECT_EQ((QList<int>{60, 140, 100}), pSplitter->sizes());
}

TEST_F(WSplitterTest, DraggedSizesAreSavedAndRestored) {
    auto pSplitter = makeSplitter(3, kKeyNode + QStringLiteral("<SplitSizes>60,140,100</SplitSizes>"));
    pSplitter->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pSplitter.get()));
    ASSERT_EQ((QList<int>{60, 140, 100}), pSplitter->sizes());
    // Setting up and showing store nothing, so an entry found later comes from the drag.
    EXPECT_FALSE(config()->exists(kSizesKey));

    // The first handle, 30 pixels to the right.
    QSplitterHandle* pHandle = pSplitter->handle(1);
    // handle(1) lies between the first two panes, as Qt keeps handle(0) hidden. Positions are
    // relative to the handle: pressed at 2 and moved to 32, it travels 30, which takes 60 to 90
    // and 140 to 110 while the third pane keeps its 100.
    sendMouse(pHandle, QEvent::MouseButtonPress, QPoint(2, 10));
    sendMouse(pHandle, QEvent::MouseMove, QPoint(32, 10));
    sendMouse(pHandle, QEvent::MouseButtonRelease, QPoint(32, 10));
    ASSERT_EQ((QList<int>{90, 110, 100}), pSplitter->sizes());
    EXPECT_QSTRING_EQ(QStringLiteral("90,110,100"), config()->getValueString(kSizesKey));

    // The next load starts where the user left it.
    saveAndReloadSettings();
    // The skin node is the same as before, so the different sizes can come only from the settings.
    pSplitter = makeSplitter(3, kKeyNode + QStringLiteral("<SplitSizes>60,140,100</SplitSizes>"));
    EXPECT_EQ((QList<int>{90, 110, 100}), pSplitter->sizes());
}

TEST_F(WSplitterTest, MovesAreNotSavedWithoutAWholeKey) {
    // The key that "[Skin]," amounts to, a group without an item; no sizes may be stored under it.
    const ConfigKey groupOnly(QStringLiteral("[Skin]"), QString());
    for (const QString& children :
            {QString(), QStringLiteral("<SplitSizesConfigKey>[Skin],</SplitSizesConfigKey>")}) {
        SCOPED_TRACE(qPrintable(children));
        auto pSplitter = makeSplitter(2, children);
        pSplitter->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pSplitter.get()));
        QSplitterHandle* pHandle = pSplitter->handle(1);
        sendMouse(pHandle, QEvent::MouseButtonPress, QPoint(2, 10));
        sendMouse(pHandle, QEvent::MouseMove, QPoint(22, 10));
        sendMouse(pHandle, QEvent::MouseButtonRelease, QPoint(22, 10));
        // Makes sure that the drag took effect, as otherwise the missing entry would prove
        // nothing.
        ASSERT_EQ((QList<int>{120, 80}), pSplitter->sizes());
        EXPECT_FALSE(config()->exists(groupOnly));
    }
    // Without settings nothing is read or written.
    WSplitter detached(nullptr, UserSettingsPointer());
    detached.addWidget(new QWidget());
    // The node names a whole key, so the null settings pointer is the only thing that keeps
    // setup() from reading it.
    detached.setup(node(kKeyNode), m_context);
    EXPECT_EQ(1, detached.count());
}

TEST_F(WSplitterTest, CollapsibleFlagsApplyOnlyWhenTheyFitThePanes) {
    // A flag above 0 means collapsible: 2 counts as true and -1 as false. Panes are collapsible by
    // default in Qt, so a refused list shows as all true. "0,no,1" gives 0 and 0, which would have
    // made both panes false had it been applied.
    const struct {
        int panes;
        const char* text;
        QList<bool> collapsible;
        bool warned;
    } cases[] = {
            {3, "0,1,0", {false, true, false}, false},
            {3, "1,0,2", {true, false, true}, false},
            {2, "-1,0", {false, false}, false},
            // Two flags taken: the counts match, the conversion failed.
            {2, "0,no,1", {true, true}, false},
            {3, "0,0", {true, true, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MessageCapture capture;
        const auto pSplitter = makeSplitter(
                c.panes, QStringLiteral("<Collapsible>%1</Collapsible>").arg(QString::fromLatin1(c.text)));
        for (int i = 0; i < c.panes; ++i) {
            EXPECT_EQ(c.collapsible[i], pSplitter->isCollapsible(i)) << "pane " << i;
        }
        EXPECT_EQ(c.warned ? 1 : 0,
                capture.count(QStringLiteral("<Collapsible> for <Splitter> (%1) does not match "
                                             "the number of children nodes:%2")
                                      .arg(QString::fromLatin1(c.text))
                                      .arg(c.panes)));
    }
}

TEST_F(WSplitterTest, AnswersAsItsWidgetBase) {
    WSplitter splitter(nullptr, config());
    // qt_metacast() returns a void pointer, so it has to hold the address of the WBaseWidget part
    // inside the splitter. A caller casting the splitter's own address to that base would land on
    // the wrong part of the object.
    EXPECT_EQ(static_cast<WBaseWidget*>(&splitter), splitter.qt_metacast("WBaseWidget"));
}

} // namespace
