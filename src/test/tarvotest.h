#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include "preferences/usersettings.h"

// Text equality of two QStrings (or texts convertible to QString), compared
// as C strings in the local 8-bit encoding.
#define EXPECT_QSTRING_EQ(expected, actual) \
    EXPECT_STREQ(qPrintable(QString(expected)), qPrintable(QString(actual)))
#define ASSERT_QSTRING_EQ(expected, actual) \
    ASSERT_STREQ(qPrintable(QString(expected)), qPrintable(QString(actual)))

// The base fixture of the suites: each test gets a settings store of its
// own on a fresh "src/test/test_data/test.cfg" (relative to the working
// directory, unless TARVO_TEST_DATA_DIR names the folder), installed as the settings of persistent controls. After the
// test every control still registered is deleted and the data directory
// removed, so nothing reaches the next test.
//
// All work is done in the constructor and the destructor (test thread).
class TarvoTest : public testing::Test {
  protected:
    TarvoTest();
    ~TarvoTest() override;

    UserSettingsPointer config() const {
        return m_pConfig;
    }
    const QDir& testDataDir() const {
        return m_testDataDir;
    }

    // Writes the settings to "test.cfg", replaces them with a store read
    // back from that file and installs the new store for the controls.
    void saveAndReloadSettings();

    // Creates "src/test/test_data" (or the folder that TARVO_TEST_DATA_DIR
    // names) when missing; its absolute path.
    static QString makeTestDataDir();
    // Creates the file when missing, keeping any content; returns path.
    static QString createTestConfigFile(const QString& path);
    // Removes the tree; true when it is gone (or never existed).
    static bool removeTestDataDir(const QDir& dir);
    // Deletes the creating ControlObject of every registered control.
    static void deleteRegisteredControls();

    const QDir m_testDataDir;
    UserSettingsPointer m_pConfig;
};
