/*
 * Drives a real WTrackTableView over a three-row in-memory model and checks the dialogs it opens,
 * DlgTrackInfo and DlgTagFetcher: that one of each is reused, that Next and Previous step it
 * through the rows, and that it is deleted when finished or when the view goes. The fixture builds
 * the controls, the model and the view in that order. Tests select a row, invoke a slot of the
 * view by name and then look for the dialog among the application's top-level widgets. Because a
 * test runs no event loop, pending deletions have to be flushed by hand before a dialog can be
 * expected to be gone.
 */
#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "library/dlgtagfetcher.h"
#include "library/dlgtrackinfo.h"
#include "library/trackmodel.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "widget/wtracktableview.h"

namespace {

// A plain model over in-memory tracks, one title column.
class TitleTrackModel : public QAbstractTableModel, public TrackModel {
  public:
    // The base class gets a default-constructed database handle, as the overrides here answer from
    // the list and run no query.
    explicit TitleTrackModel(QList<TrackPointer> tracks)
            : TrackModel(QSqlDatabase(), "tarvo.test.editor"),
              m_tracks(std::move(tracks)) {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // In a flat table a valid parent is a cell, and a cell has no children, so both counts are
        // 0 below one.
        return parent.isValid() ? 0 : m_tracks.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Roles other than display, such as the edit role, get an invalid QVariant.
        if (!index.isValid() || role != Qt::DisplayRole) {
            return QVariant();
        }
        return m_tracks[index.row()]->getTitle();
    }
    TrackPointer getTrack(const QModelIndex& index) const override {
        // value() gives a null TrackPointer for a row outside the list, whereas the operator[] in
        // data() needs a row in range.
        return index.isValid() ? m_tracks.value(index.row()) : TrackPointer();
    }
    QString getTrackLocation(const QModelIndex& index) const override {
        const TrackPointer pTrack = getTrack(index);
        return pTrack ? pTrack->getLocation() : QString();
    }
    // Every row reports the same default id and getTrackRows() finds no row for it, so tracks can
    // be told apart here by row, pointer or title but not by id.
    TrackId getTrackId(const QModelIndex&) const override {
        return TrackId();
    }
    const QList<int> getTrackRows(TrackId) const override {
        return QList<int>();
    }
    void search(const QString&, const QString&) override {
    }
    const QString currentSearch() const override {
        return QString();
    }
    bool isColumnInternal(int) override {
        return false;
    }
    bool isColumnHiddenByDefault(int) override {
        return false;
    }
    int getCapabilities() const override {
        return CapEditMetadata;
    }

  private:
    QList<TrackPointer> m_tracks;
};

// Returns null when no editor exists. Hidden widgets are listed too, so a closed editor still
// counts until it has really been deleted.
DlgTrackInfo* openEditor() {
    DlgTrackInfo* pFound = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (auto* pEditor = qobject_cast<DlgTrackInfo*>(pWidget)) {
            // EXPECT rather than ASSERT, because ASSERT needs a function returning void. With two
            // editors the test fails but goes on with the last one found.
            EXPECT_EQ(nullptr, pFound) << "more than one track editor";
            pFound = pEditor;
        }
    }
    return pFound;
}

// The track table opens one editor, steps it through its rows and drops it
// once it is finished.
class DlgTrackInfoViewTest : public TarvoTest {
  protected:
    DlgTrackInfoViewTest() {
        for (const char* item : {"num_decks", "num_samplers", "num_preview_decks"}) {
            m_controls.push_back(
                    std::make_unique<ControlObject>(ConfigKey("[Master]", item)));
        }
        QList<TrackPointer> tracks;
        for (const char* title : {"first", "second", "third"}) {
            // Nothing is created on disk at these paths; the title the tests compare is set by
            // hand below.
            TrackPointer pTrack = Track::createUncached(
                    QFileInfo(QStringLiteral("/music/%1.mp3").arg(QLatin1String(title))));
            pTrack->setTitle(QString::fromLatin1(title));
            tracks.append(pTrack);
        }
        m_pModel = std::make_unique<TitleTrackModel>(tracks);
        m_pView = std::make_unique<WTrackTableView>(nullptr, config(), nullptr, false);
        // The view gets a plain pointer and the fixture keeps ownership, so the model has to
        // outlive the view.
        m_pView->loadTrackModel(m_pModel.get());
    }
    ~DlgTrackInfoViewTest() override {
        m_pView.reset();
        // A null receiver means all objects. This runs the deletions that were only posted, so
        // that no dialog is left among the top-level widgets for the next test to find.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The slot takes no row, so the selection made first is what tells it which track to show.
    void showProperties(int row) {
        m_pView->selectRow(row);
        // Invoking by name does not depend on the slot being public. The direct connection runs it
        // before the call returns, so the dialog can be looked up at once.
        QMetaObject::invokeMethod(m_pView.get(), "slotShowTrackInfo", Qt::DirectConnection);
    }

    // Members are destroyed in reverse order, so the controls declared first outlive both the
    // model and the view.
    std::vector<std::unique_ptr<ControlObject>> m_controls;
    std::unique_ptr<TitleTrackModel> m_pModel;
    std::unique_ptr<WTrackTableView> m_pView;
};

TEST_F(DlgTrackInfoViewTest, PropertiesOpensOneEditorThatStepsThroughTheRows) {
    showProperties(1);
    DlgTrackInfo* pEditor = openEditor();
    ASSERT_NE(nullptr, pEditor);
    EXPECT_TRUE(pEditor->isVisible());
    EXPECT_EQ(QStringLiteral("second"), pEditor->txtTrackName->text());

    // A pointer to member lets the table name a button without having an editor at hand; it is
    // bound to pEditor at the click.
    struct Step {
        QPushButton* DlgTrackInfo::*button;
        const char* expectedTitle;
    };
    // Starting from row 1, the rows shown are 2, 2, 1, 0 and 0: a step past either end leaves the
    // title as it was.
    const Step steps[] = {
            {&DlgTrackInfo::btnNext, "third"},
            {&DlgTrackInfo::btnNext, "third"}, // past the last row: nothing
            {&DlgTrackInfo::btnPrev, "second"},
            {&DlgTrackInfo::btnPrev, "first"},
            {&DlgTrackInfo::btnPrev, "first"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expectedTitle);
        (pEditor->*step.button)->click();
        EXPECT_EQ(pEditor, openEditor());
        EXPECT_EQ(QString::fromLatin1(step.expectedTitle), pEditor->txtTrackName->text());
    }

    // Opening again reuses the editor.
    showProperties(2);
    // The steps left the editor on "first", so seeing "third" proves that the second request
    // loaded row 2 into the existing dialog.
    EXPECT_EQ(pEditor, openEditor());
    EXPECT_EQ(QStringLiteral("third"), pEditor->txtTrackName->text());
}

TEST_F(DlgTrackInfoViewTest, AFinishedEditorIsDeletedAndTheNextRequestMakesANewOne) {
    showProperties(0);
    // QPointer becomes null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<DlgTrackInfo> pEditor = openEditor();
    ASSERT_FALSE(pEditor.isNull());
    pEditor->txtTrackName->setText(QStringLiteral("renamed"));
    pEditor->btnOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pEditor.isNull());
    EXPECT_EQ(nullptr, openEditor());
    // The new title is read from the track itself, as the dialog that took the input no longer
    // exists.
    EXPECT_EQ(QStringLiteral("renamed"), m_pModel->getTrack(m_pModel->index(0, 0))->getTitle());

    showProperties(2);
    ASSERT_NE(nullptr, openEditor());
    EXPECT_EQ(QStringLiteral("third"), openEditor()->txtTrackName->text());
    openEditor()->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, openEditor());
}

TEST_F(DlgTrackInfoViewTest, AnOpenEditorGoesWithTheView) {
    showProperties(0);
    QPointer<DlgTrackInfo> pEditor = openEditor();
    ASSERT_FALSE(pEditor.isNull());
    // No deferred deletions are flushed here: the editor must already be gone when the view's
    // destructor returns.
    m_pView.reset();
    EXPECT_TRUE(pEditor.isNull());
}

} // namespace

namespace {

DlgTagFetcher* openTagFetcher() {
    DlgTagFetcher* pFound = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (auto* pFetcher = qobject_cast<DlgTagFetcher*>(pWidget)) {
            EXPECT_EQ(nullptr, pFound) << "more than one tag fetcher";
            pFound = pFetcher;
        }
    }
    return pFound;
}

// The table's "Import From MusicBrainz" opens one tag fetcher, which its
// Next and Previous step through the rows and which goes once closed.
TEST_F(DlgTrackInfoViewTest, ImportFromMusicBrainzOpensOneTagFetcher) {
    m_pView->selectRow(0);
    QMetaObject::invokeMethod(m_pView.get(), "slotShowDlgTagFetcher", Qt::DirectConnection);
    QPointer<DlgTagFetcher> pFetcher = openTagFetcher();
    ASSERT_FALSE(pFetcher.isNull());
    EXPECT_TRUE(pFetcher->isVisible());

    // The first request was for row 0; neither this step nor the request for row 2 below may
    // create a second fetcher.
    pFetcher->btnNext->click();
    EXPECT_EQ(pFetcher.data(), openTagFetcher());
    m_pView->selectRow(2);
    QMetaObject::invokeMethod(m_pView.get(), "slotShowDlgTagFetcher", Qt::DirectConnection);
    EXPECT_EQ(pFetcher.data(), openTagFetcher());

    pFetcher->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pFetcher.isNull());
    EXPECT_EQ(nullptr, openTagFetcher());
}

TEST_F(DlgTrackInfoViewTest, NextAndPreviousStepBothOpenDialogsTogether) {
    showProperties(0);
    QMetaObject::invokeMethod(m_pView.get(), "slotShowDlgTagFetcher", Qt::DirectConnection);
    DlgTrackInfo* pEditor = openEditor();
    QPointer<DlgTagFetcher> pFetcher = openTagFetcher();
    ASSERT_NE(nullptr, pEditor);
    ASSERT_FALSE(pFetcher.isNull());

    // The row is the one both dialogs must show after the press, whichever of them was pressed.
    struct Step {
        const char* name;
        std::function<void()> press;
        int row;
    };
    const Step steps[] = {
            {"fetcher next", [&] { pFetcher->btnNext->click(); }, 1},
            {"editor next", [&] { pEditor->btnNext->click(); }, 2},
            // Past the last row: both stay.
            {"fetcher next at the end", [&] { pFetcher->btnNext->click(); }, 2},
            {"editor next at the end", [&] { pEditor->btnNext->click(); }, 2},
            {"fetcher previous", [&] { pFetcher->btnPrev->click(); }, 1},
            {"editor previous", [&] { pEditor->btnPrev->click(); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.press();
        const TrackPointer pTrack = m_pModel->getTrack(m_pModel->index(step.row, 0));
        EXPECT_EQ(pEditor, openEditor());
        EXPECT_EQ(pFetcher.data(), openTagFetcher());
        EXPECT_EQ(pTrack->getTitle(), pEditor->txtTrackName->text());
        // The fetcher is compared by track pointer, the editor by the title in its text field.
        EXPECT_EQ(pTrack, pFetcher->loadedTrack());
    }

    // With the editor closed, the fetcher steps alone.
    pEditor->btnCancel->click();
    // pEditor is a plain pointer and dangles from here on, so the checks below go through
    // openEditor() again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The table of steps ended on row 0, so one Next takes the fetcher to row 1.
    pFetcher->btnNext->click();
    EXPECT_EQ(nullptr, openEditor());
    EXPECT_EQ(m_pModel->getTrack(m_pModel->index(1, 0)), pFetcher->loadedTrack());
}

// The view deletes an open tag fetcher as a whole (it was freed without its
// destructor, and the application kept it as a window).
TEST_F(DlgTrackInfoViewTest, AnOpenTagFetcherGoesWithTheView) {
    m_pView->selectRow(0);
    QMetaObject::invokeMethod(m_pView.get(), "slotShowDlgTagFetcher", Qt::DirectConnection);
    QPointer<DlgTagFetcher> pFetcher = openTagFetcher();
    ASSERT_FALSE(pFetcher.isNull());
    // QObject's destructor clears the QPointer and QWidget's takes the widget off the
    // application's list, so the two checks below need the whole destructor chain to have run.
    m_pView.reset();
    EXPECT_TRUE(pFetcher.isNull());
    EXPECT_EQ(nullptr, openTagFetcher());
}

} // namespace
