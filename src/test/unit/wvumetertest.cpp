#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "widget/wvumeter.h"

namespace {

const QRgb kLit = qRgb(255, 0, 0);
const QRgb kBack = qRgb(0, 0, 255);
constexpr int kLength = 100;
constexpr int kBreadth = 10;

// Drives the peak clock by hand and counts paints.
class TestVuMeter : public WVuMeter {
  public:
    using WVuMeter::updateState;

    void advance(int ms) {
        updateState(tarvo::Duration::fromMillis(ms));
    }

    int m_paints = 0;

  protected:
    // Only advance() moves the clock: the time a busy machine takes between
    // two level changes does not count.
    tarvo::Duration restartTimer() override {
        return tarvo::Duration();
    }

    void paintEvent(QPaintEvent* pEvent) override {
        ++m_paints;
        WVuMeter::paintEvent(pEvent);
    }
};

// Meters on a 10 x 100 (vertical) or 100 x 10 (horizontal) lit picture in
// red over a blue background of the same size.
class WVuMeterTest : public TarvoTest {
  protected:
    WVuMeterTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
        for (bool horizontal : {false, true}) {
            const QSize size = horizontal ? QSize(kLength, kBreadth) : QSize(kBreadth, kLength);
            QImage lit(size, QImage::Format_ARGB32);
            lit.fill(kLit);
            EXPECT_TRUE(lit.save(path("vu", horizontal)));
            QImage back(size, QImage::Format_ARGB32);
            back.fill(kBack);
            EXPECT_TRUE(back.save(path("back", horizontal)));
        }
    }

    QString path(const char* name, bool horizontal) const {
        return m_dir.filePath(
                QStringLiteral("%1-%2.png").arg(name, horizontal ? "h" : "v"));
    }

    std::unique_ptr<TestVuMeter> makeMeter(bool horizontal, const QString& peakChildren) {
        QString children = QStringLiteral("<PathBack>%1</PathBack><PathVu>%2</PathVu>")
                                   .arg(path("back", horizontal), path("vu", horizontal));
        if (horizontal) {
            children += QStringLiteral("<Horizontal>true</Horizontal>");
        }
        return makeMeterFrom(children + peakChildren);
    }

    std::unique_ptr<TestVuMeter> makeMeterFrom(const QString& children) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(
                QStringLiteral("<VuMeter>") + children + QStringLiteral("</VuMeter>")));
        auto pMeter = std::make_unique<TestVuMeter>();
        pMeter->setup(document.documentElement(), m_context);
        return pMeter;
    }

    static QImage paint(WVuMeter* pMeter) {
        QImage image(pMeter->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        pMeter->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // Lit pixels along the middle line, counted from the meter's start
    // (the bottom of a vertical meter, the left of a horizontal one).
    static QVector<bool> litAlong(const QImage& image, bool horizontal) {
        QVector<bool> lit;
        for (int i = 0; i < kLength; ++i) {
            const QRgb pixel = horizontal ? image.pixel(i, kBreadth / 2)
                                          : image.pixel(kBreadth / 2, kLength - 1 - i);
            EXPECT_TRUE(pixel == kLit || pixel == kBack) << i;
            lit.append(pixel == kLit);
        }
        return lit;
    }

    // Lit from the start up to level, plus [peakEnd - peakSize, peakEnd).
    static QVector<bool> expectedLit(int level, int peakEnd, int peakSize) {
        QVector<bool> lit(kLength, false);
        for (int i = 0; i < kLength; ++i) {
            lit[i] = i < level || (i >= peakEnd - peakSize && i < peakEnd);
        }
        return lit;
    }

    QTemporaryDir m_dir;
    SkinContext m_context;
};

TEST_F(WVuMeterTest, LevelAndPeakGiveTheLitLength) {
    struct Case {
        const char* peakHoldSize;
        double peak;
        double level;
        int litLevel;
        int peakSize;
    };
    // The peak is set by the first level, then the level drops.
    for (const Case c : {Case{"", 0.0, 0.0, 0, 0},
                 Case{"", 0.0, 0.25, 25, 0},
                 Case{"", 0.8, 0.3, 30, 0},
                 Case{"0", 0.8, 0.3, 30, 0},
                 Case{"4", 0.8, 0.3, 30, 4},
                 Case{"101", 0.8, 0.3, 30, 5},
                 Case{"4", 1.5, 1.2, 100, 4},
                 Case{"4", 0.5, 0.0, 0, 0}}) {
        for (bool horizontal : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.peakHoldSize << " peak " << c.peak << " level "
                                            << c.level << " horizontal " << horizontal);
            auto pMeter = makeMeter(horizontal,
                    QStringLiteral("<PeakHoldSize>%1</PeakHoldSize>")
                            .arg(QString::fromLatin1(c.peakHoldSize)));
            ASSERT_EQ(horizontal ? QSize(kLength, kBreadth) : QSize(kBreadth, kLength),
                    pMeter->size());
            if (c.peak > 0.0) {
                pMeter->onConnectedControlChanged(c.peak, 0.0);
            }
            pMeter->onConnectedControlChanged(c.level, 0.0);
            const int peakEnd = static_cast<int>(std::min(c.peak, 1.0) * kLength);
            EXPECT_EQ(expectedLit(c.litLevel, peakEnd, c.peakSize),
                    litAlong(paint(pMeter.get()), horizontal));
        }
    }
}

TEST_F(WVuMeterTest, PeakHoldsThenFalls) {
    // Falls 2 picture pixels (0.02 of the 100) every 20 ms after 400 ms.
    auto pMeter = makeMeter(false,
            QStringLiteral("<PeakHoldSize>3</PeakHoldSize><PeakFallStep>2</PeakFallStep>"
                           "<PeakHoldTime>400</PeakHoldTime><PeakFallTime>20</PeakFallTime>"));
    pMeter->onConnectedControlChanged(0.8, 0.0);
    pMeter->onConnectedControlChanged(0.3, 0.0);
    struct Step {
        int ms;
        double peak;
    };
    for (const Step step : {Step{390, 0.8}, Step{20, 0.78}, Step{100, 0.68}, Step{1000, 0.0}}) {
        SCOPED_TRACE(step.ms);
        pMeter->advance(step.ms);
        EXPECT_NEAR(step.peak, pMeter->peakParameter(), 1e-3);
    }
    EXPECT_DOUBLE_EQ(0.3, pMeter->parameter());

    // A new maximum restarts the hold; a level below the falling peak does not.
    pMeter->onConnectedControlChanged(0.9, 0.0);
    pMeter->advance(300);
    pMeter->onConnectedControlChanged(0.5, 0.0);
    pMeter->advance(99);
    EXPECT_NEAR(0.9, pMeter->peakParameter(), 1e-3);
    pMeter->advance(10);
    EXPECT_NEAR(0.89, pMeter->peakParameter(), 1e-3);
    EXPECT_EQ(expectedLit(50, 89, 3), litAlong(paint(pMeter.get()), false));

    // The meter switched off removes the peak at once.
    pMeter->onConnectedControlChanged(0.0, 0.0);
    EXPECT_EQ(0.0, pMeter->peakParameter());
}

TEST_F(WVuMeterTest, NoPeakFallWithoutAPicture) {
    struct Case {
        const char* name;
        QString children;
    };
    MessageCapture capture;
    for (const Case& c :
            {Case{"no pictures", QString()},
                    Case{"unreadable picture",
                            QStringLiteral("<PathVu>%1</PathVu>")
                                    .arg(m_dir.filePath(QStringLiteral("missing.png")))}}) {
        SCOPED_TRACE(c.name);
        auto pMeter = makeMeterFrom(c.children + QStringLiteral("<PeakHoldSize>3</PeakHoldSize>"));
        pMeter->resize(kBreadth, kLength);
        pMeter->onConnectedControlChanged(0.8, 0.0);
        for (int ms : {500, 0, 20}) {
            pMeter->advance(ms);
            EXPECT_EQ(0.8, pMeter->peakParameter()) << ms;
        }
        const QImage image = paint(pMeter.get());
        EXPECT_EQ(qRgb(255, 255, 255), image.pixel(kBreadth / 2, kLength - 1));
    }
    EXPECT_EQ(2, capture.count(QStringLiteral("WVuMeter: Error loading vu pixmap")));

    // A picture set without the skin's fall settings does not fall either.
    TestVuMeter meter;
    meter.setPixmaps(PixmapSource(path("vu", false)), false, Paintable::FIXED, 1.0);
    meter.onConnectedControlChanged(0.8, 0.0);
    meter.advance(500);
    EXPECT_EQ(0.8, meter.peakParameter());
}

TEST_F(WVuMeterTest, FrameTicksRepaintOnlyChanges) {
    auto pMeter = makeMeter(false,
            QStringLiteral("<PeakHoldSize>3</PeakHoldSize><PeakHoldTime>400</PeakHoldTime>"));
    pMeter->show();
    QApplication::processEvents();
    pMeter->m_paints = 0;

    auto ticks = [&pMeter](int count) {
        const int before = pMeter->m_paints;
        for (int i = 0; i < count; ++i) {
            pMeter->maybeUpdate();
        }
        return pMeter->m_paints - before;
    };
    EXPECT_EQ(0, ticks(100));

    pMeter->onConnectedControlChanged(0.6, 0.0);
    EXPECT_EQ(1, ticks(100));

    // Many updates of the same level between two ticks: nothing to show.
    for (int i = 0; i < 100; ++i) {
        pMeter->onConnectedControlChanged(0.6, 0.0);
    }
    EXPECT_EQ(0, ticks(100));

    // Control updates faster than the frame rate: one paint per tick.
    pMeter->onConnectedControlChanged(0.2, 0.0);
    pMeter->onConnectedControlChanged(0.4, 0.0);
    EXPECT_EQ(1, ticks(1));

    // Past the hold time the peak falls only when a level arrives.
    pMeter->advance(1000);
    EXPECT_EQ(1, ticks(1));
    const double peak = pMeter->peakParameter();
    EXPECT_EQ(0, ticks(100));
    EXPECT_EQ(peak, pMeter->peakParameter());
}

} // namespace
