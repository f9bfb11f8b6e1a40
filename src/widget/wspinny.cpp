/*
 * Draws a turntable whose pointer turns with the play position, and turns drags on it into
 * scratching. calculateAngle and playPositionFromAngle link a place in the track to the platter at
 * the set speed; drawing uses the first, the mouse handlers the second. render() draws a frame and
 * swap() brings it to the screen, so they are called in that order. Set-up binds the controls to
 * the deck's group and has to come before both. Covers arrive through the cover cache, and signal
 * reports while the widget is registered as a listener with the vinyl control manager.
 */
#include "widget/wspinny.h"

#include <QApplication>
#include <QColor>
#include <QDomNode>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <climits>
#include <cmath>

#include "control/controlproxy.h"
#include "library/coverartcache.h"
#include "library/dlgcoverartfullsize.h"
#include "mixer/basetrackplayer.h"
#include "skin/skincontext.h"
#include "track/track.h"
#include "util/logger.h"
#include "vinylcontrol/vinylcontrolmanager.h"
#include "waveform/sharedglcontext.h"
#include "waveform/visualplayposition.h"
#include "widget/draganddrophelper.h"
#include "widget/wcoverartmenu.h"
#include "skin/wimagestore.h"
#include "widget/wlabel.h"

namespace {

const tarvo::Logger kLogger("WSpinny");

constexpr double kDegreesPerRadian = 57.29577951308232;

std::shared_ptr<QImage> loadImage(
        const QDomNode& node, const QString& childName, const SkinContext& context) {
    const QDomElement element = SkinContext::selectElement(node, childName);
    if (element.isNull()) {
        return nullptr;
    }
    return WImageStore::getImage(context.getPixmapSource(element), context.getScaleFactor());
}

// A pointer can be set while its image holds no data, so both are tested.
bool isUsable(const std::shared_ptr<QImage>& pImage) {
    return pImage && !pImage->isNull();
}

QPoint roundedPosition(const QMouseEvent* pEvent) {
    return pEvent->localPos().toPoint();
}

} // namespace

// The second QGLWidget argument names the widget whose OpenGL context is shared. Current and last
// positions start out equal at -1 with angle 0, so render() computes no angle before a position
// first changes.
WSpinny::WSpinny(QWidget* pParent,
        const QString& group,
        UserSettingsPointer pConfig,
        VinylControlManager* pVinylControlManager,
        BaseTrackPlayer* pPlayer)
        : QGLWidget(pParent, SharedGLContext::getWidget()),
          WBaseWidget(this),
          m_group(group),
          m_pConfig(pConfig),
          m_pPlayPos(new ControlProxy(this)),
          m_pTrackSamples(new ControlProxy(this)),
          m_pTrackSampleRate(new ControlProxy(this)),
          m_pScratchToggle(new ControlProxy(this)),
          m_pScratchPos(new ControlProxy(this)),
          m_pVinylControlSpeedType(new ControlProxy(this)),
          m_pVinylControlEnabled(new ControlProxy(this)),
          m_pSignalEnabled(new ControlProxy(this)),
          m_pSlipEnabled(new ControlProxy(this)),
          // Owned by the turntable, so that it goes with it.
          m_pCoverDialog(new DlgCoverArtFullSize(this, pPlayer)),
          m_pCoverMenu(new WCoverArtMenu(this)),
          m_bShowCover(true),
          m_pVCManager(pVinylControlManager),
          m_dInitialPos(0.0),
          m_iVinylInput(-1),
          m_bVinylActive(false),
          m_bSignalActive(true),
          m_iVinylScopeSize(0),
          m_fAngle(0.0f),
          m_dAngleCurrentPlaypos(-1),
          m_dAngleLastPlaypos(-1),
          m_fGhostAngle(0.0f),
          m_dGhostAngleCurrentPlaypos(-1),
          m_dGhostAngleLastPlaypos(-1),
          m_iFullRotations(0),
          m_dPrevTheta(0),
          m_dRotationsPerSecond(0.0),
          m_bClampFailedWarning(false),
          m_bGhostPlayback(false),
          m_bScratching(false) {
    setAcceptDrops(true);

    kLogger.debug() << "WSpinny(): Created QGLWidget, Context"
                    << "Valid:" << context()->isValid()
                    << "Sharing:" << context()->isSharing();

    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        connect(pCache, &CoverArtCache::coverFound, this, &WSpinny::slotCoverFound);
    }
    if (pPlayer) {
        connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, this, &WSpinny::slotLoadTrack);
        connect(pPlayer, &BaseTrackPlayer::loadingTrack, this, &WSpinny::slotLoadingTrack);
        // A track loaded before this widget was connected is fetched here, as its signal has
        // already passed; a null one only clears the cover.
        slotLoadTrack(pPlayer->getLoadedTrack());
    }
    connect(m_pCoverMenu,
            &WCoverArtMenu::coverInfoSelected,
            this,
            &WSpinny::slotCoverInfoSelected);
    connect(m_pCoverMenu, &WCoverArtMenu::reloadCoverArt, this, &WSpinny::slotReloadCoverArt);

    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The frame loop swaps all OpenGL widgets together.
    setAutoBufferSwap(false);

    // Without a context nothing can be drawn (no OpenGL on the platform):
    // the widget says so instead of staying blank.
    if (!isValid()) {
        auto* pLabel = new WLabel(this);
        pLabel->setText(tr("No OpenGL\nsupport."));
        pLabel->setAlignment(Qt::AlignCenter);
        auto* pLayout = new QVBoxLayout(this);
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->addWidget(pLabel);
    }
}

WSpinny::~WSpinny() {
    if (m_pVCManager) {
        // The manager must not go on reporting to a destroyed widget. It is called here, so it has
        // to outlive this one.
        m_pVCManager->removeSignalQualityListener(this);
    }
}

void WSpinny::setup(const QDomNode& node, const SkinContext& context) {
    m_pBgImage = loadImage(node, QStringLiteral("PathBackground"), context);
    const QDomElement background = SkinContext::selectElement(node, QStringLiteral("PathBackground"));
    if (isUsable(m_pBgImage) &&
            context.selectScaleMode(background, Paintable::FIXED) == Paintable::FIXED) {
        setFixedSize(m_pBgImage->size());
    } else {
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    }
    m_pMaskImage = loadImage(node, QStringLiteral("PathMask"), context);
    m_pFgImage = loadImage(node, QStringLiteral("PathForeground"), context);
    if (isUsable(m_pFgImage)) {
        // Scaled here and on each resize instead of in every frame, and from the unscaled image,
        // so that losses do not add up.
        m_fgImageScaled = m_pFgImage->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_pGhostImage = loadImage(node, QStringLiteral("PathGhost"), context);
    if (isUsable(m_pGhostImage)) {
        m_ghostImageScaled =
                m_pGhostImage->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_bShowCover = context.selectBool(node, QStringLiteral("ShowCover"), false);

    if (m_pVCManager) {
        // Stays -1 without a manager, and -1 keeps showEvent and the signal switch from
        // registering a listener.
        m_iVinylInput = VinylControlManager::deckIndexForGroup(m_group);
    }
    m_iVinylScopeSize = VinylSignalQualityReport::kScopeSize;
    // One pixel for each scope value; render() stretches it over the widget. ARGB32 matches the
    // qRgba values written straight into its lines, and a fresh image has undefined contents until
    // it is cleared.
    m_qImage = QImage(m_iVinylScopeSize, m_iVinylScopeSize, QImage::Format_ARGB32);
    clearSignalImage();

    m_pPlayPos->initialize(ConfigKey(m_group, QStringLiteral("playposition")));
    m_pVisualPlayPos = VisualPlayPosition::getVisualPlayPosition(m_group);
    m_pTrackSamples->initialize(ConfigKey(m_group, QStringLiteral("track_samples")));
    m_pTrackSampleRate->initialize(ConfigKey(m_group, QStringLiteral("track_samplerate")));
    m_pScratchToggle->initialize(ConfigKey(m_group, QStringLiteral("scratch_position_enable")));
    m_pScratchPos->initialize(ConfigKey(m_group, QStringLiteral("scratch_position")));
    m_pSlipEnabled->initialize(ConfigKey(m_group, QStringLiteral("slip_enabled")));
    m_pSlipEnabled->connectValueChanged(this, &WSpinny::updateSlipEnabled);
    m_pVinylControlSpeedType->initialize(
            ConfigKey(m_group, QStringLiteral("vinylcontrol_speed_type")));
    // The switches keep their values until the controls change; only the
    // speed is read now.
    m_dRotationsPerSecond = m_pVinylControlSpeedType->get() / 60.0;
    m_pVinylControlEnabled->initialize(ConfigKey(m_group, QStringLiteral("vinylcontrol_enabled")));
    m_pVinylControlEnabled->connectValueChanged(this, &WSpinny::updateVinylControlEnabled);
    m_pSignalEnabled->initialize(
            ConfigKey(m_group, QStringLiteral("vinylcontrol_signal_enabled")));
    m_pSignalEnabled->connectValueChanged(this, &WSpinny::updateVinylControlSignalEnabled);
    m_pVinylControlSpeedType->connectValueChanged(this, &WSpinny::updateVinylControlSpeed);
}

// The position is a fraction of the track, and track_samples is taken as two samples a frame. With
// 26,460,000 samples at 44,100 Hz the track lasts 300 s, so position 0.5 is 150 s; at 33 1/3 rpm
// that is 83.33 turns or 30000 degrees, which wraps to 120. A missing length or rate gives 0, the
// unturned pointer.
double WSpinny::calculateAngle(double playPosition) {
    const double trackFrames = m_pTrackSamples->get() / 2.0;
    const double trackSampleRate = m_pTrackSampleRate->get();
    if (std::isnan(playPosition) || std::isnan(trackFrames) || std::isnan(trackSampleRate) ||
            trackFrames <= 0 || trackSampleRate <= 0) {
        return 0.0;
    }
    const double t = playPosition * trackFrames / trackSampleRate;
    if (std::isnan(t)) {
        return 0.0;
    }
    const double angle = m_dRotationsPerSecond * 360.0 * t;
    // Brings the angle into (-180, 180]: exactly 180 stays 180.
    const double turns = angle > 0 ? std::ceil((angle - 180.0) / 360.0)
                                   : std::trunc((angle - 180.0) / 360.0);
    // Whole turns are taken off: 540 - 180 is exactly one turn, so 540 becomes 180, and 190
    // becomes -170. At or below zero trunc does the same from the other side: -200 becomes 160 and
    // -180 becomes 180.
    const double wrapped = angle - 360.0 * turns;
    // Negated so that NaN fails as well, which is what an infinite angle ends in. The log entry is
    // written once per widget, since render() can come here frame after frame.
    if (!(wrapped > -180.0 && wrapped <= 180.0)) {
        if (!m_bClampFailedWarning) {
            kLogger.debug() << "Angle clamping failed!" << t << angle << "->" << wrapped
                            << "Please file a bug or email the developers.";
            m_bClampFailedWarning = true;
        }
        return 0.0;
    }
    return wrapped;
}

// Adding half a turn before dividing rounds to the nearest turn, to match an angle measured from
// -180. 700 degrees gives 880 / 360 = 2, leaving -20; 500 gives 680 / 360 = 1, leaving 140.
// mousePressEvent adds the mouse angle to this count.
int WSpinny::countFullRotations(double playPosition) const {
    const double trackFrames = m_pTrackSamples->get() / 2.0;
    const double trackSampleRate = m_pTrackSampleRate->get();
    // Without a length or a rate there is no time to turn in.
    if (!(trackFrames > 0) || !(trackSampleRate > 0)) {
        return 0;
    }
    const double t = playPosition * trackFrames / trackSampleRate;
    const double angle = m_dRotationsPerSecond * 360.0 * t;
    // Keeps the cast defined and the added 180 from overflowing an int.
    if (!std::isfinite(angle) || std::fabs(angle) >= static_cast<double>(INT_MAX - 180)) {
        return 0;
    }
    return (static_cast<int>(angle) + 180) / 360;
}

// The way back from an unwrapped angle, whole turns included: at 33 1/3 rpm 30000 degrees take 150
// s, which is 0.5 of a 300 s track. The result is not held to 0..1, so a drag can point before the
// start or past the end.
double WSpinny::playPositionFromAngle(double angle) const {
    const double trackFrames = m_pTrackSamples->get() / 2.0;
    const double trackSampleRate = m_pTrackSampleRate->get();
    if (std::isnan(angle) || !(trackFrames > 0) || !(trackSampleRate > 0)) {
        return 0.0;
    }
    const double t = angle / (360.0 * m_dRotationsPerSecond);
    const double position = t * trackSampleRate / trackFrames;
    // A platter that does not turn (0 rpm) reaches no position.
    if (!std::isfinite(position)) {
        return 0.0;
    }
    return position;
}

QPixmap WSpinny::scaleCoverToWidget(const QPixmap& pixmap) const {
    if (pixmap.isNull()) {
        return QPixmap();
    }
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels for sharpness: a widget 100 wide at ratio 2 gets 200 pixels, and
    // setting the ratio makes them draw as 100 again. The aspect ratio is kept, so a cover can be
    // narrower or lower than the widget.
    QPixmap scaled = pixmap.scaled(qRound(width() * ratio),
            qRound(height() * ratio),
            Qt::KeepAspectRatio,
            Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

void WSpinny::onVinylSignalQualityUpdate(const VinylSignalQualityReport& report) {
    if (!m_bVinylActive || !m_bSignalActive || report.deck != m_iVinylInput) {
        return;
    }
    // Reports come from the decoder: a quality outside 0..1 (or not a
    // number) is held to the nearest end.
    float quality = report.timecodeQuality;
    if (!(quality >= 0.0f)) {
        quality = 0.0f;
    } else if (quality > 1.0f) {
        quality = 1.0f;
    }
    QColor qualityColor;
    // The hue runs from 0 (red) at quality 0 over 60 (yellow) at 0.5 to 120 (green) at 1.
    qualityColor.setHsv(static_cast<int>(quality * 120), 255, 255);
    int r = 0;
    int g = 0;
    int b = 0;
    qualityColor.getRgb(&r, &g, &b);

    // m_iVinylScopeSize is 0 until set-up, so an earlier report writes nothing into the still
    // empty image.
    const int size = std::min(m_iVinylScopeSize, VinylSignalQualityReport::kScopeSize);
    for (int y = 0; y < size; ++y) {
        QRgb* pLine = reinterpret_cast<QRgb*>(m_qImage.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // The scope value becomes the opacity, cut to three quarters: 200 gives 150, so the
            // images below show through.
            const int alpha = static_cast<int>(report.scope[y * size + x] * 0.75);
            pLine[x] = qRgba(r, g, b, alpha);
        }
    }
}

void WSpinny::slotLoadTrack(TrackPointer pTrack) {
    if (m_loadedTrack) {
        // Disconnected while the old track is still held, or a later cover change there would
        // request the cover of the new one again.
        disconnect(m_loadedTrack.get(),
                &Track::coverArtUpdated,
                this,
                &WSpinny::slotTrackCoverArtUpdated);
    }
    m_loadedCover = QPixmap();
    m_loadedCoverScaled = QPixmap();
    m_loadedTrack = pTrack;
    if (m_loadedTrack) {
        connect(m_loadedTrack.get(),
                &Track::coverArtUpdated,
                this,
                &WSpinny::slotTrackCoverArtUpdated);
        CoverArtCache::requestTrackCover(*m_loadedTrack, this);
    }
}

void WSpinny::slotTrackCoverArtUpdated() {
    if (m_loadedTrack) {
        CoverArtCache::requestTrackCover(*m_loadedTrack, this);
    }
}

void WSpinny::slotReloadCoverArt() {
    if (!m_loadedTrack) {
        return;
    }
    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        pCache->requestGuessCover(m_loadedTrack);
    }
}

void WSpinny::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pNewTrack);
    Q_UNUSED(pOldTrack);
    if (m_loadedTrack) {
        disconnect(m_loadedTrack.get(),
                &Track::coverArtUpdated,
                this,
                &WSpinny::slotTrackCoverArtUpdated);
    }
    // With no track held until the new one is ready, presses are ignored and slotCoverFound
    // refuses late covers.
    m_loadedTrack.reset();
    m_loadedCover = QPixmap();
    m_loadedCoverScaled = QPixmap();
    update();
}

void WSpinny::slotCoverFound(const QObject* pRequestor,
        CoverInfoRelative info,
        QPixmap pixmap,
        bool fromCache) {
    Q_UNUSED(fromCache);
    // The signal is not addressed to one widget, so the requestor is checked; the hash check drops
    // answers for an earlier track or an earlier cover of this one.
    if (pRequestor != this || !m_loadedTrack || m_loadedTrack->getCoverHash() != info.hash) {
        return;
    }
    kLogger.debug() << "WSpinny::slotCoverFound" << pRequestor << info << pixmap.size();
    m_loadedCover = pixmap;
    m_loadedCoverScaled = scaleCoverToWidget(pixmap);
    update();
}

void WSpinny::slotCoverInfoSelected(CoverInfoRelative coverInfo) {
    if (m_loadedTrack) {
        m_loadedTrack->setCoverInfo(coverInfo);
    }
}

void WSpinny::updateVinylControlSpeed(double rpm) {
    // 33 1/3 rpm gives 0.5556 turns a second. render() recomputes an angle only when its position
    // changes, so on a stopped deck the pointer keeps its place until the position moves.
    m_dRotationsPerSecond = rpm / 60.0;
}

void WSpinny::updateVinylControlEnabled(double enabled) {
    m_bVinylActive = enabled != 0;
}

void WSpinny::updateVinylControlSignalEnabled(double enabled) {
    if (!m_pVCManager) {
        return;
    }
    m_bSignalActive = enabled != 0;
    if (m_bSignalActive && m_iVinylInput != -1) {
        registerSignalQualityListener();
    } else {
        unregisterSignalQualityListener();
    }
}

void WSpinny::updateSlipEnabled(double enabled) {
    m_bGhostPlayback = enabled != 0;
}

bool WSpinny::isDrawable() const {
    const QWindow* pWindow = windowHandle();
    return isValid() && isVisible() && pWindow && pWindow->isExposed();
}

// Paints in layers from the bottom up: background, cover, mask, signal scope, then pointer and
// ghost. It works outside paintEvent, and with automatic swapping off the result appears only at
// swap().
void WSpinny::render() {
    if (!isDrawable()) {
        return;
    }
    if (m_pVisualPlayPos) {
        m_pVisualPlayPos->getPlaySlipAt(0, &m_dAngleCurrentPlaypos, &m_dGhostAngleCurrentPlaypos);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (m_pBgImage) {
        painter.drawImage(rect(), *m_pBgImage, m_pBgImage->rect());
    }
    if (m_bShowCover && !m_loadedCoverScaled.isNull()) {
        // The pixmap's width is in device pixels: 200 at ratio 2 covers 100, so in a widget 120
        // wide it starts at x = 10.
        const qreal ratio = m_loadedCoverScaled.devicePixelRatioF();
        const int x = static_cast<int>((width() - m_loadedCoverScaled.width() / ratio) * 0.5);
        const int y = static_cast<int>((height() - m_loadedCoverScaled.height() / ratio) * 0.5);
        painter.drawPixmap(x, y, m_loadedCoverScaled);
    }
    if (m_pMaskImage) {
        painter.drawImage(rect(), *m_pMaskImage, m_pMaskImage->rect());
    }
    if (m_bVinylActive && m_bSignalActive) {
        painter.drawImage(rect(), m_qImage);
    }

    // The origin goes to the centre, so rotate() turns about it and images are drawn from minus
    // half their size.
    painter.translate(width() / 2, height() / 2);
    const bool paintGhost = m_bGhostPlayback && isUsable(m_pGhostImage);
    if (paintGhost) {
        // Saved after the move and before the pointer's rotation: restoring gives the ghost an
        // unturned painter, where otherwise the two angles would add up.
        painter.save();
    }
    if (m_dAngleCurrentPlaypos != m_dAngleLastPlaypos) {
        m_fAngle = static_cast<float>(calculateAngle(m_dAngleCurrentPlaypos));
        m_dAngleLastPlaypos = m_dAngleCurrentPlaypos;
    }
    if (m_dGhostAngleCurrentPlaypos != m_dGhostAngleLastPlaypos) {
        m_fGhostAngle = static_cast<float>(calculateAngle(m_dGhostAngleCurrentPlaypos));
        m_dGhostAngleLastPlaypos = m_dGhostAngleCurrentPlaypos;
    }
    if (isUsable(m_pFgImage)) {
        painter.rotate(m_fAngle);
        painter.drawImage(-(m_fgImageScaled.width() / 2),
                -(m_fgImageScaled.height() / 2),
                m_fgImageScaled);
    }
    if (paintGhost) {
        painter.restore();
        painter.save();
        painter.rotate(m_fGhostAngle);
        painter.drawImage(-(m_ghostImageScaled.width() / 2),
                -(m_ghostImageScaled.height() / 2),
                m_ghostImageScaled);
        painter.restore();
    }
}

void WSpinny::swap() {
    if (!isDrawable()) {
        return;
    }
    swapBuffers();
}

// Degrees clockwise from the top: right of the centre is 90, straight below 180, left -90. Swapped
// arguments and the negated y, which grows downwards on screen, turn atan2's angle into this one.
double WSpinny::mouseTheta(const QPoint& position) const {
    const int centreX = width() / 2;
    const int centreY = height() / 2;
    return std::atan2(static_cast<double>(position.x() - centreX),
                   -static_cast<double>(position.y() - centreY)) *
            kDegreesPerRadian;
}

void WSpinny::mousePressEvent(QMouseEvent* pEvent) {
    if (!m_loadedTrack) {
        return;
    }
    // A press first closes what is open.
    if (m_pCoverDialog->isVisible()) {
        m_pCoverDialog->close();
        return;
    }
    if (m_pCoverMenu->isVisible()) {
        m_pCoverMenu->close();
        return;
    }
    if (pEvent->button() != Qt::LeftButton) {
        if (!m_loadedCover.isNull()) {
            m_pCoverDialog->init(m_loadedTrack);
        } else {
            m_pCoverMenu->popup(pEvent->globalPos());
        }
        return;
    }
    if (m_bVinylActive) {
        return;
    }
    QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    m_bScratching = true;
    m_dPrevTheta = mouseTheta(roundedPosition(pEvent));
    m_iFullRotations = countFullRotations(m_pPlayPos->get());
    // The grabbed point as a position in samples, from which mouseMoveEvent measures. It stands
    // for the mouse angle and not for the true play position, so the call at the end yields 0
    // instead of a jump.
    m_dInitialPos = playPositionFromAngle(m_iFullRotations * 360.0 + m_dPrevTheta) *
            m_pTrackSamples->get();
    // Zeroed before the toggle goes on, so that scratching does not start from the offset of an
    // earlier drag.
    m_pScratchPos->set(0);
    m_pScratchToggle->set(1.0);
    mouseMoveEvent(pEvent);
}

void WSpinny::mouseMoveEvent(QMouseEvent* pEvent) {
    const double theta = mouseTheta(roundedPosition(pEvent));
    // Passing the bottom of the platter clockwise or back.
    if (m_dPrevTheta > 100 && theta < 0) {
        // From 170 to -170 the count goes up, so the total runs on from 170 to 190 instead of
        // falling back. The limit of 100 leaves the top alone: going from 5 to -5 changes no
        // count.
        ++m_iFullRotations;
    } else if (m_dPrevTheta < -100 && theta > 0) {
        --m_iFullRotations;
    }
    m_dPrevTheta = theta;
    // Only the scratch this widget started moves the deck.
    if (m_bScratching && !m_bVinylActive &&
            (pEvent->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        const double position = playPositionFromAngle(m_iFullRotations * 360.0 + theta);
        // The offset since the press, in samples: at 33 1/3 rpm and 44,100 Hz a quarter turn is
        // 0.45 s, which is 19,845 frames or 39,690 samples. Turning back past the grabbed point
        // gives a negative offset.
        m_pScratchPos->set(m_pTrackSamples->get() * position - m_dInitialPos);
    }
}

void WSpinny::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton && pEvent->button() != Qt::RightButton) {
        return;
    }
    // A press that started nothing (vinyl control on, no track, another
    // button) leaves the cursor and the scratch of other sources alone.
    if (!m_bScratching) {
        return;
    }
    m_bScratching = false;
    // Qt stacks override cursors, so each one pushed by mousePressEvent needs exactly one restore;
    // the flag keeps them paired.
    QApplication::restoreOverrideCursor();
    m_pScratchToggle->set(0.0);
    m_iFullRotations = 0;
}

void WSpinny::resizeEvent(QResizeEvent* pEvent) {
    m_loadedCoverScaled = scaleCoverToWidget(m_loadedCover);
    if (isUsable(m_pFgImage)) {
        m_fgImageScaled = m_pFgImage->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (isUsable(m_pGhostImage)) {
        m_ghostImageScaled =
                m_pGhostImage->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QGLWidget::resizeEvent(pEvent);
}

void WSpinny::dragEnterEvent(QDragEnterEvent* pEvent) {
    DragAndDropHelper::handleTrackDragEnterEvent(pEvent, m_group, m_pConfig);
}

void WSpinny::dropEvent(QDropEvent* pEvent) {
    DragAndDropHelper::handleTrackDrop(pEvent, *this, m_group, m_pConfig);
}

void WSpinny::clearSignalImage() {
    m_qImage.fill(qRgba(0, 0, 0, 0));
}

void WSpinny::registerSignalQualityListener() {
    if (m_pVCManager) {
        m_pVCManager->addSignalQualityListener(this);
    }
}

void WSpinny::unregisterSignalQualityListener() {
    if (m_pVCManager) {
        m_pVCManager->removeSignalQualityListener(this);
    }
    // Otherwise the last trace would still be drawn once reports stop coming.
    clearSignalImage();
}

void WSpinny::showEvent(QShowEvent* pEvent) {
    QGLWidget::showEvent(pEvent);
    // Undoes hideEvent, which takes the widget off the reports; it goes back on only with the
    // signal switched on and a known deck index.
    if (m_bSignalActive && m_iVinylInput != -1) {
        registerSignalQualityListener();
    }
}

void WSpinny::hideEvent(QHideEvent* pEvent) {
    QGLWidget::hideEvent(pEvent);
    if (m_pVCManager) {
        unregisterSignalQualityListener();
    }
}

bool WSpinny::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QGLWidget::event(pEvent);
}
