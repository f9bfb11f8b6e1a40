/*
 * Checks which pixmap and tooltip WBattery shows for a battery whose readings the test makes up.
 * The fixture writes small one-coloured PNG files into a temporary directory and sets the widget
 * up from a skin element that names them. A test then passes a reading through report(), which
 * makes the battery read it, and painted() renders the widget and samples two pixels. Each file
 * has its own colour, so a pixel tells which picture was drawn.
 */
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QImage>
#include <QTemporaryDir>

#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "waveform/battery.h"
#include "widget/wbattery.h"

namespace {

// Reports whatever the test sets.
class SetBattery : public Battery {
  public:
    SetBattery()
            : Battery(nullptr) {
    }
    ChargingState nextState = UNKNOWN;
    double nextPercentage = 0;
    int nextMinutes = 0;

  protected:
    // Runs as part of update(), so the staged next values have no effect until report() calls
    // that.
    void read() override {
        m_chargingState = nextState;
        m_dPercentage = nextPercentage;
        m_iMinutesLeft = nextMinutes;
    }
};

const QRgb kDischarging[] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0), qRgb(50, 0, 0)};
const QRgb kCharging[] = {qRgb(0, 10, 0), qRgb(0, 20, 0), qRgb(0, 30, 0), qRgb(0, 40, 0), qRgb(0, 50, 0)};
const QRgb kCharged = qRgb(0, 0, 200);
const QRgb kUnknown = qRgb(200, 200, 0);
const QRgb kBack = qRgb(90, 90, 90);

// A battery widget with five pixmaps per direction, 6 x 4 pixels each, over
// a background of 12 x 4 whose colour shows right of the state pixmap.
class WBatteryTest : public TarvoTest {
  protected:
    WBatteryTest()
            : m_context(config(), QStringLiteral("skin.xml")),
              m_pBattery(new SetBattery),
              m_widget(nullptr, m_pBattery) {
        for (int i = 0; i < 5; ++i) {
            write(QStringLiteral("dis%1.png").arg(i), 6, kDischarging[i]);
            write(QStringLiteral("chg%1.png").arg(i), 6, kCharging[i]);
        }
        write(QStringLiteral("charged.png"), 6, kCharged);
        write(QStringLiteral("unknown.png"), 6, kUnknown);
        write(QStringLiteral("back.png"), 12, kBack);
        QDomDocument document;
        // The paths for the two series contain a "%1" of their own, for the picture number. The
        // arg() call with several strings replaces the markers in one pass and leaves those alone;
        // chained single calls would fill them with the next path.
        EXPECT_TRUE(document.setContent(
                QStringLiteral("<Battery><PixmapsDischarging>%1</PixmapsDischarging>"
                               "<PixmapsCharging>%2</PixmapsCharging>"
                               "<PixmapCharged>%3</PixmapCharged>"
                               "<PixmapUnknown>%4</PixmapUnknown>"
                               "<NumberStates>5</NumberStates>"
                               "<BackPath>%5</BackPath></Battery>")
                        .arg(m_dir.filePath(QStringLiteral("dis%1.png")),
                                m_dir.filePath(QStringLiteral("chg%1.png")),
                                m_dir.filePath(QStringLiteral("charged.png")),
                                m_dir.filePath(QStringLiteral("unknown.png")),
                                m_dir.filePath(QStringLiteral("back.png")))));
        m_widget.setup(document.documentElement(), m_context);
    }

    // The left half has the colour, the right half is transparent.
    void write(const QString& name, int width, QRgb color) {
        QImage image(width, 4, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 4; ++y) {
            // In a state pixmap, columns 0 to 2 are coloured and 3 to 5 transparent; in the 12
            // pixel wide background, 0 to 5 are coloured. At widget size 6 x 4, column 1 therefore
            // shows the state and column 4 the background through it.
            for (int x = 0; x < width / 2; ++x) {
                image.setPixel(x, y, color);
            }
        }
        EXPECT_TRUE(image.save(m_dir.filePath(name), "PNG"));
    }

    void report(Battery::ChargingState state, double percentage, int minutes) {
        m_pBattery->nextState = state;
        m_pBattery->nextPercentage = percentage;
        m_pBattery->nextMinutes = minutes;
        m_pBattery->update();
    }

    // The colours of the current pixmap and of the background.
    QPair<QRgb, QRgb> painted() {
        QImage image(m_widget.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // DrawChildren alone leaves out the window background flag, so what the image shows beyond
        // its white fill is the widget's own painting.
        m_widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return {image.pixel(1, 1), image.pixel(4, 1)};
    }

    QTemporaryDir m_dir;
    SkinContext m_context;
    SetBattery* m_pBattery; // owned by the widget
    WBattery m_widget;
};

TEST_F(WBatteryTest, PixmapAndTooltipFollowTheBattery) {
    struct Case {
        Battery::ChargingState state;
        double percentage;
        int minutes;
        QRgb pixmap;
        const char* tooltip;
    };
    // Five pictures make steps of 20 percent: 19.9 still takes picture 0, 20 takes 1, 55 takes 2,
    // and 100 stays on the last one, 4, instead of running past it. Minutes turn into hours from
    // 60 on, so 65 reads 1:05 and 59 reads "59 minutes"; -1 means that the time is unknown.
    const Case cases[] = {
            {Battery::DISCHARGING, 100, 65, kDischarging[4], "Time left: 1:05"},
            {Battery::DISCHARGING, 19.9, -1, kDischarging[0], "Time left unknown."},
            {Battery::DISCHARGING, 20, 59, kDischarging[1], "Time left: 59 minutes"},
            {Battery::CHARGING, 55, 120, kCharging[2], "Time until charged: 2:00"},
            {Battery::CHARGING, 0, -1, kCharging[0], "Time until charged unknown."},
            {Battery::CHARGED, 100, 0, kCharged, "Battery fully charged."},
            {Battery::UNKNOWN, 0, -1, kUnknown, "Battery status unknown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        report(c.state, c.percentage, c.minutes);
        EXPECT_EQ(QString::fromUtf8(c.tooltip), m_widget.baseTooltip());
        EXPECT_EQ(QString::fromUtf8(c.tooltip), m_widget.toolTip());
        const auto colors = painted();
        EXPECT_EQ(c.pixmap, colors.first);
        EXPECT_EQ(kBack, colors.second);
    }
}

TEST_F(WBatteryTest, SizeOfTheLastPixmapLoaded) {
    // The discharging series is read last, after the wider background.
    EXPECT_EQ(QSize(6, 4), m_widget.size());
}

} // namespace
