#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QPainter>

#include "control/controlobject.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformlayerfixture.h"
#include "track/cue.h"
#include "track/track.h"
#include "waveform/renderers/waveformrendermark.h"

namespace {

const QString kColors = QStringLiteral(
        "<SignalColor>#ffffff</SignalColor><SignalLowColor>#ff0000</SignalLowColor>"
        "<SignalMidColor>#00ff00</SignalMidColor><SignalHighColor>#0000ff</SignalHighColor>"
        "<BgColor>#000000</BgColor><AxesColor>#808080</AxesColor>");

// Marks drawn over a deck's display, at the sample positions of the deck's
// own hot cue and cue controls.
class WaveformRenderMarkTest : public WaveformLayerFixture {
  protected:
    WaveformRenderMarkTest()
            : m_pLayer(m_renderer.addRenderer<WaveformRenderMark>()) {
    }

    static void setHotCue(int hotCue, double samplePosition) {
        ControlObject::set(
                ConfigKey(kGroup, QStringLiteral("hotcue_%1_position").arg(hotCue + 1)),
                samplePosition);
    }

    // Writes a solid image of that size into the test data folder.
    QString writePixmap(const QString& name, int width, int height, const QColor& color) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = testDataDir().filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    static bool isRed(QRgb pixel) {
        return qRed(pixel) > 150 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
    }
    static bool isBlue(QRgb pixel) {
        return qBlue(pixel) > 200 && qRed(pixel) < 30 && qGreen(pixel) < 30;
    }

    // The columns of a row that differ from the empty widget, apart from
    // the play marker in the middle.
    static QVector<int> paintedColumns(const QImage& image, int row) {
        QVector<int> columns;
        const int marker = image.width() / 2;
        for (int x = 0; x < image.width(); ++x) {
            if (x >= marker - 1 && x <= marker + 1) {
                continue;
            }
            if (!isCanvas(image.pixelColor(x, row))) {
                columns.append(x);
            }
        }
        return columns;
    }

    // The bounding box of the painted pixels of a mark image outside its
    // line, which runs through the middle column: the label's text box.
    static QRect textBoxOf(const QImage& image) {
        QRect box;
        const int middle = image.width() / 2;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (x >= middle - 1 && x <= middle + 1) {
                    continue;
                }
                if (qAlpha(image.pixel(x, y)) > 0) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return box;
    }

    WaveformRenderMark* m_pLayer;
};

TEST_F(WaveformRenderMarkTest, EveryDefaultHotCueIsDrawnAtItsPosition) {
    ASSERT_TRUE(start(kColors +
            QStringLiteral("<DefaultMark><Color>#ff0000</Color><Text>%1</Text>"
                           "<Align>bottom|hcenter</Align></DefaultMark>")));
    ASSERT_EQ(37, m_pLayer->getMarks().size());
    // Odd hot cues get a position 10 pixels apart, even ones stay unset.
    const auto column = [](int hotCue) { return 15 + 10 * hotCue; };
    for (int hotCue = 0; hotCue < 37; ++hotCue) {
        setHotCue(hotCue, hotCue % 2 == 1 ? sampleAt(column(hotCue)) : -1.0);
    }
    const QImage image = render();
    saveScreenshot(image, QStringLiteral("WaveformRenderMark_DefaultHotCues"));
    for (int hotCue = 0; hotCue < 37; ++hotCue) {
        SCOPED_TRACE(hotCue);
        // The top row shows the mark's line above its label, give or take
        // a pixel of rounding.
        bool red = false;
        for (int x = column(hotCue) - 1; x <= column(hotCue) + 1; ++x) {
            red = red || isRed(image.pixel(x, 0));
        }
        EXPECT_EQ(hotCue % 2 == 1, red);
    }
}

TEST_F(WaveformRenderMarkTest, HotCueLabels) {
    struct Case {
        QString cueLabel;
        QString label;
    };
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    ASSERT_EQ(30, thirty.length());
    for (const Case& c : {Case{QStringLiteral("Intro"), QStringLiteral("1: Intro")},
                 Case{QStringLiteral(""), QStringLiteral("1")},
                 // 23 characters stay whole; longer labels are cut after
                 // the number was put in front.
                 Case{QStringLiteral("12345678901234567890"),
                         QStringLiteral("1: 12345678901234567890")},
                 Case{thirty, QStringLiteral("1: abcdefghijklmnopq...")}}) {
        SCOPED_TRACE(c.cueLabel.toStdString());
        m_pTrack.reset();
        loadGeneratedTrack(kFrames, [](int) { return WaveformData(); });
        m_pTrack->setCuePoints({CuePointer(new Cue(-1, TrackId(), Cue::kTypeCue, 4410.0, 0.0,
                0, c.cueLabel, QColor(255, 0, 0)))});
        ASSERT_TRUE(start(kColors + QStringLiteral("<DefaultMark><Text>%1</Text></DefaultMark>")));
        const QSharedPointer<WaveformMark> pMark = m_pLayer->getMarks().getHotCueMark(0);
        ASSERT_TRUE(pMark);
        EXPECT_EQ(c.label, pMark->getLabel());
        EXPECT_EQ(QColor(255, 0, 0), pMark->getProperties().m_color);
    }
}

TEST_F(WaveformRenderMarkTest, LabelOfAMarkThatIsNoHotCue) {
    ASSERT_TRUE(start(kColors +
            QStringLiteral("<Mark><Control>cue_point</Control><Text>CUE</Text></Mark>")));
    ASSERT_EQ(1, m_pLayer->getMarks().size());
    EXPECT_EQ(QStringLiteral("CUE"), (*m_pLayer->getMarks().begin())->getLabel());
}

TEST_F(WaveformRenderMarkTest, CueChangesRedrawTheHotCueLabel) {
    loadGeneratedTrack(kFrames, [](int) { return WaveformData(); });
    CuePointer pCue(new Cue(-1, TrackId(), Cue::kTypeCue, 4410.0, 0.0, 2, QStringLiteral("Drop"),
            QColor(0, 0, 255)));
    m_pTrack->setCuePoints({pCue});
    ASSERT_TRUE(start(kColors + QStringLiteral("<DefaultMark><Text>%1</Text></DefaultMark>")));
    const QSharedPointer<WaveformMark> pMark = m_pLayer->getMarks().getHotCueMark(2);
    ASSERT_TRUE(pMark);
    ASSERT_EQ(QStringLiteral("3: Drop"), pMark->getLabel());
    setHotCue(2, sampleAt(100));
    render();
    const QImage before = pMark->getImage();
    ASSERT_FALSE(before.isNull());

    pCue->setLabel(QStringLiteral("A much longer label"));
    EXPECT_EQ(QStringLiteral("3: A much longer label"), pMark->getLabel());
    // The image is made again at once, wider for the longer text.
    EXPECT_GT(pMark->getImage().width(), before.width());

    // Another track's cues take over; the first track no longer counts.
    const TrackPointer pFirst = m_pTrack;
    m_pTrack.reset();
    loadGeneratedTrack(kFrames, [](int) { return WaveformData(); });
    m_pTrack->setCuePoints({CuePointer(new Cue(-1, TrackId(), Cue::kTypeCue, 4410.0, 0.0, 2,
            QStringLiteral("Break"), QColor(0, 0, 255)))});
    m_renderer.setTrack(m_pTrack);
    EXPECT_EQ(QStringLiteral("3: Break"), pMark->getLabel());
    pFirst->getCuePoints().first()->setLabel(QStringLiteral("Stale"));
    EXPECT_EQ(QStringLiteral("3: Break"), pMark->getLabel());
}

TEST_F(WaveformRenderMarkTest, TextBoxFollowsTheAlignment) {
    struct Case {
        QString align;
        Qt::Alignment expected;
    };
    for (const Case& c : {
                 Case{QStringLiteral("bottom|hcenter"), Qt::AlignBottom | Qt::AlignHCenter},
                 Case{QStringLiteral("top|right"), Qt::AlignTop | Qt::AlignRight},
                 Case{QStringLiteral("vcenter|left"), Qt::AlignVCenter | Qt::AlignLeft},
                 Case{QStringLiteral("center"), Qt::AlignVCenter | Qt::AlignHCenter},
                 // Both horizontal parts: the default's.
                 Case{QStringLiteral("left|right"), Qt::AlignBottom | Qt::AlignHCenter},
                 Case{QString(), Qt::AlignBottom | Qt::AlignHCenter}}) {
        SCOPED_TRACE(c.align.toStdString());
        ASSERT_TRUE(start(kColors +
                QStringLiteral("<Mark><Control>cue_point</Control><Text>CUE</Text>"
                               "<Color>#ff0000</Color><Align>%1</Align></Mark>")
                        .arg(c.align)));
        ControlObject::set(ConfigKey(kGroup, "cue_point"), sampleAt(100));
        render();
        const QImage image = (*m_pLayer->getMarks().begin())->getImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(kHeight, image.height());
        const QRect box = textBoxOf(image);
        ASSERT_FALSE(box.isEmpty());
        const Qt::Alignment horizontal = c.expected & Qt::AlignHorizontal_Mask;
        const Qt::Alignment vertical = c.expected & Qt::AlignVertical_Mask;
        // The image is twice the box wide, so a box on one side ends at the
        // line.
        if (horizontal == Qt::AlignLeft) {
            EXPECT_EQ(0, box.left());
            EXPECT_LT(box.right(), image.width() / 2);
        } else if (horizontal == Qt::AlignRight) {
            EXPECT_EQ(image.width() - 1, box.right());
            EXPECT_GT(box.left(), image.width() / 2);
        } else {
            EXPECT_LE(std::abs(box.center().x() - image.width() / 2), 1);
        }
        if (vertical == Qt::AlignTop) {
            EXPECT_EQ(0, box.top());
        } else if (vertical == Qt::AlignBottom) {
            EXPECT_EQ(image.height() - 1, box.bottom());
        } else {
            EXPECT_LE(std::abs(box.center().y() - image.height() / 2), 1);
        }
        // The line runs through the middle column wherever the box is not.
        const int middle = image.width() / 2;
        const int freeRow = vertical == Qt::AlignTop ? image.height() - 1 : 0;
        EXPECT_GT(qAlpha(image.pixel(middle, freeRow)), 150);
    }
}

TEST_F(WaveformRenderMarkTest, PixmapLabelOrShape) {
    const QString pixmap = writePixmap(QStringLiteral("mark.png"), 8, kHeight, QColor(0, 0, 255));
    const QString missing = testDataDir().filePath(QStringLiteral("missing.png"));
    struct Case {
        QString pixmap;
        QString text;
        QSize imageSize; // empty: a label, wider than the shape
        bool blueAtPosition;
    };
    for (const Case& c : {Case{pixmap, QStringLiteral("<Text>CUE</Text>"), QSize(8, kHeight), true},
                 Case{pixmap, QString(), QSize(8, kHeight), true},
                 Case{missing, QStringLiteral("<Text>CUE</Text>"), QSize(), false},
                 Case{missing, QString(), QSize(10, kHeight), false},
                 Case{QString(), QString(), QSize(10, kHeight), false}}) {
        SCOPED_TRACE((c.pixmap + c.text).toStdString());
        ASSERT_TRUE(start(kColors +
                QStringLiteral("<Mark><Control>cue_point</Control><Color>#ff0000</Color>"
                               "<Pixmap>%1</Pixmap>%2</Mark>")
                        .arg(c.pixmap, c.text)));
        ControlObject::set(ConfigKey(kGroup, "cue_point"), sampleAt(100));
        const QImage frame = render();
        const QImage image = (*m_pLayer->getMarks().begin())->getImage();
        ASSERT_FALSE(image.isNull());
        if (c.imageSize.isEmpty()) {
            EXPECT_GT(image.width(), 10);
            EXPECT_EQ(kHeight, image.height());
        } else {
            EXPECT_EQ(c.imageSize, image.size());
        }
        EXPECT_EQ(c.blueAtPosition, isBlue(frame.pixel(100, kHeight / 2)));
        // Centred: a pixmap 8 wide covers the 4 columns on each side.
        if (c.blueAtPosition) {
            EXPECT_EQ((QVector<int>{96, 97, 98, 99, 100, 101, 102, 103}),
                    paintedColumns(frame, kHeight / 2));
        }
    }
}

TEST_F(WaveformRenderMarkTest, MarksAtTheEdgesOfTheView) {
    const QString pixmap = writePixmap(QStringLiteral("mark.png"), 10, kHeight, QColor(0, 0, 255));
    ASSERT_TRUE(start(kColors +
            QStringLiteral("<Mark><Control>cue_point</Control><Pixmap>%1</Pixmap></Mark>")
                    .arg(pixmap)));
    struct Case {
        double pixel;
        QVector<int> columns;
    };
    // Half the image is 5 pixels: a mark is drawn while its image still
    // reaches into the widget.
    for (const Case& c : {Case{-4.5, {0}},
                 Case{-5.5, {}},
                 Case{404.5, {399}},
                 Case{405.5, {}},
                 Case{50, {45, 46, 47, 48, 49, 50, 51, 52, 53, 54}}}) {
        SCOPED_TRACE(c.pixel);
        ControlObject::set(ConfigKey(kGroup, "cue_point"), sampleAt(c.pixel));
        EXPECT_EQ(c.columns, paintedColumns(render(), kHeight / 2));
    }
    // -1 is no position, even where it would be in view.
    ControlObject::set(ConfigKey(kGroup, "cue_point"), -1.0);
    ASSERT_TRUE(start(kColors +
                    QStringLiteral("<Mark><Control>cue_point</Control><Pixmap>%1</Pixmap></Mark>")
                            .arg(pixmap),
            kWidth,
            kHeight,
            0.0));
    EXPECT_TRUE(paintedColumns(render(), kHeight / 2).isEmpty());
}

TEST_F(WaveformRenderMarkTest, VerticalDisplayDrawsMarksAcross) {
    ASSERT_TRUE(start(kColors +
                    QStringLiteral("<Orientation>vertical</Orientation>"
                                   "<Mark><Control>cue_point</Control><Color>#ff0000</Color>"
                                   "</Mark>"),
            kHeight,
            kWidth));
    ControlObject::set(ConfigKey(kGroup, "cue_point"), sampleAt(100));
    const QImage frame = render();
    saveScreenshot(frame, QStringLiteral("WaveformRenderMark_Vertical"));
    const QImage image = (*m_pLayer->getMarks().begin())->getImage();
    // The plain shape lies across the display: as wide as it, 10 high.
    EXPECT_EQ(QSize(kHeight, 10), image.size());
    // Its line runs along row 100 between the two triangles.
    for (int x = 10; x < kHeight - 10; ++x) {
        EXPECT_FALSE(isCanvas(frame.pixelColor(x, 100))) << x;
        EXPECT_TRUE(isCanvas(frame.pixelColor(x, 90))) << x;
        EXPECT_TRUE(isCanvas(frame.pixelColor(x, 110))) << x;
    }
}

TEST_F(WaveformRenderMarkTest, MarksStayCentredOnHighDensityScreens) {
    struct Case {
        const char* name;
        QString mark;
        Qt::Orientation orientation;
    };
    const QString label = QStringLiteral("<Text>CUE</Text><Align>bottom|hcenter</Align>");
    const QString labelAcross = QStringLiteral("<Text>CUE</Text><Align>right|vcenter</Align>");
    for (const Case& c : {Case{"label", label, Qt::Horizontal},
                 Case{"shape", QString(), Qt::Horizontal},
                 Case{"label, vertical", labelAcross, Qt::Vertical},
                 Case{"shape, vertical", QString(), Qt::Vertical}}) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.orientation == Qt::Vertical;
        ASSERT_TRUE(start(kColors +
                        (vertical ? QStringLiteral("<Orientation>vertical</Orientation>")
                                  : QString()) +
                        QStringLiteral("<Mark><Control>cue_point</Control>"
                                       "<Color>#ff0000</Color>%1</Mark>")
                                .arg(c.mark),
                vertical ? kHeight : kWidth,
                vertical ? kWidth : kHeight,
                0.5,
                2.0f));
        ControlObject::set(ConfigKey(kGroup, "cue_point"), sampleAt(100.5));
        const QImage frame = render();
        // Along the time axis in device pixels, 6 logical pixels into the
        // breadth: past the shape's triangle, clear of the label's box.
        int reddest = -1;
        int bestRed = 0;
        for (int i = 0; i < 2 * kWidth; ++i) {
            const QRgb pixel = vertical ? frame.pixel(12, i) : frame.pixel(i, 12);
            if (qRed(pixel) > bestRed) {
                bestRed = qRed(pixel);
                reddest = i;
            }
        }
        EXPECT_GT(bestRed, 100);
        // Logical pixel 100, device pixels 200 and 201.
        EXPECT_GE(reddest, 199);
        EXPECT_LE(reddest, 202);
    }
}

TEST_F(WaveformRenderMarkTest, ResizeMakesTheImagesAgain) {
    ASSERT_TRUE(start(kColors +
            QStringLiteral("<Mark><Control>cue_point</Control><Text>CUE</Text></Mark>")));
    ControlObject::set(ConfigKey(kGroup, "cue_point"), sampleAt(100));
    render();
    const QSharedPointer<WaveformMark> pMark = *m_pLayer->getMarks().begin();
    ASSERT_EQ(kHeight, pMark->getImage().height());
    m_renderer.resize(kWidth, 2 * kHeight, 1.0f);
    EXPECT_TRUE(pMark->getImage().isNull());
    render();
    EXPECT_EQ(2 * kHeight, pMark->getImage().height());
}

} // namespace
