/*
 * Runs the crate feature of a library hub against a real track collection, with a DialogAnswerer
 * supplying the answers to its dialogs and recording the questions and boxes. Tests mostly fill
 * the store directly with createCrate, make a crate the remembered one with pick, and then start a
 * menu slot by name with call. What follows is checked in three places: the stored crates, the
 * labels and icons of the feature's tree, and the crate selected in its table model. An answerer
 * has to exist before the slot runs, since the dialogs open and close within that call.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>

#include "library/crate/crate.h"
#include "library/crate/cratesummary.h"
#include "library/cratefeature.h"
#include "library/cratefeaturehelper.h"
#include "library/cratetablemodel.h"
#include "library/library.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/libraryhubfixture.h"
#include "track/track.h"
#include "library/tarvolibraryfeature.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

namespace {

// The crates of the library hub through their feature, its dialogs
// answered by the test.
class CrateFeatureTest : public LibraryHubFixture {
  protected:
    // The base fixture is constructed first, so m_pLibrary is ready when the feature is taken from
    // it. Tests rely on exactly three tracks being inserted here, for example where they remove or
    // hide m_trackIds.at(2) and at(1).
    CrateFeatureTest()
            : m_pFeature(m_pLibrary->crateFeature()) {
        m_trackIds = FileLibrary::insertTracks(dbConnection(), 0, 3,
                [](int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
                    *pArtist = QStringLiteral("Artist %1").arg(i);
                    *pTitle = QStringLiteral("Title %1").arg(i);
                    *pAlbum = QString();
                });
    }

    const CrateStorage& crates() {
        return collection()->crates();
    }

    // Writes straight to the collection, past the feature's dialogs and name checks. Tracks are
    // added even when locked is true. The checks are EXPECT because ASSERT needs a function
    // returning void, so after a failure the caller still gets an id back.
    CrateId createCrate(const QString& name,
            const QList<TrackId>& trackIds = {},
            bool locked = false,
            bool autoDjSource = false) {
        Crate crate;
        crate.setName(name);
        crate.setLocked(locked);
        crate.setAutoDjSource(autoDjSource);
        CrateId crateId;
        EXPECT_TRUE(collection()->insertCrate(crate, &crateId));
        if (!trackIds.isEmpty()) {
            EXPECT_TRUE(collection()->addCrateTracks(crateId, trackIds));
        }
        return crateId;
    }

    // The result of the lookup is not passed on: for an unknown name the caller gets the crate as
    // default-constructed. Tests that depend on the crate therefore check that its id is valid.
    Crate readCrate(const QString& name) {
        Crate crate;
        crates().readCrateByName(name, &crate);
        return crate;
    }

    QStringList crateNames() {
        QStringList names;
        CrateSummarySelectResult summaries = crates().selectCrateSummaries();
        CrateSummary summary;
        while (summaries.populateNext(&summary)) {
            names.append(summary.getName());
        }
        return names;
    }

    // The order of the result matters, because comparing it with a list such as m_trackIds
    // compares element by element.
    QList<TrackId> crateTracks(CrateId crateId) {
        QList<TrackId> trackIds;
        CrateTrackSelectResult tracks = crates().selectCrateTracksSorted(crateId);
        while (tracks.next()) {
            trackIds.append(tracks.trackId());
        }
        return trackIds;
    }

    // The cast is unchecked, so it holds only as long as the feature's child model really is a
    // TreeItemModel.
    const TreeItem* rootItem() const {
        return static_cast<TreeItemModel*>(m_pFeature->getChildModel())->getRootItem();
    }

    // Covers the direct children of the root, in tree order, so a test can check sorting and label
    // text together.
    QStringList itemLabels() const {
        QStringList labels;
        for (const TreeItem* pItem : rootItem()->children()) {
            labels.append(pItem->getLabel());
        }
        return labels;
    }

    // An invalid index has a null internal pointer, so a crate must be in the tree before the
    // result is dereferenced. Tests look the item up again after a change instead of keeping the
    // pointer.
    const TreeItem* itemOf(CrateId crateId) const {
        return static_cast<const TreeItem*>(
                m_pFeature->indexFromCrateId(crateId).internalPointer());
    }

    // A menu action of the feature.
    void call(const char* slot) {
        // The direct connection runs the slot before invokeMethod returns, so its effects can be
        // checked on the next line. A misspelt name compiles and fails only here, at run time. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pFeature, slot, Qt::DirectConnection)) << slot;
    }

    // Remembers the crate's item, as opening its menu does.
    void pick(CrateId crateId) {
        // Needs a crate that is already in the tree. Tests pick again before an action if an
        // earlier one may have moved the remembered item, as creating a crate does.
        const QModelIndex index = m_pFeature->indexFromCrateId(crateId);
        ASSERT_TRUE(index.isValid());
        m_pFeature->activateChild(index);
    }

    // The names that a call added to the store.
    template<typename Call>
    QStringList addedNames(Call call) {
        // Compares the names before and after the call. With New Crate and Taken before, and
        // Fresh, New Crate and Taken after, Fresh is left. A renamed crate would count as added
        // under its new name, while a deleted one would go unnoticed.
        const QStringList before = crateNames();
        call();
        QStringList added = crateNames();
        for (const QString& name : before) {
            added.removeOne(name);
        }
        return added;
    }

    // A file that can't be opened and an empty file both give an empty string, so one isEmpty
    // check in the caller covers both.
    static QString readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Borrowed from the hub, which must outlive its use here.
    CrateFeature* m_pFeature;
    QList<TrackId> m_trackIds;
};

// One call of the slot keeps asking until a name is accepted or the dialog is cancelled, so a case
// lists several answers for a single call.
TEST_F(CrateFeatureTest, NewCratesGetFreeTrimmedNames) {
    createCrate(QStringLiteral("New Crate"));
    createCrate(QStringLiteral("New Crate 2"));
    createCrate(QStringLiteral("Taken"));
    const QString failed = QStringLiteral("Creating Crate Failed: ");
    struct Case {
        QStringList answers;
        QString created; // null: nothing is created
        QStringList boxes;
    };
    // In the second case the blanks are trimmed to nothing and give the first box, Taken gives the
    // second, and Fresh ends the questions. The order of the cases matters: the crates they create
    // stay in the store, so the third one, creating New Crate 3, moves the proposal of the fourth
    // to New Crate 4.
    const QList<Case> cases = {
            {{QStringLiteral("  Warm up  ")}, QStringLiteral("Warm up"), {}},
            {{QStringLiteral("   "), QStringLiteral("Taken"), QStringLiteral("Fresh")},
                    QStringLiteral("Fresh"),
                    {failed + QStringLiteral("A crate cannot have a blank name."),
                            failed + QStringLiteral("A crate by that name already exists.")}},
            // The proposal taken as it stands.
            {{QStringLiteral("New Crate 3")}, QStringLiteral("New Crate 3"), {}},
            {{QString()}, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.join('|').toStdString());
        // The proposal counts on past the crates that exist when it opens.
        const QString proposal = crateNames().contains(QStringLiteral("New Crate 3"))
                ? QStringLiteral("New Crate 4")
                : QStringLiteral("New Crate 3");
        DialogAnswerer answerer(c.answers);
        const QStringList added = addedNames([this] { m_pFeature->slotCreateCrate(); });
        // A null name stands for no new crate at all, so a cancelled dialog must leave the list of
        // added names empty.
        EXPECT_EQ(c.created.isNull() ? QStringList() : QStringList{c.created}, added);
        EXPECT_EQ(c.boxes, answerer.m_boxes);
        // Without this check the loop below would pass without comparing anything if no question
        // had been asked.
        ASSERT_FALSE(answerer.m_defaults.isEmpty());
        // Asking again proposes the same name again.
        for (const QString& shown : answerer.m_defaults) {
            EXPECT_EQ(proposal, shown);
        }
        if (!c.created.isNull()) {
            // The new crate is shown and selected.
            const CrateId crateId = readCrate(c.created).getId();
            // The table model and the remembered tree index are separate state, and creating a
            // crate has to move both.
            EXPECT_EQ(crateId, m_pFeature->tableModel()->selectedCrate());
            EXPECT_EQ(crateId, m_pFeature->crateIdOfIndex(m_pFeature->rememberedIndex()));
            EXPECT_FALSE(readCrate(c.created).isLocked());
        }
    }
}

// The proposed name is kept if it is free; otherwise the lowest free number from 2 up is appended.
TEST_F(CrateFeatureTest, UniqueNamesCountOnFromTwo) {
    struct Case {
        QStringList existing;
        QString proposed;
        QString unique;
    };
    // Only the exact name counts as taken, so New Crate 2 alone leaves New Crate free. In the last
    // case House copy and House copy 2 are taken, and the search stops at the gap, 3, although 4
    // exists.
    const QList<Case> cases = {
            {{}, QStringLiteral("New Crate"), QStringLiteral("New Crate")},
            {{QStringLiteral("New Crate")}, QStringLiteral("New Crate"),
                    QStringLiteral("New Crate 2")},
            {{QStringLiteral("New Crate 2")}, QStringLiteral("New Crate"),
                    QStringLiteral("New Crate")},
            {{QStringLiteral("House copy"), QStringLiteral("House copy 2"),
                     QStringLiteral("House copy 4")},
                    QStringLiteral("House copy"), QStringLiteral("House copy 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join('|').toStdString());
        QList<CrateId> made;
        for (const QString& name : c.existing) {
            made.append(createCrate(name));
        }
        EXPECT_EQ(c.unique,
                CrateFeatureHelper(collection(), config()).uniqueCrateName(c.proposed));
        // Each case needs an empty store. If New Crate were left over from the second case, the
        // third would get New Crate 3 instead of New Crate.
        for (const CrateId& crateId : made) {
            ASSERT_TRUE(collection()->deleteCrate(crateId));
        }
    }
}

TEST_F(CrateFeatureTest, DuplicatesHoldTheSameTracksUnlocked) {
    // Both flags are set on the original, so that finding them cleared on the copy shows that
    // duplicating drops them.
    const CrateId house = createCrate(QStringLiteral("House"), m_trackIds, true, true);
    pick(house);
    {
        // The block ends this answerer before the second one is made, so their recorded questions
        // stay apart.
        DialogAnswerer answerer({QStringLiteral("House copy")});
        call("slotDuplicateCrate");
        // Comparing the whole list also shows that there was just one question.
        EXPECT_EQ(QStringList{QStringLiteral("House copy")}, answerer.m_defaults);
    }
    const Crate copy = readCrate(QStringLiteral("House copy"));
    ASSERT_TRUE(copy.getId().isValid());
    EXPECT_EQ(m_trackIds, crateTracks(copy.getId()));
    EXPECT_FALSE(copy.isLocked());
    EXPECT_FALSE(copy.isAutoDjSource());
    EXPECT_EQ(copy.getId(), m_pFeature->tableModel()->selectedCrate());
    // The original is as it was.
    EXPECT_TRUE(readCrate(QStringLiteral("House")).isLocked());
    EXPECT_EQ(m_trackIds, crateTracks(house));

    // Duplicating has selected the copy, so the original is picked again. With House copy now in
    // the store, the next proposal has to be House copy 2.
    pick(house);
    {
        // Two refused answers lead to a third question, for which no answer is left, and that
        // counts as a cancel.
        DialogAnswerer answerer({QStringLiteral("House"), QStringLiteral("")});
        const QStringList added = addedNames([this] { call("slotDuplicateCrate"); });
        // Only the first proposal is compared here; what the repeated questions show is left open.
        EXPECT_EQ(QStringList{QStringLiteral("House copy 2")}, answerer.m_defaults.mid(0, 1));
        EXPECT_EQ(QStringList({QStringLiteral(
                          "Duplicating Crate Failed: A crate by that name already exists."),
                          QStringLiteral(
                                  "Duplicating Crate Failed: A crate cannot have a blank name.")}),
                answerer.m_boxes);
        // The third question is cancelled.
        EXPECT_EQ(3, answerer.m_questions);
        EXPECT_TRUE(added.isEmpty());
    }
}

TEST_F(CrateFeatureTest, RenamingRefusesTakenNamesItsOwnIncluded) {
    // The crate is locked from the start, so the loop can check after each case that renaming
    // neither is stopped by the lock nor removes it.
    const CrateId crateId = createCrate(QStringLiteral("House"), {}, true);
    createCrate(QStringLiteral("Techno"));
    pick(crateId);
    struct Case {
        QStringList answers;
        QString name;
        QStringList boxes;
    };
    const QString taken =
            QStringLiteral("Renaming Crate Failed: A crate by that name already exists.");
    // In the first case House is refused although it is the crate's own name, Techno belongs to
    // the other crate, and the null answer cancels: two boxes, and the name stays. A blank name
    // ends the dialog silently here, whereas creating and duplicating show a box and ask again.
    const QList<Case> cases = {
            {{QStringLiteral("House"), QStringLiteral("Techno"), QString()},
                    QStringLiteral("House"), {taken, taken}},
            // An empty answer closes the dialog without a message.
            {{QStringLiteral("  ")}, QStringLiteral("House"), {}},
            // A locked crate may be renamed.
            {{QStringLiteral("  Deep House ")}, QStringLiteral("Deep House"), {}},
    };
    // The crate was picked once before the loop, so all the cases also depend on a refused,
    // cancelled or successful rename keeping it remembered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.join('|').toStdString());
        DialogAnswerer answerer(c.answers);
        call("slotRenameCrate");
        EXPECT_EQ(c.boxes, answerer.m_boxes);
        Crate crate;
        // Read by id, because the name is what changes between the cases.
        ASSERT_TRUE(crates().readCrateById(crateId, &crate));
        EXPECT_EQ(c.name, crate.getName());
        EXPECT_TRUE(crate.isLocked());
    }
    // The list follows, and the renamed crate stays the remembered one.
    EXPECT_TRUE(itemLabels().first().startsWith(QStringLiteral("Deep House (0)")));
    EXPECT_EQ(crateId, m_pFeature->crateIdOfIndex(m_pFeature->rememberedIndex()));
}

TEST_F(CrateFeatureTest, ALockForbidsDeletionOnly) {
    const CrateId crateId = createCrate(QStringLiteral("Keep"), m_trackIds);
    pick(crateId);
    call("slotToggleCrateLock");
    ASSERT_TRUE(readCrate(QStringLiteral("Keep")).isLocked());
    // The lock shows in the tree as an icon; an unlocked crate has a null one.
    EXPECT_FALSE(itemOf(crateId)->getIcon().isNull());

    // Has no answers prepared and stays alive for both deletions, so that any question or box they
    // raise is counted at the end.
    DialogAnswerer answerer;
    pick(crateId);
    call("slotDeleteCrate");
    // The lookup by id alone serves as a test of existence: the locked crate must have survived
    // the deletion.
    EXPECT_TRUE(crates().readCrateById(crateId));
    // Analysis stays possible.
    QSignalSpy requests(m_pFeature, &CrateFeature::analyzeTracks);
    // No new pick is needed, since the refused deletion leaves the crate remembered.
    call("slotAnalyzeCrate");
    ASSERT_EQ(1, requests.count());
    // The first argument of the recorded signal is the list of track ids, which must be the
    // crate's whole content.
    EXPECT_EQ(m_trackIds, requests.first().at(0).value<QList<TrackId>>());

    pick(crateId);
    call("slotToggleCrateLock");
    EXPECT_FALSE(readCrate(QStringLiteral("Keep")).isLocked());
    EXPECT_TRUE(itemOf(crateId)->getIcon().isNull());
    pick(crateId);
    call("slotDeleteCrate");
    EXPECT_FALSE(crates().readCrateById(crateId));
    EXPECT_TRUE(itemLabels().isEmpty());
    // Without a question or a box.
    EXPECT_EQ(0, answerer.m_questions);
    EXPECT_TRUE(answerer.m_boxes.isEmpty());
    // Nothing is remembered any more: the menu actions do nothing.
    call("slotDeleteCrate");
    call("slotToggleCrateLock");
    // The count is still one from the earlier analysis; the call after it must not add a second
    // request.
    EXPECT_EQ(1, requests.count());
    call("slotAnalyzeCrate");
    EXPECT_EQ(1, requests.count());
}

TEST_F(CrateFeatureTest, AutoDjSourceFollowsTheCheckedAction) {
    const CrateId crateId = createCrate(QStringLiteral("Source"));
    pick(crateId);
    QAction* pAction = nullptr;
    // The action is found by being checkable, not by its name or text. If the feature gets another
    // checkable action, the last one found would be used and this search has to become more
    // precise.
    for (QAction* pCandidate : m_pFeature->findChildren<QAction*>()) {
        if (pCandidate->isCheckable()) {
            pAction = pCandidate;
        }
    }
    ASSERT_NE(nullptr, pAction);
    // QAction emits toggled only when the state changes, so the action has to be unchecked at this
    // point for the first call to reach the store.
    pAction->setChecked(true);
    EXPECT_TRUE(readCrate(QStringLiteral("Source")).isAutoDjSource());
    pAction->setChecked(false);
    EXPECT_FALSE(readCrate(QStringLiteral("Source")).isAutoDjSource());
}

TEST_F(CrateFeatureTest, LabelsCountTracksAndTheirDuration) {
    const CrateId house = createCrate(QStringLiteral("House"), m_trackIds);
    const CrateId empty = createCrate(QStringLiteral("Empty"));
    // By name; the three tracks last 120, 121 and 122 s.
    EXPECT_EQ(QStringList({QStringLiteral("Empty (0) 00:00"), QStringLiteral("House (3) 06:03")}),
            itemLabels());
    // The change is made in the collection, not through the feature, so the label must follow by
    // itself. Starting from 120 + 121 + 122 = 363 s, or 06:03, removing the third track leaves 241
    // s, or 04:01.
    ASSERT_TRUE(collection()->removeCrateTracks(house, {m_trackIds.at(2)}));
    EXPECT_EQ(QStringLiteral("House (2) 04:01"), itemOf(house)->getLabel());
    // A hidden track no longer counts.
    ASSERT_TRUE(collection()->hideTracks({m_trackIds.at(1)}));
    // With the second track hidden, only the first is counted, and its 120 s give 02:00.
    EXPECT_EQ(QStringLiteral("House (1) 02:00"), itemOf(house)->getLabel());

    // Crates holding the selected track are bold.
    ASSERT_TRUE(collection()->addCrateTracks(empty, {m_trackIds.at(0)}));
    const TrackPointer pTrack = collection()->getTrackDAO().getTrack(m_trackIds.at(0));
    // The selection reaches the feature through the hub's signal. House still holds this track, as
    // only the other two were removed or hidden.
    emit m_pLibrary->trackSelected(pTrack);
    EXPECT_TRUE(itemOf(house)->isBold());
    EXPECT_TRUE(itemOf(empty)->isBold());
    // The selected track stays the same here, so bold has to be worked out again when a crate's
    // content changes, not just when the selection does.
    ASSERT_TRUE(collection()->removeCrateTracks(empty, {m_trackIds.at(0)}));
    EXPECT_FALSE(itemOf(empty)->isBold());
    // A null track means that nothing is selected, which must clear the bold items.
    emit m_pLibrary->trackSelected(TrackPointer());
    EXPECT_FALSE(itemOf(house)->isBold());
}

TEST_F(CrateFeatureTest, ImportedFilesGetFreeNamesFromTheirBaseNames) {
    // Occupies the base name of the first file, so that its import has to move on to mix 1.
    // Numbers start at 1 here, unlike the names proposed in the dialogs, which start at 2.
    createCrate(QStringLiteral("mix"));
    QTemporaryDir folder;
    const QString location = QDir(folder.path()).filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(analyzertest::writeWavFile(
            location, 44100, 2, 4410, [](int frame, int) { return 0.1f * (frame % 7); }));
    // The track is added to the library beforehand, so its id is known when the imported crates
    // are compared.
    const TrackPointer pTrack = collection()->getTrackDAO().getOrAddTrack(location, false, nullptr);
    ASSERT_NE(nullptr, pTrack);
    // Both files list the same track, so only their names tell the crates apart. The base name
    // ends at the first dot, which turns my.set.m3u into my.
    for (const char* name : {"mix.m3u", "my.set.m3u"}) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(location.toUtf8() + "\n");
    }
    // Only the folder for playlists is set. The import has to fall back on it to find the files,
    // as the answers below hold bare names, and must then store it under the key for crates.
    config()->setValue(ConfigKey(QStringLiteral("[Library]"),
                               QStringLiteral("LastImportExportPlaylistDirectory")),
            folder.path());
    // A single answer with two quoted names selects two files in one dialog.
    DialogAnswerer answerer({QStringLiteral("\"mix.m3u\" \"my.set.m3u\""), QString()});
    call("slotCreateImportCrate");
    const CrateId mix1 = readCrate(QStringLiteral("mix 1")).getId();
    const CrateId my = readCrate(QStringLiteral("my")).getId();
    ASSERT_TRUE(mix1.isValid());
    ASSERT_TRUE(my.isValid());
    EXPECT_EQ(QList<TrackId>{pTrack->getId()}, crateTracks(mix1));
    EXPECT_EQ(QList<TrackId>{pTrack->getId()}, crateTracks(my));
    EXPECT_TRUE(crateTracks(readCrate(QStringLiteral("mix")).getId()).isEmpty());
    // The last one is shown, and the folder is remembered for crates.
    EXPECT_EQ(my, m_pFeature->tableModel()->selectedCrate());
    EXPECT_EQ(QDir(folder.path()).absolutePath(),
            config()->getValueString(ConfigKey(QStringLiteral("[Library]"),
                    QStringLiteral("LastImportExportCrateDirectory"))));

    // Imported into the shown crate, locked or not.
    const CrateId mix = readCrate(QStringLiteral("mix")).getId();
    pick(mix);
    call("slotToggleCrateLock");
    // The same answerer is given new answers; the bare name is looked up in the folder remembered
    // from the first import.
    answerer.setAnswers({QStringLiteral("mix.m3u"), QString()});
    call("slotImportPlaylist");
    EXPECT_EQ(QList<TrackId>{pTrack->getId()}, crateTracks(mix));
    EXPECT_EQ(mix, m_pFeature->tableModel()->selectedCrate());
    EXPECT_EQ(1, m_pFeature->tableModel()->rowCount());
}

TEST_F(CrateFeatureTest, ExportsWriteEveryTrackByTheNamesEnding) {
    const CrateId crateId = createCrate(QStringLiteral("list"), m_trackIds);
    pick(crateId);
    // A search in the shown table does not limit the export.
    m_pFeature->tableModel()->search(QStringLiteral("Title 1"));
    // Proves that the search really hides two of the three tracks; otherwise finding all of them
    // in the exports would say nothing about it.
    ASSERT_EQ(1, m_pFeature->tableModel()->rowCount());
    QStringList locations;
    QStringList titles;
    for (const TrackId& trackId : m_trackIds) {
        const TrackPointer pTrack = collection()->getTrackDAO().getTrack(trackId);
        locations.append(pTrack->getLocation());
        titles.append(pTrack->getTitle());
    }

    QTemporaryDir folder;
    const QDir dir(folder.path());
    struct Case {
        QString answer;
        QString written;
        QString start;
        QStringList expected;
    };
    // The suffix decides the format whatever its case, and the file keeps the spelling of the
    // answer. An unknown suffix is not replaced but followed by .m3u, so list.xyz becomes
    // list.xyz.m3u. The text export is checked by titles instead of locations.
    const QList<Case> cases = {
            {QStringLiteral("list.pls"), QStringLiteral("list.pls"), QStringLiteral("[playlist]"),
                    locations},
            {QStringLiteral("list.M3U8"), QStringLiteral("list.M3U8"), QStringLiteral("#EXTM3U"),
                    locations},
            {QStringLiteral("list.xyz"), QStringLiteral("list.xyz.m3u"), QStringLiteral("#EXTM3U"),
                    locations},
            // No filter is selected: a name without a suffix is always M3U.
            {QStringLiteral("plain"), QStringLiteral("plain.m3u"), QStringLiteral("#EXTM3U"),
                    locations},
            {QStringLiteral("list.CSV"), QStringLiteral("list.CSV"), QString(), locations},
            {QStringLiteral("list.txt"), QStringLiteral("list.txt"), QString(), titles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        DialogAnswerer answerer({dir.filePath(c.answer), QString()});
        call("slotExportPlaylist");
        const QString text = readAll(dir.filePath(c.written));
        // Checked first, because a null start, as in the CSV and text cases, matches any text.
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(text.startsWith(c.start));
        for (const QString& expected : c.expected) {
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
        }
        EXPECT_TRUE(answerer.m_boxes.isEmpty());
    }
    // The folder of the exports is stored under the same key as that of crate imports.
    EXPECT_EQ(dir.absolutePath(),
            config()->getValueString(ConfigKey(QStringLiteral("[Library]"),
                    QStringLiteral("LastImportExportCrateDirectory"))));
}

TEST_F(CrateFeatureTest, ExportTrackFilesCopiesEveryTrackOfTheCrate) {
    QTemporaryDir source;
    QList<TrackId> trackIds;
    for (int i = 0; i < 2; ++i) {
        const QString location =
                QDir(source.path()).filePath(QStringLiteral("tone%1.wav").arg(i));
        // Length and samples both depend on i, so the two files differ and a mixed-up copy would
        // show in the comparison below.
        ASSERT_TRUE(analyzertest::writeWavFile(location, 44100, 2, 4410 * (i + 1),
                [i](int frame, int) { return 0.01f * ((frame + i) % 11); }));
        const TrackPointer pTrack =
                collection()->getTrackDAO().getOrAddTrack(location, false, nullptr);
        ASSERT_NE(nullptr, pTrack);
        trackIds.append(pTrack->getId());
    }
    const CrateId crateId = createCrate(QStringLiteral("gig"), trackIds);
    pick(crateId);

    QTemporaryDir destination;
    const ConfigKey lastFolder(
            QStringLiteral("[Library]"), QStringLiteral("LastTrackCopyDirectory"));
    {
        // No folder chosen: nothing is copied and nothing remembered.
        DialogAnswerer answerer({QString()});
        call("slotExportTrackFiles");
        EXPECT_EQ(1, answerer.m_questions);
        EXPECT_TRUE(QDir(destination.path()).isEmpty());
        EXPECT_FALSE(config()->exists(lastFolder));
    }
    // The second answer is there for a further question; the count of one shows that none was
    // asked.
    DialogAnswerer answerer({destination.path(), QString()});
    call("slotExportTrackFiles");
    EXPECT_EQ(1, answerer.m_questions);
    EXPECT_TRUE(answerer.m_boxes.isEmpty()) << answerer.m_boxes.join('\n').toStdString();
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("tone%1.wav").arg(i);
        QFile original(QDir(source.path()).filePath(name));
        QFile copy(QDir(destination.path()).filePath(name));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compares the full contents, so a truncated or altered copy fails even if its name is
        // right.
        EXPECT_EQ(original.readAll(), copy.readAll()) << name.toStdString();
    }
    EXPECT_EQ(2, QDir(destination.path()).entryList(QDir::Files).size());
    // Both sides pass through QDir, so a difference in how the path is written, such as a trailing
    // slash, does not matter.
    EXPECT_EQ(QDir(destination.path()).absolutePath(),
            QDir(config()->getValueString(lastFolder)).absolutePath());
}

TEST_F(CrateFeatureTest, TheTrackTableAsksForNewCratesThroughTheHelper) {
    // Takes the default name, so the proposal made from the table must be New Crate 2, by the same
    // counting as in the feature's own dialog.
    createCrate(QStringLiteral("New Crate"));
    WLibrary libraryWidget(nullptr);
    // The widget has to be bound before the feature is activated, or there would be no active view
    // to fetch from it.
    m_pLibrary->bindLibraryWidget(&libraryWidget, nullptr);
    m_pLibrary->mainFeature()->activate();
    // The cast gives null if the active view is of another kind, which the next check catches.
    auto* pTable = dynamic_cast<WTrackTableView*>(libraryWidget.getActiveView());
    ASSERT_NE(nullptr, pTable);
    pTable->selectRow(1);
    const QList<TrackId> selected = pTable->getSelectedTrackIds();
    ASSERT_EQ(1, selected.size());
    {
        DialogAnswerer answerer({QStringLiteral("From the table")});
        // No connection type is given; table and test share a thread, so the slot still runs at
        // once, while the answerer exists.
        ASSERT_TRUE(QMetaObject::invokeMethod(pTable, "addSelectionToNewCrate"));
        EXPECT_EQ(QStringList{QStringLiteral("New Crate 2")}, answerer.m_defaults);
    }
    const CrateId crateId = readCrate(QStringLiteral("From the table")).getId();
    ASSERT_TRUE(crateId.isValid());
    // The new crate must hold exactly the selected row's track, not the whole table.
    EXPECT_EQ(selected, crateTracks(crateId));

    // The hub's request goes to the feature, which shows the new crate.
    DialogAnswerer answerer({QStringLiteral("From the hub")});
    m_pLibrary->slotCreateCrate();
    const CrateId hubCrate = readCrate(QStringLiteral("From the hub")).getId();
    ASSERT_TRUE(hubCrate.isValid());
    EXPECT_EQ(hubCrate, m_pFeature->tableModel()->selectedCrate());
}

} // namespace
