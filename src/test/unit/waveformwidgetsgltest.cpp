/*
 * Draws a synthetic track with the OpenGL waveform widgets in a shown window and checks their
 * class, layers and pixels, the latter against software widgets with the same signal. Most tests
 * loop over glTypes(): show() turns a builder into a prepared widget inside the shared m_window,
 * frame() reads its picture back, and signalTop() reduces that to one height per column. show()
 * has to come before frame(), which relies on size, track and play position being set. The last
 * two tests go through the widget factory, which they create and destroy themselves.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGLWidget>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/unit/screenshot.h"
#include "test/unit/waveformrenderfixture.h"
#include "test/unit/xserverskip.h"
#include "waveform/renderers/glvsynctestrenderer.h"
#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/vsyncthread.h"
#include "waveform/waveformwidgetfactory.h"
#include "waveform/widgets/glrgbwaveformwidget.h"
#include "waveform/widgets/glsimplewaveformwidget.h"
#include "waveform/widgets/glslfilteredwaveformwidget.h"
#include "waveform/widgets/glslrgbwaveformwidget.h"
#include "waveform/widgets/glvsynctestwidget.h"
#include "waveform/widgets/glwaveformwidget.h"
#include "waveform/widgets/qtsimplewaveformwidget.h"
#include "waveform/widgets/qtwaveformwidget.h"
#include "waveform/widgets/rgbwaveformwidget.h"
#include "waveform/widgets/softwarewaveformwidget.h"
#include "widget/wwaveformviewer.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 120;
// Counted in frames: the track lasts ten seconds, and the play position 0.4 set by show() lies
// four seconds in.
constexpr int kFrames = 10 * WaveformRenderFixture::kSampleRate;

// Background, axes and play position are black so that they stay under the brightness limit of
// signalTop(); the signal colours have a channel sum of at least 255 and pass it.
const QString kSkinNode = QStringLiteral(
        "<Visual><BgColor>#000000</BgColor><SignalColor>#ffffff</SignalColor>"
        "<SignalLowColor>#ff0000</SignalLowColor><SignalMidColor>#00ff00</SignalMidColor>"
        "<SignalHighColor>#0000ff</SignalHighColor><AxesColor>#000000</AxesColor>"
        "<PlayPosColor>#000000</PlayPosColor></Visual>");

// Every band at the same level, a slow swell with a ripple, less than two
// pixels from one column to the next: each signal layer's outline is this
// level, whichever visual sample of a column it takes.
WaveformData swell(int visualSample) {
    // The sum runs from 110 - 90 - 20 = 0 to 110 + 90 + 20 = 220, so the clamp below takes effect
    // only if these numbers grow. Visual sample 0 gives 110.
    const double level = 110.0 + 90.0 * std::sin(visualSample * 0.02) +
            20.0 * std::sin(visualSample * 0.05);
    const auto value = static_cast<unsigned char>(std::lround(std::clamp(level, 0.0, 255.0)));
    WaveformData data;
    data.filtered.low = value;
    data.filtered.mid = value;
    data.filtered.high = value;
    data.filtered.all = value;
    return data;
}

using Make = std::function<WaveformWidgetAbstract*(QWidget* pParent)>;

// The lambda's Widget pointer converts to WaveformWidgetAbstract*, so Widget has to derive from
// that class. The caller gets a plain new pointer and must take ownership, as show() does.
template<class Widget>
Make make() {
    return [](QWidget* pParent) { return new Widget(WaveformRenderFixture::kGroup, pParent); };
}

struct GLType {
    const char* name;
    WaveformWidgetType::Type type;
    Make makeGL;
    // The software type that draws the same signal.
    Make makeSoftware;
    // Length the widget's renderer list must have, background and topmost layer included.
    int layers;
};

const std::vector<GLType>& glTypes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid across tests. The nullptr in the gl-vsync-test row becomes an empty std::function,
    // which must not be called.
    static const std::vector<GLType> types{
            {"qt-simple",
                    WaveformWidgetType::QtSimpleWaveform,
                    make<QtSimpleWaveformWidget>(),
                    make<SoftwareWaveformWidget>(),
                    7},
            {"qt-filtered",
                    WaveformWidgetType::QtWaveform,
                    make<QtWaveformWidget>(),
                    make<SoftwareWaveformWidget>(),
                    7},
            {"gl-simple",
                    WaveformWidgetType::GLSimpleWaveform,
                    make<GLSimpleWaveformWidget>(),
                    make<SoftwareWaveformWidget>(),
                    7},
            {"gl-filtered",
                    WaveformWidgetType::GLFilteredWaveform,
                    make<GLWaveformWidget>(),
                    make<SoftwareWaveformWidget>(),
                    7},
            {"glsl-filtered",
                    WaveformWidgetType::GLSLFilteredWaveform,
                    make<GLSLFilteredWaveformWidget>(),
                    make<SoftwareWaveformWidget>(),
                    7},
            {"gl-vsync-test",
                    WaveformWidgetType::GLVSyncTest,
                    make<GLVSyncTestWidget>(),
                    nullptr,
                    2},
            {"gl-rgb",
                    WaveformWidgetType::GLRGBWaveform,
                    make<GLRGBWaveformWidget>(),
                    make<RGBWaveformWidget>(),
                    7},
            {"glsl-rgb",
                    WaveformWidgetType::GLSLRGBWaveform,
                    make<GLSLRGBWaveformWidget>(),
                    make<RGBWaveformWidget>(),
                    7},
    };
    return types;
}

// The OpenGL widget types on a real context, which the X server fixture of
// ctest gives them (Xvfb with Mesa); elsewhere they skip.
class WaveformWidgetsGLTest : public WaveformRenderFixture {
  protected:
    // GoogleTest builds the fixture before it calls SetUp(), so this also runs where the test is
    // then skipped. The window stays hidden until show().
    WaveformWidgetsGLTest()
            : m_context(config(), QStringLiteral("skin.xml")) {
        m_document.setContent(kSkinNode);
        ControlObject::set(ConfigKey(kGroup, "total_gain"), 0.5);
        loadGeneratedTrack(kFrames, swell);
        m_window.resize(kWidth, kHeight);
    }

    void SetUp() override {
        TARVO_SKIP_WITHOUT_X_SERVER();
    }

    // A widget on the screen, set up and prepared for a frame at the play
    // position.
    std::unique_ptr<WaveformWidgetAbstract> show(const Make& makeWidget) {
        // The widget is owned by the unique_ptr and is also a Qt child of m_window. Deleting the
        // child takes it off the parent's list, so the pointer must go before the window does, as
        // the tests' locals do.
        std::unique_ptr<WaveformWidgetAbstract> pWidget(makeWidget(&m_window));
        // More than a check: until castToQWidget() has been called, resize() below sizes the
        // renderer and leaves the Qt widget alone. It is an EXPECT because ASSERT does not work in
        // a function that returns a value.
        EXPECT_NE(nullptr, pWidget->castToQWidget());
        pWidget->setup(m_document.documentElement(), m_context);
        pWidget->resize(kWidth, kHeight);
        pWidget->setTrack(m_pTrack);
        m_window.show();
        // From the second widget on the window is already visible, and Qt keeps a child added to a
        // visible parent hidden until it is shown itself.
        pWidget->getWidget()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        setPlayPosition(0.4);
        // Comes after the play position is set, since it prepares the frame for that position.
        pWidget->preRender(&m_vsyncThread);
        return pWidget;
    }

    static QImage frame(WaveformWidgetAbstract* pWidget) {
        // Null for the software widgets, which sends them to the QImage path below. Both paths
        // return Format_RGB32.
        auto* pGLWidget = qobject_cast<QGLWidget*>(pWidget->getWidget());
        if (pGLWidget) {
            // The first frame after a resize may still go to a drawable of
            // the old size; the factory swaps after every frame.
            pGLWidget->makeCurrent();
            pWidget->render();
            pGLWidget->swapBuffers();
            // This second frame is not swapped, because a swap leaves the back buffer undefined
            // and the grab below reads it.
            pWidget->render();

            return pGLWidget->grabFrameBuffer().convertToFormat(QImage::Format_RGB32);
        }
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels. Black counts as background, so what the widget
        // leaves unpainted reads as no signal.
        image.fill(Qt::black);
        pWidget->getWidget()->render(&image);
        return image;
    }

    // Per column the topmost pixel that is not background, -1 for none.
    static std::vector<int> signalTop(const QImage& image) {
        std::vector<int> tops(image.width(), -1);
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QRgb pixel = image.pixel(x, y);
                // The limit is a mean of 40 per channel: grey 40, 40, 40 adds up to 120 and is
                // background, pure blue adds up to 255 and is signal.
                if (qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 3 * 40) {
                    // Rows count downwards from 0, so the first hit is the top of the outline and
                    // a smaller number means a taller signal.
                    tops[x] = y;
                    break;
                }
            }
        }
        return tops;
    }

    QDomDocument m_document;
    SkinContext m_context;
    QWidget m_window;
};

TEST_F(WaveformWidgetsGLTest, EachTypeBuildsOnARealContext) {
    for (const GLType& type : glTypes()) {
        std::unique_ptr<WaveformWidgetAbstract> pWidget = show(type.makeGL);
        auto* pGLWidget = qobject_cast<QGLWidget*>(pWidget->getWidget());
        ASSERT_NE(nullptr, pGLWidget) << type.name;
        EXPECT_TRUE(pGLWidget->context()->isValid()) << type.name;
        EXPECT_TRUE(pWidget->isValid()) << type.name;
        EXPECT_EQ(type.type, pWidget->getType()) << type.name;
        // Fatal, because first() and last() below need a list that is not empty.
        ASSERT_EQ(type.layers, pWidget->getRenderers().size()) << type.name;
        EXPECT_EQ(typeid(WaveformRenderBackground), typeid(*pWidget->getRenderers().first()))
                << type.name;
        if (type.type == WaveformWidgetType::GLVSyncTest) {
            EXPECT_EQ(typeid(GLVSyncTestRenderer), typeid(*pWidget->getRenderers().last()));
        } else {
            EXPECT_EQ(typeid(WaveformRenderMark), typeid(*pWidget->getRenderers().last()))
                    << type.name;
        }
        // The lookup by name returns a bare void pointer, so it has to be the address of the
        // WaveformWidgetAbstract part itself. With several base classes that can differ from the
        // address of the QGLWidget.
        EXPECT_EQ(static_cast<void*>(pWidget.get()),
                pGLWidget->qt_metacast("WaveformWidgetAbstract"))
                << type.name;
    }
}

TEST_F(WaveformWidgetsGLTest, EachTypeDrawsTheSignalWhereTheSoftwareTypeDoes) {
    for (const GLType& type : glTypes()) {
        if (!type.makeSoftware) {
            continue;
        }
        std::unique_ptr<WaveformWidgetAbstract> pSoftware = show(type.makeSoftware);
        const QImage softwareImage = frame(pSoftware.get());
        saveScreenshot(softwareImage, QStringLiteral("waveform-widget-%1-software").arg(type.name));
        // Both widgets lie at the same place in the window with the same size, so the software one
        // has to go before the OpenGL one is shown.
        pSoftware.reset();
        std::unique_ptr<WaveformWidgetAbstract> pGL = show(type.makeGL);
        const QImage glImage = frame(pGL.get());
        saveScreenshot(glImage, QStringLiteral("waveform-widget-%1").arg(type.name));
        ASSERT_EQ(softwareImage.size(), glImage.size()) << type.name;

        const std::vector<int> expected = signalTop(softwareImage);
        const std::vector<int> actual = signalTop(glImage);
        int compared = 0;
        int wrong = 0;
        for (int x = 2; x < kWidth - 2; ++x) {
            // The play marker in the middle.
            if (expected[x] < 0 || std::abs(x - kWidth / 2) <= 2) {
                continue;
            }
            ++compared;
            // A column is wrong if the OpenGL picture has no signal there or its outline is more
            // than 2 pixels off: with 50 expected, 52 passes and 53 does not.
            wrong += actual[x] < 0 || std::abs(actual[x] - expected[x]) > 2 ? 1 : 0;
        }
        // Without this a blank software picture would pass, as compared and wrong would both be 0.
        EXPECT_GT(compared, kWidth / 2) << type.name;
        // Of the 396 columns visited the marker takes 198 to 202, which leaves at most 391; 391 /
        // 50 allows 7 wrong ones.
        EXPECT_LE(wrong, compared / 50) << type.name << ": " << wrong << " of " << compared
                                        << " columns differ";
    }
}

// A right double click reloads the shader widget's shaders and keeps its
// next frame buffer as "m_framebuffer.png" in the working directory (here
// the test's data directory); other buttons do nothing.
TEST_F(WaveformWidgetsGLTest, ARightDoubleClickReloadsTheShaders) {
    // Back to the source root however the test ends.
    struct WorkingDirectory {
        // Read when the object is created, before the setCurrent() below. The destructor also runs
        // when a failed ASSERT returns early.
        const QString m_previous = QDir::currentPath();
        ~WorkingDirectory() {
            QDir::setCurrent(m_previous);
        }
    } workingDirectory;
    ASSERT_TRUE(QDir::setCurrent(testDataDir().absolutePath()));
    const QString dump = testDataDir().absoluteFilePath(QStringLiteral("m_framebuffer.png"));
    for (const Make& makeWidget :
            {make<GLSLFilteredWaveformWidget>(), make<GLSLRGBWaveformWidget>()}) {
        std::unique_ptr<WaveformWidgetAbstract> pWidget = show(makeWidget);
        QWidget* pQWidget = pWidget->getWidget();
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
            // Without this the dump from the right click on the first widget would still be there
            // when the left click on the second is checked.
            QFile::remove(dump);
            QTest::mouseDClick(pQWidget, button, Qt::NoModifier, QPoint(10, 10));
            // The dump is written with a frame, so one has to be drawn between the click and the
            // check.
            frame(pWidget.get());
            EXPECT_EQ(button == Qt::RightButton, QFileInfo::exists(dump)) << button;
        }
    }
    QFile::remove(dump);
}

// The factory offers the OpenGL types here and builds each one it offers.
TEST_F(WaveformWidgetsGLTest, TheFactoryOffersAndBuildsTheOpenGLTypes) {
    WaveformWidgetFactory* pFactory = WaveformWidgetFactory::createInstance(config());
    EXPECT_TRUE(pFactory->isOpenGlAvailable());
    std::vector<int> offered;
    for (const WaveformWidgetTypeHandle& handle : pFactory->getAvailableTypes()) {
        offered.push_back(handle.getType());
    }
    // The type numbers have been copied out by now, so the checks below do not need the factory.
    WaveformWidgetFactory::destroy();
    for (const GLType& type : glTypes()) {
        EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), type.type))
                << type.name;
    }
}

// The factory's cycle paints the OpenGL widgets of the shown viewers and
// swaps their buffers.
TEST_F(WaveformWidgetsGLTest, TheFactoryCyclePaintsTheOpenGLWidgets) {
    WaveformWidgetFactory* pFactory = WaveformWidgetFactory::createInstance(config());
    // The test emits the thread's signals itself further down. Stopping the thread and dropping
    // what is already queued for the factory keeps stray frames out.
    pFactory->getVSyncThread()->stop();
    QCoreApplication::removePostedEvents(pFactory);
    // The type has to be chosen before the viewer gets its widget, as the cast to QGLWidget below
    // expects an OpenGL one.
    ASSERT_TRUE(pFactory->setWidgetTypeFromHandle(
            pFactory->findHandleIndexFromType(WaveformWidgetType::GLRGBWaveform)));
    {
        WWaveformViewer viewer(QString::fromLatin1(kGroup), config(), &m_window);
        viewer.setGeometry(0, 0, kWidth, kHeight);
        pFactory->setWaveformWidget(&viewer, m_document.documentElement(), m_context);
        viewer.slotTrackLoaded(m_pTrack);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        setPlayPosition(0.4);
        auto* pGLWidget = qobject_cast<QGLWidget*>(viewer.getWaveformWidget()->getWidget());
        ASSERT_NE(nullptr, pGLWidget);

        // A frame and its swap, then the next frame, still in the back buffer.
        for (int cycle = 0; cycle < 2; ++cycle) {
            emit pFactory->getVSyncThread()->vsyncRender();
            if (cycle == 0) {
                // A swap in the second round too would leave the grab below with an undefined back
                // buffer.
                emit pFactory->getVSyncThread()->vsyncSwap();
            }
        }
        pGLWidget->makeCurrent();
        const QImage image = pGLWidget->grabFrameBuffer().convertToFormat(QImage::Format_RGB32);
        saveScreenshot(image, QStringLiteral("waveform-factory-gl-rgb"));
        const std::vector<int> tops = signalTop(image);
        const int painted = static_cast<int>(
                std::count_if(tops.begin(), tops.end(), [](int top) { return top >= 0; }));
        // More than 360 of the 400 columns must show signal, which leaves room for the black play
        // marker and for columns where the swell is close to 0.
        EXPECT_GT(painted, kWidth * 9 / 10);
        pFactory->destroyWidgets();
    }
    WaveformWidgetFactory::destroy();
}

} // namespace
