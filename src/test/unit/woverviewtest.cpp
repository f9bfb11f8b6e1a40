/*
 * Tests the overview widgets by painting them into an image and comparing pixels, and by sending
 * mouse events and watching the play position. The fixture creates one deck's controls and a track
 * with a summary filled by hand; makeOverview then wires a widget to them and sets it up from skin
 * XML. Tests usually hand over the track with load or slotLoadingTrack, move the analysis on with
 * analysed and look at the result of paint. Completion counts summary entries, while progress is
 * what the track reports to the widget, and new data shows when both have moved.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/waveformfactoryscope.h"
#include "track/track.h"
#include "waveform/waveform.h"
#include "widget/controlwidgetconnection.h"
#include "widget/woverviewhsv.h"
#include "widget/woverviewlmh.h"
#include "widget/woverviewrgb.h"

namespace {

const char* const kGroup = "[Channel1]";

// The summary: 200 entries, 100 columns. The source image is 510 rows high
// with the middle at row 255, so an overview of 100 x 510 shows it unscaled.
constexpr int kDataSize = 200;
// Two entries, one for each channel, make one column: entries 10 to 19 are columns 5 to 9.
constexpr int kColumns = kDataSize / 2;
constexpr int kHeight = 510;
constexpr int kMiddle = 255;

// These repeat the colours given to the skin in kColors. The checks compare pixels exactly, so the
// two places must be changed together.
const QRgb kBackground = qRgb(0, 0, 0);
const QRgb kLow = qRgb(255, 0, 0);
const QRgb kMid = qRgb(0, 255, 0);
const QRgb kHigh = qRgb(0, 0, 255);

const QString kColors = QStringLiteral(
        "<SignalColor>#ffffff</SignalColor><SignalLowColor>#ff0000</SignalLowColor>"
        "<SignalMidColor>#00ff00</SignalMidColor><SignalHighColor>#0000ff</SignalHighColor>"
        "<BgColor>#000000</BgColor><AxesColor>#808080</AxesColor>"
        "<PlayPosColor>#ffffff</PlayPosColor>");

// Counts the paints that reach the widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* pWidget) {
        pWidget->installEventFilter(this);
    }
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        Q_UNUSED(pObject);
        if (pEvent->type() == QEvent::Paint) {
            ++m_paints;
        }
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
    int m_paints = 0;
};

// The values written to the deck's play position by others.
class WriteCounter {
  public:
    WriteCounter()
            : m_listener(ConfigKey(kGroup, "playposition")) {
        // The listener is also the receiver, so the connection ends with the object whose list the
        // lambda fills.
        m_listener.connectValueChanged(
                &m_listener, [this](double value) { m_values.append(value); });
    }
    ControlProxy m_listener;
    QList<double> m_values;
};

// Overviews of one deck whose track carries a summary filled by hand: each
// pair has low 100, mid 60, high 30 and all 100 on both channels, so an
// LMH column is red from 60 to 100 rows off the middle, green from 30 to
// 60 and blue within 30.
class WOverviewTest : public TarvoTest {
  protected:
    WOverviewTest()
            : m_context(config(), QStringLiteral("skin.xml")),
              m_playPosition(ConfigKey(kGroup, "playposition")),
              m_trackSamples(ConfigKey(kGroup, "track_samples")),
              m_endOfTrack(ConfigKey(kGroup, "end_of_track")),
              m_cuePoint(ConfigKey(kGroup, "cue_point")),
              m_hotCue(ConfigKey(kGroup, "hotcue_1_position")),
              m_loopStart(ConfigKey(kGroup, "loop_start_position")),
              m_loopEnd(ConfigKey(kGroup, "loop_end_position")),
              m_loopEnabled(ConfigKey(kGroup, "loop_enabled")),
              m_pTrack(Track::createUncached(QFileInfo(QStringLiteral("/tmp/overview.wav")))),
              m_pWaveform(QSharedPointer<Waveform>::create(0, 0, 0, -1)) {
        m_pWaveform->resize(kDataSize);
        fill(0, kDataSize, 100, 60, 30, 100);
        // The data is there but counts as not analysed yet; each test decides how much of it
        // becomes valid.
        m_pWaveform->setCompletion(0);
    }

    // Fills the entries from first up to but not including end. The values must lie between 0 and
    // 255, as the casts would wrap others.
    void fill(int first, int end, int low, int mid, int high, int all) {
        for (int i = first; i < end; ++i) {
            WaveformData& entry = m_pWaveform->at(i);
            entry.filtered.low = static_cast<unsigned char>(low);
            entry.filtered.mid = static_cast<unsigned char>(mid);
            entry.filtered.high = static_cast<unsigned char>(high);
            entry.filtered.all = static_cast<unsigned char>(all);
        }
    }

    // Builds a shown widget that reads and writes the play position. The extra XML follows the
    // colours, so a test adds marks or a picture without repeating them. The default size shows
    // the summary unscaled, and the default emit option carries the flag that marks it as a
    // default, which the mouse tests depend on.
    template<typename Overview = WOverviewLMH>
    std::unique_ptr<Overview> makeOverview(const QString& children = QString(),
            QSize size = QSize(kColumns, kHeight),
            int emitOption = ControlParameterWidgetConnection::EMIT_IS_DEFAULT |
                    ControlParameterWidgetConnection::PRESS) {
        auto pOverview = std::make_unique<Overview>(kGroup, config());
        pOverview->addConnection(new ControlParameterWidgetConnection(pOverview.get(),
                ConfigKey(kGroup, "playposition"),
                nullptr,
                ControlParameterWidgetConnection::FROM_AND_TO_WIDGET,
                emitOption));
        // The connection added just before is the widget's only one, and it doubles as the one
        // that supplies the displayed value.
        pOverview->setDisplayConnection(pOverview->connections().first());
        QDomDocument document;
        EXPECT_TRUE(document.setContent(QStringLiteral("<Overview>") + kColors + children +
                QStringLiteral("</Overview>")));
        pOverview->setup(document.documentElement(), m_context);
        pOverview->resize(size);
        pOverview->show();
        // Delivers the events caused by showing and resizing now, so that they don't mix with what
        // a test does or counts later.
        QApplication::processEvents();
        return pOverview;
    }

    // The analysis has filled the first entries and reports its progress.
    void analysed(WOverview* pOverview, int completion) {
        Q_UNUSED(pOverview);
        // The completion has to be set first: the progress report makes the widget look for new
        // data, and it would still find the old amount.
        m_pWaveform->setCompletion(completion);
        // A completion of 100 gives a progress of 250 and the full 200 gives 500, so these reports
        // stay well below the 1000 that other tests use for a finished analysis.
        m_pTrack->setAnalyzerProgress(completion * 1000 / kDataSize / 2);
    }

    void load(WOverview* pOverview) {
        // Starts below the values analysed() reports, so that even its first report of 0 is a
        // change. The summary is set before the widget is given the track and is therefore found
        // on loading.
        m_pTrack->setAnalyzerProgress(-1);
        m_pTrack->setWaveformSummary(m_pWaveform);
        pOverview->slotLoadingTrack(m_pTrack, TrackPointer());
    }

    static QImage paint(QWidget* pWidget) {
        QImage image(pWidget->size(), QImage::Format_ARGB32);
        // White differs from the skin's black background, so a pixel the widget failed to paint
        // doesn't pass as background.
        image.fill(Qt::white);
        // Without the flag for the window background, the image holds what the widget's own
        // painting and its children produce.
        pWidget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // Columns that show the colour in the given row.
    static int columnsWith(const QImage& image, int row, QRgb color) {
        int columns = 0;
        for (int x = 0; x < image.width(); ++x) {
            columns += image.pixel(x, row) == color ? 1 : 0;
        }
        return columns;
    }

    // Qt's convention is followed here: a move names no causing button, and buttons holds what is
    // still pressed after the event, which is why releases pass none. The y position is fixed,
    // since the overviews clicked here run horizontally.
    static void sendMouse(QWidget* pWidget, QEvent::Type type, int x, Qt::MouseButtons buttons) {
        QMouseEvent event(type,
                QPointF(x, 10),
                pWidget->mapToGlobal(QPoint(x, 10)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons,
                Qt::NoModifier);
        QApplication::sendEvent(pWidget, &event);
    }

    SkinContext m_context;
    ControlObject m_playPosition;
    ControlObject m_trackSamples;
    ControlObject m_endOfTrack;
    ControlObject m_cuePoint;
    ControlObject m_hotCue;
    ControlObject m_loopStart;
    ControlObject m_loopEnd;
    ControlObject m_loopEnabled;
    TrackPointer m_pTrack;
    QSharedPointer<Waveform> m_pWaveform;
};

TEST_F(WOverviewTest, ColumnsFollowTheDataCompletion) {
    struct Step {
        int completion;
        int columns;
    };
    // One widget goes through all the steps, so the columns add up over successive reports as in a
    // running analysis. A completion of 3 holds one whole pair and gives 1 column; 197 holds 98
    // pairs.
    auto pOverview = makeOverview();
    load(pOverview.get());
    // Pairs only; the end draws whatever is left.
    for (const Step step : {Step{0, 0},
                 Step{1, 0},
                 Step{2, 1},
                 Step{3, 1},
                 Step{50, 25},
                 Step{197, 98},
                 Step{198, 99},
                 Step{200, 100}}) {
        SCOPED_TRACE(step.completion);
        analysed(pOverview.get(), step.completion);
        const QImage image = paint(pOverview.get());
        // The rows are picked from the middle of the bands: 80 off the middle is low, 45 is mid
        // and 20 is high. Row 101 lies just beyond the tallest line of 100.
        EXPECT_EQ(step.columns, columnsWith(image, kMiddle - 80, kLow));
        EXPECT_EQ(step.columns, columnsWith(image, kMiddle - 45, kMid));
        EXPECT_EQ(step.columns, columnsWith(image, kMiddle + 20, kHigh));
        EXPECT_EQ(kColumns - step.columns, columnsWith(image, kMiddle - 45, kBackground));
        EXPECT_EQ(kColumns, columnsWith(image, kMiddle - 101, kBackground));
    }
}

TEST_F(WOverviewTest, LessThanAPixelOfNewDataDrawsNothing) {
    // 25 pixels for 100 columns: four columns make one pixel.
    auto pOverview = makeOverview(QString(), QSize(25, kHeight));
    load(pOverview.get());
    struct Step {
        int completion;
        bool drawn;
    };
    // Completions of 2, 6 and 8 are 1, 3 and 4 columns, so the last step is the first to fill a
    // whole pixel.
    for (const Step step : {Step{2, false}, Step{6, false}, Step{8, true}}) {
        SCOPED_TRACE(step.completion);
        analysed(pOverview.get(), step.completion);
        // Scaling may blend neighbouring colours, so this asks whether any of the 25 pixels left
        // the background instead of expecting an exact colour.
        EXPECT_EQ(step.drawn, columnsWith(paint(pOverview.get()), kMiddle - 80, kBackground) < 25);
    }
}

TEST_F(WOverviewTest, NewDataDrawsOnlyTheNewColumns) {
    auto pOverview = makeOverview();
    load(pOverview.get());
    analysed(pOverview.get(), 100);
    // Entries already drawn change: a redraw of the whole summary would
    // show them.
    fill(0, 100, 0, 0, 0, 0);
    analysed(pOverview.get(), 200);
    const QImage image = paint(pOverview.get());
    // Columns 0 to 49 were drawn from the old data and 50 to 99 come from the second report; 49
    // and 50 sit on either side of the seam.
    for (int x : {0, 25, 49, 50, 75, 99}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(kLow, image.pixel(x, kMiddle - 80));
    }
}

TEST_F(WOverviewTest, SummaryDrawnWhileTheAnalysisFillsIt) {
    // Empties the prepared summary, so a column is coloured only if it was drawn after the other
    // thread had written it.
    fill(0, kDataSize, 0, 0, 0, 0);
    auto pOverview = makeOverview();
    load(pOverview.get());
    // The analysis thread writes each pair, then the completion, while the
    // GUI thread draws on every progress report.
    std::atomic<bool> done{false};
    std::thread analysis([this, &done] {
        for (int i = 0; i < kDataSize; i += 2) {
            fill(i, i + 2, 100, 60, 30, 100);
            m_pWaveform->setCompletion(i + 2);
        }
        done = true;
    });
    int progress = 0;
    auto report = [&pOverview, &progress] {
        // Runs through 0 to 998 and starts again, so successive reports differ and none equals the
        // one before it.
        progress = (progress + 1) % 999;
        QMetaObject::invokeMethod(
                pOverview.get(), "slotAnalyzerProgress", Qt::DirectConnection, Q_ARG(int, progress));
    };
    while (!done) {
        report();
    }
    analysis.join();
    // The thread may have finished its last pairs after the loop's final report, so one more
    // report after the join picks up the rest.
    report();
    // A column drawn before its entries arrived would stay empty.
    EXPECT_EQ(kColumns, columnsWith(paint(pOverview.get()), kMiddle - 80, kLow));
}

TEST_F(WOverviewTest, CompleteSummaryIsDrawnWithoutProgress) {
    auto pOverview = makeOverview();
    // The track has no summary at this point. It arrives complete below, and setting it on the
    // track must be enough to get it drawn.
    pOverview->slotLoadingTrack(m_pTrack, TrackPointer());
    // Clears the low band in columns 5 to 9 and raises mid to 80 there.
    fill(10, 20, 0, 80, 0, 80);
    m_pWaveform->setCompletion(kDataSize);
    m_pTrack->setWaveformSummary(m_pWaveform);
    const QImage image = paint(pOverview.get());
    // Pairs whose low band is 0 get no low line; mid and high are drawn.
    EXPECT_EQ(kColumns - 5, columnsWith(image, kMiddle - 80, kLow));
    // Row 75 is within the raised mid height of 80 but above the usual 60, so green appears in the
    // five changed columns, while the others show the low band.
    EXPECT_EQ(5, columnsWith(image, kMiddle - 75, kMid));
    EXPECT_EQ(kMid, image.pixel(7, kMiddle - 75));
    EXPECT_EQ(kColumns, columnsWith(image, kMiddle - 101, kBackground));
}

TEST_F(WOverviewTest, NormalisationAndVisualGainCrop) {
    struct Case {
        const char* name;
        bool normalized;
        int completion;
        double gain;
        // Cropped to start at row 154, the first coloured row 155 is stretched by about 2.5 and
        // lands near 3. With a gain of 2 the crop starts at 127, and (155 - 127) * 2 gives about
        // 57. An incomplete summary isn't normalised, so it stays at 155.
        int firstColouredRow;
    };
    // The summary spans rows 155 to 355 of 510. Normalised it is cropped to
    // rows 154 to 355 and stretched; a gain of 2 keeps rows 127 to 382. A
    // gain of at most 1 crops nothing.
    for (const Case c : {Case{"plain", false, kDataSize, 1.0, 155},
                 Case{"normalised", true, kDataSize, 1.0, 3},
                 Case{"normalised, incomplete", true, kDataSize / 2, 1.0, 155},
                 Case{"gain 2", false, kDataSize, 2.0, 57},
                 Case{"normalised, gain 2", true, kDataSize, 2.0, 3},
                 Case{"gain 0.5", false, kDataSize, 0.5, 155},
                 Case{"gain 0", false, kDataSize, 0.0, 155},
                 Case{"gain -1", false, kDataSize, -1.0, 155}}) {
        // The program's settings live in the waveform factory, which wins
        // over what the widget was given; without it the widget's count.
        for (const bool viaFactory : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (viaFactory ? ", factory" : ", widget"));
            // The waveform is shared by all the cases, so the previous completion has to be taken
            // back before a new widget is made.
            m_pWaveform->setCompletion(0);
            auto pOverview = makeOverview();
            // Declared outside the if so that the factory lasts until the painting is done, and
            // ends with this pass so that the next one starts without it.
            std::unique_ptr<WaveformFactoryScope> pFactory;
            if (viaFactory) {
                pFactory = std::make_unique<WaveformFactoryScope>(config());
                pFactory->get()->setOverviewNormalized(c.normalized);
                pFactory->get()->setVisualGain(0, c.gain);
                // The widget is given contrary settings, so a result based on them instead of the
                // factory's would miss the expected row.
                pOverview->setOverviewNormalized(!c.normalized);
                pOverview->setVisualGain(c.gain + 1.0);
            } else {
                pOverview->setOverviewNormalized(c.normalized);
                pOverview->setVisualGain(c.gain);
            }
            load(pOverview.get());
            analysed(pOverview.get(), c.completion);
            const QImage image = paint(pOverview.get());
            // Stays at -1 if the upper half of column 0 holds nothing but background, which then
            // fails the comparison.
            int firstColouredRow = -1;
            for (int y = 0; y < kMiddle && firstColouredRow < 0; ++y) {
                if (image.pixel(0, y) != kBackground) {
                    firstColouredRow = y;
                }
            }
            // Two rows of tolerance leave room for the rounding of the crop and the scaling.
            EXPECT_NEAR(c.firstColouredRow, firstColouredRow, 2);
        }
    }
}

TEST_F(WOverviewTest, MarksAndRangesAtTheirSamples) {
    const QString children = QStringLiteral(
            "<Mark><Control>cue_point</Control><Color>#ff0000</Color></Mark>"
            "<Mark><Control>hotcue_1_position</Control><Color>#0000ff</Color></Mark>"
            "<MarkRange><StartControl>loop_start_position</StartControl>"
            "<EndControl>loop_end_position</EndControl>"
            "<EnabledControl>loop_enabled</EnabledControl>"
            "<Color>#00ff00</Color><DisabledColor>#ffff00</DisabledColor></MarkRange>");
    // 1000 samples over 98 pixels, from pixel 1.
    m_trackSamples.set(1000);
    m_cuePoint.set(500);
    m_hotCue.set(-1);
    m_loopStart.set(200);
    m_loopEnd.set(600);
    struct Case {
        Qt::Orientation orientation;
        bool loopEnabled;
    };
    for (const Case c : {Case{Qt::Horizontal, true},
                 Case{Qt::Horizontal, false},
                 Case{Qt::Vertical, true}}) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.loopEnabled);
        const bool vertical = c.orientation == Qt::Vertical;
        m_loopEnabled.set(c.loopEnabled ? 1 : 0);
        // The track gets no summary in this test, so apart from marks, ranges and the marker the
        // background stays black and the colours can be read directly.
        m_pTrack->setAnalyzerProgress(1000);
        auto pOverview = makeOverview(
                children +
                        (vertical ? QStringLiteral("<Orientation>Vertical</Orientation>")
                                  : QString()),
                vertical ? QSize(40, 100) : QSize(100, 40));
        pOverview->slotLoadingTrack(m_pTrack, TrackPointer());
        pOverview->slotTrackLoaded(m_pTrack);
        m_playPosition.set(0.3);
        const QImage image = paint(pOverview.get());
        // The colour at pixel p along the length, 5 pixels into the breadth.
        auto at = [&image, vertical](int p) {
            return QColor(vertical ? image.pixel(5, p) : image.pixel(p, 5));
        };
        // The cue mark at 1 + 500 * 0.098 = 50 (49.99 in single precision);
        // the unset hot cue nowhere.
        const QColor cue = at(49).red() > at(50).red() ? at(49) : at(50);
        EXPECT_GT(cue.red(), 200);
        EXPECT_LT(cue.green(), 50);
        // Blue would come from the hot cue or from the white marker. With the pixels around the
        // marker left out, a low blue value along the length shows that the hot cue isn't drawn.
        for (int p = 0; p < 100; ++p) {
            // The white marker aside.
            if (p < 27 || p > 31) {
                EXPECT_LT(at(p).blue(), 40) << p;
            }
        }
        // The loop from pixel 20.6 to 59.8, lighter when disabled.
        const QColor loop = at(40);
        if (c.loopEnabled) {
            // 102 is 0.4 of 255, the green of the enabled loop over black.
            EXPECT_NEAR(102, loop.green(), 4);
            EXPECT_EQ(0, loop.red());
        } else {
            // 51 is 0.2 of 255. The disabled colour is yellow, so red and green both carry it.
            EXPECT_NEAR(51, loop.green(), 4);
            EXPECT_NEAR(51, loop.red(), 4);
        }
        EXPECT_EQ(QColor(kBackground), at(15));
        EXPECT_EQ(QColor(kBackground), at(70));
        // The marker at 0.3 of 99 pixels.
        EXPECT_EQ(QColor(Qt::white), at(29));
    }
}

TEST_F(WOverviewTest, BackgroundPictureAndEndOfTrack) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("background.png"));
    QImage image(4, 4, QImage::Format_ARGB32);
    // With a single colour the result is the same however the picture is fitted to the larger
    // widget.
    image.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(image.save(picture));
    m_trackSamples.set(1000);
    m_pTrack->setAnalyzerProgress(1000);
    auto pOverview = makeOverview(QStringLiteral("<BgPixmap>%1</BgPixmap>"
                                                 "<EndOfTrackColor>#0000ff</EndOfTrackColor>")
                                          .arg(picture),
            QSize(100, 40));
    EXPECT_EQ(qRgb(10, 20, 30), paint(pOverview.get()).pixel(50, 5));

    pOverview->slotLoadingTrack(m_pTrack, TrackPointer());
    pOverview->slotTrackLoaded(m_pTrack);
    struct Case {
        double endOfTrack;
        // The background's blue of 30 under a fill of 0.3 gives 0.7 * 30 + 0.3 * 255 = 97.5.
        int blueInside;
        // The contour at 0.8 over the bare background gives 0.2 * 30 + 0.8 * 255 = 210; over the
        // fill it would be about 223, which the wide tolerance below also accepts.
        int blueAtTheEdge;
    };
    // The contour at 0.8 over the edge, the fill at 0.3 inside.
    for (const Case c : {Case{1, 97, 210}, Case{0, 30, 30}}) {
        SCOPED_TRACE(c.endOfTrack);
        // The second case switches the control back to 0 and must bring the plain picture back on
        // the same widget.
        m_endOfTrack.set(c.endOfTrack);
        QApplication::processEvents();
        const QImage painted = paint(pOverview.get());
        EXPECT_NEAR(c.blueInside, qBlue(painted.pixel(50, 5)), 6);
        EXPECT_NEAR(c.blueAtTheEdge, qBlue(painted.pixel(99, 5)), 25);
    }
}

TEST_F(WOverviewTest, ReleaseSeeksOnce) {
    struct Case {
        int press;
        int move;
        int release;
        // The position is the mouse clamped to 0 to 99 and divided by 99, the last pixel of a
        // width of 100. So 45 gives 45 / 99, and 150 gives 1.0.
        double written;
    };
    for (const Case c : {Case{45, 45, 45, 45.0 / 99},
                 Case{30, 60, 99, 1.0},
                 Case{30, 60, 150, 1.0},
                 Case{10, -20, 0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.press << " " << c.move << " " << c.release);
        // Differs from each expected result, so the release changes the value and the listener
        // hears of it.
        m_playPosition.set(0.5);
        m_trackSamples.set(1000);
        m_pTrack->setAnalyzerProgress(1000);
        auto pOverview = makeOverview(QString(), QSize(100, 40));
        pOverview->slotLoadingTrack(m_pTrack, TrackPointer());
        pOverview->slotTrackLoaded(m_pTrack);
        WriteCounter writes;

        sendMouse(pOverview.get(), QEvent::MouseButtonPress, c.press, Qt::LeftButton);
        sendMouse(pOverview.get(), QEvent::MouseMove, c.move, Qt::LeftButton);
        // The deck moves on meanwhile: the marker stays at the mouse.
        m_playPosition.set(0.8);
        QApplication::processEvents();
        // Drops what was recorded up to here, including the 0.8 set above, so the count below
        // covers the release alone.
        writes.m_values.clear();
        const int shown = std::clamp(c.move, 0, 99);
        // The last move decides where the marker is shown, clamped to the widget: a move to -20
        // shows it at pixel 0.
        EXPECT_EQ(QColor(Qt::white), QColor(paint(pOverview.get()).pixel(shown, 20)));

        sendMouse(pOverview.get(), QEvent::MouseButtonRelease, c.release, Qt::NoButton);
        QApplication::processEvents();
        ASSERT_EQ(1, writes.m_values.size());
        EXPECT_DOUBLE_EQ(c.written, writes.m_values.first());
        // The release overrides the 0.8 the deck had reached during the drag.
        EXPECT_DOUBLE_EQ(c.written, m_playPosition.get());
    }
}

TEST_F(WOverviewTest, SkinEmitOptionIsKept) {
    // This emit option comes without the default flag, so the widget must not replace it with its
    // own choice. The release, which seeks in ReleaseSeeksOnce, therefore writes nothing here.
    auto pOverview = makeOverview(QString(),
            QSize(100, 40),
            ControlParameterWidgetConnection::PRESS);
    WriteCounter writes;
    sendMouse(pOverview.get(), QEvent::MouseButtonPress, 30, Qt::LeftButton);
    sendMouse(pOverview.get(), QEvent::MouseButtonRelease, 30, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(writes.m_values.isEmpty());
    EXPECT_EQ(ControlParameterWidgetConnection::PRESS,
            pOverview->connections().first()->emitOption());
}

TEST_F(WOverviewTest, UnchangedValuesRepaintNothing) {
    auto pOverview = makeOverview();
    load(pOverview.get());
    // A completion of 100 is reported as a progress of 250, the value repeated in the loop below.
    analysed(pOverview.get(), 100);
    pOverview->slotTrackLoaded(m_pTrack);
    m_playPosition.set(0.25);
    QApplication::processEvents();
    PaintCounter counter(pOverview.get());
    for (int i = 0; i < 100; ++i) {
        // With 99 pixels of travel, 0.25 is at 24.75 and 0.251 at 24.85, so both put the marker on
        // pixel 24.
        pOverview->onConnectedControlChanged(0.25, 0.25);
        // Within the same pixel.
        pOverview->onConnectedControlChanged(0.251, 0.251);
        // The same progress without new data.
        QMetaObject::invokeMethod(pOverview.get(), "slotAnalyzerProgress", Q_ARG(int, 250));
        m_endOfTrack.set(0);
        // Qt merges pending repaint requests, so events are processed in every round; otherwise a
        // hundred requests could show up as a single paint.
        QApplication::processEvents();
    }
    EXPECT_EQ(0, counter.m_paints);
    pOverview->onConnectedControlChanged(0.5, 0.5);
    QApplication::processEvents();
    // One real change must give one paint, which also proves that the counter works and that the 0
    // above means something.
    EXPECT_EQ(1, counter.m_paints);
}

TEST_F(WOverviewTest, VariantsDrawTheSummary) {
    fill(0, kDataSize, 100, 60, 30, 100);
    // The summary is complete and on the track before the widgets load it, so no progress report
    // is needed.
    m_pWaveform->setCompletion(kDataSize);
    m_pTrack->setWaveformSummary(m_pWaveform);
    std::vector<std::unique_ptr<WOverview>> overviews;
    overviews.push_back(makeOverview<WOverviewHSV>());
    overviews.push_back(makeOverview<WOverviewRGB>());
    for (const auto& pOverview : overviews) {
        SCOPED_TRACE(pOverview->metaObject()->className());
        pOverview->slotLoadingTrack(m_pTrack, TrackPointer());
        const QImage image = paint(pOverview.get());
        // These variants choose their own colours from the bands, so the check is just whether the
        // lines reach 90 rows to both sides and end by about 100.
        EXPECT_EQ(0, columnsWith(image, kMiddle - 90, kBackground));
        EXPECT_EQ(0, columnsWith(image, kMiddle + 90, kBackground));
        EXPECT_EQ(kColumns, columnsWith(image, kMiddle - 101, kBackground));
        // One more row is allowed below the middle than above it.
        EXPECT_EQ(kColumns, columnsWith(image, kMiddle + 102, kBackground));
    }
}

} // namespace
