#pragma once

#include <QGLWidget>
#include <QImage>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <memory>

#include "preferences/usersettings.h"
#include "track/coverinforelative.h"
#include "track/trackpointer.h"
#include "vinylcontrol/vinylsignalquality.h"
#include "widget/trackdroptarget.h"
#include "widget/wbasewidget.h"

class BaseTrackPlayer;
class ControlProxy;
class QDomNode;
class SkinContext;
class DlgCoverArtFullSize;
class VinylControlManager;
class WCoverArtMenu;
class VisualPlayPosition;

// The turntable of a deck: a platter picture rotated by the deck's visual
// play position, a ghost rotated by the slip position, the loaded track's
// cover and, while vinyl control is on, the timecode's signal picture.
// Dragging around the centre scratches the deck. The frame loop drives
// it: render() paints into the back buffer and swap() shows it, so that
// every OpenGL widget swaps together; Qt's paint events draw nothing.
// GUI thread only.
class WSpinny : public QGLWidget,
                public WBaseWidget,
                public VinylSignalQualityListener,
                public TrackDropTarget {
    Q_OBJECT
  public:
    // The manager and the player may be null.
    WSpinny(QWidget* pParent,
            const QString& group,
            UserSettingsPointer pConfig,
            VinylControlManager* pVinylControlManager,
            BaseTrackPlayer* pPlayer);
    ~WSpinny() override;

    void setup(const QDomNode& node, const SkinContext& context);

    // Platter angle in degrees, in (-180, 180], of a play position (a
    // fraction of the track); 0 for an invalid track length or rate.
    double calculateAngle(double playPosition);
    // Whole turns of the platter up to the play position, counted from
    // half a turn; 0 when the time there is not a finite number.
    int countFullRotations(double playPosition) const;
    // The play position at which the platter has turned by the angle; 0
    // when that is not a finite number.
    double playPositionFromAngle(double angle) const;

    // The cover scaled to the widget at its device pixel ratio.
    QPixmap scaleCoverToWidget(const QPixmap& pixmap) const;

    void onVinylSignalQualityUpdate(const VinylSignalQualityReport& report) override;

    WCoverArtMenu* coverMenu() const {
        return m_pCoverMenu;
    }
    DlgCoverArtFullSize* coverDialog() const {
        return m_pCoverDialog;
    }

    const QImage& signalImage() const {
        return m_qImage;
    }

  signals:
    void trackDropped(QString filename, QString group) override;

  public slots:
    void slotLoadTrack(TrackPointer pTrack);
    void slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);
    void updateVinylControlSpeed(double rpm);
    void updateVinylControlEnabled(double enabled);
    void updateVinylControlSignalEnabled(double enabled);
    void updateSlipEnabled(double enabled);
    void render();
    void swap();

  protected slots:
    // The cover art cache's answer; only this widget's requests for the
    // loaded track's current cover are taken.
    void slotCoverFound(const QObject* pRequestor,
            CoverInfoRelative info,
            QPixmap pixmap,
            bool fromCache);
    // The cover menu's choice for the loaded track.
    void slotCoverInfoSelected(CoverInfoRelative coverInfo);
    // Guesses the loaded track's cover again.
    void slotReloadCoverArt();
    void slotTrackCoverArtUpdated();

  protected:
    bool event(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

  private:
    // Whether the window is there to be drawn into.
    bool isDrawable() const;
    // Mouse angle around the centre in degrees: 0 straight up, growing
    // clockwise.
    double mouseTheta(const QPoint& position) const;
    void clearSignalImage();
    void registerSignalQualityListener();
    void unregisterSignalQualityListener();

    const QString m_group;
    UserSettingsPointer m_pConfig;
    std::shared_ptr<QImage> m_pBgImage;
    std::shared_ptr<QImage> m_pMaskImage;
    std::shared_ptr<QImage> m_pFgImage;
    QImage m_fgImageScaled;
    std::shared_ptr<QImage> m_pGhostImage;
    QImage m_ghostImageScaled;
    ControlProxy* m_pPlayPos;
    QSharedPointer<VisualPlayPosition> m_pVisualPlayPos;
    ControlProxy* m_pTrackSamples;
    ControlProxy* m_pTrackSampleRate;
    ControlProxy* m_pScratchToggle;
    ControlProxy* m_pScratchPos;
    ControlProxy* m_pVinylControlSpeedType;
    ControlProxy* m_pVinylControlEnabled;
    ControlProxy* m_pSignalEnabled;
    ControlProxy* m_pSlipEnabled;

    DlgCoverArtFullSize* m_pCoverDialog;
    WCoverArtMenu* m_pCoverMenu;
    TrackPointer m_loadedTrack;
    QPixmap m_loadedCover;
    QPixmap m_loadedCoverScaled;
    bool m_bShowCover;

    VinylControlManager* const m_pVCManager;
    double m_dInitialPos;

    int m_iVinylInput;
    bool m_bVinylActive;
    bool m_bSignalActive;
    QImage m_qImage;
    int m_iVinylScopeSize;

    float m_fAngle;
    double m_dAngleCurrentPlaypos;
    double m_dAngleLastPlaypos;
    float m_fGhostAngle;
    double m_dGhostAngleCurrentPlaypos;
    double m_dGhostAngleLastPlaypos;
    int m_iFullRotations;
    double m_dPrevTheta;
    double m_dRotationsPerSecond;
    bool m_bClampFailedWarning;
    bool m_bGhostPlayback;
    // A left press started a scratch that the release ends.
    bool m_bScratching;
};
