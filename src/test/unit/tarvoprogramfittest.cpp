#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <cstdlib>
#include <optional>
#include <vector>

#include "test/unit/screenshot.h"
#include "test/unit/tarvoprogramfixture.h"

namespace {

// An X server of the small laptop's screen size, for one test.
class SmallScreen {
  public:
    SmallScreen() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            return;
        }
        // The server writes its display number to standard output. No key
        // repeat, as in the tests' own server (tools/xvfb-test-server).
        m_server.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1366x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-r")});
        if (!m_server.waitForStarted(kStartMs)) {
            return;
        }
        QByteArray number;
        waitForEvents(
                [&] {
                    number += m_server.readAllStandardOutput();
                    return number.contains('\n') || m_server.state() == QProcess::NotRunning;
                },
                kStartMs);
        if (number.contains('\n')) {
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        }
    }
    ~SmallScreen() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(kQuitMs)) {
                m_server.kill();
                m_server.waitForFinished(kQuitMs);
            }
        }
    }

    // Empty when no server runs.
    const QString& display() const {
        return m_display;
    }

    // The output of a program run against this server; null when it failed.
    QByteArray run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(kStartMs) || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0) {
            return QByteArray();
        }
        const QByteArray output = process.readAllStandardOutput();
        return output.isNull() ? QByteArray("") : output;
    }

    QImage screenshot() const {
        return QImage::fromData(run(QStringLiteral("import"),
                                        {QStringLiteral("-window"), QStringLiteral("root"),
                                                QStringLiteral("png:-")}),
                "PNG");
    }

    // The main window's place on the screen; null when it is not shown.
    QRect mainWindow() const {
        const QByteArray shell = run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), kMainWindowTitle,
                        QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")});
        QHash<QString, int> values;
        for (const QByteArray& line : shell.split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0) {
                values.insert(QString::fromLatin1(line.left(equals)), line.mid(equals + 1).toInt());
            }
        }
        if (!values.contains(QStringLiteral("WIDTH"))) {
            return QRect();
        }
        return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
    }

    bool click(const QPoint& point) const {
        return mouse(point, QStringLiteral("click"));
    }
    // The left button goes down there, or up.
    bool press(const QPoint& point) const {
        return mouse(point, QStringLiteral("mousedown"));
    }
    bool release(const QPoint& point) const {
        return mouse(point, QStringLiteral("mouseup"));
    }

  private:
    bool mouse(const QPoint& point, const QString& action) const {
        return !run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(point.x()),
                        QString::number(point.y()), action, QStringLiteral("1")})
                        .isNull();
    }

    QProcess m_server;
    QString m_display;
};

// A button face of the skin: the rows above and below its caption, where
// the picture is opaque, each pixel within a few levels of the picture's
// (the colour scheme tones the greys down a little).
class Face {
  public:
    explicit Face(const QString& name)
            : m_image(QStringLiteral("res/skins/Quorne/images/%1.png").arg(name)) {
        m_image = m_image.convertToFormat(QImage::Format_ARGB32);
    }

    bool isNull() const {
        return m_image.isNull();
    }
    QSize size() const {
        return m_image.size();
    }

    bool matchesAt(const QImage& screen, int x0, int y0) const {
        const int w = m_image.width();
        const int h = m_image.height();
        for (const int y : {2, 3, 4, h - 5, h - 4, h - 3}) {
            for (int x = 0; x < w; ++x) {
                const QRgb face = m_image.pixel(x, y);
                if (qAlpha(face) < 255) {
                    continue;
                }
                const QRgb shown = screen.pixel(x0 + x, y0 + y);
                if (std::abs(qRed(face) - qRed(shown)) > kLevels ||
                        std::abs(qGreen(face) - qGreen(shown)) > kLevels ||
                        std::abs(qBlue(face) - qBlue(shown)) > kLevels) {
                    return false;
                }
            }
        }
        return true;
    }

    // The top left corners of every place in the area that shows it.
    std::vector<QPoint> find(const QImage& screen, const QRect& area) const {
        std::vector<QPoint> places;
        const QRect inside = area & screen.rect();
        for (int y = inside.top(); y + m_image.height() <= inside.bottom() + 1; ++y) {
            for (int x = inside.left(); x + m_image.width() <= inside.right() + 1; ++x) {
                if (matchesAt(screen, x, y)) {
                    places.push_back(QPoint(x, y));
                }
            }
        }
        return places;
    }

  private:
    static constexpr int kLevels = 12;
    QImage m_image;
};

// Whether the face of that size there shows the skin's blue of a control
// that is on (the faces of one that is off are grey), above its caption.
bool lit(const QImage& screen, const QPoint& place, const QSize& size) {
    int blue = 0;
    int all = 0;
    for (int y = 2; y <= 4; ++y) {
        for (int x = 4; x < size.width() - 4; ++x) {
            const QRgb shown = screen.pixel(place.x() + x, place.y() + y);
            ++all;
            if (qBlue(shown) - qRed(shown) > 60) {
                ++blue;
            }
        }
    }
    return all > 0 && blue * 10 >= all * 9;
}

// The rightmost place; one below the given line when there is one.
std::optional<QPoint> rightmost(const std::vector<QPoint>& places, int below = -1) {
    std::optional<QPoint> best;
    for (const QPoint& place : places) {
        if (place.y() > below && (!best || place.x() > best->x())) {
            best = place;
        }
    }
    return best;
}

} // namespace

// On a 1366 x 768 screen the window fits, and deck 2's SYNC and Q, found
// where the laid-out skin shows them, take the mouse: each then shows its
// control switched on.
TEST_F(TarvoProgramTest, TheWindowFitsALaptopScreenAndDeckTwosButtonsTakeClicks) {
    SmallScreen screen;
    if (screen.display().isEmpty()) {
        const char* const missing = "Xvfb cannot start a server of its own (tools/install-deps)";
        ASSERT_FALSE(fixturesRequired()) << missing;
        GTEST_SKIP() << missing;
    }
    const Face off(QStringLiteral("btn_off"));
    const Face smallOff(QStringLiteral("btn_small_off"));
    const Face offDown(QStringLiteral("btn_off_down"));
    ASSERT_FALSE(off.isNull() || smallOff.isNull() || offDown.isNull());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), screen.display());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    start({m_files[0].path, m_files[1].path}, environment);
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    QRect window;
    ASSERT_TRUE(waitWhileRunning(
            [&] {
                window = screen.mainWindow();
                return window.isValid();
            },
            kStartMs))
            << output().toStdString();
    EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(window))
            << window.x() << "," << window.y() << " " << window.width() << " x "
            << window.height();

    // The faces once the window has painted them.
    std::optional<QPoint> sync;
    std::optional<QPoint> quantize;
    QImage shot;
    ASSERT_TRUE(waitWhileRunning(
            [&] {
                shot = screen.screenshot();
                if (shot.isNull()) {
                    return false;
                }
                shot = shot.convertToFormat(QImage::Format_RGB32);
                sync = rightmost(off.find(shot, window));
                quantize = sync ? rightmost(smallOff.find(shot, window), sync->y()) : sync;
                return sync && quantize;
            },
            kStartMs))
            << "deck 2's SYNC and Q are not seen";
    // Deck 2's: on the window's right half, Q below SYNC.
    EXPECT_GT(sync->x(), window.center().x());
    EXPECT_GT(quantize->x(), window.center().x());
    EXPECT_GT(quantize->y(), sync->y());

    // SYNC latches after a long press (a short one takes the step back): it
    // is held until it shows the press, and a second longer.
    const QPoint syncCentre = *sync + QPoint(off.size().width() / 2, off.size().height() / 2);
    ASSERT_TRUE(screen.press(syncCentre));
    EXPECT_TRUE(waitWhileRunning(
            [&] {
                shot = screen.screenshot().convertToFormat(QImage::Format_RGB32);
                return !shot.isNull() && (lit(shot, *sync, off.size()) ||
                                                 offDown.matchesAt(shot, sync->x(), sync->y()));
            },
            kStartMs))
            << "deck 2's SYNC does not show the press";
    QThread::msleep(1000);
    ASSERT_TRUE(screen.release(syncCentre));
    ASSERT_TRUE(screen.click(
            *quantize + QPoint(smallOff.size().width() / 2, smallOff.size().height() / 2)));
    EXPECT_TRUE(waitWhileRunning(
            [&] {
                shot = screen.screenshot().convertToFormat(QImage::Format_RGB32);
                return !shot.isNull() && lit(shot, *sync, off.size()) &&
                        lit(shot, *quantize, smallOff.size());
            },
            kStartMs))
            << "deck 2's SYNC and Q do not show their controls on";
    saveScreenshot(shot, QStringLiteral("program-1366x768"));
    quit();
}
