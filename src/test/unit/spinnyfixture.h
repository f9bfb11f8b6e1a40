#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QtMath>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "widget/wspinny.h"

class VinylControlManager;

namespace spinnytest {

inline const QString kGroup = QStringLiteral("[Channel1]");
// A two-second stereo track at 48 kHz on a platter at 60 rpm: one turn
// per second, so a play position p is 720 p degrees.
constexpr double kSampleRate = 48000;
constexpr double kTrackSamples = 192000;
constexpr double kRpm = 60;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

inline const char* const kDeckItems[] = {"playposition",
        "track_samples",
        "track_samplerate",
        "scratch_position_enable",
        "scratch_position",
        "slip_enabled",
        "vinylcontrol_speed_type",
        "vinylcontrol_enabled",
        "vinylcontrol_signal_enabled"};

// Exposes the cover cache's answer, which only the cache calls.
class TestSpinny : public WSpinny {
  public:
    using WSpinny::WSpinny;
    using WSpinny::slotCoverFound;
};

// A deck's controls with the track above, and turntables set up from a
// skin element of images written into a temporary folder.
class SpinnyFixture : public TarvoTest {
  protected:
    SpinnyFixture()
            : m_context(config(), QStringLiteral("skin.xml")),
              m_numDecks(ConfigKey(QStringLiteral("[Master]"), QStringLiteral("num_decks"))) {
        m_numDecks.set(2);
        for (const char* item : kDeckItems) {
            m_controls[item] = std::make_unique<ControlObject>(ConfigKey(kGroup, item));
        }
        setControl("track_samples", kTrackSamples);
        setControl("track_samplerate", kSampleRate);
        setControl("vinylcontrol_speed_type", kRpm);
        setControl("vinylcontrol_signal_enabled", 1);
        m_pTrack = Track::createUncached(QFileInfo(m_dir.filePath(QStringLiteral("track.ogg"))));
    }
    ~SpinnyFixture() override {
        QApplication::restoreOverrideCursor();
    }

    static void setControl(const char* item, double value) {
        ControlObject::set(ConfigKey(kGroup, item), value);
    }
    static double control(const char* item) {
        return ControlObject::get(ConfigKey(kGroup, item));
    }

    // A square image of the colour with a bar of the bar colour from near
    // the top edge towards the centre, as platter pictures mark the turn.
    QString writeImage(const QString& name, QColor fill, QColor bar = QColor()) const {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(fill);
        if (bar.isValid()) {
            QPainter painter(&image);
            painter.fillRect(QRect(45, 2, 10, 36), bar);
        }
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    std::unique_ptr<TestSpinny> makeSpinny(
            const QString& children = QString(), VinylControlManager* pManager = nullptr) {
        auto pSpinny = std::make_unique<TestSpinny>(nullptr, kGroup, config(), pManager, nullptr);
        QDomDocument document;
        EXPECT_TRUE(document.setContent(
                QStringLiteral("<Spinny>") + children + QStringLiteral("</Spinny>")));
        pSpinny->setup(document.documentElement(), m_context);
        return pSpinny;
    }

    // The mouse as the window system delivers it, with the held buttons.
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

    // The point at the angle (degrees clockwise from straight up) on a
    // circle of the radius around the centre of a 200 x 200 turntable.
    static QPoint pointAt(double degrees, double radius = 80) {
        const double radians = qDegreesToRadians(degrees);
        return QPoint(qRound(100 + radius * std::sin(radians)),
                qRound(100 - radius * std::cos(radians)));
    }

    QTemporaryDir m_dir;
    SkinContext m_context;
    ControlObject m_numDecks;
    std::map<std::string, std::unique_ptr<ControlObject>> m_controls;
    TrackPointer m_pTrack;
};

} // namespace spinnytest
