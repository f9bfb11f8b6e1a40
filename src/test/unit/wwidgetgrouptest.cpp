/*
 * Builds widget groups and singleton containers from small XML snippets and checks what comes out:
 * the layout, its properties, the painted background, the signals and the logged warnings. The
 * tests feed a snippet as a DOM element to setup() together with the fixture's skin context, then
 * inspect the widget through Qt or render it to an image and compare pixels. Widgets are mostly
 * not shown, so layouts have to be activated by hand before positions are read. The container
 * tests register a widget under a name in the context first, then set up containers with that
 * name, and show them to make the widget move.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "skin/singletonmap.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "widget/wsingletoncontainer.h"
#include "widget/wwidgetgroup.h"
#include "test/unit/screenshot.h"

namespace {

// Neither colour is black, the fill of paint(), so a pixel tells which image was drawn, or that
// none was.
const QColor kBackColor(Qt::red);
const QColor kHighlightColor(Qt::green);

// GoogleTest makes a new fixture for each test, so the image directory, the skin context and the
// singletons defined in it start afresh and nothing carries over between tests.
class WWidgetGroupTest : public TarvoTest {
  protected:
    WWidgetGroupTest()
            : m_context(config(), QStringLiteral("grouptest.xml")) {
        // An ASSERT macro returns from the function it stands in and cannot be used in a
        // constructor, so a failure here is recorded and construction goes on.
        EXPECT_TRUE(m_dir.isValid());
        writeImage(QStringLiteral("back.png"), kBackColor);
        writeImage(QStringLiteral("highlight.png"), kHighlightColor);
        // Red on the left half, blue on the right.
        QImage halves(10, 10, QImage::Format_ARGB32);
        halves.fill(Qt::red);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is saved. Columns 0 to 4 stay red, 5 to 9 turn blue.
        QPainter(&halves).fillRect(5, 0, 5, 10, Qt::blue);
        halves.save(path(QStringLiteral("halves.png")));
    }

    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }

    void writeImage(const QString& name, const QColor& color) {
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(color);
        image.save(path(name));
    }

    // Parses the children into the one shared document, replacing what an earlier call put there,
    // so an element is meant to be used before the next call. An empty string gives a WidgetGroup
    // element without children.
    QDomElement node(const QString& children) {
        m_document.setContent(QStringLiteral("<WidgetGroup>%1</WidgetGroup>").arg(children));
        return m_document.documentElement();
    }

    QTemporaryDir m_dir;
    SkinContext m_context;
    // Kept as a member so that the document outlives node(), which hands out an element belonging
    // to it.
    QDomDocument m_document;
};

// DrawWindowBackground is left out on purpose: with it the palette's window colour would cover the
// black fill. This way black means that the widget painted nothing there. render() also polishes a
// widget that has not been polished yet, so style sheets take effect without showing it.
QImage paint(QWidget* pWidget) {
    QImage image(pWidget->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    pWidget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The child has no parent and belongs to the caller until a layout gives it one. The fixed size
// makes layout results predictable to the pixel.
QWidget* fixedChild(QSize size) {
    auto* pChild = new QWidget();
    pChild->setFixedSize(size);
    return pChild;
}

// Lays the group out as a shown window would.
void activate(QWidget* pWidget) {
    // A group without a layout is a valid case and is left alone.
    if (pWidget->layout()) {
        pWidget->layout()->activate();
    }
}

// The text is matched with its case: "Vertical" gives no layout, just like an empty or missing
// tag. With 20 x 10 children and no spacing, the second child lands at y 10 when stacked
// vertically and at x 20 when placed side by side.
TEST_F(WWidgetGroupTest, LayoutTextChoosesTheLayout) {
    enum class Kind { None, Vertical, Horizontal, Stacked };
    const struct {
        const char* children;
        Kind kind;
        QPoint secondChildAt;
    } cases[] = {
            {"<Layout>vertical</Layout>", Kind::Vertical, {0, 10}},
            {"<Layout>horizontal</Layout>", Kind::Horizontal, {20, 0}},
            // Both children on top of each other.
            {"<Layout>stacked</Layout>", Kind::Stacked, {0, 0}},
            {"<Layout>Vertical</Layout>", Kind::None, {}},
            {"<Layout></Layout>", Kind::None, {}},
            {"", Kind::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        WWidgetGroup group;
        group.setup(node(QString::fromLatin1(c.children)), m_context);
        QLayout* pLayout = group.layout();
        // Without a layout the group does not take the children, so they need an owner here. Both
        // pointers are declared after the group, so if an assertion returns early the children are
        // destroyed first and detach from their parent instead of being deleted twice.
        std::unique_ptr<QWidget> pFirst(fixedChild(QSize(20, 10)));
        std::unique_ptr<QWidget> pSecond(fixedChild(QSize(20, 10)));
        group.addWidget(pFirst.get());
        group.addWidget(pSecond.get());
        // A null widget has to be ignored; the count of 2 below would show an extra item.
        group.addWidget(nullptr);
        if (c.kind == Kind::None) {
            EXPECT_EQ(nullptr, pLayout);
            // Not placed anywhere: the children keep no parent.
            EXPECT_EQ(nullptr, pFirst->parentWidget());
            continue;
        }
        ASSERT_NE(nullptr, pLayout);
        switch (c.kind) {
        case Kind::Vertical:
            EXPECT_NE(nullptr, qobject_cast<QVBoxLayout*>(pLayout));
            break;
        case Kind::Horizontal:
            EXPECT_NE(nullptr, qobject_cast<QHBoxLayout*>(pLayout));
            break;
        // Only the stacked case gets here, since the one without a layout has already continued.
        // StackAll keeps both children visible, where Qt's default mode would show one at a time.
        default: {
            auto* pStacked = qobject_cast<QStackedLayout*>(pLayout);
            ASSERT_NE(nullptr, pStacked);
            EXPECT_EQ(QStackedLayout::StackAll, pStacked->stackingMode());
        }
        }
        EXPECT_EQ(2, pLayout->count());
        EXPECT_EQ(&group, pFirst->parentWidget());
        EXPECT_EQ(0, pLayout->spacing());
        EXPECT_EQ(QMargins(0, 0, 0, 0), pLayout->contentsMargins());
        EXPECT_EQ(QMargins(0, 0, 0, 0), group.contentsMargins());
        EXPECT_EQ(Qt::AlignCenter, pLayout->alignment());
        // The children, released before the group goes, are its own.
        group.setFixedSize(group.sizeHint());
        // The group has just been fixed to its size hint, for example 20 x 20 for the vertical
        // case. That leaves no spare room in which the centred alignment could shift the children,
        // so the positions are exact.
        activate(&group);
        EXPECT_EQ(QPoint(0, 0), pFirst->pos());
        EXPECT_EQ(c.secondChildAt, pSecond->pos());
        pFirst.release();
        pSecond.release();
    }
}

// Unlike the layout text, the constraint text matches in any case. A text that is not known, such
// as "fixed", falls back to the default constraint.
TEST_F(WWidgetGroupTest, SizeConstraintTextIgnoresCase) {
    const struct {
        const char* text;
        QLayout::SizeConstraint constraint;
    } cases[] = {
            {"SetFixedSize", QLayout::SetFixedSize},
            {"setfixedsize", QLayout::SetFixedSize},
            {"SetMinimumSize", QLayout::SetMinimumSize},
            {"SETMAXIMUMSIZE", QLayout::SetMaximumSize},
            {"SetMinAndMaxSize", QLayout::SetMinAndMaxSize},
            {"SetNoConstraint", QLayout::SetNoConstraint},
            {"SetDefaultConstraint", QLayout::SetDefaultConstraint},
            {"fixed", QLayout::SetDefaultConstraint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WWidgetGroup group;
        group.setup(node(QStringLiteral("<Layout>vertical</Layout>"
                                        "<SizeConstraint>%1</SizeConstraint>")
                                 .arg(QString::fromLatin1(c.text))),
                m_context);
        ASSERT_NE(nullptr, group.layout());
        EXPECT_EQ(c.constraint, group.layout()->sizeConstraint());
    }

    // A fixed-size group takes the size of its children.
    WWidgetGroup fixed;
    fixed.setup(node(QStringLiteral("<Layout>vertical</Layout>"
                                    "<SizeConstraint>SetFixedSize</SizeConstraint>")),
            m_context);
    fixed.addWidget(fixedChild(QSize(30, 10)));
    fixed.addWidget(fixedChild(QSize(20, 15)));
    activate(&fixed);
    // The width is that of the widest child, max(30, 20) = 30, and the height is the sum 10 + 15 =
    // 25. Minimum and maximum are equal because the constraint fixes the size.
    EXPECT_EQ(QSize(30, 25), fixed.minimumSize());
    EXPECT_EQ(QSize(30, 25), fixed.maximumSize());

    // Without a layout there is nothing to constrain.
    WWidgetGroup none;
    none.setup(node(QStringLiteral("<SizeConstraint>SetFixedSize</SizeConstraint>")), m_context);
    EXPECT_EQ(nullptr, none.layout());
}

TEST_F(WWidgetGroupTest, LayoutPropertiesReachTheLayout) {
    MessageCapture capture;
    WWidgetGroup group;
    group.setup(node(QStringLiteral("<Layout>horizontal</Layout>")), m_context);

    // Through Qt's property names, as a style sheet sets them.
    EXPECT_TRUE(group.setProperty("layoutContentsMargins", QRect(2, 4, 6, 8)));
    // The rectangle only carries four numbers: x, y, width and height stand for the left, top,
    // right and bottom margins. They go to the layout and to the group itself, so both are
    // checked.
    EXPECT_EQ(QMargins(2, 4, 6, 8), group.layout()->contentsMargins());
    EXPECT_EQ(QMargins(2, 4, 6, 8), group.contentsMargins());
    EXPECT_EQ(QRect(2, 4, 6, 8), group.property("layoutContentsMargins").toRect());
    EXPECT_TRUE(group.setProperty("layoutSpacing", 5));
    EXPECT_EQ(5, group.layout()->spacing());
    EXPECT_TRUE(group.setProperty("layoutAlignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight))));
    EXPECT_EQ(Qt::AlignRight, group.layout()->alignment());

    // Refused, with a warning each, and left as they were.
    group.setLayoutSpacing(-1);
    EXPECT_EQ(5, group.layoutSpacing());
    EXPECT_EQ(1, capture.count(QStringLiteral("WWidgetGroup: Invalid spacing: -1")));
    // Each rectangle has a single negative field, so a check that skipped one of the four sides
    // would show up as a missing warning.
    for (const QRect& bad : {QRect(-1, 0, 0, 0), QRect(0, -1, 0, 0), QRect(0, 0, -1, 0),
                 QRect(0, 0, 0, -1)}) {
        group.setLayoutContentsMargins(bad);
    }
    EXPECT_EQ(4, capture.count(QStringLiteral("WWidgetGroup: Invalid ContentsMargins rectangle:")));
    // The margins accepted last are still in place; a refused rectangle changes none of them.
    EXPECT_EQ(QRect(2, 4, 6, 8), group.layoutContentsMargins());

    // Without a layout: the group's own margins, spacing 0, no alignment.
    WWidgetGroup plain;
    plain.setup(node(QString()), m_context);
    plain.setLayoutContentsMargins(QRect(1, 2, 3, 4));
    EXPECT_EQ(QRect(1, 2, 3, 4), plain.layoutContentsMargins());
    EXPECT_EQ(QMargins(1, 2, 3, 4), plain.contentsMargins());
    plain.setLayoutSpacing(7);
    // The 7 is dropped, not remembered: with no layout to hold it, the getter answers 0.
    EXPECT_EQ(0, plain.layoutSpacing());
    plain.setLayoutAlignment(Qt::AlignLeft);
    EXPECT_EQ(Qt::Alignment(), plain.layoutAlignment());
}

TEST_F(WWidgetGroupTest, StyleSheetSetsTheLayoutProperties) {
    WWidgetGroup group;
    group.setup(node(QStringLiteral("<Layout>vertical</Layout>")), m_context);
    group.setStyleSheet(QStringLiteral("WWidgetGroup { qproperty-layoutSpacing: 3; "
                                       "qproperty-layoutContentsMargins: rect(1 2 3 4); }"));
    // Values given with qproperty- are applied when the style sheet polishes the widget. This
    // group is never shown, so without this call the layout would keep its earlier values.
    group.ensurePolished();
    EXPECT_EQ(3, group.layout()->spacing());
    EXPECT_EQ(QMargins(1, 2, 3, 4), group.layout()->contentsMargins());
}

// A highlight of 1 selects the highlighted image, while 0 and -1 select the plain one. Neither
// image stands in for the other: if the selected one is missing, the group stays black.
TEST_F(WWidgetGroupTest, BackgroundFollowsTheHighlight) {
    const QString back = QStringLiteral("<BackPath>%1</BackPath>").arg(path("back.png"));
    const QString highlighted = QStringLiteral("<BackPathHighlighted>%1</BackPathHighlighted>")
                                        .arg(path("highlight.png"));
    const struct {
        const char* name;
        QString children;
        int highlight;
        QColor expected;
    } cases[] = {
            {"plain", back + highlighted, 0, kBackColor},
            {"highlighted", back + highlighted, 1, kHighlightColor},
            {"negative highlight", back + highlighted, -1, kBackColor},
            // No highlighted image: a highlighted group shows no background.
            {"highlighted without its image", back, 1, Qt::black},
            {"only the highlighted image", highlighted, 0, Qt::black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WWidgetGroup group;
        group.setup(node(c.children), m_context);
        group.resize(30, 20);
        group.setHighlight(c.highlight);
        const QImage image = paint(&group);
        // The images are 10 x 10 and the group is 30 x 20, so this pixel lies outside the first
        // tile and proves that the background covers the rest of the group too.
        EXPECT_EQ(c.expected.rgb(), image.pixel(25, 15));
        EXPECT_EQ(c.expected.rgb(), image.pixel(0, 0));
    }
}

// The tile is red in columns 0 to 4 and blue in 5 to 9. Tiled, x 12 falls on column 2 and x 17 on
// column 7, so the colours differ. Stretched fourfold, both come from the red half.
TEST_F(WWidgetGroupTest, BackgroundIsTiledUnlessTheSkinSaysOtherwise) {
    const struct {
        const char* mode;
        QRgb at12;
        QRgb at17;
    } cases[] = {
            // Repeated: x 12 is in the left half of the second tile.
            {nullptr, QColor(Qt::red).rgb(), QColor(Qt::blue).rgb()},
            {"TILE", QColor(Qt::red).rgb(), QColor(Qt::blue).rgb()},
            // Stretched over 40 pixels: the left half spans 0 … 19.
            {"STRETCH", QColor(Qt::red).rgb(), QColor(Qt::red).rgb()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "default");
        // The default row leaves the attribute out altogether, so it tests the mode used when the
        // skin names none.
        const QString mode = c.mode
                ? QStringLiteral(" scalemode=\"%1\"").arg(QString::fromLatin1(c.mode))
                : QString();
        WWidgetGroup group;
        group.setup(node(QStringLiteral("<BackPath%1>%2</BackPath>")
                                 .arg(mode, path(QStringLiteral("halves.png")))),
                m_context);
        group.resize(40, 10);
        const QImage image = paint(&group);
        EXPECT_EQ(c.at12, image.pixel(12, 5));
        EXPECT_EQ(c.at17, image.pixel(17, 5));
    }
}

// A tag that is present but empty is reported, one warning for each of the two tags, and setup
// still completes with a group that paints no background.
TEST_F(WWidgetGroupTest, EmptyBackgroundSourcesAreReported) {
    MessageCapture capture;
    WWidgetGroup group;
    group.setup(node(QStringLiteral("<BackPath></BackPath>"
                                    "<BackPathHighlighted></BackPathHighlighted>")),
            m_context);
    EXPECT_EQ(1, capture.count(QStringLiteral("WWidgetGroup: Error loading background pixmap:")));
    EXPECT_EQ(1,
            capture.count(QStringLiteral(
                    "WWidgetGroup: Error loading background highlighted pixmap:")));
    group.resize(10, 10);
    EXPECT_EQ(QColor(Qt::black).rgb(), paint(&group).pixel(5, 5));
}

TEST_F(WWidgetGroupTest, HighlightRepolishesAndAlwaysNotifies) {
    WWidgetGroup group;
    group.setup(node(QString()), m_context);
    // Needed for the style sheet's background to be drawn on this widget subclass; without it the
    // pixels would not show which rule applies.
    group.setAttribute(Qt::WA_StyledBackground);
    // The second rule is more specific and wins while the property is 1. Qt does not evaluate such
    // a selector again merely because the property changes, so setHighlight() has to repolish the
    // widget for the colour to follow.
    group.setStyleSheet(QStringLiteral(
            "WWidgetGroup { background-color: rgb(0, 0, 255); }"
            "WWidgetGroup[highlight=\"1\"] { background-color: rgb(255, 255, 0); }"));
    group.resize(10, 10);
    QSignalSpy spy(&group, &WWidgetGroup::highlightChanged);
    // Highlighted before the first polish, which then takes the highlight.
    ASSERT_FALSE(group.testAttribute(Qt::WA_WState_Polished));
    group.setHighlight(1);
    EXPECT_EQ(QColor(Qt::yellow).rgb(), paint(&group).pixel(5, 5));
    group.setHighlight(0);
    EXPECT_EQ(QColor(Qt::blue).rgb(), paint(&group).pixel(5, 5));
    // Drops the notifications of the two calls above, so that the indexes below start at 0.
    spy.clear();

    group.setHighlight(1);
    EXPECT_EQ(QColor(Qt::yellow).rgb(), paint(&group).pixel(5, 5));
    // The value is the same as before, yet a notification is expected: the three calls give 1, 1
    // and 0. Setting the property by name notifies like the setter.
    group.setHighlight(1);
    EXPECT_TRUE(group.setProperty("highlight", 0));
    EXPECT_EQ(QColor(Qt::blue).rgb(), paint(&group).pixel(5, 5));
    ASSERT_EQ(3, spy.size());
    EXPECT_EQ(1, spy.at(0).at(0).toInt());
    EXPECT_EQ(1, spy.at(1).at(0).toInt());
    EXPECT_EQ(0, spy.at(2).at(0).toInt());
}

TEST_F(WWidgetGroupTest, DebugTooltipEndsWithTheLayout) {
    WWidgetGroup group;
    group.setup(node(QStringLiteral("<Layout>vertical</Layout>")), m_context);
    group.setLayoutSpacing(4);
    group.setLayoutContentsMargins(QRect(1, 2, 3, 4));
    QStringList lines;
    group.fillDebugTooltip(&lines);
    // Stops the test when there are fewer than three lines, since the indexes 0 to 2 are read
    // below. Whatever lines come before the last three is left open.
    ASSERT_LE(3, lines.size());
    const QStringList last = lines.mid(lines.size() - 3);
    EXPECT_QSTRING_EQ(QStringLiteral("LayoutAlignment: QFlags<Qt::AlignmentFlag>(AlignCenter)"),
            last[0]);
    EXPECT_QSTRING_EQ(QStringLiteral("LayoutContentsMargins: QRect(1,2 3x4)"), last[1]);
    EXPECT_QSTRING_EQ(QStringLiteral("LayoutSpacing: 4"), last[2]);
}

TEST_F(WWidgetGroupTest, ContainersAnswerAsTheirWidgetBase) {
    WWidgetGroup group;
    WSingletonContainer container;
    // qt_metacast() returns a void pointer, so it must be compared with the address of the base
    // part. The cast supplies that address even where it differs from the address of the whole
    // object.
    EXPECT_EQ(static_cast<WBaseWidget*>(&group), group.qt_metacast("WBaseWidget"));
    EXPECT_EQ(static_cast<WBaseWidget*>(&container), container.qt_metacast("WBaseWidget"));
    // setup() has not been called, so this name comes from construction.
    EXPECT_QSTRING_EQ(QStringLiteral("WidgetGroup"), group.objectName());
}

// A group of coloured panes over a tiled background, saved for a look.
TEST_F(WWidgetGroupTest, PaintsAGroupForALook) {
    QImage tile(8, 8, QImage::Format_ARGB32);
    tile.fill(QColor(34, 36, 40));
    // Draws a lighter line in the first column of the tile, which repeats at each x divisible by
    // 8. The background pixels checked below avoid those columns.
    QPainter(&tile).fillRect(0, 0, 1, 8, QColor(50, 52, 58));
    tile.save(path(QStringLiteral("look-tile.png")));

    WWidgetGroup group;
    group.setup(node(QStringLiteral("<BackPath>%1</BackPath><Layout>horizontal</Layout>")
                             .arg(path(QStringLiteral("look-tile.png")))),
            m_context);
    group.setLayoutContentsMargins(QRect(8, 8, 8, 8));
    group.setLayoutSpacing(6);
    for (const QColor& color : {QColor(200, 80, 40), QColor(60, 160, 90), QColor(60, 110, 200)}) {
        QWidget* pPane = fixedChild(QSize(40, 60));
        // A plain child widget paints its palette colour only with this set; otherwise the tiles
        // would show through.
        pPane->setAutoFillBackground(true);
        QPalette palette = pPane->palette();
        palette.setColor(QPalette::Window, color);
        pPane->setPalette(palette);
        group.addWidget(pPane);
    }
    group.resize(180, 96);
    activate(&group);
    const QImage image = paint(&group);
    saveScreenshot(image, QStringLiteral("wwidgetgroup"));
    // The margins count twice, the group's own and its layout's: 148 x 64
    // are left, the panes and gaps take 132 x 60 of it, centred.
    const struct {
        QPoint at;
        QColor color;
    } pixels[] = {{{3, 3}, {34, 36, 40}}, {{23, 48}, {34, 36, 40}}, {{24, 48}, {200, 80, 40}},
            {{63, 18}, {200, 80, 40}}, {{63, 17}, {34, 36, 40}}, {{65, 48}, {34, 36, 40}},
            {{155, 77}, {60, 110, 200}}, {{157, 48}, {34, 36, 40}}};
    // The centred row starts at x = 16 + (148 - 132) / 2 = 24 and y = 16 + (64 - 60) / 2 = 18. The
    // first pane covers x 24 to 63, the third x 116 to 155, and all of them y 18 to 77. The points
    // lie on or just beyond these edges, so a shift of a few pixels fails.
    for (const auto& p : pixels) {
        EXPECT_EQ(p.color.rgb(), image.pixel(p.at)) << p.at.x() << "," << p.at.y();
    }
}

class WSingletonContainerTest : public WWidgetGroupTest {
  protected:
    QDomElement containerNode(const QString& name) {
        return node(QStringLiteral("<ObjectName>%1</ObjectName>").arg(name));
    }
};

// The first widget keeps the name and the second insertion is logged. Names are matched with their
// case, and an unknown name gives null.
TEST_F(WSingletonContainerTest, MapRefusesANameTwice) {
    MessageCapture capture;
    SingletonMap map;
    QWidget first;
    QWidget second;
    map.insertSingleton(QStringLiteral("Library"), &first);
    map.insertSingleton(QStringLiteral("Library"), &second);
    EXPECT_EQ(&first, map.getSingletonWidget(QStringLiteral("Library")));
    EXPECT_EQ(nullptr, map.getSingletonWidget(QStringLiteral("library")));
    EXPECT_EQ(1, capture.count(QStringLiteral("already been inserted:")));
    EXPECT_TRUE(capture.contains(QStringLiteral("ERROR: Tried to insert a singleton")));
}

TEST_F(WSingletonContainerTest, ContextsShareOneMap) {
    QWidget fromRoot;
    // Declared outside the inner block so that the widget is still alive when it is looked up
    // after the block.
    QWidget fromChild;
    m_context.defineSingleton(QStringLiteral("Root"), &fromRoot);
    {
        SkinContext child(m_context);
        SkinContext grandChild(child);
        EXPECT_EQ(&fromRoot, grandChild.getSingletonWidget(QStringLiteral("Root")));
        // Sharing works upwards as well: a name defined two levels down is found from the root
        // context.
        grandChild.defineSingleton(QStringLiteral("Child"), &fromChild);
    }
    // Still there after the template's context is gone.
    EXPECT_EQ(&fromChild, m_context.getSingletonWidget(QStringLiteral("Child")));
    // Another root context is another skin.
    SkinContext otherSkin(config(), QStringLiteral("other.xml"));
    EXPECT_EQ(nullptr, otherSkin.getSingletonWidget(QStringLiteral("Root")));
}

// Each faulty row expects exactly one skin error, and the valid row none. The container is never
// shown here, so the known widget is not moved.
TEST_F(WSingletonContainerTest, SetupWarnsAboutMissingNames) {
    QWidget singleton;
    m_context.defineSingleton(QStringLiteral("Known"), &singleton);
    const struct {
        const char* children;
        const char* warning;
    } cases[] = {
            {"", "Need objectName attribute for Singleton tag"},
            {"<ObjectName></ObjectName>", "Singleton tag's ObjectName is empty"},
            {"<ObjectName>Unknown</ObjectName>", "Asked for an unknown singleton widget: Unknown"},
            {"<ObjectName>Known</ObjectName>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.children);
        // Made anew for each row, so that the counts do not include warnings of earlier rows.
        MessageCapture capture;
        WSingletonContainer container;
        container.setup(node(QString::fromLatin1(c.children)), m_context);
        // The layout is made in every case.
        ASSERT_NE(nullptr, qobject_cast<QVBoxLayout*>(container.layout()));
        if (c.warning) {
            EXPECT_EQ(1, capture.count(QStringLiteral("SKIN ERROR")));
            EXPECT_EQ(1, capture.count(QString::fromLatin1(c.warning)));
        } else {
            EXPECT_EQ(0, capture.count(QStringLiteral("SKIN ERROR")));
        }
    }
}

// Setting up a container only ties it to the name; showing it is what moves the widget. All
// widgets here end up below the window, which deletes them wherever the singleton was last.
TEST_F(WSingletonContainerTest, SingletonMovesIntoTheContainerShownLast) {
    QWidget window;
    auto* pWindowLayout = new QVBoxLayout(&window);
    // Where the skin defined it: a group with a layout, hidden.
    auto* pHome = new WWidgetGroup();
    pHome->setup(node(QStringLiteral("<Layout>vertical</Layout>")), m_context);
    pWindowLayout->addWidget(pHome);
    auto* pSingleton = new QWidget(pHome);
    pSingleton->setObjectName(QStringLiteral("Library"));
    // Hidden explicitly, so showing the window does not reveal it. The container therefore has to
    // show the widget itself after taking it.
    pSingleton->hide();
    m_context.defineSingleton(QStringLiteral("Library"), pSingleton);

    auto* pFirst = new WSingletonContainer();
    auto* pSecond = new WSingletonContainer();
    for (WSingletonContainer* pContainer : {pFirst, pSecond}) {
        pContainer->setup(containerNode(QStringLiteral("Library")), m_context);
        // Hidden before the window appears; otherwise showing the window would show the container
        // too and move the singleton too early.
        pContainer->hide();
        pWindowLayout->addWidget(pContainer);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Shown in no container yet.
    EXPECT_EQ(pHome, pSingleton->parentWidget());
    EXPECT_FALSE(pSingleton->isVisible());

    pFirst->show();
    EXPECT_EQ(pFirst, pSingleton->parentWidget());
    EXPECT_TRUE(pSingleton->isVisible());
    EXPECT_EQ(1, pFirst->layout()->count());

    pFirst->hide();
    pSecond->show();
    EXPECT_EQ(pSecond, pSingleton->parentWidget());
    EXPECT_TRUE(pSingleton->isVisible());
    // The earlier container keeps an empty layout.
    EXPECT_EQ(0, pFirst->layout()->count());
    EXPECT_EQ(1, pSecond->layout()->count());

    // Shown again while it holds the widget: nothing changes.
    pSecond->hide();
    pSecond->show();
    EXPECT_EQ(pSecond, pSingleton->parentWidget());
    // A count of 2 would mean that the container had added the widget it already holds a second
    // time.
    EXPECT_EQ(1, pSecond->layout()->count());

    pSecond->hide();
    pFirst->show();
    EXPECT_EQ(pFirst, pSingleton->parentWidget());
    EXPECT_EQ(0, pSecond->layout()->count());
}

// Three widgets must stay where they are: one whose parent has no layout, one without a parent,
// and one that is an ancestor of the container. Taking the last would make a widget the child of
// its own descendant.
TEST_F(WSingletonContainerTest, ContainerLeavesWidgetsItCannotTake) {
    // Defined under a parent without a layout.
    QWidget loose;
    auto* pLooseSingleton = new QWidget(&loose);
    m_context.defineSingleton(QStringLiteral("Loose"), pLooseSingleton);
    // Without any parent.
    QWidget orphan;
    m_context.defineSingleton(QStringLiteral("Orphan"), &orphan);
    // Holding the container itself.
    WWidgetGroup outer;
    outer.setup(node(QStringLiteral("<Layout>vertical</Layout>")), m_context);
    auto* pHolder = new WWidgetGroup();
    pHolder->setup(node(QStringLiteral("<Layout>vertical</Layout>")), m_context);
    outer.addWidget(pHolder);
    m_context.defineSingleton(QStringLiteral("Holder"), pHolder);

    for (const char* name : {"Loose", "Orphan"}) {
        SCOPED_TRACE(name);
        WSingletonContainer container;
        container.setup(containerNode(QString::fromLatin1(name)), m_context);
        container.show();
        EXPECT_EQ(0, container.layout()->count());
    }
    EXPECT_EQ(&loose, pLooseSingleton->parentWidget());
    EXPECT_EQ(nullptr, orphan.parentWidget());

    auto* pInside = new WSingletonContainer();
    pInside->setup(containerNode(QStringLiteral("Holder")), m_context);
    pHolder->addWidget(pInside);
    // Showing the outer group also shows the container inside it, which triggers the attempt to
    // take the holder.
    outer.show();
    EXPECT_EQ(&outer, pHolder->parentWidget());
    EXPECT_EQ(pHolder, pInside->parentWidget());
    EXPECT_EQ(0, pInside->layout()->count());
}

TEST_F(WSingletonContainerTest, DeletedSingletonIsForgotten) {
    WWidgetGroup home;
    home.setup(node(QStringLiteral("<Layout>vertical</Layout>")), m_context);
    auto* pSingleton = new QWidget(&home);
    m_context.defineSingleton(QStringLiteral("Gone"), pSingleton);
    WSingletonContainer container;
    container.setup(containerNode(QStringLiteral("Gone")), m_context);
    // Deleted after setup and before the first show, so the container has already been tied to the
    // widget and must notice that it is gone instead of using a dangling pointer.
    delete pSingleton;
    container.show();
    EXPECT_EQ(0, container.layout()->count());
}

} // namespace
