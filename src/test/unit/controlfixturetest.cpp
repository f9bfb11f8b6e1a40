#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "control/control.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "test/tarvotest.h"

namespace {

// A TarvoTest that a test can build and destroy on its own, to watch what
// the fixture leaves behind.
class FixtureProbe : public TarvoTest {
  public:
    using TarvoTest::config;
    using TarvoTest::testDataDir;
    void TestBody() override {
    }
};

int registeredControls() {
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    return controls.size();
}

TEST(ControlFixtureTest, DeletesLeftoverControlsButProxiesKeepTheirCells) {
    const ConfigKey key("[Channel1]", "leftover");
    // Proxies that live with the process (the player info's) may keep cells
    // of earlier tests: only what this test adds counts.
    const int before = registeredControls();
    std::unique_ptr<ControlProxy> pProxy;
    {
        FixtureProbe probe;
        auto* pLeaked = new ControlObject(key); // left for the fixture
        // A parent and its child control, both left alive: deleting the
        // parent also deletes the child, which must not be deleted twice.
        auto* pParent = new ControlObject(ConfigKey("[Channel1]", "parent"));
        auto* pChild = new ControlObject(ConfigKey("[Channel1]", "child"));
        pChild->setParent(pParent);
        pLeaked->set(2.0);
        pProxy = std::make_unique<ControlProxy>(key);
        EXPECT_EQ(before + 3, registeredControls());
    }
    EXPECT_EQ(before + 1, registeredControls()); // only the proxy's cell is left
    EXPECT_EQ(nullptr, ControlObject::getControl(key, false));
    EXPECT_DOUBLE_EQ(2.0, pProxy->get());
    pProxy.reset();
    EXPECT_EQ(before, registeredControls());
}

TEST(ControlFixtureTest, RemovesTheDataDirectoryAndStartsEachTestEmpty) {
    const ConfigKey key("[Test]", "carried");
    QString dataDir;
    {
        FixtureProbe probe;
        dataDir = probe.testDataDir().absolutePath();
        EXPECT_TRUE(QFile::exists(probe.testDataDir().filePath("test.cfg")));
        ASSERT_TRUE(QDir().mkpath(probe.testDataDir().filePath("sub/deeper")));
        QFile file(probe.testDataDir().filePath("sub/deeper/.hidden"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        {
            ControlObject persistent(key, true, false, true, 1.0);
            persistent.set(7.0);
        }
        EXPECT_QSTRING_EQ("7", probe.config()->getValueString(key));
        probe.config()->save();
    }
    EXPECT_FALSE(QDir(dataDir).exists());
    {
        FixtureProbe probe;
        ControlObject persistent(key, true, false, true, 1.0);
        EXPECT_DOUBLE_EQ(1.0, persistent.get());
    }
}

TEST(ControlFixtureTest, WithoutTestDirectoryTheStoreStartsEmpty) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    {
        FixtureProbe probe;
        EXPECT_FALSE(probe.config()->exists(ConfigKey("[Test]", "x")));
        EXPECT_FALSE(QDir(elsewhere.path()).exists("src"));
    }
    ASSERT_TRUE(QDir::setCurrent(previous));
}

} // namespace
