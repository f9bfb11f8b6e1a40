/*
 * Checks what the waveform display reads from its skin node: signal colours with their fallbacks,
 * alignment words, the set of marks including generated hot cues, and loop ranges. A test writes
 * the children of a "<Visual>" node, parses them with node() and passes the element to the class
 * under test. Marks and ranges are also given the colours, which therefore have to be set up
 * first. Control objects created in a test stand in for the deck's and drive positions and the
 * enabled state.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <memory>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "waveform/renderers/waveformmarkproperties.h"
#include "waveform/renderers/waveformmarkrange.h"
#include "waveform/renderers/waveformmarkset.h"
#include "waveform/renderers/waveformsignalcolors.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");

// Colours, marks and ranges read from a waveform display's skin node.
class WaveformSkinNodeTest : public TarvoTest {
  protected:
    WaveformSkinNodeTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
    }

    // Reuses m_document, so a further call replaces the content parsed before. Malformed children
    // fail the test here instead of showing up later as missing settings.
    QDomElement node(const QString& children) {
        EXPECT_TRUE(m_document.setContent(
                QStringLiteral("<Visual>") + children + QStringLiteral("</Visual>")));
        return m_document.documentElement();
    }

    QDomDocument m_document;
    SkinContext m_context;
};

TEST_F(WaveformSkinNodeTest, SignalColorsWithoutSkinColors) {
    // Has to exist before setup() runs, to catch the message logged there.
    MessageCapture capture;
    WaveformSignalColors colors;
    // False reports that the skin lacks a full set of colours; the object still ends up with
    // usable fallbacks, which the lines below pin down.
    EXPECT_FALSE(colors.setup(node(QString()), m_context));
    EXPECT_TRUE(capture.contains(QStringLiteral("skin do not provide valid signal colors")));
    EXPECT_EQ(QColor(Qt::green), colors.getSignalColor());
    EXPECT_EQ(QColor(Qt::green), colors.getLowColor());
    // The exact derived shades are left open: they need to be valid and to differ from the low
    // band.
    for (const QColor& band : {colors.getMidColor(), colors.getHighColor()}) {
        EXPECT_TRUE(band.isValid());
        EXPECT_NE(colors.getLowColor(), band);
    }
    EXPECT_EQ(QColor(Qt::red), colors.getRgbLowColor());
    EXPECT_EQ(QColor(Qt::green), colors.getRgbMidColor());
    EXPECT_EQ(QColor(Qt::blue), colors.getRgbHighColor());
    EXPECT_EQ(QColor(245, 245, 245), colors.getAxesColor());
    EXPECT_EQ(colors.getAxesColor(), colors.getPlayPosColor());
    // Alpha 0 means that nothing is laid over the played part and that the background lets the
    // widget show through.
    EXPECT_EQ(0, colors.getPlayedOverlayColor().alpha());
    EXPECT_EQ(0, colors.getBgColor().alpha());
}

// The axes colour shows how colour strings are read. In #80ff0000 the first pair is the alpha,
// 0x80 = 128; in #zz00ff00 that pair is no hex number and the rest still counts as opaque green.
// The last case gives two of the four signal colours, so setup() returns false and the axes fall
// back to light grey.
TEST_F(WaveformSkinNodeTest, SignalColorsFromTheSkin) {
    struct Case {
        QString children;
        bool complete;
        QColor axes;
    };
    const QString bands = QStringLiteral(
            "<SignalColor>#336699</SignalColor><SignalLowColor>#ff0000</SignalLowColor>"
            "<SignalMidColor>#00ff00</SignalMidColor><SignalHighColor>#0000ff</SignalHighColor>");
    for (const Case& c : {Case{bands + QStringLiteral("<AxesColor>#80ff0000</AxesColor>"),
                                  true,
                                  QColor(255, 0, 0, 128)},
                 Case{bands + QStringLiteral("<AxesColor>#ff0000</AxesColor>"),
                         true,
                         QColor(255, 0, 0)},
                 Case{bands + QStringLiteral("<AxesColor>#zz00ff00</AxesColor>"),
                         true,
                         QColor(0, 255, 0)},
                 Case{QStringLiteral("<SignalColor>#336699</SignalColor>"
                                     "<SignalLowColor>#ff0000</SignalLowColor>"),
                         false,
                         QColor(245, 245, 245)}}) {
        SCOPED_TRACE(c.children.toStdString());
        WaveformSignalColors colors;
        EXPECT_EQ(c.complete, colors.setup(node(c.children), m_context));
        EXPECT_EQ(c.axes, colors.getAxesColor());
        EXPECT_EQ(QColor(0x33, 0x66, 0x99), colors.getSignalColor());
        // An incomplete set is not mixed with derived colours: the last case does give a low
        // colour, red, yet the low band expected is the signal colour #336699.
        if (c.complete) {
            EXPECT_EQ(QColor(Qt::blue), colors.getHighColor());
        } else {
            // All three bands derived from the signal colour.
            EXPECT_EQ(colors.getSignalColor(), colors.getLowColor());
            EXPECT_NE(colors.getLowColor(), colors.getMidColor());
        }
    }
}

// Words are separated by "|" and matched without regard to case. "center" sets both axes, and
// empty parts as in "top||" are ignored. An unknown word, or two words for the same axis as in
// "left|right", gives the whole default back.
TEST_F(WaveformSkinNodeTest, MarkAlignment) {
    struct Case {
        const char* text;
        Qt::Alignment alignment;
    };
    const Qt::Alignment kDefault = Qt::AlignBottom | Qt::AlignHCenter;
    for (const Case c : {Case{"right|top", Qt::AlignRight | Qt::AlignTop},
                 Case{"Left|VCenter", Qt::AlignLeft | Qt::AlignVCenter},
                 Case{"center", Qt::AlignHCenter | Qt::AlignVCenter},
                 Case{"left|right", kDefault},
                 Case{"top||", Qt::AlignHCenter | Qt::AlignTop},
                 Case{"middle", kDefault},
                 Case{"", kDefault}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.alignment,
                WaveformMarkProperties::decodeAlignmentFlags(QString::fromLatin1(c.text), kDefault));
    }
}

// Four marks are written in the skin but two remain: missing_position has no control, and the
// second cue_point repeats the first. The default mark then fills in the hot cues that have no
// mark of their own, here all but number 3.
TEST_F(WaveformSkinNodeTest, MarkSetWithDefaultHotCues) {
    ControlObject cue(ConfigKey(kGroup, QStringLiteral("cue_point")));
    ControlObject hotCue3(ConfigKey(kGroup, QStringLiteral("hotcue_3_position")));
    WaveformSignalColors colors;
    const QDomElement element = node(QStringLiteral(
            "<Mark><Control>cue_point</Control><Text>CUE</Text><Color>#ff0000</Color></Mark>"
            "<Mark><Control>missing_position</Control></Mark>"
            "<Mark><Control>cue_point</Control><Text>again</Text></Mark>"
            "<Mark><Control>hotcue_3_position</Control><Text>own %1</Text></Mark>"
            "<DefaultMark><Text>%1</Text><Align>top|right</Align></DefaultMark>"));
    colors.setup(element, m_context);
    // Started after the colours are set up, so that messages from there stay out of the capture.
    MessageCapture capture;
    WaveformMarkSet marks;
    marks.setup(kGroup, element, m_context, colors);

    // One message for the repeated cue_point. Skipping hot cue 3 while filling in the defaults is
    // not a redefinition.
    EXPECT_EQ(1, capture.count(QStringLiteral("WaveformRenderMark::setup - redefinition of")));
    // Two marks from the skin plus the generated ones, less hot cue 3.
    ASSERT_EQ(2 + WaveformMarkSet::kNumHotCues - 1, marks.size());
    ASSERT_NE(nullptr, marks.getDefaultMark());
    QStringList texts;
    // The order counts: marks from the skin come first, then the generated ones by number, so "2"
    // is followed by "4". %1 is replaced by the hot cue's number.
    for (const auto& pMark : marks) {
        texts.append(pMark->getProperties().m_text);
    }
    EXPECT_EQ(QStringLiteral("CUE"), texts[0]);
    EXPECT_EQ(QStringLiteral("own 3"), texts[1]);
    EXPECT_EQ(QStringLiteral("1"), texts[2]);
    EXPECT_EQ(QStringLiteral("2"), texts[3]);
    EXPECT_EQ(QStringLiteral("4"), texts[4]);
    EXPECT_EQ(QStringLiteral("37"), texts.last());

    EXPECT_EQ(QColor(Qt::red), marks.begin()->data()->getProperties().m_color);
    // The index starts at 0 while the texts start at 1: index 2 is hot cue 3. An index equal to
    // kNumHotCues is one past the end and gives a null pointer.
    EXPECT_EQ(2, marks.getHotCueMark(2)->getHotCue());
    EXPECT_EQ(QStringLiteral("own 3"), marks.getHotCueMark(2)->getProperties().m_text);
    EXPECT_EQ(Qt::AlignRight | Qt::AlignTop, marks.getHotCueMark(0)->getProperties().m_align);
    EXPECT_TRUE(marks.getHotCueMark(WaveformMarkSet::kNumHotCues).isNull());

    // Hot cues the deck lacks are no position: not set.
    EXPECT_FALSE(marks.getHotCueMark(0)->isValid());
    EXPECT_EQ(-1.0, marks.getHotCueMark(0)->getSamplePosition());
    // Set after setup(): the mark follows its control instead of keeping the position it had when
    // it was made.
    hotCue3.set(4410);
    EXPECT_EQ(4410, marks.getHotCueMark(2)->getSamplePosition());
}

// showRange() depends on the two positions and active() on the enabled control, independently of
// each other. An empty range is active but not shown, a disabled one shown but not active.
TEST_F(WaveformSkinNodeTest, MarkRangeShowAndActive) {
    ControlObject start(ConfigKey(kGroup, QStringLiteral("loop_start_position")));
    ControlObject end(ConfigKey(kGroup, QStringLiteral("loop_end_position")));
    ControlObject enabled(ConfigKey(kGroup, QStringLiteral("loop_enabled")));
    WaveformSignalColors colors;
    colors.setup(node(QStringLiteral("<SignalColor>#336699</SignalColor>")), m_context);
    const QString controls = QStringLiteral(
            "<StartControl>loop_start_position</StartControl>"
            "<EndControl>loop_end_position</EndControl>");
    struct Case {
        const char* name;
        QString children;
        double start;
        double end;
        double enabled;
        bool show;
        bool active;
    };
    // Rows without an EnabledControl in the skin are active whatever the control's value. An end
    // of -1 stands for a position that is not set, and an enabled value of 0.5 already counts as
    // on.
    for (const Case& c : {
                 Case{"shown", controls, 100, 200, 1, true, true},
                 Case{"empty", controls, 100, 100, 1, false, true},
                 Case{"end unset", controls, 100, -1, 1, false, true},
                 Case{"no end control",
                         QStringLiteral("<StartControl>loop_start_position</StartControl>"),
                         100,
                         200,
                         1,
                         false,
                         true},
                 Case{"disabled",
                         controls + QStringLiteral("<EnabledControl>loop_enabled</EnabledControl>"),
                         100,
                         200,
                         0,
                         true,
                         false},
                 Case{"enabled",
                         controls + QStringLiteral("<EnabledControl>loop_enabled</EnabledControl>"),
                         100,
                         200,
                         0.5,
                         true,
                         true},
         }) {
        SCOPED_TRACE(c.name);
        start.set(c.start);
        end.set(c.end);
        enabled.set(c.enabled);
        WaveformMarkRange range(kGroup, node(c.children), m_context, colors);
        EXPECT_EQ(c.show, range.showRange());
        EXPECT_EQ(c.active, range.active());
        // Without colours of its own: the axes and the signal colour.
        EXPECT_EQ(colors.getAxesColor(), range.activeColor());
        EXPECT_EQ(colors.getSignalColor(), range.disabledColor());
    }

    WaveformMarkRange range(kGroup,
            node(controls + QStringLiteral("<Color>#00ff00</Color>")),
            m_context,
            colors);
    // The images do not follow from the constructor; they are made here for the given size.
    range.generateImage(4, 3);
    EXPECT_EQ(QSize(4, 3), range.activeImage().size());
    // The last column and row, to show that the fill reaches the far corner.
    const QColor fill = range.activeImage().pixelColor(3, 2);
    // The fill has an opacity of 0.3: 255 * 0.3 = 76.5, so 76 and 77 both pass. The colour
    // channels get a little room for rounding too.
    EXPECT_NEAR(255 * 0.3, fill.alpha(), 1);
    EXPECT_NEAR(255, fill.green(), 3);
    EXPECT_EQ(0, fill.red());
}

} // namespace
