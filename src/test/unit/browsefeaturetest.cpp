/*
 * Drives the file browser on real folders and WAV copies in a temporary directory: the sidebar
 * tree, its quick links, adding folders to the library and the table of a folder's audio files.
 * Menu actions follow a right click, which sets the folder they act on. A browse thread lists the
 * files and serves several models, so the tests run the event loop until the rows have arrived
 * before they read a table. Two tests also check who owns the rows on their way from that thread
 * to a model.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "library/browse/browsefeature.h"
#include "library/browse/browsetablemodel.h"
#include "library/browse/browsethread.h"
#include "library/library.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "mixer/playerinfo.h"
#include "mixer/playermanager.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/showntext.h"
#include "track/track.h"

namespace {

// The value is one string of folder paths joined by "-+-", each path ending in a slash.
const ConfigKey kQuickLinksKey("[Browse]", "QuickLinks");

// The file browser on a folder tree of its own, its requests going to the
// library hub of the fixture.
class BrowseFeatureTest : public LibraryHubFixture {
  protected:
    BrowseFeatureTest() {
        QDir root(m_dir.path());
        root.mkpath("House/Deep");
        root.mkpath("Techno");
        root.mkpath("empty");
        // Mixed case and not in name order, so the sorting of the table shows. The source path is
        // relative, so the tests must run from the root of the source tree.
        for (const char* name : {"House/b.wav", "House/A.wav", "House/c.wav"}) {
            QFile::copy("src/test/sine-30.wav", root.filePath(name));
        }
        // Not an audio file; the table has to leave it out.
        QFile notes(root.filePath("House/notes.txt"));
        notes.open(QIODevice::WriteOnly);
        // Has to be stored before the feature is made, because the feature reads its links then.
        config()->setValue(kQuickLinksKey, path("House/") + "-+-" + path("Techno/"));
        makeFeature();
    }

    void makeFeature() {
        // Destroys the old feature first. Assignment alone would construct the new one while the
        // old one still lives.
        m_pFeature.reset();
        m_pFeature = std::make_unique<BrowseFeature>(nullptr, config(), collection());
        // Requests to add a folder reach the library only through this connection, so each new
        // feature needs its own.
        QObject::connect(m_pFeature.get(),
                &BrowseFeature::requestAddDir,
                m_pLibrary.get(),
                &Library::slotRequestAddDir);
    }

    QString path(const QString& relative) const {
        return m_dir.path() + QLatin1Char('/') + relative;
    }

    TreeItemModel* tree() const {
        return static_cast<TreeItemModel*>(m_pFeature->getChildModel());
    }

    // Looked up on each call, because a plain model index must not be kept across changes to the
    // tree.
    QModelIndex quickLinks() const {
        return tree()->indexOfItem(m_pFeature->quickLinksItem());
    }

    QStringList childLabels(const QModelIndex& parent) const {
        QStringList labels;
        for (int row = 0; row < tree()->rowCount(parent); ++row) {
            labels.append(tree()->index(row, 0, parent).data().toString());
        }
        return labels;
    }

    // The node of the folder below the file-system root, expanded on the
    // way as the sidebar does.
    QModelIndex folderIndex(const QString& relative) {
        QModelIndex index;
        for (int row = 0; row < tree()->rowCount(); ++row) {
            // The walk starts at the top-level node whose path is "/", not at the quick links.
            if (tree()->index(row, 0).data(TreeItemModel::kDataRole).toString() == "/") {
                index = tree()->index(row, 0);
            }
        }
        // For a temporary folder /tmp/x, "House/Deep" gives the parts tmp, x, House and Deep,
        // while an empty argument gives the node of the temporary folder itself.
        const QStringList parts =
                (m_dir.path() + QLatin1Char('/') + relative).split('/', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            // Children are filled in only on expansion, so each level is expanded before it is
            // searched. The node returned at the end is not expanded.
            m_pFeature->onLazyChildExpandation(index);
            QModelIndex found;
            for (int row = 0; row < tree()->rowCount(index); ++row) {
                if (tree()->index(row, 0, index).data().toString() == part) {
                    found = tree()->index(row, 0, index);
                }
            }
            if (!found.isValid()) {
                return QModelIndex();
            }
            index = found;
        }
        return index;
    }

    // Right-clicks the node, closing its menu, and runs a menu slot.
    void runOn(const QModelIndex& index, const char* slot) {
        // The timer must be running before the click, because it is what closes the menu while the
        // click is still being handled. It repeats, as the popup may not be open at the first
        // tick.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* pPopup = QApplication::activePopupWidget()) {
                pPopup->close();
            }
        });
        closer.start(5);
        m_pFeature->onRightClickChild(QPoint(), index);
        // Called by name, so a misspelt slot fails the assertion. The direct connection runs the
        // slot before this returns, and callers can check its effects at once.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pFeature.get(), slot, Qt::DirectConnection));
    }

    QStringList storedQuickLinks() const {
        return config()->getValueString(kQuickLinksKey).split("-+-", Qt::SkipEmptyParts);
    }

    // Shows the folder and waits until the browse thread has listed it.
    void show(BrowseTableModel* pModel, const QString& relative, int files) {
        // Both spies exist before the request, so no signal can slip past between the request and
        // the wait.
        QSignalSpy inserted(pModel, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(pModel, &QAbstractItemModel::rowsRemoved);
        const bool hadRows = pModel->rowCount() > 0;
        pModel->setPath(MDir(path(relative)));
        // Old rows must go first, or they could be counted as the new ones. An empty model has
        // nothing to remove, and waiting for the signal would only run into the timeout.
        if (hadRows) {
            ASSERT_TRUE(removed.wait(10000));
        }
        // Rows may come in several batches, so the count decides and not the first signal. Each
        // wait also runs the event loop that delivers them; a wait without a signal for 10 s ends
        // the loop.
        while (pModel->rowCount() < files && inserted.wait(10000)) {
        }
        ASSERT_EQ(files, pModel->rowCount());
    }

    static QStringList column(BrowseTableModel* pModel, int column) {
        QStringList texts;
        for (int row = 0; row < pModel->rowCount(); ++row) {
            texts.append(pModel->index(row, column).data().toString());
        }
        return texts;
    }

    // Declared before the feature and so destroyed after it: the folders outlive the browser that
    // shows them.
    QTemporaryDir m_dir;
    std::unique_ptr<BrowseFeature> m_pFeature;
};

TEST_F(BrowseFeatureTest, NamesOfPaths) {
    struct Case {
        const char* path;
        const char* name;
    };
    // A trailing slash does not count, so "C:/Music/House/" gives "House". The root has no name
    // before its slash and stays "/".
    for (const Case& c : {Case{"C:/Music/House/", "House"}, Case{"/", "/"}, Case{"", ""},
                 Case{"/home/", "home"}, Case{"Music/", "Music"}}) {
        EXPECT_EQ(QString(c.name), BrowseFeature::extractNameFromPath(c.path)) << c.path;
    }
}

// Names on the disk are outside text: the tree's and the table's tooltips
// show them as they are, the markup neither applied nor followed.
TEST_F(BrowseFeatureTest, FolderAndFileNamesShowAsTheyAreInTooltips) {
    // The tags stay open because a closing tag would need a slash, which a file name cannot
    // contain and at which folderIndex splits.
    const QString folder = QStringLiteral("<img src=cover.png> <b>x");
    const QString file = QStringLiteral("<i>odd.wav");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(folder));
    ASSERT_TRUE(QFile::copy("src/test/sine-30.wav", path(folder + "/" + file)));
    BrowseTableModel* pModel = m_pFeature->browseModel();
    show(pModel, folder + "/", 1);
    const QModelIndex name = pModel->index(0, BrowseTableModel::kFileNameColumn);
    EXPECT_EQ(file, name.data().toString());
    // Qt renders a tooltip that looks like markup as rich text, so the raw name would lose its
    // tags there. The display text is compared directly.
    EXPECT_EQ(file, shownText(name.data(Qt::ToolTipRole).toString()));
    const QModelIndex node = folderIndex(folder);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(folder, node.data().toString());
    EXPECT_EQ(folder, shownText(node.data(Qt::ToolTipRole).toString()));
}

TEST_F(BrowseFeatureTest, QuickLinksAreAddedRemovedAndStored) {
    EXPECT_EQ((QStringList{"House", "Techno"}), childLabels(quickLinks()));
    ASSERT_EQ("Quick Links", quickLinks().data().toString());
    EXPECT_EQ(0, quickLinks().row());

    // A folder of the tree becomes the last quick link.
    runOn(folderIndex("House/Deep"), "slotAddQuickLink");
    EXPECT_EQ((QStringList{"House", "Techno", "Deep"}), childLabels(quickLinks()));
    EXPECT_EQ((QStringList{path("House/"), path("Techno/"), path("House/Deep/")}),
            storedQuickLinks());

    // Row 1 is "Techno", the middle one of three links.
    runOn(tree()->index(1, 0, quickLinks()), "slotRemoveQuickLink");
    EXPECT_EQ((QStringList{"House", "Deep"}), childLabels(quickLinks()));
    EXPECT_EQ((QStringList{path("House/"), path("House/Deep/")}), storedQuickLinks());

    // A folder that is no quick link removes nothing.
    runOn(folderIndex("Techno"), "slotRemoveQuickLink");
    EXPECT_EQ((QStringList{"House", "Deep"}), childLabels(quickLinks()));
    EXPECT_EQ((QStringList{path("House/"), path("House/Deep/")}), storedQuickLinks());

    // Without a right click nothing happens; a new feature reads the links.
    makeFeature();
    // No node has been right-clicked in the new feature, so neither slot has a folder to act on.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_pFeature.get(), "slotAddQuickLink"));
    ASSERT_TRUE(QMetaObject::invokeMethod(m_pFeature.get(), "slotRemoveQuickLink"));
    EXPECT_EQ((QStringList{"House", "Deep"}), childLabels(quickLinks()));
}

TEST_F(BrowseFeatureTest, ExpandingAFolderListsItsFoldersOnce) {
    const QModelIndex house = folderIndex("");
    ASSERT_TRUE(house.isValid());
    m_pFeature->onLazyChildExpandation(house);
    // The second expansion must not append the same folders again.
    m_pFeature->onLazyChildExpandation(house);
    // The order ignores case; by character code "empty" would come last.
    EXPECT_EQ((QStringList{"empty", "House", "Techno"}), childLabels(house));
    EXPECT_EQ(path("House/"),
            tree()->index(1, 0, house).data(TreeItemModel::kDataRole).toString());
}

TEST_F(BrowseFeatureTest, AFolderAddedToTheLibraryIsWatchedAndMayBeScanned) {
    QSignalSpy scans(m_pFeature.get(), &BrowseFeature::scanLibrary);
    // Answers the question with the button named.
    QString button;
    QStringList titles;
    QTimer answerer;
    // Runs while the message box waits inside runOn. The wanted button is captured by reference,
    // so setting it anew before each step changes the answer.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles.append(pBox->windowTitle());
            for (QAbstractButton* pButton : pBox->buttons()) {
                if (pButton->text() == button) {
                    pButton->click();
                }
            }
        }
    });
    answerer.start(5);

    button = "Cancel";
    runOn(folderIndex("House"), "slotAddToLibrary");
    // Cancel declines only the scan; the folder has been added all the same.
    EXPECT_EQ(QStringList{path("House/")}, collection()->getDirectoryDAO().getDirs());
    // The first music directory also becomes the playlist directory. The second one, added below,
    // does not replace it.
    EXPECT_EQ(path("House/"), playlistDirectory());
    EXPECT_EQ(0, scans.count());

    button = "Scan";
    runOn(folderIndex("Techno"), "slotAddToLibrary");
    EXPECT_EQ(2, collection()->getDirectoryDAO().getDirs().size());
    EXPECT_EQ(path("House/"), playlistDirectory());
    EXPECT_EQ(1, scans.count());
    EXPECT_EQ((QStringList{"Music Directory Added", "Music Directory Added"}), titles);

    // The hub then relocates and removes what the browser added.
    m_pLibrary->slotRequestRelocateDir(path("House/"), path("empty/"));
    EXPECT_TRUE(collection()->getDirectoryDAO().getDirs().contains(path("empty/")));
    EXPECT_EQ(path("empty/"), playlistDirectory());
    m_pLibrary->slotRequestRemoveDir(path("empty/"), Library::KeepTracks);
    EXPECT_EQ(QStringList{path("Techno/")}, collection()->getDirectoryDAO().getDirs());
    // Removing the playlist directory passes that role to the directory that is left.
    EXPECT_EQ(path("Techno/"), playlistDirectory());
}

TEST_F(BrowseFeatureTest, AFolderShowsItsAudioFilesWithTheirPreviewMark) {
    QSignalSpy shown(m_pFeature.get(), &LibraryFeature::showTrackModel);
    BrowseTableModel* pModel = m_pFeature->browseModel();
    // Watches from before the activation, since the rows arrive later from the browse thread.
    QSignalSpy inserted(pModel, &QAbstractItemModel::rowsInserted);
    m_pFeature->activateChild(tree()->index(0, 0, quickLinks()));
    ASSERT_EQ(1, shown.count());
    EXPECT_EQ(pModel, shown.first().first().value<QAbstractItemModel*>());
    while (pModel->rowCount() < 3 && inserted.wait(10000)) {
    }
    // Audio files only, by name.
    EXPECT_EQ((QStringList{"A.wav", "b.wav", "c.wav"}),
            column(pModel, BrowseTableModel::kFileNameColumn));
    EXPECT_EQ((QStringList{"0", "0", "0"}), column(pModel, BrowseTableModel::kPreviewColumn));
    EXPECT_EQ(path("House/b.wav"), pModel->getTrackLocation(pModel->index(1, 5)));
    // The test file plays 10 s.
    EXPECT_EQ("00:10", pModel->index(0, BrowseTableModel::kDurationColumn).data().toString());

    const QString preview = PlayerManager::previewDeckGroupName(0);
    TrackPointer pB = Track::createUncached(QFileInfo(path("House/b.wav")));
    // This track object was made separately from the row, so the mark has to be found by file
    // location.
    pModel->trackLoaded(preview, pB);
    EXPECT_EQ((QStringList{"0", "1", "0"}), column(pModel, BrowseTableModel::kPreviewColumn));
    // Another deck's track changes nothing; a new preview track moves the mark.
    pModel->trackLoaded("[Channel1]", Track::createUncached(QFileInfo(path("House/c.wav"))));
    EXPECT_EQ((QStringList{"0", "1", "0"}), column(pModel, BrowseTableModel::kPreviewColumn));
    pModel->trackLoaded(preview, Track::createUncached(QFileInfo(path("House/A.wav"))));
    EXPECT_EQ((QStringList{"1", "0", "0"}), column(pModel, BrowseTableModel::kPreviewColumn));
    // A null track means that the preview deck is empty, which clears the mark.
    pModel->trackLoaded(preview, TrackPointer());
    EXPECT_EQ((QStringList{"0", "0", "0"}), column(pModel, BrowseTableModel::kPreviewColumn));

    // The row loads as a track of the library.
    const TrackPointer pTrack = pModel->getTrack(pModel->index(2, 0));
    ASSERT_TRUE(pTrack);
    EXPECT_EQ(path("House/c.wav"), pTrack->getLocation());
    EXPECT_TRUE(pTrack->getId().isValid());
}

// One thread feeds several models; each takes only what it asked for.
TEST_F(BrowseFeatureTest, ModelsTakeOnlyTheirOwnRows) {
    BrowseTableModel first(nullptr, collection());
    BrowseTableModel second(nullptr, collection());
    show(&first, "House", 3);
    show(&second, "Techno", 0);
    EXPECT_EQ(3, first.rowCount());

    // The rows belong to the test until a model takes them. The second model refuses them because
    // they are addressed to the first, so they can be offered again below.
    QList<QList<QStandardItem*>> rows{{new QStandardItem("x")}};
    second.slotInsert(rows, &first);
    EXPECT_EQ(0, second.rowCount());
    // The argument names the model that is meant. Both mismatched calls change nothing: the first
    // model keeps 3 rows, then takes one to reach 4, and only its own clear brings it to 0.
    second.slotClear(&first);
    first.slotClear(&second);
    EXPECT_EQ(3, first.rowCount());
    first.slotInsert(rows, &first);
    EXPECT_EQ(4, first.rowCount());
    first.slotClear(&first);
    EXPECT_EQ(0, first.rowCount());

    // A new folder replaces the rows of the one before.
    show(&first, "House", 3);
    show(&first, "empty", 0);
}

// Rows on their way to a model that went before they arrived are deleted
// with the batch; rows a model took are its own, and are taken once.
TEST(BrowseRowBatchTest, RowsNobodyTookGoWithTheBatch) {
    int deleted = 0;
    struct CountedItem : QStandardItem {
        explicit CountedItem(int* pDeleted)
                : m_pDeleted(pDeleted) {
        }
        ~CountedItem() override {
            ++*m_pDeleted;
        }
        int* m_pDeleted;
    };
    {
        const BrowseRowBatch batch({{new CountedItem(&deleted), new CountedItem(&deleted)},
                {new CountedItem(&deleted)}});
        // Copies share the same rows, which are deleted once when the last copy goes: 3 deletions,
        // not 6.
        const BrowseRowBatch copy = batch;
        Q_UNUSED(copy);
    }
    EXPECT_EQ(3, deleted);

    deleted = 0;
    QList<QList<QStandardItem*>> taken;
    {
        const BrowseRowBatch batch({{new CountedItem(&deleted)}, {new CountedItem(&deleted)}});
        // Taking empties the state behind the const batch, so a second take finds nothing and the
        // batch deletes nothing when it ends.
        taken = batch.take();
        EXPECT_TRUE(batch.take().isEmpty());
    }
    EXPECT_EQ(0, deleted);
    ASSERT_EQ(2, taken.size());
    for (const QList<QStandardItem*>& row : qAsConst(taken)) {
        // The taker owns the rows and has to delete them.
        qDeleteAll(row);
    }
    EXPECT_EQ(2, deleted);
    EXPECT_TRUE(BrowseRowBatch().take().isEmpty());
}

// A model deleted while its rows are queued for it loses nothing else and
// leaks nothing (the rows go with the queued batch).
TEST_F(BrowseFeatureTest, AModelDeletedBeforeItsRowsArriveLeavesNoRows) {
    auto pFirst = std::make_unique<BrowseTableModel>(nullptr, collection());
    BrowseTableModel second(nullptr, collection());
    // The model goes right after its request, before the event loop runs again, so rows queued for
    // it have no receiver.
    pFirst->setPath(MDir(path("House")));
    pFirst.reset();
    // The same folder is listed for another model: the thread still serves it, and exactly 3 rows
    // show that none meant for the first model landed here.
    show(&second, "House", 3);
    EXPECT_EQ(3, second.rowCount());
}

} // namespace
