/*
 * Checks the crossfader preference page against the three places its state reaches: the stored
 * [Mixer Profile] settings, the mixer's controls and the scene that draws the curves. Tests seed
 * the settings before the page is made or move its widgets afterwards, then read the results back.
 * A widget change is stored at once, while slotApply() passes the values on to the controls and
 * writes nothing. Snapshots taken around a step show which keys it changed. The drawing tests tell
 * the scene's lines apart by colour.
 */
#include <gtest/gtest.h>

#include <QGraphicsLineItem>
#include <algorithm>
#include <cmath>
#include <QGraphicsScene>
#include <QPen>
#include <memory>

#include "control/controlobject.h"
#include "preferences/dialog/dlgprefcrossfader.h"
#include "test/tarvotest.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsfilesnapshot.h"

namespace {

class DlgPrefCrossfaderTest : public TarvoTest {
  protected:
    void set(const char* item, const QString& value) {
        config()->setValue(ConfigKey("[Mixer Profile]", item), value);
    }
    QString setting(const char* item) const {
        return config()->getValueString(ConfigKey("[Mixer Profile]", item));
    }
    // Comparing two of these lists the differing keys as "[group] item". Where the first is taken
    // decides what is proved: before the page is made it covers construction too, afterwards only
    // the later steps.
    SettingsFileSnapshot snapshot() const {
        return SettingsFileSnapshot(config(), testDataDir().filePath("test.cfg"));
    }

    // The scene's lines of one colour.
    static QList<QLineF> lines(const QGraphicsScene* pScene, const QColor& color) {
        QList<QLineF> found;
        // Ascending order is bottom to top, which for sibling items of equal Z value is the order
        // they were added in. The tests index into the result, so the default descending order
        // would break them.
        for (const QGraphicsItem* pItem : pScene->items(Qt::AscendingOrder)) {
            const auto* pLine = qgraphicsitem_cast<const QGraphicsLineItem*>(pItem);
            if (pLine && pLine->pen().color() == color) {
                found.append(pLine->line());
            }
        }
        return found;
    }
};

TEST_F(DlgPrefCrossfaderTest, TheSliderGivesTheCurveTransform) {
    DlgPrefCrossfader page(nullptr, config());
    ASSERT_EQ(0, page.SliderXFader->minimum());
    ASSERT_EQ(1000, page.SliderXFader->maximum());
    // The expected transforms fit 1 / (1 - 0.000999 * slider) - 0.4: for 900 that is 1 / 0.1009 -
    // 0.4 = 9.5108, for 1000 it is 1 / 0.001 - 0.4 = 999.6. The stored text keeps at most five
    // significant digits.
    struct Case {
        int slider;
        const char* stored;
        double transform;
    };
    // Ends first: the maximum is visited from a value below it.
    for (const Case c : {Case{1000, "999.6", 999.6},
                 Case{0, "0.6", 0.6},
                 Case{500, "1.598", 1.598001998001998},
                 Case{900, "9.5108", 9.510802775024777},
                 Case{999, "499.85", 499.8501250625313}}) {
        SCOPED_TRACE(c.slider);
        // A slider signals only a real change, so each case has to differ from the position left
        // by the one before it.
        page.SliderXFader->setValue(c.slider);
        EXPECT_EQ(QString(c.stored), setting("xFaderCurve"));
        EXPECT_NEAR(c.transform, page.transform(), 1e-9);
    }
    // The calibration that gives each side half its gain at the centre.
    page.SliderXFader->setValue(0);
    // The transform is 0.6 here, and 0.5 ^ (1 / 0.6) = 0.31498.
    EXPECT_NEAR(0.3149802624737183, page.calibration(), 1e-12);
}

TEST_F(DlgPrefCrossfaderTest, ModeAndReverseAreStoredAtOnce) {
    DlgPrefCrossfader page(nullptr, config());
    const SettingsFileSnapshot before = snapshot();
    page.radioButtonConstantPower->setChecked(true);
    EXPECT_EQ(QString("1"), setting("xFaderMode"));
    EXPECT_EQ(DlgPrefCrossfader::kModeConstantPower, page.mode());
    page.checkBoxReverse->setChecked(true);
    EXPECT_EQ(QString("1"), setting("xFaderReverse"));
    // The curve is listed although the slider never moved, so storing a mode or reverse change
    // brings the curve's key along. The calibration is not stored.
    EXPECT_EQ(QStringList({"[Mixer Profile] xFaderCurve", "[Mixer Profile] xFaderMode",
                      "[Mixer Profile] xFaderReverse"}),
            snapshot().changedSince(before));
    page.radioButtonAdditive->setChecked(true);
    EXPECT_EQ(QString("0"), setting("xFaderMode"));
    page.checkBoxReverse->setChecked(false);
    EXPECT_EQ(QString("0"), setting("xFaderReverse"));
}

TEST_F(DlgPrefCrossfaderTest, ShowsTheStoredCurveAndSafeValuesForBadOnes) {
    struct Case {
        const char* mode;
        const char* curve;
        const char* reverse;
        bool constantPower;
        int slider;
        bool reversed;
    };
    // An unknown mode falls back to additive, an unreadable curve to slider 0, and a number out of
    // range to the nearer end: 5000 to 1000, -3 to 0. Going back from 9.5108 by the curve's
    // formula gives (1 - 1 / 9.9108) / 0.000999 = 899.99997, so the position must be rounded;
    // truncated, it would show 899.
    for (const Case c : {Case{"1", "9.5108", "1", true, 900, true},
                 Case{"0", "999.6", "0", false, 1000, false},
                 Case{"7", "abc", "x", false, 0, false},
                 Case{"x", "5000", "0", false, 1000, false},
                 Case{"1", "-3", "1", true, 0, true},
                 Case{"1", "nan", "1", true, 0, true}}) {
        SCOPED_TRACE(c.curve);
        set("xFaderMode", c.mode);
        set("xFaderCurve", c.curve);
        set("xFaderReverse", c.reverse);
        const SettingsFileSnapshot before = snapshot();
        DlgPrefCrossfader page(nullptr, config());
        EXPECT_EQ(c.constantPower, page.radioButtonConstantPower->isChecked());
        EXPECT_NE(page.radioButtonConstantPower->isChecked(),
                page.radioButtonAdditive->isChecked());
        EXPECT_EQ(c.slider, page.SliderXFader->value());
        EXPECT_EQ(c.reversed, page.checkBoxReverse->isChecked());
        // NaN compares false with both bounds, so a plain range check could let it through to the
        // transform.
        EXPECT_TRUE(std::isfinite(page.transform()));
        // Showing writes nothing.
        EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    }
}

TEST_F(DlgPrefCrossfaderTest, ApplyHandsTheCurveToTheMixerAndWritesNothing) {
    // Declared before the page, so the controls exist when it is made and outlive it.
    std::vector<std::unique_ptr<ControlObject>> controls;
    for (const char* item : {"xFaderMode", "xFaderCurve", "xFaderCalibration", "xFaderReverse"}) {
        controls.push_back(std::make_unique<ControlObject>(ConfigKey("[Mixer Profile]", item)));
    }
    DlgPrefCrossfader page(nullptr, config());
    page.radioButtonConstantPower->setChecked(true);
    page.SliderXFader->setValue(900);
    page.checkBoxReverse->setChecked(true);
    // The three edits above are already stored, so the snapshot has to follow them for Apply to
    // show no difference.
    const SettingsFileSnapshot before = snapshot();
    page.slotApply();
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderMode")));
    // The stored text 9.5108 is off by about 2.8e-6 and would fail this tolerance: Apply has to
    // hand over the slider's unrounded transform.
    EXPECT_NEAR(9.510802775024777,
            ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderCurve")), 1e-9);
    EXPECT_NEAR(std::pow(0.5, 1.0 / 9.510802775024777),
            ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderCalibration")), 1e-9);
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderReverse")));
    // Cancel is the base's: it changes nothing either.
    page.slotCancel();
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
}

// The mixer's own start values are not what the page shows: the page
// hands over the stored curve when it is made.
TEST_F(DlgPrefCrossfaderTest, TheMixerStartsWithTheStoredCurve) {
    std::vector<std::unique_ptr<ControlObject>> controls;
    for (const char* item : {"xFaderMode", "xFaderCurve", "xFaderCalibration", "xFaderReverse"}) {
        controls.push_back(std::make_unique<ControlObject>(ConfigKey("[Mixer Profile]", item)));
    }
    // Values unlike the stored curve, so the checks below pass only if making the page overwrites
    // them.
    ControlObject::set(ConfigKey("[Mixer Profile]", "xFaderCurve"), 500.3);
    ControlObject::set(ConfigKey("[Mixer Profile]", "xFaderCalibration"), 0.65);
    set("xFaderMode", "1");
    set("xFaderCurve", "9.5108");
    set("xFaderReverse", "1");
    const SettingsFileSnapshot before = snapshot();
    const DlgPrefCrossfader page(nullptr, config());
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderMode")));
    // Looser than after Apply, to leave room for the trip through a whole slider position: 9.5108
    // becomes 900, and that gives 9.510803.
    EXPECT_NEAR(9.5108, ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderCurve")), 1e-3);
    EXPECT_NEAR(page.calibration(),
            ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderCalibration")), 1e-12);
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Mixer Profile]", "xFaderReverse")));
    EXPECT_EQ(QStringList(), snapshot().changedSince(before));
}

TEST_F(DlgPrefCrossfaderTest, ResetStoresTheDefaultCurve) {
    set("xFaderMode", "1");
    set("xFaderCurve", "9.5108");
    set("xFaderReverse", "1");
    DlgPrefCrossfader page(nullptr, config());
    // No slotApply() follows: the reset itself has to store the defaults. The curve's 0.6 is the
    // transform of slider 0.
    page.slotResetToDefaults();
    EXPECT_EQ(QString("0"), setting("xFaderMode"));
    EXPECT_EQ(QString("0.6"), setting("xFaderCurve"));
    EXPECT_EQ(QString("0"), setting("xFaderReverse"));
    EXPECT_TRUE(page.radioButtonAdditive->isChecked());
    EXPECT_EQ(0, page.SliderXFader->value());
    EXPECT_FALSE(page.checkBoxReverse->isChecked());
}

TEST_F(DlgPrefCrossfaderTest, TheDisplayDrawsTheGridAndOneSegmentPerPixel) {
    DlgPrefCrossfader page(nullptr, config());
    struct Case {
        int width;
        int segmentsPerCurve;
    };
    // Each curve has width - 5 segments but never a negative count: 105 gives 100, 6 gives 1, and
    // both 5 and 1 give 0.
    for (const Case c : {Case{1, 0}, Case{5, 0}, Case{6, 1}, Case{7, 2}, Case{105, 100}}) {
        SCOPED_TRACE(c.width);
        page.graphicsViewXfader->setFixedSize(c.width, 120);
        // The page is not shown, and a hidden widget gets its resize event only once it is, so the
        // drawing is started by hand.
        page.slotUpdateXFader();
        const QGraphicsScene* pScene = page.scene();
        ASSERT_NE(nullptr, pScene);
        EXPECT_EQ(QRectF(0, 0, c.width, 120), pScene->sceneRect());
        const QList<QLineF> grid = lines(pScene, Qt::green);
        ASSERT_EQ(8, grid.size());
        // Three rows across the width, five columns down the height.
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(QLineF(0, (row + 1) * 30, c.width, (row + 1) * 30), grid.at(row));
        }
        // The columns are added after the rows, hence the index offset of 3. At width 105 they
        // stand 17.5 apart.
        for (int column = 0; column < 5; ++column) {
            EXPECT_DOUBLE_EQ((column + 1) * c.width / 6.0, grid.at(3 + column).x1());
            EXPECT_EQ(120.0, grid.at(3 + column).y2());
        }
        EXPECT_EQ(c.segmentsPerCurve, lines(pScene, Qt::red).size());
        EXPECT_EQ(2 * c.segmentsPerCurve, lines(pScene, Qt::white).size());
        EXPECT_EQ(pScene, page.graphicsViewXfader->scene());
    }
}

TEST_F(DlgPrefCrossfaderTest, TheCurvesStartAtTheGainsOfTheLeftEnd) {
    DlgPrefCrossfader page(nullptr, config());
    page.graphicsViewXfader->setFixedSize(105, 120);
    // This change is what draws the curves, so it has to come after the size is set.
    page.SliderXFader->setValue(500);
    // Fully left: the left side at full gain (0.71 of the height), the
    // right side silent (at the bottom), the total equal to the left.
    const QList<QLineF> sides = lines(page.scene(), Qt::white);
    ASSERT_EQ(200, sides.size());
    // The first segments of the two sides are neighbours in the list, and sorting makes their
    // order irrelevant. Heights follow (1 - 0.71 * gain) * 120 - 3, so full gain lies at 31.8 and
    // silence at 117, with y growing downwards.
    QList<double> startHeights = {sides.at(0).y1(), sides.at(1).y1()};
    std::sort(startHeights.begin(), startHeights.end());
    EXPECT_NEAR((1.0 - 0.71) * 120 - 3, startHeights.at(0), 1e-9);
    EXPECT_NEAR(120.0 - 3, startHeights.at(1), 1e-9);
    EXPECT_DOUBLE_EQ(1.0, sides.at(0).x1());
    const QList<QLineF> totals = lines(page.scene(), Qt::red);
    EXPECT_NEAR((1.0 - 0.71) * 120 - 3, totals.first().y1(), 1e-9);
    // The last point is at x = width - 4, fully right.
    EXPECT_DOUBLE_EQ(101.0, totals.last().x2());
    EXPECT_NEAR((1.0 - 0.71) * 120 - 3, totals.last().y2(), 1e-9);
}

TEST_F(DlgPrefCrossfaderTest, TheDisplayFollowsTheSizeOfItsView) {
    DlgPrefCrossfader page(nullptr, config());
    page.resize(560, 360);
    page.show();
    page.radioButtonConstantPower->setChecked(true);
    page.SliderXFader->setValue(700);
    const int width = page.graphicsViewXfader->width();
    ASSERT_GT(width, 300);
    EXPECT_EQ(qreal(width), page.scene()->sceneRect().width());
    EXPECT_EQ(width - 5, lines(page.scene(), Qt::red).size());
    saveScreenshot(page.grab().toImage(), "dlgprefcrossfader");

    // Shown wider, it is drawn again for the new width.
    page.resize(760, 360);
    // The image is dropped: grab() makes Qt deliver pending layout and resize events, so the
    // redraw is done before the width is read.
    page.grab();
    const int wider = page.graphicsViewXfader->width();
    ASSERT_GT(wider, width);
    EXPECT_EQ(qreal(wider), page.scene()->sceneRect().width());
    EXPECT_EQ(wider - 5, lines(page.scene(), Qt::red).size());
}

} // namespace
