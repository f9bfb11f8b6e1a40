#pragma once

#include <QDomNode>
#include <QObject>
#include <QVector>
#include <array>
#include <memory>
#include <vector>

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
// Move-only: a child skin context scopes the skin's script engine and must
// not be copied around or outlive a context made after it.
class RegisteredViewer {
  public:
    RegisteredViewer();
    RegisteredViewer(WaveformWidgetAbstract* pWidget,
            WWaveformViewer* pViewer,
            const QDomNode& node,
            const SkinContext& context);
    RegisteredViewer(RegisteredViewer&&) = default;
    RegisteredViewer& operator=(RegisteredViewer&&) = default;

    // Owned by the factory, which deletes it explicitly; null when neither
    // the configured nor the empty widget could be built.
    WaveformWidgetAbstract* m_pWidget;
    WWaveformViewer* m_pViewer; // not owned
    QDomNode m_skinNode;        // deep copy
    std::unique_ptr<SkinContext> m_pSkinContext; // child copy; null by default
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
        return static_cast<int>(m_waveformWidgets.size());
    }
    const std::vector<RegisteredViewer>& getRegisteredViewers() const {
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
    // A viewer that goes without destroyWidgets() leaves the list.
    void slotViewerDestroyed(QObject* pViewer);

  protected:
    // Settings may be null: the setters then change only the fields.
    explicit WaveformWidgetFactory(UserSettingsPointer pConfig = UserSettingsPointer());
    ~WaveformWidgetFactory() override;
    friend class Singleton<WaveformWidgetFactory>;

  private:
    // Reads the "[Waveform]" keys, absent ones at their defaults.
    void loadSettings();
    // Probes OpenGL on a real context, sets the two flags and fills the
    // handle list with the types this machine can draw.
    void evaluateWidgets();
    // The first widget is of the empty type unless the type's own builds.
    WaveformWidgetAbstract* createWidgetOfType(
            WaveformWidgetType::Type type, WWaveformViewer* pViewer) const;
    // Hands the values the layers and the overview read to them.
    void publishDisplaySettings() const;
    // Clears the widget's entry when Qt deletes it with its viewer.
    void forgetWhenDestroyed(WaveformWidgetAbstract* pWidget);
    // -1 when the viewer is not registered.
    int indexOfViewer(const WWaveformViewer* pViewer) const;
    // Present, not empty, visible, and for an OpenGL widget with a valid
    // context on an exposed window.
    static bool isWidgetRendered(WaveformWidgetAbstract* pWidget);
    // Every registered viewer but the given one (and those without a
    // widget) gets the zoom.
    void setZoomOfOthers(const WWaveformViewer* pExcept, int zoom);

    QVector<WaveformWidgetTypeHandle> m_waveformWidgetHandles;
    std::vector<RegisteredViewer> m_waveformWidgets;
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
