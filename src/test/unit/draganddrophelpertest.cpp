/*
 * Checks how DragAndDropHelper decides whether a player may take a track, turns drag data into
 * files, answers drag-enter and drop events, and builds outgoing drags. Events are made by hand
 * and passed straight to the helper, so no window system takes part. Outcomes are read from the
 * event's accepted flag and drop action, from a signal spy on a small target widget, and from the
 * calls the fixture's resolver has recorded. Play state comes from the fixture's controls and
 * permission from the settings, and the tests change both between calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "test/tarvotest.h"
#include "test/unit/trackfileresolver.h"
#include "track/track.h"
#include "widget/draganddrophelper.h"
#include "widget/trackdroptarget.h"

namespace {

// A player widget as the deck widgets declare it: the interface's
// operation is its Qt signal.
class DropTargetWidget : public QWidget, public TrackDropTarget {
    Q_OBJECT
  signals:
    // The signal overrides a virtual function of the interface, and moc writes its body. A call
    // through a TrackDropTarget reference therefore emits it, and QSignalSpy can record the
    // arguments.
    void trackDropped(QString filename, QString group) override;
};

const QString kDeck1 = QStringLiteral("[Channel1]");
const QString kDeck2 = QStringLiteral("[Channel2]");
const QString kPreview = QStringLiteral("[PreviewDeck1]");
const ConfigKey kAllowKey(
        QStringLiteral("[Controls]"), QStringLiteral("AllowTrackLoadToPlayingDeck"));

class DragAndDropHelperTest : public TarvoTest {
  protected:
    // The controls start at 0, so each player counts as stopped until a test sets its play
    // control.
    DragAndDropHelperTest()
            : m_play1(ConfigKey(kDeck1, QStringLiteral("play"))),
              m_play2(ConfigKey(kDeck2, QStringLiteral("play"))),
              m_playPreview(ConfigKey(kPreview, QStringLiteral("play"))) {
    }

    // Gives the same file as path() below, but as a URL: tests put the URL into a drag and compare
    // the path that comes out.
    QUrl file(const QString& name) const {
        return QUrl::fromLocalFile(QDir(m_dir.path()).filePath(name));
    }
    QString path(const QString& name) const {
        return QDir(m_dir.path()).filePath(name);
    }
    // Writes the entries one per line without any header and returns the full path of the
    // playlist.
    QString writePlaylist(const QString& name, const QStringList& entries) const {
        QFile playlist(path(name));
        playlist.open(QIODevice::WriteOnly);
        playlist.write(entries.join('\n').toUtf8());
        return playlist.fileName();
    }

    // The data of a drag as the widgets build it.
    static std::unique_ptr<QMimeData> dragData(
            const QList<QUrl>& urls, const QString* pSourceIdentifier) {
        auto pData = std::make_unique<QMimeData>();
        pData->setUrls(urls);
        // Null leaves the text out altogether, as in a drag that names no source; otherwise the
        // text is the group or name the drag came from.
        if (pSourceIdentifier) {
            pData->setText(*pSourceIdentifier);
        }
        return pData;
    }

    QTemporaryDir m_dir;
    ControlObject m_play1;
    ControlObject m_play2;
    ControlObject m_playPreview;
    // Stands in for the lookup on disk and records each call. Tracks such as a.ogg are never
    // written to m_dir, so the tests that expect them back depend on it.
    TrackFileResolver m_resolver;
};

// Uses the overload that is told the play state, so no control takes part and groups without one
// can be tried as well.
TEST_F(DragAndDropHelperTest, PlayingPlayerLoadsOnlyWhenAllowed) {
    struct Case {
        QString group;
        bool playing;
        const char* allow; // null: setting absent
        bool mayLoad;
    };
    // The setting matters only while playing, and only a whole number other than 0 permits the
    // load: "-1" does, while "1.5", "yes" and an empty text do not. A preview deck may always
    // load, but its group needs the number, so "[PreviewDeck]" is treated like any other playing
    // group.
    const Case cases[] = {
            {kDeck1, false, nullptr, true},
            {kDeck1, false, "0", true},
            {kDeck1, true, nullptr, false},
            {kDeck1, true, "0", false},
            {kDeck1, true, "1", true},
            {kDeck1, true, "2", true},
            {kDeck1, true, "-1", true},
            {kDeck1, true, "yes", false},
            {kDeck1, true, "1.5", false},
            {kDeck1, true, "", false},
            {QStringLiteral("[Sampler3]"), true, nullptr, false},
            {kPreview, true, nullptr, true},
            {kPreview, true, "0", true},
            {QStringLiteral("[PreviewDeck]"), true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.group + (c.playing ? " playing " : " stopped ") +
                (c.allow ? QString(c.allow) : QStringLiteral("(absent)"))));
        // Fresh settings for each case, so that a value from an earlier row cannot pass for an
        // absent one.
        const UserSettingsPointer pSettings(new UserSettings(QString()));
        if (c.allow) {
            pSettings->setValue(kAllowKey, QString(c.allow));
        }
        EXPECT_EQ(c.mayLoad, DragAndDropHelper::mayLoadIntoPlayer(c.group, c.playing, pSettings));
    }
}

// This overload looks up the play control of the group on each call, so a change of the control or
// of the setting shows in the very next answer.
TEST_F(DragAndDropHelperTest, PlayStateIsTheControlValueNow) {
    EXPECT_TRUE(DragAndDropHelper::mayLoadIntoPlayer(kDeck1, config()));
    m_play1.set(1.0);
    EXPECT_FALSE(DragAndDropHelper::mayLoadIntoPlayer(kDeck1, config()));
    // Deck 2 has its own control, still at 0, and is not affected by deck 1 playing.
    EXPECT_TRUE(DragAndDropHelper::mayLoadIntoPlayer(kDeck2, config()));
    config()->setValue(kAllowKey, QStringLiteral("1"));
    EXPECT_TRUE(DragAndDropHelper::mayLoadIntoPlayer(kDeck1, config()));
    config()->setValue(kAllowKey, QStringLiteral("0"));
    m_play1.set(0.0);
    EXPECT_TRUE(DragAndDropHelper::mayLoadIntoPlayer(kDeck1, config()));
    // A group without a play control counts as stopped.
    EXPECT_TRUE(DragAndDropHelper::mayLoadIntoPlayer(QStringLiteral("[Channel9]"), config()));
}

TEST_F(DragAndDropHelperTest, DropEventFilesRefusesItsOwnSourceAndTextOnly) {
    const QList<QUrl> urls{file("a.ogg"), file("b.mp3")};

    QMimeData textOnly;
    textOnly.setText(path("a.ogg"));
    // A path given as text is not taken for a file; the data must carry URLs.
    EXPECT_TRUE(DragAndDropHelper::dropEventFiles(textOnly, kDeck1, false, true).isEmpty());
    // The text equals the target's group, which marks the drag as coming from the target itself.
    EXPECT_TRUE(DragAndDropHelper::dropEventFiles(*dragData(urls, &kDeck1), kDeck1, false, true)
                        .isEmpty());
    // Both refusals must happen before any file is looked up.
    EXPECT_TRUE(m_resolver.calls().empty());

    struct Case {
        const QString* pText;
        bool firstOnly;
        bool acceptPlaylists;
        int files;
    };
    const QString library = QStringLiteral("library");
    // The same two URLs give one file with firstOnly and two without. Another deck, a source that
    // is no deck, and no source at all are all let through.
    for (const Case& c : {Case{&kDeck2, true, false, 1},
                 Case{&library, false, true, 2},
                 Case{nullptr, false, false, 2}}) {
        SCOPED_TRACE(c.pText ? qPrintable(*c.pText) : "no text");
        const QList<QFileInfo> files = DragAndDropHelper::dropEventFiles(
                *dragData(urls, c.pText), kDeck1, c.firstOnly, c.acceptPlaylists);
        ASSERT_EQ(c.files, files.size());
        EXPECT_QSTRING_EQ(path("a.ogg"), files.first().absoluteFilePath());
        ASSERT_FALSE(m_resolver.calls().empty());
        // The latest call belongs to this case. The helper has to hand over the URLs and both
        // flags unchanged.
        const TrackFileResolver::Call& call = m_resolver.calls().back();
        EXPECT_EQ(urls, call.urls);
        EXPECT_EQ(c.firstOnly, call.firstOnly);
        EXPECT_EQ(c.acceptPlaylists, call.acceptPlaylists);
    }
}

TEST_F(DragAndDropHelperTest, DragEnterAcceptsTrackFilesForALoadablePlayer) {
    const QString playlist = writePlaylist("set.m3u", {path("x.ogg"), path("y.mp3")});
    struct Case {
        const char* name;
        QString group;
        QList<QUrl> urls;
        const QString* pSource;
        bool playing;
        bool accepted;
    };
    // A refusal can come from the source being the target, from the files or from the playing
    // deck. The last two rows differ only in the group: the same drag is refused by a playing deck
    // and taken by a playing preview deck.
    const Case cases[] = {
            {"track from deck 1", kDeck2, {file("a.ogg")}, &kDeck1, false, true},
            {"track back onto its own deck", kDeck1, {file("a.ogg")}, &kDeck1, false, false},
            {"unsupported file", kDeck2, {file("notes.txt")}, &kDeck1, false, false},
            {"folder", kDeck2, {QUrl::fromLocalFile(m_dir.path())}, nullptr, false, false},
            {"playlist", kDeck2, {QUrl::fromLocalFile(playlist)}, nullptr, false, false},
            {"onto a playing deck", kDeck2, {file("a.ogg")}, nullptr, true, false},
            {"onto a playing preview deck", kPreview, {file("a.ogg")}, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both target players follow the flag, as only the one named by c.group is asked about.
        m_play2.set(c.playing ? 1.0 : 0.0);
        m_playPreview.set(c.playing ? 1.0 : 0.0);
        const auto pData = dragData(c.urls, c.pSource);
        // The event keeps only a pointer to the data, so pData must live as long as the event
        // does.
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, pData.get(),
                Qt::LeftButton, Qt::NoModifier);
        // The drag proposes a move; an accepted one has to come out as a copy, which does not ask
        // the source to give up its file.
        event.setDropAction(Qt::MoveAction);
        DragAndDropHelper::handleTrackDragEnterEvent(&event, c.group, config());
        EXPECT_EQ(c.accepted, event.isAccepted());
        if (c.accepted) {
            EXPECT_EQ(Qt::CopyAction, event.dropAction());
        }
    }
    // A drag entering a player asks for one file and no playlists, which is why the playlist case
    // above is refused.
    for (const TrackFileResolver::Call& call : m_resolver.calls()) {
        EXPECT_TRUE(call.firstOnly);
        EXPECT_FALSE(call.acceptPlaylists);
    }
}

TEST_F(DragAndDropHelperTest, DropLoadsTheFirstTrackFileIntoTheTargetsGroup) {
    DropTargetWidget target;
    QSignalSpy dropped(&target, &DropTargetWidget::trackDropped);
    // notes.txt is no track and is passed over, b.ogg is the first that is, and c.mp3 is left out
    // because a player takes a single file.
    const auto pData = dragData({file("notes.txt"), file("b.ogg"), file("c.mp3")}, &kDeck1);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, pData.get(),
            Qt::LeftButton, Qt::NoModifier);
    event.setDropAction(Qt::MoveAction);
    // The track table's double-click action has no say in drops.
    config()->setValue(
            ConfigKey(QStringLiteral("[Library]"), QStringLiteral("TrackLoadAction")), 2);

    EXPECT_TRUE(DragAndDropHelper::handleTrackDrop(&event, target, kDeck2, config()));
    EXPECT_TRUE(event.isAccepted());
    // The event's own action, not the proposed one.
    EXPECT_EQ(Qt::MoveAction, event.dropAction());
    // One emission for the whole drop, with the file path as argument 0 and the group as argument
    // 1.
    ASSERT_EQ(1, dropped.size());
    EXPECT_QSTRING_EQ(path("b.ogg"), dropped.at(0).at(0).toString());
    EXPECT_QSTRING_EQ(kDeck2, dropped.at(0).at(1).toString());
}

TEST_F(DragAndDropHelperTest, RefusedDropsLoadNothing) {
    const QString playlist = writePlaylist("set.m3u", {path("x.ogg")});
    DropTargetWidget target;
    QSignalSpy dropped(&target, &DropTargetWidget::trackDropped);
    struct Case {
        const char* name;
        QList<QUrl> urls;
        const QString* pSource;
        bool playing;
    };
    const Case cases[] = {
            {"from the same group", {file("a.ogg")}, &kDeck2, false},
            {"onto a playing deck", {file("a.ogg")}, &kDeck1, true},
            {"no track file", {file("notes.txt")}, &kDeck1, false},
            {"a playlist", {QUrl::fromLocalFile(playlist)}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_play2.set(c.playing ? 1.0 : 0.0);
        const auto pData = dragData(c.urls, c.pSource);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, pData.get(), Qt::LeftButton,
                Qt::NoModifier);
        // Accepted beforehand, so that the false below shows the helper itself turned the event
        // down.
        event.accept();
        EXPECT_FALSE(DragAndDropHelper::handleTrackDrop(&event, target, kDeck2, config()));
        EXPECT_FALSE(event.isAccepted());
    }
    // The spy lives outside the loop, so this covers all the cases together.
    EXPECT_EQ(0, dropped.size());
}

TEST_F(DragAndDropHelperTest, TrackDragCarriesItsFileAndGroup) {
    QWidget source;
    const TrackPointer pTrack = Track::createUncached(QFileInfo(path("a.ogg")));
    // The drag is also a child of source. It is declared later and so deleted first, which takes
    // it off the parent's list; in the other order both would delete it.
    std::unique_ptr<QDrag> pDrag(DragAndDropHelper::createTrackDrag(pTrack, &source, kDeck1));
    ASSERT_TRUE(pDrag);
    EXPECT_EQ(&source, pDrag->parent());
    EXPECT_FALSE(pDrag->pixmap().isNull());
    // The data belongs to the drag, so pDrag must stay alive while the events below use it.
    const QMimeData* pData = pDrag->mimeData();
    ASSERT_TRUE(pData);
    EXPECT_EQ(QList<QUrl>{file("a.ogg")}, pData->urls());
    EXPECT_QSTRING_EQ(kDeck1, pData->text());

    // Read back: deck 1's drag goes onto deck 2's widget only.
    DropTargetWidget target;
    QSignalSpy dropped(&target, &DropTargetWidget::trackDropped);
    // Both groups are tried with the same data. Its text is deck 1's group, so the first round is
    // refused and the single signal comes from the second.
    for (const QString& group : {kDeck1, kDeck2}) {
        QDropEvent event(QPointF(1, 1), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
        DragAndDropHelper::handleTrackDrop(&event, target, group, config());
    }
    ASSERT_EQ(1, dropped.size());
    EXPECT_QSTRING_EQ(path("a.ogg"), dropped.at(0).at(0).toString());
    EXPECT_QSTRING_EQ(kDeck2, dropped.at(0).at(1).toString());
}

TEST_F(DragAndDropHelperTest, UrlDragOfSeveralFilesAndEmptyDrags) {
    QWidget source;
    const QList<QUrl> urls{file("a.ogg"), file("b.mp3")};
    std::unique_ptr<QDrag> pDrag(
            DragAndDropHelper::createUrlDrag(urls, &source, QStringLiteral("library")));
    ASSERT_TRUE(pDrag);
    EXPECT_EQ(urls, pDrag->mimeData()->urls());
    EXPECT_QSTRING_EQ("library", pDrag->mimeData()->text());
    // Deleted now so that the search for QDrag children at the end can find only what the calls
    // below might leave behind.
    pDrag.reset();

    // With no URLs or no track there is nothing to drag, and both the create and the start
    // functions return null.
    EXPECT_EQ(nullptr, DragAndDropHelper::createUrlDrag({}, &source, kDeck1));
    EXPECT_EQ(nullptr, DragAndDropHelper::startUrlDrag({}, &source, kDeck1));
    EXPECT_EQ(nullptr, DragAndDropHelper::createTrackDrag(TrackPointer(), &source, kDeck1));
    EXPECT_EQ(nullptr, DragAndDropHelper::startTrackDrag(TrackPointer(), &source, kDeck1));
    EXPECT_TRUE(source.findChildren<QDrag*>().isEmpty());
}

TEST(DragAndDropHelperResolverTest, WithoutResolverAMissingFileYieldsNothing) {
    // The resolver is shared by the whole process. An empty function selects the helper's built-in
    // rules, and the one that was set is returned so that it can be put back at the end.
    const DragAndDropHelper::FilesFromUrls previous = DragAndDropHelper::setFilesFromUrls({});
    EXPECT_TRUE(DragAndDropHelper::filesFromUrls(
            {QUrl::fromLocalFile(QStringLiteral("/music/a.ogg"))}, false, true)
                        .isEmpty());
    DragAndDropHelper::setFilesFromUrls(previous);
}

} // namespace

#include "draganddrophelpertest.moc"
