/*
 * Feeds made-up mouse, wheel, resize and drop events to a waveform viewer and checks what comes
 * out on its two sides: the deck's control objects and the installed waveform widget. The fixture
 * owns the controls and the viewer reaches them through a shared group name, so both must use the
 * same one. A recording widget stands in for the real renderer and keeps the viewer's calls for
 * later comparison. Events are delivered synchronously, so a result can be read on the line after
 * the event. In the drag and zoom tests a widget has to be installed before input has an effect.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlttrotary.h"
#include "control/controlttrotarybehavior.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/trackfileresolver.h"
#include "track/track.h"
#include "widget/viewerwaveformwidget.h"
#include "widget/wspinny.h"
#include "widget/wwaveformviewer.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");

// A waveform widget that keeps what the viewer hands it; its zoom clamps
// to [1, 10] as the real ones do.
class RecordingWaveformWidget : public QWidget, public ViewerWaveformWidget {
  public:
    // No parent is passed, so the tests own the widget. They declare it after the viewer, which
    // means it is destroyed first, while the viewer still exists.
    RecordingWaveformWidget(Qt::Orientation orientation, double samplesPerPixel)
            : m_orientation(orientation),
              m_samplesPerPixel(samplesPerPixel) {
    }

    QWidget* getWidget() override {
        return this;
    }
    Qt::Orientation getOrientation() const override {
        return m_orientation;
    }
    double getZoomFactor() const override {
        return m_zoom;
    }
    double getAudioSamplePerPixel() const override {
        return m_samplesPerPixel;
    }
    // Clamping here lets the widget's zoom differ from the number the viewer asked for: 12 is kept
    // as 10 and -2 as 1.
    void setZoom(int zoom) override {
        m_zoom = std::clamp(zoom, 1, 10);
    }
    void setPlayMarkerPosition(double position) override {
        m_playMarkerPositions.push_back(position);
    }
    void setBeatGridAlpha(int alpha) override {
        m_beatGridAlpha = alpha;
    }
    void setup(const QDomNode& node, const SkinContext& context) override {
        Q_UNUSED(context);
        m_setupNodes.push_back(node.nodeName());
    }
    // A null track is recorded as an entry too, so a call that clears the track can be told from
    // no call at all.
    void setTrack(TrackPointer pTrack) override {
        m_tracks.push_back(pTrack);
    }
    // Hides QWidget::resize, which is not virtual. Only the requested size is noted; the geometry
    // of this widget stays as it was.
    void resize(int width, int height) override {
        m_sizes.push_back(QSize(width, height));
    }

    Qt::Orientation m_orientation;
    double m_samplesPerPixel;
    double m_zoom = 1;
    // Starts at a value no test sets, so a match proves that the viewer made the call.
    int m_beatGridAlpha = -1;
    std::vector<double> m_playMarkerPositions;
    QStringList m_setupNodes;
    std::vector<TrackPointer> m_tracks;
    std::vector<QSize> m_sizes;
};

// The controls are members, so they exist before a test body builds its viewer and outlive it.
class WWaveformViewerTest : public TarvoTest {
  protected:
    WWaveformViewerTest()
            : m_zoom(ConfigKey(kGroup, QStringLiteral("waveform_zoom"))),
              m_scratchEnable(ConfigKey(kGroup, QStringLiteral("scratch_position_enable"))),
              m_scratchPosition(ConfigKey(kGroup, QStringLiteral("scratch_position"))),
              m_wheel(ConfigKey(kGroup, QStringLiteral("wheel"))),
              m_play(ConfigKey(kGroup, QStringLiteral("play"))) {
        // WithoutAWidgetTheMouseChangesNothing relies on this 3 to show that the wheel left the
        // zoom alone.
        m_zoom.set(3);
    }

    // The argument button is the one that caused the event, while buttons is the state after it: a
    // move passes NoButton with the held button in buttons, and a release leaves out the released
    // one. No hit test takes place, so positions outside the widget arrive as well.
    static void sendMouse(QWidget* pWidget,
            QEvent::Type type,
            QPoint position,
            Qt::MouseButton button,
            Qt::MouseButtons buttons) {
        QMouseEvent event(type,
                QPointF(position),
                QPointF(pWidget->mapToGlobal(position)),
                button,
                buttons,
                Qt::NoModifier);
        QApplication::sendEvent(pWidget, &event);
    }
    // The delta is passed as the vertical angle delta, where 120 is one notch of a common mouse
    // wheel; the pixel delta stays null.
    static void sendWheel(QWidget* pWidget, int delta) {
        QWheelEvent event(QPointF(5, 5),
                QPointF(5, 5),
                QPoint(),
                QPoint(0, delta),
                Qt::NoButton,
                Qt::NoModifier,
                Qt::NoScrollPhase,
                false);
        QApplication::sendEvent(pWidget, &event);
    }

    // The wheel's value for the parameter the viewer should have set.
    void expectWheelAt(double parameter) const {
        // Going through the behavior keeps the tests in parameters from 0 to 1, whatever values
        // the wheel maps them to. The tolerance absorbs rounding in steps such as 127 / 1270.
        EXPECT_NEAR(ControlTTRotaryBehavior().parameterToValue(parameter), m_wheel.get(), 1e-9)
                << "parameter " << parameter;
    }

    ControlObject m_zoom;
    ControlObject m_scratchEnable;
    ControlObject m_scratchPosition;
    ControlTTRotary m_wheel;
    ControlObject m_play;
};

// A left drag scratches by twice the samples under the pointer, along x
// for a horizontal waveform and y for a vertical one.
TEST_F(WWaveformViewerTest, LeftDragScratchesAlongTheWaveform) {
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation);
        WWaveformViewer viewer(kGroup, config());
        RecordingWaveformWidget widget(orientation, 3.0);
        viewer.setWaveformWidget(&widget);
        // Puts the first number on the waveform's axis: along(40, 7) is (40, 7) when horizontal
        // and (7, 40) when vertical. The cross coordinate jumps from 7 to 99 during the drag, so
        // reading the wrong axis would fail.
        const auto along = [orientation](int a, int b) {
            return orientation == Qt::Horizontal ? QPoint(a, b) : QPoint(b, a);
        };

        sendMouse(&viewer, QEvent::MouseButtonPress, along(40, 7), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(1.0, m_scratchEnable.get());
        // The press alone already sets the position: 40 pixels * 3 samples * 2, negated.
        EXPECT_EQ(-240.0, m_scratchPosition.get());
        EXPECT_EQ(Qt::ClosedHandCursor, viewer.cursor().shape());
        // The position follows the pointer's absolute coordinate, not its distance from the press:
        // 41 gives -246, 0 gives 0, and -25, outside the widget, gives 150.
        for (const int coordinate : {41, 100, 0, -25}) {
            SCOPED_TRACE(coordinate);
            sendMouse(&viewer, QEvent::MouseMove, along(coordinate, 99), Qt::NoButton,
                    Qt::LeftButton);
            EXPECT_EQ(-6.0 * coordinate, m_scratchPosition.get());
        }
        sendMouse(&viewer, QEvent::MouseButtonRelease, along(-25, 99), Qt::LeftButton,
                Qt::NoButton);
        EXPECT_EQ(0.0, m_scratchEnable.get());
        EXPECT_EQ(Qt::ArrowCursor, viewer.cursor().shape());
        expectWheelAt(0.5);
    }
}

// A right drag bends the jog wheel from rest, 635 pixels to an end.
TEST_F(WWaveformViewerTest, RightDragBendsTheWheel) {
    WWaveformViewer viewer(kGroup, config());
    RecordingWaveformWidget widget(Qt::Horizontal, 3.0);
    viewer.setWaveformWidget(&widget);
    // Starting at 700 puts the two ends of the bend at 65 and 1335.
    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(700, 5), Qt::RightButton, Qt::RightButton);
    expectWheelAt(0.5);
    EXPECT_EQ(0.0, m_scratchEnable.get());
    struct Case {
        int x;
        double parameter;
    };
    // The parameter is 0.5 + (x - 700) / 1270, limited to [0, 1]. So 827 is 127 pixels to the
    // right and gives 0.6, while 2000 and -900 lie past the ends and stay at 1 and 0.
    for (const Case c : {Case{700, 0.5}, Case{827, 0.6}, Case{1335, 1.0}, Case{2000, 1.0},
                 Case{573, 0.4}, Case{65, 0.0}, Case{-900, 0.0}}) {
        SCOPED_TRACE(c.x);
        // The vertical offset plays no part.
        sendMouse(&viewer, QEvent::MouseMove, QPoint(c.x, 300), Qt::NoButton, Qt::RightButton);
        expectWheelAt(c.parameter);
    }
    // Treated as a move, x = 0 would bend the wheel to its lower end, so 0.5 shows that the
    // release resets it.
    sendMouse(&viewer, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::RightButton, Qt::NoButton);
    expectWheelAt(0.5);
    EXPECT_EQ(0.0, m_scratchEnable.get());
}

// Pressing the other button ends one drag and starts the other, resetting
// the control of the one that ends.
TEST_F(WWaveformViewerTest, OtherButtonSwitchesBetweenScratchAndBend) {
    WWaveformViewer viewer(kGroup, config());
    RecordingWaveformWidget widget(Qt::Horizontal, 1.0);
    viewer.setWaveformWidget(&widget);

    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(10, 0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(1.0, m_scratchEnable.get());
    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(20, 0), Qt::RightButton,
            Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(0.0, m_scratchEnable.get());
    expectWheelAt(0.5);
    // The bend runs from the second press, and the scratch moves no more.
    sendMouse(&viewer, QEvent::MouseMove, QPoint(147, 0), Qt::NoButton, Qt::RightButton);
    // 147 is 127 pixels from the second press at 20; measured from the first press at 10 it would
    // give more than 0.6.
    expectWheelAt(0.6);
    // Still the value from the first press, 10 * 1 * 2 negated.
    EXPECT_EQ(-20.0, m_scratchPosition.get());

    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(30, 0), Qt::LeftButton,
            Qt::LeftButton | Qt::RightButton);
    expectWheelAt(0.5);
    EXPECT_EQ(1.0, m_scratchEnable.get());
    EXPECT_EQ(-60.0, m_scratchPosition.get());
    // A bend still running from 20 would stand near 0.96 here, so the wheel at 0.5 proves that it
    // ended.
    sendMouse(&viewer, QEvent::MouseMove, QPoint(600, 0), Qt::NoButton, Qt::LeftButton);
    expectWheelAt(0.5);
    EXPECT_EQ(-1200.0, m_scratchPosition.get());
}

// Without a widget, and after the installed one is gone, presses and
// moves change no control; a release still ends a drag under way.
TEST_F(WWaveformViewerTest, WithoutAWidgetTheMouseChangesNothing) {
    WWaveformViewer viewer(kGroup, config());
    // A marker value: a scratch started at x = 10 or 20 would overwrite it.
    m_scratchPosition.set(77);
    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(10, 0), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&viewer, QEvent::MouseMove, QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(0.0, m_scratchEnable.get());
    EXPECT_EQ(77.0, m_scratchPosition.get());

    auto pWidget = std::make_unique<RecordingWaveformWidget>(Qt::Horizontal, 1.0);
    viewer.setWaveformWidget(pWidget.get());
    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(10, 0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(1.0, m_scratchEnable.get());
    // Destroys the widget in mid-drag without telling the viewer, which must then report null. The
    // next move, to 50, leaves the -20 from the press in place.
    pWidget.reset();
    EXPECT_EQ(nullptr, viewer.getWaveformWidget());
    sendMouse(&viewer, QEvent::MouseMove, QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(-20.0, m_scratchPosition.get());
    sendMouse(&viewer, QEvent::MouseButtonRelease, QPoint(50, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(0.0, m_scratchEnable.get());

    m_wheel.set(0.25);
    sendMouse(&viewer, QEvent::MouseButtonPress, QPoint(10, 0), Qt::RightButton, Qt::RightButton);
    sendMouse(&viewer, QEvent::MouseMove, QPoint(400, 0), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(0.25, m_wheel.get());
    EXPECT_EQ(0.0, m_scratchEnable.get());
    sendWheel(&viewer, 120);
    EXPECT_EQ(3.0, m_zoom.get());
}

// The zoom control and the mouse wheel set the widget's zoom; the control
// takes the integer even where the widget clamps.
TEST_F(WWaveformViewerTest, ZoomFollowsTheControlAndTheWheel) {
    WWaveformViewer viewer(kGroup, config());
    RecordingWaveformWidget widget(Qt::Horizontal, 1.0);
    viewer.setWaveformWidget(&widget);
    struct Case {
        double control;
        double widgetZoom;
    };
    // The control's fraction is cut off, not rounded: 6.9 becomes 6.
    for (const Case c : {Case{4, 4}, Case{6.9, 6}, Case{12, 10}, Case{-2, 1}}) {
        SCOPED_TRACE(c.control);
        m_zoom.set(c.control);
        EXPECT_EQ(c.widgetZoom, widget.m_zoom);
    }

    m_zoom.set(5);
    sendWheel(&viewer, 120);
    EXPECT_EQ(6.0, widget.m_zoom);
    EXPECT_EQ(6.0, m_zoom.get());
    sendWheel(&viewer, -120);
    sendWheel(&viewer, -120);
    EXPECT_EQ(4.0, widget.m_zoom);
    EXPECT_EQ(4.0, m_zoom.get());
    // Down at zoom 1 leaves the widget at 1 and asks the control for 0.
    m_zoom.set(1);
    sendWheel(&viewer, -120);
    EXPECT_EQ(1.0, widget.m_zoom);
    EXPECT_EQ(0.0, m_zoom.get());

    // Setting the zoom directly on the viewer updates the control as well as the widget.
    viewer.setZoom(8);
    EXPECT_EQ(8.0, widget.m_zoom);
    EXPECT_EQ(8.0, m_zoom.get());
}

TEST_F(WWaveformViewerTest, WidgetGetsTracksSizesAndSettings) {
    WWaveformViewer viewer(kGroup, config());
    RecordingWaveformWidget widget(Qt::Horizontal, 1.0);
    QTemporaryDir dir;
    // The file is never created; the track serves only as a pointer to compare.
    const TrackPointer pTrack = Track::createUncached(QFileInfo(dir.filePath("a.ogg")));

    // A hidden widget gets its resize event only when it is shown, so the viewer must be visible
    // before the resizes below.
    viewer.show();
    // Nothing reaches a widget installed later.
    viewer.slotTrackLoaded(pTrack);
    viewer.setPlayMarkerPosition(0.3);
    viewer.resize(300, 40);
    viewer.setWaveformWidget(&widget);
    EXPECT_TRUE(widget.m_tracks.empty());
    EXPECT_TRUE(widget.m_playMarkerPositions.empty());
    EXPECT_TRUE(widget.m_sizes.empty());

    viewer.slotTrackLoaded(pTrack);
    viewer.slotLoadingTrack(TrackPointer(), pTrack);
    ASSERT_EQ(2u, widget.m_tracks.size());
    EXPECT_EQ(pTrack, widget.m_tracks[0]);
    // The second argument, pTrack, is not what reaches the widget; it gets null while a load is
    // under way.
    EXPECT_EQ(nullptr, widget.m_tracks[1]);

    for (const double position : {1.5, -0.2, 0.25, 1.0, 0.0}) {
        viewer.setPlayMarkerPosition(position);
    }
    // Positions are limited to [0, 1], so 1.5 arrives as 1.0 and -0.2 as 0.0, and all five calls
    // arrive in order.
    EXPECT_EQ((std::vector<double>{1.0, 0.0, 0.25, 1.0, 0.0}), widget.m_playMarkerPositions);

    // The size must differ from the earlier 300 x 40, because resizing to the current size sends
    // no event.
    viewer.resize(320, 60);
    ASSERT_FALSE(widget.m_sizes.empty());
    EXPECT_EQ(QSize(320, 60), widget.m_sizes.back());

    viewer.setBeatGridAlpha(40);
    EXPECT_EQ(40, widget.m_beatGridAlpha);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<Visual/>")));
    SkinContext context(config(), QStringLiteral("skin.xml"));
    viewer.setup(document.documentElement(), context);
    EXPECT_EQ(QStringList{QStringLiteral("Visual")}, widget.m_setupNodes);

    // A replaced widget hears no more, and its end does not clear the new one.
    auto pOld = std::make_unique<RecordingWaveformWidget>(Qt::Horizontal, 1.0);
    viewer.setWaveformWidget(pOld.get());
    viewer.setWaveformWidget(&widget);
    // Must come after the replacement: the old widget's destruction may clear the viewer's pointer
    // only while that widget is the installed one.
    pOld.reset();
    EXPECT_EQ(&widget, viewer.getWaveformWidget());
}

// A track file dropped on a deck's viewer or turntable is announced with
// the deck's group.
TEST_F(WWaveformViewerTest, DroppedTrackIsAnnouncedForTheDeck) {
    TrackFileResolver resolver;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dropped.ogg"));
    WWaveformViewer viewer(kGroup, config());
    WSpinny spinny(nullptr, kGroup, config(), nullptr, nullptr);
    for (QWidget* pWidget : {static_cast<QWidget*>(&viewer), static_cast<QWidget*>(&spinny)}) {
        SCOPED_TRACE(pWidget->metaObject()->className());
        EXPECT_TRUE(pWidget->acceptDrops());
        // The string form of the signal is needed because pWidget is a plain QWidget pointer; the
        // name is looked up at run time, so one loop serves both classes.
        QSignalSpy spy(pWidget, SIGNAL(trackDropped(QString, QString)));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // The event does not own the mime data, so data is declared first and outlives it. The
        // cast to QObject below is needed because event() is protected in QWidget; the virtual
        // call still ends in the widget's own handler.
        QDropEvent event(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the widget: the application routes drops only to the
        // target of a running drag.
        static_cast<QObject*>(pWidget)->event(&event);
        // Stops here if nothing was announced, since the lines below read the first emission.
        ASSERT_EQ(1, spy.count());
        EXPECT_EQ(file, spy.at(0).at(0).toString());
        EXPECT_EQ(kGroup, spy.at(0).at(1).toString());
        EXPECT_TRUE(event.isAccepted());
    }
}

} // namespace
