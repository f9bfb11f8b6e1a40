/*
 * Runs the text label and the property label of a deck through one set of typed tests, with
 * LabelKind supplying the skin children and the expected text for each. Those tests cover loading
 * and unloading, literal tags, track lifetime, drops onto the label and drags out of it. Two plain
 * tests on the same fixture then check the property texts and the drawn colours. Events are sent
 * synchronously to the label, so results can be read right after the call, except for a drag,
 * which runs its own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "control/controlobject.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/trackfileresolver.h"
#include "track/track.h"
#include "widget/wtrackproperty.h"
#include "widget/wtracktext.h"
#include "test/unit/screenshot.h"

namespace {

// Group names do double duty: a label is made for one, and the text of a drag carries the group it
// came from, which is how a drop from the same deck is told apart.
const QString kDeck1 = QStringLiteral("[Channel1]");
const QString kDeck2 = QStringLiteral("[Channel2]");

TrackPointer newTrack(const QString& path, const QString& artist, const QString& title) {
    TrackPointer pTrack = Track::createUncached(QFileInfo(path));
    // A beat grid, which gives the track its BPM, needs the audio properties.
    pTrack->setSampleRate(44100);
    pTrack->setDuration(180.0);
    pTrack->setArtist(artist);
    pTrack->setTitle(title);
    return pTrack;
}

// How each label shows a track: the text label its artist and title, the
// property label (set up for "title") the title alone.
template<typename Label>
struct LabelKind;

// The primary template is declared but not defined, so adding a label type to LabelTypes without a
// specialisation here fails to compile.
template<>
struct LabelKind<WTrackText> {
    static QString setupChildren() {
        return QStringLiteral("<Text>Drop a track</Text>");
    }
    static QString shown(const TrackPointer& pTrack) {
        // Read from the track at the time of the call, so a test that changes a tag must call
        // shown() again to get the new expectation.
        return pTrack->getInfo();
    }
};

template<>
struct LabelKind<WTrackProperty> {
    static QString setupChildren() {
        return QStringLiteral("<Text>Drop a track</Text><Property>title</Property>");
    }
    static QString shown(const TrackPointer& pTrack) {
        return pTrack->getTitle();
    }
};

class TrackLabelFixture : public TarvoTest {
  protected:
    TrackLabelFixture()
            : m_context(config(), QStringLiteral("skin.xml")),
              m_play1(ConfigKey(kDeck1, QStringLiteral("play"))),
              m_play2(ConfigKey(kDeck2, QStringLiteral("play"))) {
    }

    // In the typed tests the fixture is a dependent base, so they have to call this as
    // this->template makeLabel<TypeParam>().
    template<typename Label>
    std::unique_ptr<Label> makeLabel(const QString& children, const QString& group = kDeck1) {
        auto pLabel = std::make_unique<Label>(group, config());
        QDomDocument document;
        EXPECT_TRUE(document.setContent(
                QStringLiteral("<Label>") + children + QStringLiteral("</Label>")));
        pLabel->setup(document.documentElement(), m_context);
        return pLabel;
    }

    // The files travel as URLs and the source group as plain text. A null source leaves the text
    // empty, which is how the drop test stands for the library.
    static std::unique_ptr<QMimeData> dragData(const QStringList& paths, const QString& source) {
        auto pData = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(QUrl::fromLocalFile(path));
        }
        pData->setUrls(urls);
        pData->setText(source);
        return pData;
    }

    // Whether the label accepts a drag of the files from the source.
    static bool acceptsDragEnter(QWidget* pLabel, const QMimeData& data) {
        QDragEnterEvent event(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so a true result can only come from a handler that accepted the event.
        event.ignore();
        QApplication::sendEvent(pLabel, &event);
        return event.isAccepted();
    }
    static bool acceptsDrop(QWidget* pLabel, const QMimeData& data) {
        QDropEvent event(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(pLabel, &event);
        return event.isAccepted();
    }

    SkinContext m_context;
    // The play control of the default group; the drop test sets it to 1.0 to make the label's own
    // deck count as playing.
    ControlObject m_play1;
    ControlObject m_play2;
    TrackFileResolver m_resolver;
};

// A typed suite needs a class template as its fixture. The members stay in the plain base class so
// that the TEST_F tests can share them.
template<typename Label>
class TrackLabelTest : public TrackLabelFixture {};

using LabelTypes = testing::Types<WTrackText, WTrackProperty>;
TYPED_TEST_SUITE(TrackLabelTest, LabelTypes);

TYPED_TEST(TrackLabelTest, FollowsLoadUnloadAndChanges) {
    using Kind = LabelKind<TypeParam>;
    auto pLabel = this->template makeLabel<TypeParam>(Kind::setupChildren());
    EXPECT_EQ(QStringLiteral("Drop a track"), pLabel->text());
    // No track yet: a null track changes nothing.
    pLabel->slotTrackLoaded(TrackPointer());
    EXPECT_EQ(QStringLiteral("Drop a track"), pLabel->text());

    TrackPointer pFirst = newTrack(QStringLiteral("/music/first.ogg"), "Ana", "Dawn");
    pLabel->slotTrackLoaded(pFirst);
    EXPECT_EQ(Kind::shown(pFirst), pLabel->text());
    // No slot is called here: the label has to pick up the new title from the track's own change
    // notification.
    pFirst->setTitle(QStringLiteral("Dusk"));
    EXPECT_EQ(Kind::shown(pFirst), pLabel->text());
    // Guards the comparison above, which would also hold if both sides were empty.
    EXPECT_NE(QString(), pLabel->text());

    // A null track while one is shown keeps it.
    pLabel->slotTrackLoaded(TrackPointer());
    EXPECT_EQ(Kind::shown(pFirst), pLabel->text());

    // A second load without unloading first: the label shows the new track
    // and, still connected to the old one, refreshes from the current one.
    TrackPointer pSecond = newTrack(QStringLiteral("/music/second.ogg"), "", "Noon");
    // The empty artist also covers a track that has only a title.
    pLabel->slotTrackLoaded(pSecond);
    EXPECT_EQ(Kind::shown(pSecond), pLabel->text());
    // This change comes from the replaced track. The label must still read "Noon" from the current
    // one, not "Midnight".
    pFirst->setTitle(QStringLiteral("Midnight"));
    EXPECT_EQ(Kind::shown(pSecond), pLabel->text());

    // Unloading empties the label whatever the arguments and ends every
    // connection to the tracks seen.
    struct Case {
        TrackPointer pNew;
        TrackPointer pOld;
    };
    // The arguments are in turn the usual unload, a switch to another track, and two nulls that do
    // not name the shown track. In the second case the new track must not appear yet, since only
    // slotTrackLoaded() shows one.
    for (const Case& c : {Case{TrackPointer(), pSecond}, Case{pFirst, pSecond},
                 Case{TrackPointer(), TrackPointer()}}) {
        // Each round loads again, so the unload below starts from a filled label and a live
        // connection.
        pLabel->slotTrackLoaded(pSecond);
        ASSERT_EQ(Kind::shown(pSecond), pLabel->text());
        pLabel->slotLoadingTrack(c.pNew, c.pOld);
        EXPECT_EQ(QString(), pLabel->text());
        // A connection left over from either track would fill the label again here.
        pFirst->setTitle(QStringLiteral("Again"));
        pSecond->setTitle(QStringLiteral("Later"));
        EXPECT_EQ(QString(), pLabel->text());
    }
}

// A tag is text, never markup: "<b>x</b>" shows as those characters, as
// wide as they are.
TYPED_TEST(TrackLabelTest, TagsShowAsTheirCharacters) {
    using Kind = LabelKind<TypeParam>;
    auto pLabel = this->template makeLabel<TypeParam>(Kind::setupChildren());
    // The same string serves as artist and title, so both kinds of label meet it.
    const QString tag = QStringLiteral("<b>x</b> <img src=\"/etc/passwd\">");
    TrackPointer pTrack = newTrack(QStringLiteral("/music/tagged.ogg"), tag, tag);
    pLabel->slotTrackLoaded(pTrack);
    EXPECT_EQ(Kind::shown(pTrack), pLabel->text());
    EXPECT_EQ(Qt::PlainText, pLabel->textFormat());
    // Read as markup the label would be as wide as a bold "x".
    EXPECT_GE(pLabel->sizeHint().width(),
            QFontMetrics(pLabel->font()).horizontalAdvance(Kind::shown(pTrack)));
}

TYPED_TEST(TrackLabelTest, KeepsTheShownTrackAlive) {
    auto pLabel = this->template makeLabel<TypeParam>(LabelKind<TypeParam>::setupChildren());
    TrackPointer pTrack = newTrack(QStringLiteral("/music/kept.ogg"), "Ana", "Kept");
    const TrackWeakPointer pWeak = pTrack;
    pLabel->slotTrackLoaded(pTrack);
    // Drops the test's own reference; from here the label has to hold the track, or the weak
    // pointer expires.
    pTrack.reset();
    EXPECT_FALSE(pWeak.expired());
    // Unloading must release the track even though neither argument names it.
    pLabel->slotLoadingTrack(TrackPointer(), TrackPointer());
    EXPECT_TRUE(pWeak.expired());
}

TYPED_TEST(TrackLabelTest, DropsLoadTheFirstFileFromAnotherSource) {
    auto pLabel = this->template makeLabel<TypeParam>(LabelKind<TypeParam>::setupChildren());
    EXPECT_TRUE(pLabel->acceptDrops());
    QSignalSpy dropped(pLabel.get(), &TypeParam::trackDropped);
    // The last two fields are whether the label's own deck plays and whether both the drag enter
    // and the drop should be accepted.
    struct Case {
        const char* name;
        QStringList files;
        QString source;
        bool playing;
        bool accepted;
    };
    const Case cases[] = {
            {"from another deck", {"/music/a.ogg"}, kDeck2, false, true},
            {"from the library", {"/music/a.ogg"}, QString(), false, true},
            {"several files", {"/music/a.ogg", "/music/b.mp3"}, kDeck2, false, true},
            {"first is no track", {"/music/notes.txt", "/music/b.mp3"}, kDeck2, false, true},
            {"from the same deck", {"/music/a.ogg"}, kDeck1, false, false},
            {"no track file", {"/music/notes.txt"}, kDeck2, false, false},
            {"deck playing", {"/music/a.ogg"}, kDeck2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each case, so the playing state does not leak into the next one.
        this->m_play1.set(c.playing ? 1.0 : 0.0);
        dropped.clear();
        const auto pData = this->dragData(c.files, c.source);
        LogLevelScope debugLevel(3);
        MessageCapture capture;
        EXPECT_EQ(c.accepted, this->acceptsDragEnter(pLabel.get(), *pData));
        // Counted between the two events, so it covers the drag enter alone.
        EXPECT_EQ(c.accepted ? 0 : 1,
                capture.count(QStringLiteral("Ignoring drag enter event, loading not allowed")));
        EXPECT_EQ(c.accepted, this->acceptsDrop(pLabel.get(), *pData));
        ASSERT_EQ(c.accepted ? 1 : 0, dropped.size());
        if (c.accepted) {
            // Only the first track file counts; playlists are not read.
            const QString first = c.files.first().endsWith(".txt") ? c.files.last()
                                                                    : c.files.first();
            // For notes.txt followed by b.mp3 the text file is passed over and b.mp3 is expected.
            // The second argument of the signal is the group to load into, the label's own and not
            // the source.
            EXPECT_EQ(first, dropped.first().at(0).toString());
            EXPECT_EQ(kDeck1, dropped.first().at(1).toString());
        }
    }
    for (const TrackFileResolver::Call& call : this->m_resolver.calls()) {
        EXPECT_TRUE(call.firstOnly);
        EXPECT_FALSE(call.acceptPlaylists);
    }
}

// Starts the drag that a left-button move over the label starts and ends
// it with Escape from inside the drag's event loop; the data of the drag.
std::unique_ptr<QMimeData> dragStartedByMove(QWidget* pLabel, Qt::MouseButtons buttons) {
    std::unique_ptr<QMimeData> pCopy;
    bool escaped = false;
    // The move handler blocks inside the drag's event loop, so the work is queued beforehand: the
    // zero timer fires in that loop, copies the data and sends Escape. Without it the sendEvent()
    // below would not return from a drag.
    QTimer::singleShot(0, pLabel, [pLabel, &pCopy, &escaped] {
        escaped = true;
        // A QDrag is a child of its source widget, so finding none means that no drag started and
        // the result stays null.
        if (QDrag* pDrag = pLabel->findChild<QDrag*>()) {
            pCopy = std::make_unique<QMimeData>();
            // Copied because the mime data belongs to the QDrag and does not outlive it.
            pCopy->setUrls(pDrag->mimeData()->urls());
            pCopy->setText(pDrag->mimeData()->text());
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(pLabel, &escape);
    });
    // A move has no button that changed, hence NoButton; the buttons held down are the next
    // argument and decide whether a drag starts.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(pLabel->mapToGlobal(QPoint(5, 5))),
            Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(pLabel, &move);
    // Without a drag the timer is still due.
    if (!escaped) {
        // The lambda writes to locals by reference, so it has to run before this function returns.
        QApplication::processEvents();
    }
    return pCopy;
}

TYPED_TEST(TrackLabelTest, LeftButtonMoveDragsTheShownTrack) {
    auto pLabel = this->template makeLabel<TypeParam>(LabelKind<TypeParam>::setupChildren());
    pLabel->resize(120, 20);
    pLabel->show();
    // With no track loaded there is nothing to drag, even with the left button held.
    EXPECT_EQ(nullptr, dragStartedByMove(pLabel.get(), Qt::LeftButton));

    pLabel->slotTrackLoaded(newTrack(QStringLiteral("/music/dragged.ogg"), "Ana", "Drag"));
    EXPECT_EQ(nullptr, dragStartedByMove(pLabel.get(), Qt::NoButton));
    EXPECT_EQ(nullptr, dragStartedByMove(pLabel.get(), Qt::RightButton));
    const auto pData = dragStartedByMove(pLabel.get(), Qt::LeftButton);
    // Stops the test here on a missing drag, as the lines below dereference the data.
    ASSERT_NE(nullptr, pData);
    EXPECT_EQ(QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/music/dragged.ogg"))},
            pData->urls());
    EXPECT_EQ(kDeck1, pData->text());
    // Dropped back onto the same deck's label it is refused.
    EXPECT_FALSE(this->acceptsDrop(pLabel.get(), *pData));
}

TEST_F(TrackLabelFixture, PropertyTextOfEachKind) {
    TrackPointer pTrack = newTrack(QStringLiteral("/music/props.ogg"), "Ana", "Props");
    pTrack->setAlbum(QStringLiteral("Seasons"));
    struct Case {
        const char* property;
        double bpm;
        QString expected;
    };
    // The BPM is shown without trailing zeros: 128.0 gives "128" and 127.5 keeps its fraction. For
    // the other properties the value is only filler.
    const Case cases[] = {
            {"bpm", 128.0, QStringLiteral("128")},
            {"bpm", 127.5, QStringLiteral("127.5")},
            {"album", 120.0, QStringLiteral("Seasons")},
            {"times_played", 120.0, QStringLiteral("0")},
            // Not a property of a track: the skin text stays.
            {"tempo", 120.0, QStringLiteral("skin")},
            {"", 120.0, QStringLiteral("skin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // Set before the label exists, so the text must come from loading the track; the change
        // while loaded is tested after the loop.
        pTrack->setBpm(c.bpm);
        auto pLabel = makeLabel<WTrackProperty>(
                QStringLiteral("<Text>skin</Text><Property>%1</Property>").arg(c.property));
        pLabel->slotTrackLoaded(pTrack);
        EXPECT_EQ(c.expected, pLabel->text());
    }
    // A change of the property shows at once.
    auto pLabel = makeLabel<WTrackProperty>(QStringLiteral("<Property>bpm</Property>"));
    pLabel->slotTrackLoaded(pTrack);
    pTrack->setBpm(140.25);
    EXPECT_EQ(QStringLiteral("140.25"), pLabel->text());
}

TEST_F(TrackLabelFixture, Screenshot) {
    TrackPointer pTrack = newTrack(QStringLiteral("/music/shot.ogg"), "Ana Lima", "Morning Tide");
    pTrack->setBpm(124.0);
    auto pText = makeLabel<WTrackText>(
            QStringLiteral("<BgColor>#202020</BgColor><FgColor>#e0e0e0</FgColor>"));
    auto pBpm = makeLabel<WTrackProperty>(QStringLiteral(
            "<BgColor>#202020</BgColor><FgColor>#ffa000</FgColor><Property>bpm</Property>"));
    pText->resize(200, 22);
    pBpm->resize(60, 22);
    pText->slotTrackLoaded(pTrack);
    pBpm->slotTrackLoaded(pTrack);
    QImage image(260, 22, QImage::Format_ARGB32);
    image.fill(Qt::black);
    pText->render(&image);
    // Placed right of the text label: columns 0 to 199 belong to the text, 200 to 259 to the BPM.
    pBpm->render(&image, QPoint(200, 0));
    saveScreenshot(image, QStringLiteral("wtracklabels"));
    // Both texts are drawn in their own colours.
    int textPixels = 0;
    int bpmPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The text colour #e0e0e0 is high in red and blue, while #ffa000 is high in red with
            // no blue. The background #202020 has a red of 0x20 and counts for neither.
            textPixels += (x < 200 && pixel.red() > 0x80 && pixel.blue() > 0x80) ? 1 : 0;
            bpmPixels += (x >= 200 && pixel.red() > 0x80 && pixel.blue() < 0x60) ? 1 : 0;
        }
    }
    // Loose lower bounds, since the number of pixels a glyph covers depends on the font.
    EXPECT_GT(textPixels, 50);
    EXPECT_GT(bpmPixels, 10);
}

} // namespace
