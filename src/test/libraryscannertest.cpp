/*
 * Puts a LibraryScanner through sequences of state requests and checks where each
 * changeScannerState call leaves m_state. The runs share one scanner within a single test, so each
 * first checks that the one before it ended in IDLE. The test makes state requests only and reads
 * the state right after each of them.
 */
#include <gtest/gtest.h>

#include "library/scanner/libraryscanner.h"
#include "test/librarytest.h"

// Outside any namespace: the scanner befriends this fixture and its test.
class LibraryScannerTest : public LibraryTest {
  protected:
    LibraryScannerTest()
            : m_libraryScanner(dbConnectionPool(), collection(), config()) {
    }

    // As a member of the derived fixture it is destroyed before LibraryTest takes down the
    // collection and database passed to it.
    LibraryScanner m_libraryScanner;
};

TEST_F(LibraryScannerTest, ScannerRoundtrip) {
    // A normal scan.
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::STARTING);
    EXPECT_EQ(LibraryScanner::STARTING, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::SCANNING);
    EXPECT_EQ(LibraryScanner::SCANNING, m_libraryScanner.m_state);
    // FINISHED is a request and not a state that lasts: the scanner is expected back in IDLE at
    // once.
    m_libraryScanner.changeScannerState(LibraryScanner::FINISHED);
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);

    // A start given up before scanning.
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::STARTING);
    EXPECT_EQ(LibraryScanner::STARTING, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::IDLE);
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);

    // A scan cancelled, then finished.
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::STARTING);
    EXPECT_EQ(LibraryScanner::STARTING, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::SCANNING);
    EXPECT_EQ(LibraryScanner::SCANNING, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::CANCELING);
    EXPECT_EQ(LibraryScanner::CANCELING, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::FINISHED);
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);
    // Asking for IDLE while already idle has to leave the state unchanged.
    m_libraryScanner.changeScannerState(LibraryScanner::IDLE);
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);

    // A cancel before any start, during which a start is refused.
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::CANCELING);
    EXPECT_EQ(LibraryScanner::CANCELING, m_libraryScanner.m_state);
    m_libraryScanner.changeScannerState(LibraryScanner::STARTING);
    EXPECT_EQ(LibraryScanner::CANCELING, m_libraryScanner.m_state);
    // With no scan to finish, IDLE is the request that ends this cancel.
    m_libraryScanner.changeScannerState(LibraryScanner::IDLE);
    EXPECT_EQ(LibraryScanner::IDLE, m_libraryScanner.m_state);
}
