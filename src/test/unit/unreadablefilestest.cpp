#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>
#include <memory>

#include "control/controlobject.h"
#include "dialog/rateus.h"
#include "library/library.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "sources/soundsourceproxy.h"
#include "test/unit/eventwait.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/scanlibrary.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "util/errordialoghandler.h"
#include "util/versioninfo.h"
#include "widget/draganddrophelper.h"
#include "widget/trackdroptarget.h"

namespace {

// A hang guard only.
constexpr int kWaitMs = 20000;

// A box the user sees: its title, text and further text.
struct Box {
    QString title;
    QString text;
    QString infoText;
};

// Error boxes on, as in the program, for one test; every box left open
// is closed at its end.
class ShownBoxes {
  public:
    ShownBoxes()
            : m_previousName(QThread::currentThread()->objectName()) {
        QThread::currentThread()->setObjectName(QStringLiteral("Main"));
        ErrorDialogHandler::setEnabled(true);
    }
    ~ShownBoxes() {
        closeAll();
        ErrorDialogHandler::setEnabled(false);
        QThread::currentThread()->setObjectName(m_previousName);
    }

    static QList<QMessageBox*> visible() {
        QList<QMessageBox*> boxes;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            if (pBox && pBox->isVisible()) {
                boxes.append(pBox);
            }
        }
        return boxes;
    }

    // Runs the events until a box with the title is shown, and reads it;
    // a box with an empty title when none came.
    static Box waitFor(const QString& title, const std::function<void()>& tick = nullptr) {
        Box found;
        waitForEvents(
                [&] {
                    if (tick) {
                        tick();
                    }
                    for (QMessageBox* pBox : visible()) {
                        if (pBox->windowTitle() == title) {
                            found = Box{pBox->windowTitle(), pBox->text(), pBox->informativeText()};
                            return true;
                        }
                    }
                    return false;
                },
                kWaitMs);
        return found;
    }

    static void closeAll() {
        for (QMessageBox* pBox : visible()) {
            pBox->done(QMessageBox::Ok);
        }
        QCoreApplication::processEvents();
    }

  private:
    const QString m_previousName;
};

// Some bytes of an MP4 file: the program does not decode them.
void writeM4a(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\x00\x00\x18" "ftypM4A \x00\x00\x02\x00" "isomiso2", 24));
    file.write(QByteArray(4096, '\0'));
}

// The error boxes' titles begin with the program's name.
QString boxTitle(const QString& title) {
    return VersionInfo::applicationName() + QStringLiteral(" - ") + title;
}

const QString kLoadFailedTitle = boxTitle(QStringLiteral("Couldn't load track."));

class UnreadableFileWindowTest : public TarvoMainWindowFixture {};

// A file the program does not decode, loaded onto a deck as a start file
// is: the deck stays empty and a box names the file and the reason.
TEST_F(UnreadableFileWindowTest, AnM4aLoadedOntoADeckIsNamedWithItsReason) {
    TarvoMainWindow* pWindow = makeWindow();
    QTemporaryDir music;
    const QString m4a = QDir(music.path()).filePath(QStringLiteral("Live Set.m4a"));
    writeM4a(m4a);
    const QString missing = QDir(music.path()).filePath(QStringLiteral("gone.mp3"));
    ShownBoxes boxes;

    struct Case {
        QString location;
        QString text;
    };
    const Case cases[] = {
            {m4a,
                    QStringLiteral("The file '%1' could not be loaded: files of type 'm4a' are "
                                   "not decoded (the decoded types are %2).")
                            .arg(QDir::toNativeSeparators(m4a),
                                    SoundSourceProxy::supportedFileExtensionsText())},
            // A decoded type: the deck's reader finds it missing.
            {missing,
                    QStringLiteral("The file '%1' could not be found.")
                            .arg(QDir::toNativeSeparators(missing))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        pWindow->playerManager()->slotLoadToDeck(c.location, 1);
        // The engine runs here in place of the sound card's thread, whose
        // name it takes on its first call.
        const Box box = ShownBoxes::waitFor(kLoadFailedTitle, [pWindow] {
            pWindow->engineMaster()->process(1024);
            QThread::currentThread()->setObjectName(QStringLiteral("Main"));
        });
        ASSERT_EQ(kLoadFailedTitle, box.title);
        EXPECT_EQ(c.text, box.text);
        EXPECT_EQ(1, ShownBoxes::visible().size());
        ShownBoxes::closeAll();
        EXPECT_FALSE(
                pWindow->playerManager()->getPlayer(QStringLiteral("[Channel1]"))->getLoadedTrack());
    }
    // The supported types are the providers' and include the common ones.
    for (const char* type : {"wav", "aiff", "flac", "mp3", "ogg", "opus"}) {
        EXPECT_TRUE(SoundSourceProxy::getSupportedFileExtensions().contains(QLatin1String(type)))
                << type;
    }
    EXPECT_FALSE(SoundSourceProxy::getSupportedFileExtensions().contains(QStringLiteral("m4a")));
}

// A box asked for while the window is up belongs to it, so the window
// manager keeps it above the window; the start-up popup waits until no box
// is shown.
TEST_F(UnreadableFileWindowTest, BoxesBelongToTheWindowAndThePopupWaitsBehindThem) {
    TarvoMainWindow* pWindow = makeWindow();
    ShownBoxes boxes;
    BaseTrackPlayer::showLoadFailedBox(QStringLiteral("The file 'x.mp3' could not be read."));
    ASSERT_EQ(kLoadFailedTitle, ShownBoxes::waitFor(kLoadFailedTitle).title);
    const QList<QMessageBox*> shown = ShownBoxes::visible();
    ASSERT_EQ(1, shown.size());
    EXPECT_EQ(pWindow, shown.first()->parentWidget());

    pWindow->popupTimer()->start();
    pWindow->onTimeOut();
    EXPECT_TRUE(pWindow->findChildren<RateUS*>().isEmpty());
    EXPECT_TRUE(pWindow->popupTimer()->isActive());

    ShownBoxes::closeAll();
    pWindow->onTimeOut();
    EXPECT_EQ(1, pWindow->findChildren<RateUS*>().size());
}

// A player widget's side of a drop.
class DropRecorder : public TrackDropTarget {
  public:
    void trackDropped(QString filename, QString group) override {
        m_dropped.append(group + QLatin1Char(' ') + filename);
    }
    QStringList m_dropped;
};

class UnreadableFileDropTest : public LibraryHubFixture {
  protected:
    UnreadableFileDropTest()
            : m_play(ConfigKey(QStringLiteral("[Channel1]"), QStringLiteral("play"))) {
    }
    ControlObject m_play;
};

// An .m4a dragged onto a deck is taken, so that its drop can name it; a
// file that is no audio at all is still refused.
TEST_F(UnreadableFileDropTest, AnM4aDroppedOntoADeckIsNamedAndNotLoaded) {
    QTemporaryDir music;
    const QString m4a = QDir(music.path()).filePath(QStringLiteral("b.m4a"));
    writeM4a(m4a);
    const QString notes = QDir(music.path()).filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ShownBoxes boxes;
    DropRecorder target;
    const QString group = QStringLiteral("[Channel1]");

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m4a)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    DragAndDropHelper::handleTrackDragEnterEvent(&enter, group, config());
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(DragAndDropHelper::handleTrackDrop(&drop, target, group, config()));
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(target.m_dropped.isEmpty());
    const Box box = ShownBoxes::waitFor(kLoadFailedTitle);
    EXPECT_TRUE(box.text.startsWith(
            QStringLiteral("The file '%1' could not be loaded: files of type 'm4a' are not decoded")
                    .arg(QDir::toNativeSeparators(m4a))))
            << box.text.toStdString();
    ShownBoxes::closeAll();

    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(notes)});
    QDragEnterEvent refused(
            QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.accept();
    DragAndDropHelper::handleTrackDragEnterEvent(&refused, group, config());
    EXPECT_FALSE(refused.isAccepted());
}

class ScanReportTest : public LibraryHubFixture {
  protected:
    // Scans the folder with the library and returns once the scan ended.
    void scan(const QString& folder) {
        m_pLibrary->slotRequestAddDir(folder);
        QSignalSpy finished(m_pLibrary.get(), &Library::scanFinished);
        m_pLibrary->scan();
        ASSERT_TRUE(waitForEvents([&] { return finished.count() > 0; }, kWaitMs));
        // The report comes before the end.
        QCoreApplication::processEvents();
    }
};

// A scan leaves the files it cannot decode out of the library and names
// them in one box at its end: the count, the first few with the reason,
// how many more; files that are no audio are not named.
TEST_F(ScanReportTest, UndecodedFilesAreNamedInOneBoxAtTheEnd) {
    QTemporaryDir music;
    const QDir dir(music.path());
    ASSERT_TRUE(writeTinyWav(dir.filePath(QStringLiteral("a.wav")), 1));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("live"))));
    const QStringList undecoded{dir.filePath(QStringLiteral("b.m4a")),
            dir.filePath(QStringLiteral("c.wma")),
            dir.filePath(QStringLiteral("live/d.m4a")),
            dir.filePath(QStringLiteral("live/e.M4A")),
            dir.filePath(QStringLiteral("live/f.ape")),
            dir.filePath(QStringLiteral("live/g.aac")),
            dir.filePath(QStringLiteral("live/h.mp4"))};
    for (const QString& path : undecoded) {
        writeM4a(path);
    }
    for (const char* other : {"cover.jpg", "notes.txt", "live/set.m3u"}) {
        QFile file(dir.filePath(QLatin1String(other)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ShownBoxes boxes;
    scan(music.path());

    const Box box = ShownBoxes::waitFor(boxTitle(QStringLiteral("Files not added to the library")));
    EXPECT_EQ(QStringLiteral("The library scan left 7 files out of the library."), box.text);
    QStringList sorted = undecoded;
    sorted.sort();
    QStringList lines = box.infoText.split(QLatin1Char('\n'));
    ASSERT_EQ(6, lines.size()) << box.infoText.toStdString();
    for (int i = 0; i < 5; ++i) {
        const QString suffix = QFileInfo(sorted.at(i)).suffix().toLower();
        EXPECT_EQ(QStringLiteral("%1: files of type '%2' are not decoded (the decoded types are %3).")
                          .arg(QDir::toNativeSeparators(sorted.at(i)),
                                  suffix,
                                  SoundSourceProxy::supportedFileExtensionsText()),
                lines.at(i));
    }
    EXPECT_EQ(QStringLiteral("and 2 more."), lines.at(5));
    EXPECT_EQ(1, ShownBoxes::visible().size());
    EXPECT_FALSE(box.infoText.contains(QStringLiteral("notes.txt")));
    EXPECT_FALSE(box.infoText.contains(QStringLiteral("cover.jpg")));
    // The decoded file went in, none of the others.
    EXPECT_TRUE(collection()->getTrackDAO().getTrackId(dir.filePath(QStringLiteral("a.wav"))).isValid());
    for (const QString& path : undecoded) {
        EXPECT_FALSE(collection()->getTrackDAO().getTrackId(path).isValid()) << path.toStdString();
    }
    ShownBoxes::closeAll();

    // A scan that leaves nothing out says nothing.
    for (const QString& path : undecoded) {
        ASSERT_TRUE(QFile::remove(path));
    }
    // The report reaches the library before the scan's end does.
    scan(music.path());
    EXPECT_TRUE(ShownBoxes::visible().isEmpty());
}

// Each file left out is named once a run: a later scan that meets it
// again names only what is new.
TEST_F(ScanReportTest, AFileLeftOutIsNamedOnceARun) {
    QTemporaryDir music;
    const QDir dir(music.path());
    ASSERT_TRUE(writeTinyWav(dir.filePath(QStringLiteral("a.wav")), 1));
    const QString first = dir.filePath(QStringLiteral("b.m4a"));
    writeM4a(first);
    ShownBoxes boxes;
    const QString title = boxTitle(QStringLiteral("Files not added to the library"));
    scan(music.path());
    EXPECT_EQ(QStringLiteral("The library scan left 1 file out of the library."),
            ShownBoxes::waitFor(title).text);
    ShownBoxes::closeAll();

    scan(music.path());
    EXPECT_TRUE(ShownBoxes::visible().isEmpty());

    const QString second = dir.filePath(QStringLiteral("c.wma"));
    writeM4a(second);
    scan(music.path());
    const Box box = ShownBoxes::waitFor(title);
    EXPECT_EQ(QStringLiteral("The library scan left 1 file out of the library."), box.text);
    EXPECT_TRUE(box.infoText.startsWith(QDir::toNativeSeparators(second))) << box.infoText.toStdString();
    EXPECT_FALSE(box.infoText.contains(QStringLiteral("b.m4a")));
}

} // namespace
