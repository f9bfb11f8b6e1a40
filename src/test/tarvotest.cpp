#include "test/tarvotest.h"

#include <QFile>
#include <QFileInfo>

#include "control/control.h"
#include "control/controlobject.h"

namespace {

const QString kTestDir = QStringLiteral("src/test");
const QString kTestDataDirName = QStringLiteral("test_data");
const QString kConfigFileName = QStringLiteral("test.cfg");

} // namespace

TarvoTest::TarvoTest()
        : m_testDataDir(makeTestDataDir()),
          m_pConfig(UserSettingsPointer::create(
                  createTestConfigFile(m_testDataDir.filePath(kConfigFileName)))) {
    ControlDoublePrivate::setUserConfig(m_pConfig);
}

TarvoTest::~TarvoTest() {
    deleteRegisteredControls();
    removeTestDataDir(m_testDataDir);
}

void TarvoTest::saveAndReloadSettings() {
    m_pConfig->save();
    m_pConfig = UserSettingsPointer::create(m_testDataDir.filePath(kConfigFileName));
    ControlDoublePrivate::setUserConfig(m_pConfig);
}

// static
QString TarvoTest::makeTestDataDir() {
    // A run of its own (ctest's entries side by side) names its own folder.
    const QString own = qEnvironmentVariable("TARVO_TEST_DATA_DIR");
    if (!own.isEmpty()) {
        QDir().mkpath(own);
        return QDir(own).absolutePath();
    }
    QDir testDir(kTestDir);
    if (!testDir.exists(kTestDataDirName)) {
        testDir.mkdir(kTestDataDirName);
    }
    return testDir.absoluteFilePath(kTestDataDirName);
}

// static
QString TarvoTest::createTestConfigFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.close();
    return path;
}

// static
bool TarvoTest::removeTestDataDir(const QDir& dir) {
    if (!dir.exists()) {
        return true;
    }
    const QFileInfoList entries = dir.entryInfoList(
            QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::Files,
            QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        const bool removed = entry.isDir() && !entry.isSymLink()
                ? removeTestDataDir(QDir(entry.absoluteFilePath()))
                : QFile::remove(entry.absoluteFilePath());
        if (!removed) {
            return false;
        }
    }
    return dir.rmdir(dir.absolutePath());
}

// static
void TarvoTest::deleteRegisteredControls() {
    // The list keeps every cell alive while creators are deleted, so a
    // creator deleted as the child of another one clears its cell's
    // creator pointer first and is not deleted twice.
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    for (const QSharedPointer<ControlDoublePrivate>& pControl : controls) {
        if (!pControl) {
            continue;
        }
        delete pControl->getCreatorCO();
    }
}
