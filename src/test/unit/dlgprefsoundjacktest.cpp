#include <gtest/gtest.h>

#include <QComboBox>
#include <QVBoxLayout>
#include <memory>

#include "preferences/dialog/dlgprefsound.h"
#include "preferences/dialog/dlgprefsounditem.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/unit/jackserver.h"
#include "test/unit/sounddevicetesthelpers.h"

namespace {

const QString kJack = QStringLiteral("JACK Audio Connection Kit");

// The page on PortAudio itself, with the JACK dummy server of the fixture.
class JackDlgPrefSoundTest : public TarvoTest {
  protected:
    void SetUp() override {
        const QString reason = jackserver::unavailableReason();
        if (!reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        ASSERT_TRUE(jackserver::isRunning() || jackserver::ensureDefault());
        createSoundControls();
        m_pManager = std::make_unique<SoundManager>(config(), nullptr);
        m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), nullptr);
        m_pManager->registerInput(AudioInput(AudioPath::VINYLCONTROL, 0, 2, 0), nullptr);
    }
    void TearDown() override {
        m_pManager.reset();
    }

    std::unique_ptr<SoundManager> m_pManager;
};

TEST_F(JackDlgPrefSoundTest, TheServerIsAnApiWhoseDeviceOffersItsChannelPairs) {
    DlgPrefSound page(nullptr, m_pManager.get(), config());
    const int jack = page.apiComboBox->findData(kJack);
    ASSERT_NE(-1, jack);
    page.apiComboBox->setCurrentIndex(jack);
    EXPECT_FALSE(page.sampleRateComboBox->isEnabled());
    EXPECT_FALSE(page.audioBufferComboBox->isEnabled());

    DlgPrefSoundItem* pMaster = page.outputTab->findChild<DlgPrefSoundItem*>();
    ASSERT_NE(nullptr, pMaster);
    // "None" and the server's device.
    ASSERT_LE(2, pMaster->deviceComboBox->count());
    pMaster->deviceComboBox->setCurrentIndex(1);
    ASSERT_LE(1, pMaster->channelComboBox->count());
    EXPECT_EQ(QStringLiteral("Channels 1 - 2"), pMaster->channelComboBox->itemText(0));

    DlgPrefSoundItem* pVinyl = page.inputTab->findChild<DlgPrefSoundItem*>();
    ASSERT_NE(nullptr, pVinyl);
    EXPECT_LE(2, pVinyl->deviceComboBox->count());
}

} // namespace
