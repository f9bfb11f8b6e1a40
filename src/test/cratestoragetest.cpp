/*
 * Runs one set of crates through insert, lookup, rename and delete against the database that the
 * base fixture provides. The steps form a single chain: the id found by name is what the later
 * lookup, update and delete rely on, so they cannot be reordered.
 */
#include <gtest/gtest.h>

#include "library/crate/cratestorage.h"
#include "test/librarytest.h"

namespace {

class CrateStorageTest : public LibraryTest {
  protected:
    // The base fixture is constructed first, so its connection can be handed to the storage before
    // a test body issues a query.
    CrateStorageTest() {
        m_crateStorage.connectDatabase(dbConnection());
    }

    CrateStorage m_crateStorage;
};

TEST_F(CrateStorageTest, persistentLifecycle) {
    const uint kNumCrates = 10;
    const QString kCrateName = QString("Crate %1").arg(5);
    const QString kNewCrateName = QString("New%1").arg(kCrateName);

    // Counts down from 10 to 1; the unsigned counter stops at 0 and never wraps.
    for (uint i = kNumCrates; i >= 1; --i) {
        Crate crate;
        crate.setName(QString("Crate %1").arg(i));
        ASSERT_TRUE(m_crateStorage.onInsertingCrate(crate));
    }
    EXPECT_EQ(kNumCrates, m_crateStorage.countCrates());

    CrateId crateId;
    {
        Crate crate;
        ASSERT_TRUE(m_crateStorage.readCrateByName(kCrateName, &crate));
        EXPECT_QSTRING_EQ(kCrateName, crate.getName());
        crateId = crate.getId();
        // Fatal on failure, because the remaining steps all need this id.
        ASSERT_TRUE(crateId.isValid());
    }
    {
        Crate crate;
        ASSERT_TRUE(m_crateStorage.readCrateById(crateId, &crate));
        EXPECT_EQ(crateId, crate.getId());
        EXPECT_QSTRING_EQ(kCrateName, crate.getName());
        crate.setName(kNewCrateName);
        ASSERT_TRUE(m_crateStorage.onUpdatingCrate(crate));
    }
    // The rename keeps the id but frees the old name: "Crate 5" is gone, while the same id now
    // yields "NewCrate 5".
    EXPECT_FALSE(m_crateStorage.readCrateByName(kCrateName));
    {
        Crate updatedCrate;
        EXPECT_TRUE(m_crateStorage.readCrateById(crateId, &updatedCrate));
        EXPECT_QSTRING_EQ(kNewCrateName, updatedCrate.getName());
    }
    ASSERT_TRUE(m_crateStorage.onDeletingCrate(crateId));
    EXPECT_FALSE(m_crateStorage.readCrateById(crateId));
    EXPECT_FALSE(m_crateStorage.readCrateByName(kCrateName));
    EXPECT_FALSE(m_crateStorage.readCrateByName(kNewCrateName));
    EXPECT_EQ(kNumCrates - 1, m_crateStorage.countCrates());
}

} // namespace
