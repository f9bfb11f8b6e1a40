/*
 * These tests drive the real tag fetcher dialog against the two loopback services of the fixture.
 * They load a track, wait until the dialog's stack shows a certain page, and then look at the
 * result rows, the labels and the track itself. Where the content of the answer matters more than
 * the way it arrives, a track without a file makes the dialog's own fetch fail first, and deliver
 * then hands the suggestions straight to the dialog's slot.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>

#include "library/dlgtagfetcher.h"
#include "test/unit/screenshot.h"
#include "test/unit/tagfetcherfixture.h"

namespace {

class TagFetcherDialogTest : public TagFetcherFixture {
  protected:
    void SetUp() override {
        TagFetcherFixture::SetUp();
        // The dialog is created after the base SetUp, so the settings already point at the
        // loopback servers when it first sees them.
        m_pDialog = std::make_unique<DlgTagFetcher>(nullptr, config());
    }

    QString currentPage() const {
        return m_pDialog->stack->currentWidget()->objectName();
    }

    // The wait gives up silently after its timeout, so the page is compared once more to report a
    // failure. The assertion leaves only this helper; the calling test goes on.
    void waitForPage(const QString& page) {
        waitUntil([&] { return currentPage() == page; });
        ASSERT_EQ(page, currentPage());
    }

    // Suggestions as the fetcher makes them.
    static TrackPointer suggestion(const TrackPointer& pTrack, const QString& title,
            const QString& artist, const QString& album, const QString& number,
            const QString& year) {
        TrackPointer pGuess = Track::createUncached(pTrack->getFileInfo());
        pGuess->setTitle(title);
        pGuess->setArtist(artist);
        pGuess->setAlbum(album);
        pGuess->setTrackNumber(number);
        pGuess->setYear(year);
        return pGuess;
    }

    // A track whose own fetch ends at once without suggestions, so that the
    // test can hand the dialog its answer.
    TrackPointer loadUnreadable(const QString& name) {
        // Only a path is made here and no file is written, so there is nothing to fingerprint.
        TrackPointer pTrack = Track::createUncached(QFileInfo(m_dir.filePath(name)));
        pTrack->setTitle(QStringLiteral("Old Title"));
        pTrack->setArtist(QStringLiteral("Old Artist"));
        pTrack->setAlbum(QStringLiteral("Old Album"));
        pTrack->setTrackNumber(QStringLiteral("9"));
        pTrack->setYear(QStringLiteral("1990"));
        m_pDialog->loadTrack(pTrack);
        // Waiting for the error page makes sure that the dialog's own fetch is over. Otherwise its
        // late answer could replace what the test delivers.
        waitForPage(QStringLiteral("error_page"));
        return pTrack;
    }

    void deliver(const TrackPointer& pTrack, const QList<TrackPointer>& tracks) {
        // The slot is called by name, so the name and the argument types must match its
        // declaration; if they do not, invokeMethod returns false and the assertion fails. Dialog
        // and test live in the same thread, so the call is direct and the page can be checked
        // right afterwards.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pDialog.get(), "fetchTagFinished",
                Q_ARG(TrackPointer, pTrack), Q_ARG(QList<TrackPointer>, tracks)));
    }

    // Row 0 is the header of the original tags, row 1 the original tags, row 2 the header of the
    // suggestions, and suggestion i is in row 3 + i. An index past the end gives null.
    QTreeWidgetItem* row(int index) const {
        return m_pDialog->results->topLevelItem(index);
    }

    // As a member of the derived class the dialog is destroyed before the servers and the
    // directory of the fixture.
    std::unique_ptr<DlgTagFetcher> m_pDialog;
};

TEST_F(TagFetcherDialogTest, FormAsBuilt) {
    EXPECT_EQ(QStringLiteral("MusicBrainz"), m_pDialog->windowTitle());
    EXPECT_EQ(QSize(810, 393), m_pDialog->size());
    EXPECT_EQ(QStringLiteral("results_page"), currentPage());
    // The cast succeeds only if the dialog derives from the generated form class, which is also
    // how the tests reach stack, results and the buttons as its members.
    EXPECT_NE(nullptr, m_pDialog->qt_metacast("Ui::DlgTagFetcher"));
    QTreeWidget* pTree = m_pDialog->results;
    ASSERT_EQ(5, pTree->columnCount());
    const QStringList headers = {"Track", "Year", "Title", "Artist", "Album"};
    const int widths[] = {50, 50, 160, 160, 160};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(headers[column], pTree->headerItem()->text(column));
        EXPECT_EQ(widths[column], pTree->columnWidth(column));
    }
    EXPECT_FALSE(pTree->rootIsDecorated());
    const QStringList buttons = {"&Previous", "&Next", "&Apply", "&Close"};
    const QList<QPushButton*> buttonWidgets = {
            m_pDialog->btnPrev, m_pDialog->btnNext, m_pDialog->btnApply, m_pDialog->btnQuit};
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i], buttonWidgets[i]->text());
    }
}

TEST_F(TagFetcherDialogTest, FetchShowsOriginalAndSuggestedRows) {
    // The later release comes first in the answer, yet the 2003 one is expected in row 3. The
    // track number is the offset plus one, so offset 4 gives "5" and offset 0 gives "1", and only
    // the year of the full date is shown.
    answerRecordingWith(
            "<release><title>Second Album</title><date>2011</date>"
            "<medium-list><medium><track-list offset=\"4\"/></medium></medium-list></release>"
            "<release><title>First Album</title><date>2003-04-05</date>"
            "<medium-list><medium><track-list offset=\"0\"/></medium></medium-list></release>");
    const TrackPointer pTrack = makeTrack(QStringLiteral("song.wav"), 7, 8.0);
    pTrack->setTitle(QStringLiteral("Untitled"));
    m_pDialog->show();
    m_pDialog->loadTrack(pTrack);
    EXPECT_EQ(QStringLiteral("loading_page"), currentPage());
    waitForPage(QStringLiteral("results_page"));
    EXPECT_TRUE(m_pDialog->btnApply->isEnabled());

    ASSERT_EQ(5, m_pDialog->results->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("Original tags"), row(0)->text(0));
    EXPECT_EQ(QStringLiteral("Untitled"), row(1)->text(2));
    EXPECT_EQ(QStringLiteral("Suggested tags"), row(2)->text(0));
    EXPECT_EQ((QStringList{"1", "2003", "Found Song", "Found Band", "First Album"}),
            (QStringList{row(3)->text(0), row(3)->text(1), row(3)->text(2), row(3)->text(3),
                    row(3)->text(4)}));
    EXPECT_EQ(QStringLiteral("Second Album"), row(4)->text(4));
    for (const int header : {0, 2}) {
        EXPECT_EQ(Qt::NoItemFlags, row(header)->flags());
        EXPECT_TRUE(row(header)->isFirstColumnSpanned());
        EXPECT_TRUE(row(header)->font(0).bold());
        EXPECT_FALSE(row(header)->data(0, Qt::UserRole).isValid());
    }
    // The user data ties a row to its suggestion: -1 for the original tags, otherwise the index in
    // the list, so row 4 holds 1. Header rows carry none.
    EXPECT_EQ(-1, row(1)->data(0, Qt::UserRole).toInt());
    EXPECT_EQ(1, row(4)->data(0, Qt::UserRole).toInt());
    EXPECT_EQ(row(1), m_pDialog->results->currentItem());
    EXPECT_TRUE(row(3)->textAlignment(0) & Qt::AlignRight);
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("tagfetcher-results"));

    // Applying a suggestion redraws the rows and keeps it selected.
    m_pDialog->results->setCurrentItem(row(4));
    m_pDialog->btnApply->click();
    EXPECT_EQ(QStringLiteral("Second Album"), pTrack->getAlbum());
    EXPECT_EQ(QStringLiteral("Found Song"), pTrack->getTitle());
    EXPECT_EQ(QStringLiteral("5"), pTrack->getTrackNumber());
    EXPECT_EQ(QStringLiteral("2011"), pTrack->getYear());
    // The items are looked up again through row() after the click, since pointers taken before the
    // redraw may no longer be valid.
    EXPECT_EQ(QStringLiteral("Found Song"), row(1)->text(2));
    EXPECT_EQ(row(4), m_pDialog->results->currentItem());
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("tagfetcher-applied"));
}

TEST_F(TagFetcherDialogTest, ApplyKeepsWhatASuggestionLacks) {
    const TrackPointer pTrack = loadUnreadable(QStringLiteral("a.wav"));
    // The three suggestions land in rows 3, 4 and 5. The first has "0" as number and year, the
    // second is empty throughout, and the third lacks title and album.
    deliver(pTrack,
            {suggestion(pTrack, "New Title", "New Artist", "New Album", "0", "0"),
                    suggestion(pTrack, "", "", "", "", ""),
                    suggestion(pTrack, "", "Only Artist", "", "4", "2020")});
    ASSERT_EQ(QStringLiteral("results_page"), currentPage());

    // Nothing selected, or the original row: nothing changes.
    m_pDialog->btnApply->click();
    m_pDialog->results->setCurrentItem(row(1));
    m_pDialog->btnApply->click();
    EXPECT_EQ(QStringLiteral("Old Title"), pTrack->getTitle());
    EXPECT_EQ(QStringLiteral("9"), pTrack->getTrackNumber());

    struct Case {
        int row;
        QStringList expected; // title, artist, album, number, year
    };
    // The order matters, because each case starts from the tags the one before left. Row 4 changes
    // nothing; row 3 sets the texts, but its "0" values leave 9 and 1990 alone; row 5 then
    // replaces artist, number and year and keeps "New Title" and "New Album".
    const Case cases[] = {
            {4, {"Old Title", "Old Artist", "Old Album", "9", "1990"}},
            {3, {"New Title", "New Artist", "New Album", "9", "1990"}},
            {5, {"New Title", "Only Artist", "New Album", "4", "2020"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        m_pDialog->results->setCurrentItem(row(c.row));
        m_pDialog->btnApply->click();
        EXPECT_EQ(c.expected,
                (QStringList{pTrack->getTitle(), pTrack->getArtist(), pTrack->getAlbum(),
                        pTrack->getTrackNumber(), pTrack->getYear()}));
        EXPECT_EQ(row(c.row), m_pDialog->results->currentItem());
    }
    // Header rows cannot be selected.
    m_pDialog->results->setCurrentItem(row(2));
    EXPECT_FALSE(row(2)->isSelected());
}

TEST_F(TagFetcherDialogTest, AnswerForAnotherTrackIsIgnored) {
    const TrackPointer pFirst = loadUnreadable(QStringLiteral("first.wav"));
    // This track needs a real file: its fetch has to get as far as the lookup and hang there, and
    // not end at once on the error page.
    const TrackPointer pSecond = makeTrack(QStringLiteral("second.wav"), 8, 8.0);
    // The second one's lookup is never answered.
    m_acoustid.respondWith(LoopbackHttpServer::Response{200, QByteArray(), "text/plain", false, 0});
    m_pDialog->loadTrack(pSecond);
    EXPECT_EQ(QStringLiteral("loading_page"), currentPage());
    // The answer names the first track while the second is loading, so neither the page nor the
    // rows may change.
    deliver(pFirst, {suggestion(pFirst, "Stale", "Stale", "Stale", "1", "2000")});
    EXPECT_EQ(QStringLiteral("loading_page"), currentPage());
    EXPECT_EQ(0, m_pDialog->results->topLevelItemCount());
    deliver(pSecond, {suggestion(pSecond, "Fresh", "Fresh", "Fresh", "1", "2000")});
    EXPECT_EQ(QStringLiteral("results_page"), currentPage());
    EXPECT_EQ(QStringLiteral("Fresh"), row(3)->text(2));
}

TEST_F(TagFetcherDialogTest, FailuresShowTheirPages) {
    const TrackPointer pTrack = makeTrack(QStringLiteral("e.wav"), 9, 8.0);
    struct Case {
        int acoustidStatus;
        int musicBrainzStatus;
        bool answer;
        const char* page;
        const char* text;
    };
    // The MusicBrainz status matters only when the AcoustID lookup succeeds. A 404 there means an
    // unknown recording and leads to the error page, while a 500 counts as a network error.
    const Case cases[] = {
            {503, 200, true, "networkError_page", "HTTP Status: 503"},
            {200, 500, true, "networkError_page", "Tarvo can't connect to MusicBrainz."},
            {200, 200, false, "generalnetworkError_page",
                    "Tarvo can't connect to AcoustID for an unknown reason."},
            {200, 404, true, "error_page",
                    "Tarvo could not find this track in the MusicBrainz database."},
    };
    // Shortens the fixture's five seconds for the case in which AcoustID never answers.
    config()->set(WebServiceSettings::kTimeoutMillisKey, ConfigValue(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        LoopbackHttpServer::Response lookup;
        lookup.status = c.acoustidStatus;
        lookup.answer = c.answer;
        lookup.body = R"({"status":"ok","results":[{"recordings":[{"id":"m"}]}]})";
        m_acoustid.respondWith(lookup);
        answerRecordingWith("<release><title>X</title></release>", c.musicBrainzStatus);
        if (c.musicBrainzStatus == 404) {
            m_musicBrainz.respondWith(LoopbackHttpServer::Response{
                    404, "<error><text>Not Found</text></error>", "application/xml", true, 0});
        }
        m_pDialog->loadTrack(pTrack);
        // Waits for any page other than the loading one, so that a wrong page shows up at once in
        // the comparison and not as a timeout.
        waitUntil([&] { return currentPage() != QStringLiteral("loading_page"); });
        EXPECT_EQ(QString::fromLatin1(c.page), currentPage());
        EXPECT_FALSE(m_pDialog->btnApply->isEnabled());
        // Only labels of the visible page are searched, so a text that sits on another page does
        // not count.
        const QList<QLabel*> labels = m_pDialog->stack->currentWidget()->findChildren<QLabel*>();
        QStringList texts;
        for (const QLabel* pLabel : labels) {
            texts.append(pLabel->text());
        }
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.text))) << texts.join('|').toStdString();
    }
}

TEST_F(TagFetcherDialogTest, WithoutClientKeyItSaysSoAndSendsNothing) {
    config()->set(WebServiceSettings::kAcoustidClientKeyKey, ConfigValue(QString()));
    m_pDialog->show();
    m_pDialog->loadTrack(makeTrack(QStringLiteral("f.wav"), 10, 8.0));
    // There is no wait here: the page must already have changed when loadTrack returns.
    EXPECT_EQ(QStringLiteral("generalnetworkError_page"), currentPage());
    EXPECT_TRUE(m_pDialog->cantConnectMessage->text().contains(QStringLiteral("client key")));
    EXPECT_TRUE(m_pDialog->cantConnectMessage->text().contains(QStringLiteral("AcoustID")));
    saveScreenshot(m_pDialog->grab().toImage(), QStringLiteral("tagfetcher-no-key"));
    // Leaves time for a request to arrive; counting at once could miss one that is still on its
    // way.
    QTest::qWait(200);
    EXPECT_EQ(0, m_acoustid.connectionCount());
}

TEST_F(TagFetcherDialogTest, ButtonsNavigateAndClose) {
    QSignalSpy nextSpy(m_pDialog.get(), &DlgTagFetcher::next);
    QSignalSpy previousSpy(m_pDialog.get(), &DlgTagFetcher::previous);
    QSignalSpy finishedSpy(m_pDialog.get(), &QDialog::finished);
    // A null track starts no loading, and the dialog stays on the results page.
    m_pDialog->loadTrack(TrackPointer());
    EXPECT_EQ(QStringLiteral("results_page"), currentPage());
    m_pDialog->show();
    m_pDialog->btnNext->click();
    m_pDialog->btnPrev->click();
    // The second click makes the two counts differ, so swapped signals would be noticed.
    m_pDialog->btnPrev->click();
    EXPECT_EQ(1, nextSpy.size());
    EXPECT_EQ(2, previousSpy.size());
    m_pDialog->btnQuit->click();
    ASSERT_EQ(1, finishedSpy.size());
    EXPECT_EQ(QDialog::Accepted, finishedSpy.first().first().toInt());
    EXPECT_FALSE(m_pDialog->isVisible());
}

} // namespace
