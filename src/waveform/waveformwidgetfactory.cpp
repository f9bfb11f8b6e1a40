/*
 * Creates the waveform widget of each registered viewer, keeps the display settings and drives the
 * drawing. The vsync thread's signals are queued to the factory's thread, where render prepares
 * and paints the widgets and swap then shows the OpenGL frames; both slots must release the thread
 * once, or it stays waiting. The list of registered viewers ties a viewer to its current widget
 * and to the skin data needed to build that widget again when the type changes. The setters update
 * their member and, depending on the setting, the configuration, the published display values, the
 * vsync thread and the live widgets.
 */
#include "waveform/waveformwidgetfactory.h"

#include <QDomElement>
#include <QGLShaderProgram>
#include <QGLWidget>
#include <QHash>
#include <QOpenGLContext>
#include <QVarLengthArray>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "waveform/waveformdisplaysettings.h"
#include "util/cmdlineargs.h"
#include "util/logger.h"
#include "util/scopedtimer.h"
#include "waveform/guitick.h"
#include "waveform/vsyncthread.h"
#include "waveform/widgets/emptywaveformwidget.h"
#include "waveform/widgets/glrgbwaveformwidget.h"
#include "waveform/widgets/glsimplewaveformwidget.h"
#include "waveform/widgets/glslfilteredwaveformwidget.h"
#include "waveform/widgets/glslrgbwaveformwidget.h"
#include "waveform/widgets/glvsynctestwidget.h"
#include "waveform/widgets/glwaveformwidget.h"
#include "waveform/widgets/hsvwaveformwidget.h"
#include "waveform/widgets/qtsimplewaveformwidget.h"
#include "waveform/widgets/qtwaveformwidget.h"
#include "waveform/widgets/rgbwaveformwidget.h"
#include "waveform/widgets/softwarewaveformwidget.h"
#include "widget/wwaveformviewer.h"

namespace {

const tarvo::Logger kLogger("WaveformWidgetFactory");

const QString kConfigGroup = QStringLiteral("[Waveform]");

constexpr int kFrameRateMin = 1;
constexpr int kFrameRateMax = 120;
constexpr int kDefaultFrameRate = 60;
// The end-of-track layer warns this long before the end when no factory
// exists either.
constexpr int kDefaultEndOfTrackWarningSeconds =
        WaveformDisplaySettings::kDefaultEndOfTrackWarningSeconds;
constexpr int kZoomMin = 1;
constexpr int kZoomMax = 10;
// The zoom the decks reset to when "DefaultZoom" is absent.
constexpr int kDefaultZoom = 3;
constexpr int kDefaultBeatGridAlpha = 90;
constexpr double kDefaultPlayMarkerPosition = 0.5;
constexpr WaveformWidgetType::Type kDefaultType = WaveformWidgetType::RGBWaveform;
// Registered viewers whose render decisions fit without a heap allocation.
constexpr int kInlineViewers = 10;

ConfigKey waveformKey(const QString& item) {
    return ConfigKey(kConfigGroup, item);
}

QString boolText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Six significant digits reach the configuration: 0.12345678 is written as 0.123457 and 1.0 as 1.
QString doubleText(double value) {
    return QString::number(value, 'g', 6);
}

// The widgets keep their group as a C string that must outlive them; one
// copy per group lives until the process ends.
const char* persistentGroup(const QString& group) {
    // The characters live in the heap block of the QByteArray, so a returned pointer survives a
    // rehash of the table. It relies on entries never being changed or removed. The table has no
    // lock and belongs to the GUI thread, where widgets are made.
    static QHash<QString, QByteArray> s_groups;
    auto it = s_groups.find(group);
    if (it == s_groups.end()) {
        it = s_groups.insert(group, group.toUtf8());
    }
    return it.value().constData();
}

} // namespace

RegisteredViewer::RegisteredViewer()
        : m_pWidget(nullptr),
          m_pViewer(nullptr) {
}

// Copies of a QDomNode share their data, so the deep clone gives the entry a skin node of its own.
// The node and the context copy are used again when setWidgetTypeFromHandle replaces the widget.
RegisteredViewer::RegisteredViewer(WaveformWidgetAbstract* pWidget,
        WWaveformViewer* pViewer,
        const QDomNode& node,
        const SkinContext& context)
        : m_pWidget(pWidget),
          m_pViewer(pViewer),
          m_skinNode(node.cloneNode(true)),
          m_pSkinContext(std::make_unique<SkinContext>(context)) {
}

WaveformWidgetFactory::WaveformWidgetFactory(UserSettingsPointer pConfig)
        : m_type(WaveformWidgetType::EmptyWaveform),
          m_config(std::move(pConfig)),
          m_skipRender(false),
          m_frameRate(kDefaultFrameRate),
          m_endOfTrackWarningTime(kDefaultEndOfTrackWarningSeconds),
          m_defaultZoom(kDefaultZoom),
          m_zoomSync(true),
          m_visualGain{1.0, 1.0, 1.0, 1.0},
          m_overviewNormalized(false),
          m_openGlAvailable(false),
          m_openGlesAvailable(false),
          m_beatGridAlpha(kDefaultBeatGridAlpha),
          m_vsyncThread(nullptr),
          m_pGuiTick(new GuiTick(this)),
          m_frameCnt(0.0f),
          m_playMarkerPosition(kDefaultPlayMarkerPosition) {
    // The order counts: loadSettings checks the stored type against the handles that
    // evaluateWidgets lists, and the values published are the ones just loaded.
    evaluateWidgets();
    loadSettings();
    publishDisplaySettings();

    m_vsyncThread = new VSyncThread(this);
    // One second in microseconds divided by the frame rate, 16666 at 60 frames per second. The
    // rate is at least 1, so the division is defined.
    m_vsyncThread->setSyncInterval(1000000 / m_frameRate);
    // The thread emits these signals from its own loop while the factory lives in the GUI thread,
    // so the automatic connection queues them. They are connected before the start because a first
    // render signal that reached no slot would leave the thread waiting for a release that never
    // comes.
    connect(m_vsyncThread, &VSyncThread::vsyncRender, this, &WaveformWidgetFactory::render);
    connect(m_vsyncThread, &VSyncThread::vsyncSwap, this, &WaveformWidgetFactory::swap);
    m_time.start();
    m_vsyncThread->start(QThread::NormalPriority);
}

WaveformWidgetFactory::~WaveformWidgetFactory() {
    WaveformDisplaySettings::withdraw();
    // The widgets are children of their viewers, which delete them.
    m_vsyncThread->stop();
    // The thread has finished once stop returns, so nothing uses the object any more. No slot has
    // to run for that: while it waits for one, the thread looks at its stop flag every 100 ms.
    delete m_vsyncThread;
    m_vsyncThread = nullptr;
    delete m_pGuiTick;
    m_pGuiTick = nullptr;
}

void WaveformWidgetFactory::loadSettings() {
    // Without a configuration the constructor's values stand. Only the type has to be set, because
    // it was initialized as Empty.
    if (!m_config) {
        m_type = kDefaultType;
        return;
    }
    // The limits also protect the division that turns the rate into an interval: a stored 0
    // becomes 1 and a stored 500 becomes 120.
    m_frameRate = std::clamp(
            m_config->getValue(waveformKey(QStringLiteral("FrameRate")), kDefaultFrameRate),
            kFrameRateMin,
            kFrameRateMax);
    m_endOfTrackWarningTime = m_config->getValue(
            waveformKey(QStringLiteral("EndOfTrackWarningTime")),
            kDefaultEndOfTrackWarningSeconds);
    m_defaultZoom = std::clamp(
            m_config->getValue(waveformKey(QStringLiteral("DefaultZoom")), kDefaultZoom),
            kZoomMin,
            kZoomMax);
    m_zoomSync = m_config->getValue(waveformKey(QStringLiteral("ZoomSynchronization")), true);
    for (int band = 0; band < static_cast<int>(m_visualGain.size()); ++band) {
        // Each band has its own key, from VisualGain_0 to VisualGain_3, in the band order of
        // WaveformDisplaySettings.
        m_visualGain[band] = m_config->getValue(
                waveformKey(QStringLiteral("VisualGain_%1").arg(band)), 1.0);
    }
    m_overviewNormalized =
            m_config->getValue(waveformKey(QStringLiteral("OverviewNormalized")), false);
    m_beatGridAlpha = m_config->getValue(
            waveformKey(QStringLiteral("beatGridAlpha")), kDefaultBeatGridAlpha);
    m_playMarkerPosition = m_config->getValue(
            waveformKey(QStringLiteral("PlayMarkerPosition")), kDefaultPlayMarkerPosition);

    // A stored type this machine does not offer (OpenGL gone) starts as
    // the default, without overwriting the user's choice.
    const int storedType = m_config->getValue(
            waveformKey(QStringLiteral("WaveformType")), static_cast<int>(kDefaultType));
    // The number may name no type at all. It then matches no handle, and the default takes its
    // place, which evaluateWidgets lists on every machine.
    const auto type = static_cast<WaveformWidgetType::Type>(storedType);
    m_type = findHandleIndexFromType(type) >= 0 ? type : kDefaultType;
}

void WaveformWidgetFactory::evaluateWidgets() {
    bool shadersAvailable = false;
    {
        // A context of the kind the widgets get, on a widget never shown.
        QGLWidget probe;
        QGLContext* pContext = probe.context();
        // Without a valid context the flags keep their initial false, and only the first four
        // entries below are offered.
        if (pContext && pContext->isValid()) {
            probe.makeCurrent();
            m_openGlAvailable = true;
            const QOpenGLContext* pHandle = pContext->contextHandle();
            m_openGlesAvailable = pHandle && pHandle->isOpenGLES();
            shadersAvailable = QGLShaderProgram::hasOpenGLShaderPrograms(pContext);
            probe.doneCurrent();
        }
    }
    kLogger.debug() << "OpenGL available:" << m_openGlAvailable
                    << "OpenGL ES:" << m_openGlesAvailable << "shaders:" << shadersAvailable;

    using Type = WaveformWidgetType;
    m_waveformWidgetHandles.clear();
    // The position in this list is the handle index that setWidgetTypeFromHandle takes, so an
    // entry put in the middle shifts the index of those after it. The configuration holds the
    // type's number instead and does not depend on the order.
    m_waveformWidgetHandles.append({Type::EmptyWaveform, tr("Empty")});
    m_waveformWidgetHandles.append({Type::SoftwareWaveform, tr("Filtered (Software)")});
    m_waveformWidgetHandles.append({Type::HSVWaveform, tr("HSV (Software)")});
    m_waveformWidgetHandles.append({Type::RGBWaveform, tr("RGB (Software)")});
    if (m_openGlAvailable) {
        m_waveformWidgetHandles.append({Type::QtSimpleWaveform, tr("Simple (Qt OpenGL)")});
        m_waveformWidgetHandles.append({Type::QtWaveform, tr("Filtered (Qt OpenGL)")});
        m_waveformWidgetHandles.append({Type::GLSimpleWaveform, tr("Simple (OpenGL)")});
        m_waveformWidgetHandles.append({Type::GLFilteredWaveform, tr("Filtered (OpenGL)")});
        m_waveformWidgetHandles.append({Type::GLRGBWaveform, tr("RGB (OpenGL)")});
        if (shadersAvailable) {
            m_waveformWidgetHandles.append(
                    {Type::GLSLFilteredWaveform, tr("Filtered (GLSL)")});
            m_waveformWidgetHandles.append({Type::GLSLRGBWaveform, tr("RGB (GLSL)")});
        }
        m_waveformWidgetHandles.append({Type::GLVSyncTest, tr("VSync test (OpenGL)")});
    }
}

int WaveformWidgetFactory::findHandleIndexFromType(WaveformWidgetType::Type type) const {
    for (int i = 0; i < m_waveformWidgetHandles.size(); ++i) {
        if (m_waveformWidgetHandles[i].getType() == type) {
            return i;
        }
    }
    // Callers also take this as the sign that the machine does not offer the type.
    return -1;
}

void WaveformWidgetFactory::forgetWhenDestroyed(WaveformWidgetAbstract* pWidget) {
    // A widget dies with its viewer when the skin goes without
    // destroyWidgets(); its entry must not keep the pointer. Only the
    // pointer's value is compared: the widget is half destroyed by then.
    connect(pWidget->getWidget(), &QObject::destroyed, this, [this, pWidget]() {
        // This also runs when the factory itself deletes a widget, so the entry is already null
        // when the code after the delete clears it. No entry is added or removed here, which lets
        // loops over the list delete widgets as they go.
        for (RegisteredViewer& entry : m_waveformWidgets) {
            if (entry.m_pWidget == pWidget) {
                entry.m_pWidget = nullptr;
            }
        }
    });
}

void WaveformWidgetFactory::slotViewerDestroyed(QObject* pViewer) {
    for (auto it = m_waveformWidgets.begin(); it != m_waveformWidgets.end(); ++it) {
        // The viewer's own part is already destroyed when this signal arrives, so only addresses
        // are compared and nothing is called on it.
        if (static_cast<QObject*>(it->m_pViewer) == pViewer) {
            // Its widget is a child of the viewer, deleted by Qt.
            m_waveformWidgets.erase(it);
            // The erase has invalidated the iterator, and setWaveformWidget keeps one entry per
            // viewer, so the search ends here.
            return;
        }
    }
}

int WaveformWidgetFactory::indexOfViewer(const WWaveformViewer* pViewer) const {
    for (int i = 0; i < static_cast<int>(m_waveformWidgets.size()); ++i) {
        if (m_waveformWidgets[i].m_pViewer == pViewer) {
            return i;
        }
    }
    return -1;
}

bool WaveformWidgetFactory::setWaveformWidget(
        WWaveformViewer* pViewer, const QDomElement& node, const SkinContext& context) {
    int index = indexOfViewer(pViewer);
    // A viewer that is already registered keeps its place in the list. Its old widget goes first,
    // so that the viewer never holds two.
    if (index >= 0) {
        RegisteredViewer& entry = m_waveformWidgets[index];
        delete entry.m_pWidget;
        entry.m_pWidget = nullptr;
        // Gone before the new child copy is made: the contexts of one
        // script engine end in the reverse order of their making.
        entry.m_pSkinContext.reset();
    }

    // This is null without a viewer, or when even the Empty widget could not be made. The entry is
    // registered all the same, and the loops over the list test for a missing widget.
    WaveformWidgetAbstract* pWidget = createWaveformWidget(m_type, pViewer);
    if (pViewer) {
        pViewer->setWaveformWidget(pWidget);
        pViewer->setup(node, context);
    }

    RegisteredViewer entry(pWidget, pViewer, node, context);
    if (index < 0) {
        m_waveformWidgets.push_back(std::move(entry));
        index = static_cast<int>(m_waveformWidgets.size()) - 1;
    } else {
        m_waveformWidgets[index] = std::move(entry);
    }

    if (pViewer) {
        // The unique connections make a repeated registration harmless: a viewer set up twice
        // still calls each slot once per signal.
        connect(pViewer,
                &WWaveformViewer::zoomChanged,
                this,
                &WaveformWidgetFactory::notifyZoomChange,
                Qt::UniqueConnection);
        connect(pViewer,
                &QObject::destroyed,
                this,
                &WaveformWidgetFactory::slotViewerDestroyed,
                Qt::UniqueConnection);
        // These calls come after the setup, so that the factory's zoom, alpha and marker position
        // have the last word.
        pViewer->setZoom(m_defaultZoom);
        pViewer->setBeatGridAlpha(m_beatGridAlpha);
        pViewer->setPlayMarkerPosition(m_playMarkerPosition);
        pViewer->update();
    }

    kLogger.debug() << "WaveformWidgetFactory::setWaveformWidget - waveform widget added in "
                       "factory, index"
                    << index;
    return true;
}

WaveformWidgetAbstract* WaveformWidgetFactory::createWidgetOfType(
        WaveformWidgetType::Type type, WWaveformViewer* pViewer) const {
    // The viewer must not be null here; createWaveformWidget, the caller, tests that first.
    const char* group = persistentGroup(pViewer->getGroup());
    switch (type) {
    case WaveformWidgetType::SoftwareWaveform:
        return new SoftwareWaveformWidget(group, pViewer);
    case WaveformWidgetType::QtSimpleWaveform:
        return new QtSimpleWaveformWidget(group, pViewer);
    case WaveformWidgetType::QtWaveform:
        return new QtWaveformWidget(group, pViewer);
    case WaveformWidgetType::GLSimpleWaveform:
        return new GLSimpleWaveformWidget(group, pViewer);
    case WaveformWidgetType::GLFilteredWaveform:
        return new GLWaveformWidget(group, pViewer);
    case WaveformWidgetType::GLSLFilteredWaveform:
        return new GLSLFilteredWaveformWidget(group, pViewer);
    case WaveformWidgetType::HSVWaveform:
        return new HSVWaveformWidget(group, pViewer);
    case WaveformWidgetType::GLVSyncTest:
        return new GLVSyncTestWidget(group, pViewer);
    case WaveformWidgetType::RGBWaveform:
        return new RGBWaveformWidget(group, pViewer);
    case WaveformWidgetType::GLRGBWaveform:
        return new GLRGBWaveformWidget(group, pViewer);
    case WaveformWidgetType::GLSLRGBWaveform:
        return new GLSLRGBWaveformWidget(group, pViewer);
    default:
        // Type 1 and numbers that name no type.
        return new EmptyWaveformWidget(group, pViewer);
    }
}

WaveformWidgetAbstract* WaveformWidgetFactory::createWaveformWidget(
        WaveformWidgetType::Type type, WWaveformViewer* pViewer) {
    if (!pViewer) {
        return nullptr;
    }
    // Safe mode replaces the type for this widget only; m_type and the stored choice stay as they
    // are.
    if (CommandLineArgs::instance().getSafeMode()) {
        type = WaveformWidgetType::EmptyWaveform;
    }

    WaveformWidgetAbstract* pWidget = createWidgetOfType(type, pViewer);
    // The destruction hook is connected only to a widget that is handed out. One that failed is
    // deleted below before any entry could point to it.
    if (pWidget->castToQWidget() && pWidget->isValid()) {
        forgetWhenDestroyed(pWidget);
        return pWidget;
    }
    kLogger.warning() << "failed to init WafeformWidget" << static_cast<int>(type)
                      << "fall back to \"Empty\"";
    delete pWidget;

    // The fallback concerns this viewer's widget alone. m_type still names the wanted type, so the
    // next creation tries it again.
    pWidget = createWidgetOfType(WaveformWidgetType::EmptyWaveform, pViewer);
    if (pWidget->castToQWidget() && pWidget->isValid()) {
        forgetWhenDestroyed(pWidget);
        return pWidget;
    }
    kLogger.warning() << "failed to init EmptyWaveformWidget";
    delete pWidget;
    return nullptr;
}

bool WaveformWidgetFactory::setWidgetType(WaveformWidgetType::Type type) {
    if (type == m_type) {
        return true;
    }
    const bool offered = findHandleIndexFromType(type) >= 0;
    // A type that is not offered turns into Empty, in the configuration too, and the false result
    // tells the caller. Existing widgets are not touched here; setWidgetTypeFromHandle replaces
    // them.
    m_type = offered ? type : WaveformWidgetType::EmptyWaveform;
    if (m_config) {
        m_config->setValue(waveformKey(QStringLiteral("WaveformType")), static_cast<int>(m_type));
    }
    return offered;
}

bool WaveformWidgetFactory::setWidgetTypeFromHandle(int handleIndex) {
    if (handleIndex < 0 || handleIndex >= m_waveformWidgetHandles.size()) {
        kLogger.debug() << "WaveformWidgetFactory::setWidgetType - invalid handle --> use of "
                           "'EmptyWaveform'";
        setWidgetType(WaveformWidgetType::EmptyWaveform);
        return false;
    }
    const WaveformWidgetTypeHandle& handle = m_waveformWidgetHandles[handleIndex];
    if (handle.getType() == m_type) {
        kLogger.debug() << "WaveformWidgetFactory::setWidgetType - type already in use";
        return true;
    }

    setWidgetType(handle.getType());
    // While this is set, render and swap leave out the drawing, because entries are between two
    // widgets. Both still release the vsync thread, so it does not stall.
    m_skipRender = true;
    for (RegisteredViewer& entry : m_waveformWidgets) {
        WWaveformViewer* pViewer = entry.m_pViewer;
        WaveformWidgetAbstract* pOldWidget = entry.m_pWidget;
        TrackPointer pTrack;
        double playMarkerPosition = m_playMarkerPosition;
        int zoom = m_defaultZoom;
        // Track, marker position and zoom live in the old widget and have to be read before it is
        // deleted. Without an old widget the factory's own values apply and the track stays unset.
        if (pOldWidget) {
            pTrack = pOldWidget->getTrack();
            playMarkerPosition = pOldWidget->getPlayMarkerPosition();
            zoom = static_cast<int>(pOldWidget->getZoomFactor());
        }
        delete pOldWidget;
        entry.m_pWidget = nullptr;

        WaveformWidgetAbstract* pWidget = createWaveformWidget(m_type, pViewer);
        entry.m_pWidget = pWidget;
        if (!pViewer) {
            continue;
        }
        pViewer->setWaveformWidget(pWidget);
        // The entry's own copies of the node and context serve here, since the caller passes no
        // skin data for a change of type.
        pViewer->setup(entry.m_skinNode, *entry.m_pSkinContext);
        // Zoom and marker follow the setup, so that what the user had before the change wins over
        // what the setup leaves.
        pViewer->setZoom(zoom);
        pViewer->setPlayMarkerPosition(playMarkerPosition);
        if (pWidget) {
            pWidget->resize(pViewer->width(), pViewer->height());
            pWidget->setTrack(pTrack);
            // Qt does not show a child by itself when it is added to a parent that is already
            // visible, so without this call the new widget would stay hidden.
            pWidget->getWidget()->show();
        }
        pViewer->update();
    }
    m_skipRender = false;
    return true;
}

void WaveformWidgetFactory::destroyWidgets() {
    // The widgets go first and the entries with their skin contexts afterwards. The entries have
    // to stay in place during this loop, because the destruction hook walks the same list.
    for (RegisteredViewer& entry : m_waveformWidgets) {
        delete entry.m_pWidget;
        entry.m_pWidget = nullptr;
    }
    // The newest context first.
    while (!m_waveformWidgets.empty()) {
        m_waveformWidgets.pop_back();
    }
}

void WaveformWidgetFactory::addTimerListener(QWidget* pWidget) {
    // The connection is made by name because QWidget itself has no maybeUpdate slot. The name is
    // looked up at run time, so a widget without that slot gets a warning from Qt and no ticks.
    // Being direct, the slot runs inside the emit in render, before the vsync thread is released.
    connect(this,
            SIGNAL(waveformUpdateTick()),
            pWidget,
            SLOT(maybeUpdate()),
            Qt::DirectConnection);
}

void WaveformWidgetFactory::setZoomOfOthers(const WWaveformViewer* pExcept, int zoom) {
    for (const RegisteredViewer& entry : m_waveformWidgets) {
        // A null pExcept leaves nobody out; viewers without a widget are passed over.
        if (entry.m_pViewer && entry.m_pViewer != pExcept && entry.m_pWidget) {
            entry.m_pViewer->setZoom(zoom);
        }
    }
}

void WaveformWidgetFactory::notifyZoomChange(WWaveformViewer* pViewer) {
    if (!m_zoomSync || !pViewer) {
        return;
    }
    // The signal brings the viewer but not the zoom, so the value is read back from its widget and
    // cut to a whole number.
    const ViewerWaveformWidget* pWidget = pViewer->getWaveformWidget();
    if (!pWidget) {
        return;
    }
    setZoomOfOthers(pViewer, static_cast<int>(pWidget->getZoomFactor()));
}

void WaveformWidgetFactory::setFrameRate(int frameRate) {
    // The limited value is what is kept, stored and applied: 240 becomes 120, which gives an
    // interval of 8333 microseconds.
    m_frameRate = std::clamp(frameRate, kFrameRateMin, kFrameRateMax);
    if (m_config) {
        m_config->setValue(waveformKey(QStringLiteral("FrameRate")), m_frameRate);
    }
    if (m_vsyncThread) {
        // The thread reads the interval at the start of a cycle, so a cycle under way still ends
        // with the old one.
        m_vsyncThread->setSyncInterval(1000000 / m_frameRate);
    }
}

void WaveformWidgetFactory::publishDisplaySettings() const {
    // publish replaces the whole set, so all three values go out each time. A setter of one of
    // them has to call this, or the layers keep drawing with the old value.
    WaveformDisplaySettings::publish(m_visualGain, m_endOfTrackWarningTime, m_overviewNormalized);
}

void WaveformWidgetFactory::setEndOfTrackWarningTime(int endTime) {
    m_endOfTrackWarningTime = endTime;
    publishDisplaySettings();
    if (m_config) {
        m_config->setValue(waveformKey(QStringLiteral("EndOfTrackWarningTime")), endTime);
    }
}

void WaveformWidgetFactory::setDefaultZoom(int zoom) {
    // The zoom is limited before it is stored or applied: 0 becomes 1 and 15 becomes 10.
    m_defaultZoom = std::clamp(zoom, kZoomMin, kZoomMax);
    if (m_config) {
        m_config->setValue(waveformKey(QStringLiteral("DefaultZoom")), m_defaultZoom);
    }
    // Viewers already on screen change at once; those registered later get the value in
    // setWaveformWidget.
    for (const RegisteredViewer& entry : m_waveformWidgets) {
        if (entry.m_pViewer && entry.m_pWidget) {
            entry.m_pViewer->setZoom(m_defaultZoom);
        }
    }
}

void WaveformWidgetFactory::setZoomSync(bool sync) {
    m_zoomSync = sync;
    if (m_config) {
        m_config->setValue(
                waveformKey(QStringLiteral("ZoomSynchronization")), boolText(sync));
    }
    // The first viewer that has a widget sets the zoom of the others.
    for (const RegisteredViewer& entry : m_waveformWidgets) {
        if (entry.m_pWidget) {
            setZoomOfOthers(entry.m_pViewer, static_cast<int>(entry.m_pWidget->getZoomFactor()));
            return;
        }
    }
}

void WaveformWidgetFactory::setBeatGridAlpha(int alpha) {
    // Kept for viewers registered later, which receive it in setWaveformWidget; the loop serves
    // the present ones.
    m_beatGridAlpha = alpha;
    for (const RegisteredViewer& entry : m_waveformWidgets) {
        if (entry.m_pWidget) {
            entry.m_pWidget->setBeatGridAlpha(alpha);
        }
    }
}

void WaveformWidgetFactory::setVisualGain(int band, double gain) {
    // Bands run from 0 to 3. Any other number changes neither the published gains nor the
    // configuration.
    if (band < 0 || band >= static_cast<int>(m_visualGain.size())) {
        kLogger.warning() << "setVisualGain: no band" << band;
        return;
    }
    m_visualGain[band] = gain;
    // No widget has to be told: the layers read the published gain while they draw, so it shows
    // with the next frame.
    publishDisplaySettings();
    if (m_config) {
        m_config->setValue(
                waveformKey(QStringLiteral("VisualGain_%1").arg(band)), doubleText(gain));
    }
}

void WaveformWidgetFactory::setOverviewNormalized(bool normalize) {
    m_overviewNormalized = normalize;
    publishDisplaySettings();
    if (m_config) {
        m_config->setValue(
                waveformKey(QStringLiteral("OverviewNormalized")), boolText(normalize));
    }
}

void WaveformWidgetFactory::setPlayMarkerPosition(double position) {
    m_playMarkerPosition = position;
    if (m_config) {
        m_config->setValue(
                waveformKey(QStringLiteral("PlayMarkerPosition")), doubleText(position));
    }
    const double clamped = std::clamp(position, 0.0, 1.0);
    for (const RegisteredViewer& entry : m_waveformWidgets) {
        if (entry.m_pWidget) {
            entry.m_pWidget->setPlayMarkerPosition(clamped);
        }
    }
}

bool WaveformWidgetFactory::isWidgetRendered(WaveformWidgetAbstract* pWidget) {
    // Null stands for an entry whose widget could not be made or has been destroyed.
    if (!pWidget || pWidget->getWidth() <= 0 || pWidget->getHeight() <= 0) {
        return false;
    }
    QWidget* pQWidget = pWidget->getWidget();
    if (!pQWidget || !pQWidget->isVisible()) {
        return false;
    }
    auto* pGLWidget = qobject_cast<QGLWidget*>(pQWidget);
    // A widget that is no QGLWidget needs no context, so being visible with a real size is enough.
    if (!pGLWidget) {
        return true;
    }
    // An OpenGL widget also needs a valid context and a native window that is exposed. The handle
    // is null as long as no native window exists, so it is tested before isExposed is called.
    const QWindow* pWindow = pGLWidget->windowHandle();
    return pGLWidget->context() && pGLWidget->context()->isValid() && pWindow &&
            pWindow->isExposed();
}

void WaveformWidgetFactory::render() {
    ScopedTimer t("WaveformWidgetFactory::render() %1waveforms",
            static_cast<int>(m_waveformWidgets.size()));
    if (!m_skipRender) {
        if (m_type != WaveformWidgetType::EmptyWaveform) {
            // All widgets are prepared before any is painted.
            QVarLengthArray<bool, kInlineViewers> shouldRender(
                    static_cast<int>(m_waveformWidgets.size()));
            // Every element is written here, since QVarLengthArray leaves plain values
            // uninitialized. Keeping the decision means that the second loop paints exactly the
            // widgets that were prepared, without asking again.
            for (int i = 0; i < static_cast<int>(m_waveformWidgets.size()); ++i) {
                WaveformWidgetAbstract* pWidget = m_waveformWidgets[i].m_pWidget;
                shouldRender[i] = isWidgetRendered(pWidget);
                if (shouldRender[i]) {
                    // The thread is handed over so that a widget can work out its play position
                    // for the moment of the next swap.
                    pWidget->preRender(m_vsyncThread);
                }
            }
            for (int i = 0; i < static_cast<int>(m_waveformWidgets.size()); ++i) {
                if (shouldRender[i]) {
                    m_waveformWidgets[i].m_pWidget->render();
                }
            }
        }

        // These signals lie outside the test of the type, so spinnies and tick listeners are
        // served even when the waveforms are Empty.
        emit renderSpinnies();
        emit waveformUpdateTick();

        m_frameCnt += 1.0f;
        const tarvo::Duration elapsed = m_time.elapsed();
        // Reports about once a second. 61 frames in 1016 ms give 61 * 1000 / 1016, about 60.04
        // frames per second. More than a second has passed, so the divisor is at least 1000. The
        // counter holds the rate just for the signal and then starts again at 0.
        if (elapsed.toIntegerNanos() > 1000000000) {
            m_time.restart();
            m_frameCnt = m_frameCnt * 1000.0f / static_cast<float>(elapsed.toIntegerMillis());
            // The dropped frames are a running total of the thread; unlike the rate, they do not
            // start again with each report.
            emit waveformMeasured(m_frameCnt, m_vsyncThread->droppedFrames());
            m_frameCnt = 0.0f;
        }
    }

    // This and the release below lie outside the skip test, so both also happen while widgets are
    // being replaced.
    m_pGuiTick->process();
    // Every pass has to get here, and just once. The thread waits for this release before it
    // sleeps until the swap, and without it no further signal would follow. A second release would
    // let it run ahead of a later slot that has not finished.
    m_vsyncThread->vsyncSlotFinished();
}

void WaveformWidgetFactory::swap() {
    ScopedTimer t("WaveformWidgetFactory::swap() %1waveforms",
            static_cast<int>(m_waveformWidgets.size()));
    if (!m_skipRender) {
        if (m_type != WaveformWidgetType::EmptyWaveform) {
            for (const RegisteredViewer& entry : m_waveformWidgets) {
                // Asked anew rather than remembered from render, because events handled between
                // the two slots can hide or delete a widget.
                if (!isWidgetRendered(entry.m_pWidget)) {
                    continue;
                }
                auto* pGLWidget = qobject_cast<QGLWidget*>(entry.m_pWidget->getWidget());
                // Widgets that are not a QGLWidget have no buffers to swap here and are passed
                // over.
                if (pGLWidget) {
                    pGLWidget->swapBuffers();
                }
            }
        }
        emit swapSpinnies();
    }
    // Ends the cycle: only after this release does the thread go on to the next render signal.
    m_vsyncThread->vsyncSlotFinished();
}
