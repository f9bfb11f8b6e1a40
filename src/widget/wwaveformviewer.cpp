/*
 * Translates mouse input and control changes into calls on a hosted waveform widget and values for
 * the deck's controls. Zoom from the wheel or the control runs through onZoomChange() to setZoom()
 * and ends in zoomChanged. A press starts either a scratch or a bend, moves feed the matching
 * control and a release puts the controls back to rest. The widget pointer may be null at any
 * time, because slotWidgetDead() clears it when the widget is destroyed.
 */
#include "widget/wwaveformviewer.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "control/controlproxy.h"
#include "widget/draganddrophelper.h"
#include "widget/viewerwaveformwidget.h"

namespace {

// A bend drag of this many pixels moves the wheel from rest to an end.
constexpr double kBendPixelsPerRange = 1270.0;

} // namespace

WWaveformViewer::WWaveformViewer(
        const QString& group, UserSettingsPointer pConfig, QWidget* pParent)
        : WWidget(pParent),
          m_group(group),
          m_pConfig(pConfig),
          m_pZoom(new ControlProxy(group, QStringLiteral("waveform_zoom"), this)),
          m_pScratchPositionEnable(
                  new ControlProxy(group, QStringLiteral("scratch_position_enable"), this)),
          m_pScratchPosition(new ControlProxy(group, QStringLiteral("scratch_position"), this)),
          m_pWheel(new ControlProxy(group, QStringLiteral("wheel"), this)),
          m_bScratching(false),
          m_bBending(false),
          m_pWaveformWidget(nullptr) {
    setAcceptDrops(true);
    m_pZoom->connectValueChanged(this, &WWaveformViewer::onZoomChange);
    // Qt then does not erase the area before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

WWaveformViewer::~WWaveformViewer() {
    // The widget is a child that Qt deletes after this body; its end must
    // not call into a viewer that is half gone.
    if (m_pWaveformWidget) {
        disconnect(m_pWaveformWidget->getWidget(), nullptr, this, nullptr);
    }
}

void WWaveformViewer::setWaveformWidget(ViewerWaveformWidget* pWidget) {
    if (m_pWaveformWidget) {
        // Without this the later end of the old widget would clear the pointer to the new one.
        // Setting the same widget again also ends with just one connection.
        disconnect(m_pWaveformWidget->getWidget(),
                &QObject::destroyed,
                this,
                &WWaveformViewer::slotWidgetDead);
    }
    m_pWaveformWidget = pWidget;
    if (m_pWaveformWidget) {
        connect(m_pWaveformWidget->getWidget(),
                &QObject::destroyed,
                this,
                &WWaveformViewer::slotWidgetDead);
    }
}

void WWaveformViewer::setup(const QDomNode& node, const SkinContext& context) {
    if (m_pWaveformWidget) {
        m_pWaveformWidget->setup(node, context);
    }
}

void WWaveformViewer::setZoom(int zoom) {
    if (m_pWaveformWidget) {
        m_pWaveformWidget->setZoom(zoom);
    }
    // Written only on a difference, so a whole number coming from the control is not sent back to
    // it. A control value of 3.7 arrives here as 3 and the control is then set to 3.
    if (m_pZoom->get() != zoom) {
        m_pZoom->set(zoom);
    }
}

void WWaveformViewer::setPlayMarkerPosition(double position) {
    if (m_pWaveformWidget) {
        m_pWaveformWidget->setPlayMarkerPosition(std::clamp(position, 0.0, 1.0));
    }
}

void WWaveformViewer::setBeatGridAlpha(int alpha) {
    if (m_pWaveformWidget) {
        m_pWaveformWidget->setBeatGridAlpha(alpha);
    }
}

void WWaveformViewer::slotTrackLoaded(TrackPointer pTrack) {
    if (m_pWaveformWidget) {
        m_pWaveformWidget->setTrack(pTrack);
    }
}

void WWaveformViewer::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pNewTrack);
    Q_UNUSED(pOldTrack);
    // Nothing is shown while the next track loads.
    if (m_pWaveformWidget) {
        m_pWaveformWidget->setTrack(TrackPointer());
    }
}

void WWaveformViewer::onZoomChange(double zoom) {
    // The control gets the integer itself; the widget clamps its own zoom.
    setZoom(static_cast<int>(zoom));
    emit zoomChanged(this);
}

void WWaveformViewer::slotWidgetDead() {
    // QObject emits destroyed from its own destructor, when the derived parts are gone, so the
    // widget must not be called from here.
    m_pWaveformWidget = nullptr;
}

void WWaveformViewer::wheelEvent(QWheelEvent* pEvent) {
    if (!m_pWaveformWidget) {
        return;
    }
    // One event is one zoom step, however large its delta. The step starts from the widget's own
    // zoom, not from the control's value.
    if (pEvent->angleDelta().y() > 0) {
        onZoomChange(m_pWaveformWidget->getZoomFactor() + 1);
    } else {
        onZoomChange(m_pWaveformWidget->getZoomFactor() - 1);
    }
}

// Needs a widget, as does scratchPosition(); the mouse handlers check for one before calling.
int WWaveformViewer::alongWaveform(const QPoint& position) const {
    return m_pWaveformWidget->getOrientation() == Qt::Horizontal ? position.x() : position.y();
}

double WWaveformViewer::scratchPosition(const QPoint& position) const {
    // An absolute value taken from the coordinate, not from the distance to the press. Moving
    // towards larger coordinates lowers it: at 1.5 samples per pixel, coordinate 100 gives -300
    // and 110 gives -330.
    return -2.0 * alongWaveform(position) * m_pWaveformWidget->getAudioSamplePerPixel();
}

void WWaveformViewer::mousePressEvent(QMouseEvent* pEvent) {
    if (!m_pWaveformWidget) {
        return;
    }
    const QPoint position = pEvent->localPos().toPoint();
    // The rest point of a bend; scratching does not read it.
    m_mouseAnchor = position;
    if (pEvent->button() == Qt::LeftButton) {
        // Scratch and bend exclude each other: a press of the other button first brings the
        // running drag's control back to rest.
        if (m_bBending) {
            m_pWheel->setParameter(0.5);
            m_bBending = false;
        }
        m_bScratching = true;
        // The position goes in before the enable, so that scratching starts from this press and
        // not from the value an earlier drag left behind.
        m_pScratchPosition->set(scratchPosition(position));
        m_pScratchPositionEnable->set(1.0);
    } else if (pEvent->button() == Qt::RightButton) {
        if (m_bScratching) {
            m_pScratchPositionEnable->set(0.0);
            m_bScratching = false;
        }
        m_pWheel->setParameter(0.5);
        m_bBending = true;
    }
    setCursor(Qt::ClosedHandCursor);
}

void WWaveformViewer::mouseMoveEvent(QMouseEvent* pEvent) {
    if (!m_pWaveformWidget) {
        return;
    }
    const QPoint position = pEvent->localPos().toPoint();
    if (m_bScratching) {
        m_pScratchPosition->set(scratchPosition(position));
    } else if (m_bBending) {
        const int distance = alongWaveform(position) - alongWaveform(m_mouseAnchor);
        // 0.5 is the wheel at rest. A drag of 127 pixels gives 0.6, and from 635 pixels in either
        // direction the wheel stays at its end.
        m_pWheel->setParameter(std::clamp(0.5 + distance / kBendPixelsPerRange, 0.0, 1.0));
    }
}

void WWaveformViewer::mouseReleaseEvent(QMouseEvent* pEvent) {
    Q_UNUSED(pEvent);
    // Any button's release ends whichever drag is running. There is no check for a widget: if it
    // vanished during a drag, returning early would leave scratching enabled or the wheel bent.
    if (m_bScratching) {
        m_pScratchPositionEnable->set(0.0);
        m_bScratching = false;
    }
    if (m_bBending) {
        m_pWheel->setParameter(0.5);
        m_bBending = false;
    }
    m_mouseAnchor = QPoint();
    setCursor(Qt::ArrowCursor);
}

void WWaveformViewer::resizeEvent(QResizeEvent* pEvent) {
    Q_UNUSED(pEvent);
    if (m_pWaveformWidget) {
        // width() and height() already give the new size when Qt delivers this event.
        m_pWaveformWidget->resize(width(), height());
    }
}

void WWaveformViewer::dragEnterEvent(QDragEnterEvent* pEvent) {
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WWaveformViewer::dropEvent(QDropEvent* pEvent) {
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}
