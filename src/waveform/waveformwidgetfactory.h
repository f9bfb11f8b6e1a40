#pragma once

#include <QDomNode>
#include <QObject>
#include <QVector>
#include <array>

#include "preferences/usersettings.h"
#include "skin/skincontext.h"
#include "util/performancetimer.h"
#include "util/singleton.h"
#include "waveform/waveformwidgettype.h"

class GuiTick;
class QDomElement;
class QWidget;
class VSyncThread;
class WaveformWidgetAbstract;
class WWaveformViewer;

// One viewer of a skin with what the factory needs to rebuild its widget.
class RegisteredViewer {
  public:
    RegisteredViewer();
    RegisteredViewer(WaveformWidgetAbstract* pWidget,
            WWaveformViewer* pViewer,
            const QDomNode& node,
            const SkinContext& context);

    // Owned by the factory, which deletes it explicitly; null when neither
    // the configured nor the empty widget could be built.
    WaveformWidgetAbstract* m_pWidget;
    WWaveformViewer* m_pViewer; // not owned
    QDomNode m_skinNode;        // deep copy
    SkinContext m_skinContext;  // child copy
};

// The process-wide owner of the scrolling waveform displays and of the
// "[Waveform]" settings: builds each viewer's widget of the configured
// type, rebuilds them when the type changes, and paints them on the
// vertical-sync thread's render signal and swaps the OpenGL ones on its
// swap signal. GUI thread only.
class WaveformWidgetFactory : public QObject, public Singleton<WaveformWidgetFactory> {
    Q_OBJECT
  public:
    // Registers a viewer, replacing its widget when it was registered
    // before; always true.
    bool setWaveformWidget(WWaveformViewer* pViewer,
            const QDomElement& node,
            const SkinContext& context);
    // Null without a viewer or when even the empty widget fails.
    WaveformWidgetAbstract* createWaveformWidget(
            WaveformWidgetType::Type type, WWaveformViewer* pViewer);

    // Does not rebuild existing widgets; false (and type 0 stored) for a
    // type that no handle offers.
    bool setWidgetType(WaveformWidgetType::Type type);
    // Rebuilds every registered widget with the handle's type; false (and
    // type 0) for an index outside the handle list.
    bool setWidgetTypeFromHandle(int handleIndex);
    WaveformWidgetType::Type getType() const {
        return m_type;
    }
    const QVector<WaveformWidgetTypeHandle>& getAvailableTypes() const {
        return m_waveformWidgetHandles;
    }
    // The handle index of the current type; -1 when no handle has it.
    int findHandleIndexFromType(WaveformWidgetType::Type type) const;

    // Deletes every widget and forgets every viewer (before a skin rebuild).
    void destroyWidgets();
    int getRegisteredViewerCount() const {
        return m_waveformWidgets.size();
    }
    const QVector<RegisteredViewer>& getRegisteredViewers() const {
        return m_waveformWidgets;
    }

    // Connects waveformUpdateTick to the widget's "maybeUpdate()" slot,
    // directly.
    void addTimerListener(QWidget* pWidget);
    // With zoom synchronisation on, gives every other viewer the zoom of
    // the viewer's widget.
    void notifyZoomChange(WWaveformViewer* pViewer);

    void setFrameRate(int frameRate);
    int getFrameRate() const {
        return m_frameRate;
    }
    void setEndOfTrackWarningTime(int endTime);
    int getEndOfTrackWarningTime() const {
        return m_endOfTrackWarningTime;
    }
    void setDefaultZoom(int zoom);
    int getDefaultZoom() const {
        return m_defaultZoom;
    }
    void setZoomSync(bool sync);
    bool isZoomSync() const {
        return m_zoomSync;
    }
    void setBeatGridAlpha(int alpha);
    int getBeatGridAlpha() const {
        return m_beatGridAlpha;
    }
    // Band 0 whole signal, 1 low, 2 mid, 3 high.
    void setVisualGain(int band, double gain);
    double getVisualGain(int band) const {
        return band >= 0 && band < static_cast<int>(m_visualGain.size()) ? m_visualGain[band]
                                                                          : 1.0;
    }
    void setOverviewNormalized(bool normalize);
    bool isOverviewNormalized() const {
        return m_overviewNormalized;
    }
    void setPlayMarkerPosition(double position);
    double getPlayMarkerPosition() const {
        return m_playMarkerPosition;
    }

    bool isOpenGlAvailable() const {
        return m_openGlAvailable;
    }
    bool isOpenGlesAvailable() const {
        return m_openGlesAvailable;
    }

    VSyncThread* getVSyncThread() const {
        return m_vsyncThread;
    }

  signals:
    void waveformUpdateTick();
    void waveformMeasured(float frameRate, int droppedFrames);
    void renderSpinnies();
    void swapSpinnies();

  private slots:
    void render();
    void swap();

  protected:
    // Settings may be null: the setters then change only the fields.
    explicit WaveformWidgetFactory(UserSettingsPointer pConfig = UserSettingsPointer());
    ~WaveformWidgetFactory() override;
    friend class Singleton<WaveformWidgetFactory>;

  private:
    void evaluateWidgets();
    bool isWidgetRendered(const WaveformWidgetAbstract* pWidget) const;

    QVector<WaveformWidgetTypeHandle> m_waveformWidgetHandles;
    QVector<RegisteredViewer> m_waveformWidgets;
    WaveformWidgetType::Type m_type;
    UserSettingsPointer m_config;
    bool m_skipRender;
    int m_frameRate;
    int m_endOfTrackWarningTime;
    int m_defaultZoom;
    bool m_zoomSync;
    std::array<double, 4> m_visualGain;
    bool m_overviewNormalized;
    bool m_openGlAvailable;
    bool m_openGlesAvailable;
    int m_beatGridAlpha;
    VSyncThread* m_vsyncThread;
    GuiTick* m_pGuiTick;
    PerformanceTimer m_time;
    float m_frameCnt;
    double m_playMarkerPosition;
};
