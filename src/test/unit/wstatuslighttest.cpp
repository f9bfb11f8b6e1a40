/*
 * Checks that a status light turns control values into the right state and paints the pixmap of
 * that state. The fixture writes one single-colour PNG per state, and each test names those files
 * in a skin element built as a string and passed to setup(). Values go straight into
 * onConnectedControlChanged(), so no control has to exist. Reading one painted pixel back ties the
 * reported state to what is drawn.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>

#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "widget/wstatuslight.h"

namespace {

// Indexed by state number. qRgb() sets full alpha, so these compare equal to pixels read from an
// opaque ARGB32 image.
const QRgb kStateColors[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

// Status lights set up from skin elements whose pixmaps are 6 x 4 pixels
// filled with one colour per state.
class WStatusLightTest : public TarvoTest {
  protected:
    WStatusLightTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
        // PNG is lossless, so the painted colour can be compared exactly later on.
        for (int i = 0; i < 4; ++i) {
            QImage image(6, 4, QImage::Format_ARGB32);
            image.fill(kStateColors[i]);
            EXPECT_TRUE(image.save(statePath(i), "PNG"));
        }
    }

    QString statePath(int i) const {
        return m_dir.filePath(QStringLiteral("state%1.png").arg(i));
    }

    void setUp(WStatusLight* pLight, const QString& children) {
        QDomDocument document;
        // A failed ASSERT returns from this helper only; the calling test goes on with a light
        // that was not set up.
        ASSERT_TRUE(document.setContent(
                QStringLiteral("<StatusLight>") + children + QStringLiteral("</StatusLight>")));
        pLight->setup(document.documentElement(), m_context);
    }

    QString numbered(int count) const {
        QString children;
        for (int i = 0; i < count; ++i) {
            // Both %1 take the number in one arg() call, then %2 takes the path: for 1 the element
            // is PathStatusLight1 with state1.png.
            children += QStringLiteral("<PathStatusLight%1>%2</PathStatusLight%1>")
                                .arg(i)
                                .arg(statePath(i));
        }
        return children;
    }

    // The centre pixel of the widget painted over a white canvas, without
    // the window background.
    static QRgb paintedCentre(WStatusLight* pLight) {
        QImage image(pLight->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        pLight->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixel(image.width() / 2, image.height() / 2);
    }

    QTemporaryDir m_dir;
    SkinContext m_context;
};

TEST_F(WStatusLightTest, TwoStatesWithoutNumberPos) {
    struct Case {
        double value;
        int state;
    };
    // Two spellings of the same two-state light: numbered elements, and PathBack for state 0 with
    // PathStatusLight for state 1.
    for (const QString& children :
            {numbered(2),
                    QStringLiteral("<PathBack>%1</PathBack><PathStatusLight>%2</PathStatusLight>")
                            .arg(statePath(0), statePath(1))}) {
        WStatusLight light;
        setUp(&light, children);
        EXPECT_EQ(2, light.stateCount());
        EXPECT_EQ(QSize(6, 4), light.size());
        // Starts at 1 so that 0.9 has to switch the light back: a fraction below one is still off,
        // 7 is held at 1 and -3 at 0.
        for (const Case c : {Case{1, 1}, Case{0.9, 0}, Case{7, 1}, Case{-3, 0}}) {
            SCOPED_TRACE(c.value);
            light.onConnectedControlChanged(0.0, c.value);
            EXPECT_EQ(c.state, light.state());
            EXPECT_EQ(kStateColors[c.state], paintedCentre(&light));
        }
    }
}

TEST_F(WStatusLightTest, NumberPosGivesTheHighestState) {
    WStatusLight light;
    setUp(&light, QStringLiteral("<NumberPos>3</NumberPos>") + numbered(4));
    EXPECT_EQ(4, light.stateCount());
    light.onConnectedControlChanged(0.0, 3.0);
    EXPECT_EQ(3, light.state());
    EXPECT_EQ(kStateColors[3], paintedCentre(&light));
    MessageCapture capture;
    // With NumberPos the range is 0 to 3, and values outside it are refused instead of clamped:
    // the state stays 3 and each leaves one message.
    for (double refused : {4.0, -1.0}) {
        light.onConnectedControlChanged(0.0, refused);
        EXPECT_EQ(3, light.state());
    }
    EXPECT_EQ(2, capture.count(QStringLiteral("wstatuslight asked for invalid position:")));
    // The fraction is cut, not rounded: 2.7 gives state 2.
    light.onConnectedControlChanged(0.0, 2.7);
    EXPECT_EQ(2, light.state());
    EXPECT_EQ(kStateColors[2], paintedCentre(&light));
}

TEST_F(WStatusLightTest, MissingPixmapsPaintNothing) {
    WStatusLight light;
    light.resize(6, 4);
    MessageCapture capture;
    setUp(&light,
            QStringLiteral("<NumberPos>2</NumberPos><PathStatusLight0>%1</PathStatusLight0>"
                           "<PathStatusLight1>%2</PathStatusLight1>")
                    .arg(statePath(0), m_dir.filePath(QStringLiteral("missing.png"))));
    // The count follows NumberPos (2 + 1), not the pixmaps: state 1 names a file that was never
    // written and state 2 has no element.
    EXPECT_EQ(3, light.stateCount());
    EXPECT_TRUE(capture.contains(QStringLiteral("WStatusLight: Error loading pixmap:")));
    EXPECT_EQ(kStateColors[0], paintedCentre(&light));
    for (double value : {1.0, 2.0}) {
        light.onConnectedControlChanged(0.0, value);
        // White is the canvas of paintedCentre() showing through.
        EXPECT_EQ(qRgb(255, 255, 255), paintedCentre(&light));
    }
}

} // namespace
