#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "soundio/devices/soundmanager.h"
#include "test/unit/eventwait.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "util/versioninfo.h"

// The window's sound start on a system without devices: the engine runs on
// the network clock, a track loads and plays forward, and the user is told
// once, with Ok leading to the sound hardware page.
class TarvoMainWindowSoundTest : public TarvoMainWindowFixture {};

TEST_F(TarvoMainWindowSoundTest, WithoutADeviceTracksStillPlayAndTheUserIsToldOnce) {
    TarvoMainWindow* pWindow = makeWindow();
    m_dialogs.m_answer = QMessageBox::Ok;
    pWindow->openSoundDevices();
    EXPECT_TRUE(pWindow->soundManager()->runsOnFallbackClock());
    // Asked from the event loop, once.
    EXPECT_TRUE(m_dialogs.m_boxes.isEmpty());
    ASSERT_TRUE(waitForEvents([&] { return !m_dialogs.m_boxes.isEmpty(); }));
    pWindow->openSoundDevices();
    runEventsFor(100);
    ASSERT_EQ(1, m_dialogs.m_boxes.size());
    const RecordingShellDialogs::Box& box = m_dialogs.m_boxes.first();
    EXPECT_EQ(QMessageBox::Warning, box.icon);
    EXPECT_EQ(VersionInfo::applicationName(), box.title);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The sound device could not be opened:\n")))
            << box.text.toStdString();
    EXPECT_EQ(QMessageBox::Ok | QMessageBox::Cancel, box.buttons);
    ASSERT_TRUE(pWindow->preferences()->isVisible());
    DlgPreferencePage* pPage = pWindow->preferences()->currentPage();
    ASSERT_NE(nullptr, pPage);
    EXPECT_STREQ("DlgPrefSound", pPage->metaObject()->className());

    // The network clock runs the engine: a track loads and its position
    // moves on.
    const QString location =
            QDir::current().absoluteFilePath(QStringLiteral("src/test/sine-30.wav"));
    const QString group = QStringLiteral("[Channel1]");
    pWindow->playerManager()->slotLoadToDeck(location, 1);
    ASSERT_TRUE(waitForEvents(
            [&] {
                return ControlObject::get(ConfigKey(group, QStringLiteral("track_samples"))) >
                        0.0;
            },
            10000));
    ControlObject::set(ConfigKey(group, QStringLiteral("play")), 1.0);
    EXPECT_TRUE(waitForEvents(
            [&] {
                return ControlObject::get(ConfigKey(group, QStringLiteral("playposition"))) >
                        0.01;
            },
            10000));
}
