#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "preferences/dialog/dlgprefsound.h"
#include "preferences/dialog/dlgprefsounditem.h"
#include "engine/engine.h"
#include "soundio/audiosource.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/unit/jackserver.h"
#include "test/unit/sounddevicetesthelpers.h"

namespace {

const QString kJack = QStringLiteral("JACK Audio Connection Kit");

// Silence for the master, so that the page's set-up opens a stream.
class SilentSource : public AudioSource {
  public:
    SilentSource()
            : m_samples(MAX_BUFFER_LEN, 0.0f) {
    }
    const CSAMPLE* buffer(AudioOutput) const override {
        return m_samples.data();
    }

  private:
    std::vector<CSAMPLE> m_samples;
};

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
        m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), &m_master);
        m_pManager->registerInput(AudioInput(AudioPath::VINYLCONTROL, 0, 2, 0), nullptr);
    }
    void TearDown() override {
        m_pManager.reset();
    }

    SilentSource m_master;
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

// What a patchbay shows of the program, and what connections made there by
// name need: the client is named after the program, and its ports keep
// their names however often the page is applied.
TEST_F(JackDlgPrefSoundTest, AppliedAgainTheClientAndItsPortsKeepTheirNames) {
    JackProbe probe(48000);
    const QString error = probe.open();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    DlgPrefSound page(nullptr, m_pManager.get(), config());
    const int jack = page.apiComboBox->findData(kJack);
    ASSERT_NE(-1, jack);
    page.apiComboBox->setCurrentIndex(jack);
    DlgPrefSoundItem* pMaster = page.outputTab->findChild<DlgPrefSoundItem*>();
    ASSERT_NE(nullptr, pMaster);
    ASSERT_LE(2, pMaster->deviceComboBox->count());

    const auto programPorts = [&probe] {
        QStringList ports = probe.ports().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ports.erase(std::remove_if(ports.begin(),
                            ports.end(),
                            [](const QString& port) {
                                return !port.startsWith(QLatin1String("tarvo:"));
                            }),
                ports.end());
        ports.sort();
        return ports;
    };
    const QStringList expected = {QStringLiteral("tarvo:out_0"), QStringLiteral("tarvo:out_1")};
    for (int apply = 0; apply < 3; ++apply) {
        // Choosing the device again marks the page changed, as a user's
        // choice does.
        pMaster->deviceComboBox->setCurrentIndex(0);
        pMaster->deviceComboBox->setCurrentIndex(1);
        page.slotApply();
        EXPECT_EQ(expected, programPorts()) << "apply " << apply << ": " << probe.ports().toStdString();
    }
}

} // namespace
