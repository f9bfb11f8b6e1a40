#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <vector>

#include "analyzer/analyzerqueue.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/enginemaster.h"
#include "engine/sidechain/enginesidechain.h"
#include "library/dao/trackdao.h"
#include "library/dlgcoverartfullsize.h"
#include "library/dlgrecording.h"
#include "library/library.h"
#include "library/recordingfeature.h"
#include "library/sidebarmodel.h"
#include "library/trackcollection.h"
#include "library/trackmodel.h"
#include "recording/recordingmanager.h"
#include "soundio/audiopath.h"
#include "test/unit/goertzel.h"
#include "test/unit/rawaudiodecoder.h"
#include "test/unit/screenshot.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "test/unit/xserverskip.h"
#include "waveform/waveform.h"
#include "waveform/waveformwidgettype.h"
#include "widget/wcoverart.h"
#include "widget/wlibrarysidebar.h"
#include "widget/woverview.h"
#include "widget/wsearchlineedit.h"
#include "widget/wtracktableview.h"
#include "widget/wwaveformviewer.h"

namespace {

const QString kDeck1 = QStringLiteral("[Channel1]");
const QString kToneFile = QStringLiteral("tone-silence.flac");
const QString kNoiseFile = QStringLiteral("noise-burst.flac");

// The quadrants of the tone's cover, as tools/gen-testdata draws them: top
// left, top right, bottom left, bottom right. The noise's cover holds them
// in the reverse order.
const QList<QColor> kToneCover = {
        QColor(230, 40, 40), QColor(40, 200, 60), QColor(40, 80, 230), QColor(240, 220, 40)};

bool near(const QColor& a, const QColor& b) {
    constexpr int kTolerance = 40;
    return std::abs(a.red() - b.red()) <= kTolerance &&
            std::abs(a.green() - b.green()) <= kTolerance &&
            std::abs(a.blue() - b.blue()) <= kTolerance;
}

// Deck 1's signal colours in the project skin: its low, middle and high
// bands.
const QList<QColor> kDeck1Signal = {QColor(0xb0, 0xd8, 0xff), QColor(0x3d, 0x9b, 0xe9),
        QColor(0x1f, 0x5f, 0x9a)};

// A pixel of the drawn signal, not of the background, the axes, the beat
// lines or the play position.
bool isSignal(QRgb pixel) {
    for (const QColor& colour : kDeck1Signal) {
        if (near(QColor(pixel), colour)) {
            return true;
        }
    }
    return false;
}

// The skin's colours of deck 1's beat lines, hot cues and loop marks.
const QColor kBeatColour(0x6a, 0x73, 0x7f);
const QColor kHotCueColour(0xf0, 0xa0, 0x30);
const QColor kLoopColour(0x42, 0xc0, 0x6e);

// Whether the columns [from, to) show a pixel of the colour.
bool showsColour(const QImage& image, int from, int to, const QColor& colour) {
    for (int x = from; x < to; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (near(image.pixelColor(x, y), colour)) {
                return true;
            }
        }
    }
    return false;
}

// Whether the column of the picture holds a signal pixel.
bool columnHasSignal(const QImage& image, int x) {
    for (int y = 0; y < image.height(); ++y) {
        if (isSignal(image.pixel(x, y))) {
            return true;
        }
    }
    return false;
}

// The share of the columns [from, to) that show the signal.
double signalShare(const QImage& image, int from, int to) {
    int drawn = 0;
    for (int x = from; x < to; ++x) {
        if (columnHasSignal(image, x)) {
            ++drawn;
        }
    }
    return to > from ? double(drawn) / (to - from) : 0.0;
}

// The colours at the centres of the quadrants of a picture shown in rect.
QList<QColor> quadrants(const QImage& image, const QRect& rect) {
    QList<QColor> colours;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            colours.append(image.pixelColor(rect.x() + rect.width() * (1 + 2 * column) / 4,
                    rect.y() + rect.height() * (1 + 2 * row) / 4));
        }
    }
    return colours;
}

bool showsCover(const QList<QColor>& shown, const QList<QColor>& cover) {
    for (int i = 0; i < cover.size(); ++i) {
        if (!near(shown.at(i), cover.at(i))) {
            return false;
        }
    }
    return true;
}

// The main window with the project skin, as a user sees it on the X
// server fixture: a library folder of the project's tone and noise tracks
// (tags and covers, tools/gen-testdata), scanned as a new user would.
class TarvoMainWindowLibraryGLTest : public TarvoMainWindowFixture {
  protected:
    void SetUp() override {
        TARVO_SKIP_WITHOUT_X_SERVER();
        ASSERT_TRUE(m_music.isValid());
        const QDir source(QStringLiteral("src/test/window-test-data"));
        for (const QString& name : {kToneFile, kNoiseFile}) {
            ASSERT_TRUE(QFile::copy(source.filePath(name), m_music.filePath(name))) << name.toStdString();
        }
        m_recordings = testDataDir().filePath(QStringLiteral("recordings"));
        ASSERT_TRUE(QDir().mkpath(m_recordings));
        config()->setValue(ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Directory")),
                m_recordings);
        config()->setValue(ConfigKey(QStringLiteral("[Recording]"), QStringLiteral("Encoding")),
                QStringLiteral("WAV"));
    }

    QString musicFile(const QString& name) const {
        return QFileInfo(m_music.filePath(name)).canonicalFilePath();
    }

    TarvoMainWindow* showWindow() {
        TarvoMainWindow* pWindow = makeWindow();
        pWindow->resize(1366, 768);
        pWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pWindow));
        // Typing goes where the focus is.
        pWindow->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pWindow));
        settle(5);
        return pWindow;
    }

    // The folder goes into the library and is scanned.
    bool scanMusic() {
        Library* pLibrary = m_pWindow->library();
        QSignalSpy finished(pLibrary, &Library::scanFinished);
        pLibrary->slotRequestAddDir(m_music.path());
        pLibrary->scan();
        return finished.count() > 0 || finished.wait(30000);
    }

    // Stereo frames of one engine buffer.
    static constexpr int kFramesPerBuffer = 512;

    // Runs the engine and the events, one buffer at a time.
    void settle(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            m_pWindow->engineMaster()->process(2 * kFramesPerBuffer);
            m_framesProcessed += kFramesPerBuffer;
            QTest::qWait(10);
        }
    }

    template<typename Condition>
    bool settleUntil(Condition condition, int timeoutMillis) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMillis) {
                return false;
            }
            settle(1);
        }
        return true;
    }

    // What the screen shows of the widget.
    QImage shot(QWidget* pWidget) const {
        QWidget* pTop = pWidget->window();
        const QPoint origin = pWidget->mapTo(pTop, QPoint(0, 0));
        return QGuiApplication::primaryScreen()
                ->grabWindow(pTop->winId(), origin.x(), origin.y(), pWidget->width(),
                        pWidget->height())
                .toImage();
    }

    // Deck 1's widget of that kind and name: the leftmost one.
    template<typename T>
    T* deck1Widget(const QString& objectName) const {
        T* pFound = nullptr;
        for (T* pWidget : m_pWindow->findChildren<T*>(objectName)) {
            if (!pFound ||
                    pWidget->mapTo(m_pWindow.get(), QPoint(0, 0)).x() <
                            pFound->mapTo(m_pWindow.get(), QPoint(0, 0)).x()) {
                pFound = pWidget;
            }
        }
        return pFound;
    }

    WTrackTableView* trackTable() const {
        for (WTrackTableView* pView : m_pWindow->findChildren<WTrackTableView*>()) {
            if (pView->isVisible()) {
                return pView;
            }
        }
        return nullptr;
    }

    static TrackModel* trackModel(WTrackTableView* pView) {
        return pView ? dynamic_cast<TrackModel*>(pView->model()) : nullptr;
    }

    // The window with the scanned folder: the shown track table once it
    // lists both tracks, null when it does not.
    WTrackTableView* showScannedLibrary() {
        showWindow();
        if (!scanMusic()) {
            return nullptr;
        }
        WTrackTableView* pTable = nullptr;
        const bool listed = settleUntil(
                [&] {
                    pTable = trackTable();
                    return trackModel(pTable) && pTable->model()->rowCount() == 2;
                },
                10000);
        return listed ? pTable : nullptr;
    }

    TrackPointer libraryTrack(const QString& name) const {
        return m_pWindow->library()->trackCollection()->getTrackDAO().getOrAddTrack(
                musicFile(name), true, nullptr);
    }

    QTemporaryDir m_music;
    QString m_recordings;
    qint64 m_framesProcessed = 0;
};

TEST_F(TarvoMainWindowLibraryGLTest, SearchBoxShowsItsHintAndNarrowsTheTableAsTyped) {
    WTrackTableView* pTable = showScannedLibrary();
    ASSERT_NE(nullptr, pTable);
    WSearchLineEdit* pSearch = m_pWindow->findChild<WSearchLineEdit*>();
    ASSERT_NE(nullptr, pSearch);
    // The box of the first start: usable, showing its hint.
    EXPECT_TRUE(pSearch->isEnabled());
    EXPECT_EQ(QStringLiteral("Search..."), pSearch->text());
    saveScreenshot(shot(m_pWindow.get()), QStringLiteral("window-library-1-scanned"));

    QTest::mouseClick(pSearch, Qt::LeftButton);
    EXPECT_TRUE(pSearch->text().isEmpty());
    QTest::keyClicks(pSearch, QStringLiteral("noise"));
    ASSERT_TRUE(settleUntil([&] { return pTable->model()->rowCount() == 1; }, 10000));
    TrackModel* pModel = trackModel(pTable);
    EXPECT_EQ(QStringLiteral("Noise Burst"),
            pModel->getTrack(pTable->model()->index(0, 0))->getTitle());
    saveScreenshot(shot(m_pWindow.get()), QStringLiteral("window-library-2-searched"));

    // Another word, and the table follows.
    pSearch->selectAll();
    QTest::keyClicks(pSearch, QStringLiteral("tone"));
    ASSERT_TRUE(settleUntil(
            [&] {
                return pTable->model()->rowCount() == 1 &&
                        pModel->getTrack(pTable->model()->index(0, 0))->getTitle() ==
                        QStringLiteral("Tone Then Silence");
            },
            10000));

    // Emptied, the box gives the whole table back.
    pSearch->selectAll();
    QTest::keyClick(pSearch, Qt::Key_Backspace);
    EXPECT_TRUE(settleUntil([&] { return pTable->model()->rowCount() == 2; }, 10000));
}

TEST_F(TarvoMainWindowLibraryGLTest, LoadedTrackIsAnalysedAndItsWaveformComesBackFromTheStore) {
    // The displays that draw in the skin's signal colours of the deck.
    config()->setValue(ConfigKey(QStringLiteral("[Waveform]"), QStringLiteral("WaveformType")),
            static_cast<int>(WaveformWidgetType::GLFilteredWaveform));
    config()->setValue(
            ConfigKey(QStringLiteral("[Waveform]"), QStringLiteral("WaveformOverviewType")), 0);

    // Session 1: the first load analyses; the waveform grows from empty.
    showWindow();
    ASSERT_TRUE(scanMusic());
    ASSERT_NE(nullptr, m_pWindow->analyzerQueue());
    std::atomic<int> firstCompletion{-2};
    std::atomic<int> fullSize{-2};
    // Called where the waveform is set: on the analysis thread.
    const auto watch = [&](const TrackPointer& pTrack) {
        Track* pRaw = pTrack.get();
        return QObject::connect(
                pRaw,
                &Track::waveformUpdated,
                pRaw,
                [&, pRaw] {
                    const ConstWaveformPointer pWaveform = pRaw->getWaveform();
                    int unseen = -2;
                    if (pWaveform &&
                            firstCompletion.compare_exchange_strong(
                                    unseen, pWaveform->getCompletion())) {
                        fullSize = pWaveform->getDataSize();
                    }
                },
                Qt::DirectConnection);
    };
    {
        TrackPointer pTrack = libraryTrack(kToneFile);
        ASSERT_TRUE(pTrack);
        const QMetaObject::Connection watching = watch(pTrack);
        m_pWindow->playerManager()->slotLoadTrackToPlayer(pTrack, kDeck1, false);
        ASSERT_TRUE(waitForTrack(kDeck1, musicFile(kToneFile)));
        ASSERT_TRUE(settleUntil([&] { return pTrack->getAnalyzerProgress() == 1000; }, 120000));
        QObject::disconnect(watching);
        ASSERT_GT(fullSize.load(), 0);
        EXPECT_LT(firstCompletion.load(), fullSize.load());
        const ConstWaveformPointer pWaveform = pTrack->getWaveform();
        ASSERT_TRUE(pWaveform);
        EXPECT_EQ(pWaveform->getDataSize(), pWaveform->getCompletion());
    }

    // The overview: the whole track, loud in its first half, silent after.
    WOverview* pOverview = deck1Widget<WOverview>(QStringLiteral("Overview"));
    ASSERT_NE(nullptr, pOverview);
    const int width = pOverview->width();
    const int margin = width / 20;
    QImage overview;
    const bool overviewDrawn = settleUntil(
            [&] {
                overview = shot(pOverview);
                return signalShare(overview, margin, width / 2 - margin) > 0.9;
            },
            10000);
    saveScreenshot(overview, QStringLiteral("window-waveform-1-overview"));
    ASSERT_TRUE(overviewDrawn);
    EXPECT_EQ(0.0, signalShare(overview, width / 2 + margin, width - margin));

    // The main waveform at the middle of the track: the loud past left of
    // the play position, the silent rest right of it.
    WWaveformViewer* pViewer = deck1Widget<WWaveformViewer>(QStringLiteral("Waveform"));
    ASSERT_NE(nullptr, pViewer);
    // A seek to the middle, asked again until the deck is there: right
    // after its analysis the deck can still go back to its cue point.
    ControlProxy position(kDeck1, QStringLiteral("playposition"));
    ASSERT_TRUE(settleUntil(
            [&] {
                const double elapsed =
                        ControlObject::get(ConfigKey(kDeck1, QStringLiteral("time_elapsed")));
                if (std::abs(elapsed - 10.0) < 0.05) {
                    return true;
                }
                position.set(0.5);
                return false;
            },
            10000));
    const int viewWidth = pViewer->width();
    const int viewMargin = viewWidth / 20;
    // Until the display has followed the seek: drawn before the play
    // position, nothing after it.
    QImage waveform;
    const bool waveformDrawn = settleUntil(
            [&] {
                waveform = shot(pViewer);
                return signalShare(waveform, 0, viewWidth / 2 - viewMargin) > 0.9 &&
                        signalShare(waveform, viewWidth / 2 + viewMargin, viewWidth) == 0.0;
            },
            10000);
    saveScreenshot(waveform, QStringLiteral("window-waveform-2-main"));
    ASSERT_TRUE(waveformDrawn);
    // The beat lines of the track's 120 BPM cross the silent half too.
    EXPECT_TRUE(showsColour(waveform, viewWidth / 2 + viewMargin, viewWidth, kBeatColour));

    // A hot cue half a second ahead and a loop after it: their marks.
    constexpr double kSamplesPerSecond = 2 * 22050;
    ControlProxy(kDeck1, QStringLiteral("hotcue_1_position")).set(10.5 * kSamplesPerSecond);
    ControlProxy(kDeck1, QStringLiteral("loop_start_position")).set(11.0 * kSamplesPerSecond);
    ControlProxy(kDeck1, QStringLiteral("loop_end_position")).set(11.5 * kSamplesPerSecond);
    EXPECT_TRUE(settleUntil(
            [&] {
                waveform = shot(pViewer);
                return showsColour(waveform, viewWidth / 2, viewWidth, kHotCueColour) &&
                        showsColour(waveform, viewWidth / 2, viewWidth, kLoopColour);
            },
            10000));
    saveScreenshot(waveform, QStringLiteral("window-waveform-3-marks"));
    saveScreenshot(shot(m_pWindow.get()), QStringLiteral("window-waveform-4-window"));

    // Session 2: the same track again, its waveform whole from the start.
    m_pWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    firstCompletion = -2;
    fullSize = -2;
    showWindow();
    TrackPointer pTrack = libraryTrack(kToneFile);
    ASSERT_TRUE(pTrack);
    EXPECT_FALSE(pTrack->getWaveform());
    const QMetaObject::Connection watching = watch(pTrack);
    m_pWindow->playerManager()->slotLoadTrackToPlayer(pTrack, kDeck1, false);
    ASSERT_TRUE(waitForTrack(kDeck1, musicFile(kToneFile)));
    ASSERT_TRUE(settleUntil([&] { return fullSize.load() > 0; }, 30000));
    QObject::disconnect(watching);
    EXPECT_EQ(fullSize.load(), firstCompletion.load());
    pOverview = deck1Widget<WOverview>(QStringLiteral("Overview"));
    ASSERT_NE(nullptr, pOverview);
    EXPECT_TRUE(settleUntil(
            [&] {
                overview = shot(pOverview);
                return signalShare(overview, margin, width / 2 - margin) > 0.9;
            },
            10000));
    EXPECT_EQ(0.0, signalShare(overview, width / 2 + margin, width - margin));
}

TEST_F(TarvoMainWindowLibraryGLTest, CoversShowInTheTableOnTheDeckAndFullSize) {
    WTrackTableView* pTable = showScannedLibrary();
    ASSERT_NE(nullptr, pTable);
    TrackModel* pModel = trackModel(pTable);
    const int coverColumn = pModel->fieldIndex(QStringLiteral("coverart"));
    ASSERT_GE(coverColumn, 0);
    ASSERT_FALSE(pTable->isColumnHidden(coverColumn));
    pTable->scrollTo(pTable->model()->index(0, coverColumn));

    // Each row's cover cell shows the top of its own picture: the first two
    // quadrants side by side.
    const auto cellShowsCover = [&](int row) {
        const QString title = pModel->getTrack(pTable->model()->index(row, 0))->getTitle();
        const QList<QColor> cover = title == QStringLiteral("Noise Burst")
                ? QList<QColor>{kToneCover[3], kToneCover[2]}
                : QList<QColor>{kToneCover[0], kToneCover[1]};
        const QRect cell = pTable->visualRect(pTable->model()->index(row, coverColumn));
        const QImage image = shot(pTable->viewport());
        const int y = cell.y() + cell.height() / 2;
        return near(image.pixelColor(cell.x() + cell.width() / 4, y), cover[0]) &&
                near(image.pixelColor(cell.x() + 3 * cell.width() / 4, y), cover[1]);
    };
    EXPECT_TRUE(settleUntil([&] { return cellShowsCover(0) && cellShowsCover(1); }, 10000));
    saveScreenshot(shot(m_pWindow.get()), QStringLiteral("window-covers-1-library"));

    // The deck's cover.
    m_pWindow->playerManager()->slotLoadToDeck(musicFile(kToneFile), 1);
    ASSERT_TRUE(waitForTrack(kDeck1, musicFile(kToneFile)));
    WCoverArt* pCover = deck1Widget<WCoverArt>(QStringLiteral("DeckCover"));
    ASSERT_NE(nullptr, pCover);
    EXPECT_TRUE(settleUntil(
            [&] { return showsCover(quadrants(shot(pCover), pCover->rect()), kToneCover); },
            10000));
    saveScreenshot(shot(pCover), QStringLiteral("window-covers-2-deck"));

    // A click shows it full size.
    QTest::mouseClick(pCover, Qt::LeftButton);
    DlgCoverArtFullSize* pFull = pCover->findChild<DlgCoverArtFullSize*>();
    ASSERT_NE(nullptr, pFull);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pFull));
    EXPECT_TRUE(settleUntil(
            [&] {
                const QPixmap shown = pFull->coverArt->pixmap(Qt::ReturnByValue);
                if (shown.isNull()) {
                    return false;
                }
                const QSize size = shown.size() / shown.devicePixelRatioF();
                const QRect label(pFull->coverArt->mapTo(pFull, QPoint(0, 0)),
                        pFull->coverArt->size());
                QRect picture(QPoint(0, 0), size);
                picture.moveCenter(label.center());
                return showsCover(quadrants(shot(pFull), picture), kToneCover);
            },
            10000));
    saveScreenshot(shot(pFull), QStringLiteral("window-covers-3-full-size"));
}

TEST_F(TarvoMainWindowLibraryGLTest, RecordingPaneRecordsAPlayingDeck) {
    showWindow();
    // The pane from its sidebar entry.
    Library* pLibrary = m_pWindow->library();
    RecordingFeature* pFeature = pLibrary->recordingFeature();
    ASSERT_NE(nullptr, pFeature);
    WLibrarySidebar* pSidebar = m_pWindow->findChild<WLibrarySidebar*>();
    ASSERT_NE(nullptr, pSidebar);
    QModelIndex entry;
    for (int row = 0; row < pSidebar->model()->rowCount(); ++row) {
        const QModelIndex index = pSidebar->model()->index(row, 0);
        if (index.data().toString() == QStringLiteral("Recordings")) {
            entry = index;
        }
    }
    ASSERT_TRUE(entry.isValid());
    pSidebar->scrollTo(entry);
    QTest::mouseClick(pSidebar->viewport(), Qt::LeftButton, Qt::NoModifier,
            pSidebar->visualRect(entry).center());
    DlgRecording* pPane = pFeature->recordingView();
    ASSERT_NE(nullptr, pPane);
    ASSERT_TRUE(settleUntil([&] { return pPane->isVisible(); }, 5000));

    // The main output is on, as when the sound manager opens its device;
    // the test runs the engine in its place.
    m_pWindow->engineMaster()->onOutputConnected(AudioOutput(AudioPath::MASTER, 0, 2));

    // A tone on deck 1, playing.
    const QString location =
            QFileInfo(QStringLiteral("src/test/sine-30.wav")).absoluteFilePath();
    m_pWindow->playerManager()->slotLoadToDeck(location, 1);
    ASSERT_TRUE(waitForTrack(kDeck1, location));
    ControlObject::set(ConfigKey(kDeck1, QStringLiteral("play")), 1.0);
    settle(10);

    RecordingManager* pManager = m_pWindow->recordingManager();
    const qint64 framesBefore = m_framesProcessed;
    QTest::mouseClick(pPane->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return pManager->isRecordingActive(); }, 5000));
    const QString file = pManager->recordingLocation();
    saveScreenshot(shot(m_pWindow.get()), QStringLiteral("window-recording-1-running"));
    // Two seconds of the deck.
    constexpr int kRate = 44100;
    for (int frames = 0; frames < 2 * kRate; frames += kFramesPerBuffer) {
        settle(1);
    }
    QTest::mouseClick(pPane->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(settleUntil([&] { return !pManager->isRecordingActive(); }, 5000));
    const qint64 framesWhileOn = m_framesProcessed - framesBefore;
    // The recorder closes the file on its own thread.
    std::vector<CSAMPLE> samples;
    rawaudiodecoder::Result decoded;
    ASSERT_TRUE(settleUntil(
            [&] {
                samples.clear();
                decoded = rawaudiodecoder::decode(
                        rawaudiodecoder::Format::SndFile, file, &samples);
                return decoded.frameCount >= 2 * kRate;
            },
            10000))
            << file.toStdString() << " " << decoded.frameCount;
    EXPECT_EQ(2, decoded.channelCount);
    // Not more than the engine played from the first click to the end of
    // the recording, with what the side chain still held from before, and
    // the deck's tone: 440 Hz on the left, 660 Hz on the right.
    EXPECT_LE(decoded.frameCount, framesWhileOn + EngineSideChain::kFifoSize / 2);
    const std::size_t frames = 2 * kRate;
    const std::vector<CSAMPLE> right(samples.begin() + 1, samples.end());
    EXPECT_GT(leftChannelPower(samples, frames, 440.0, kRate),
            100 * leftChannelPower(samples, frames, 660.0, kRate));
    EXPECT_GT(leftChannelPower(right, frames, 660.0, kRate),
            100 * leftChannelPower(right, frames, 440.0, kRate));
    EXPECT_GT(leftChannelPower(samples, frames, 440.0, kRate), 1e3);
}

} // namespace
