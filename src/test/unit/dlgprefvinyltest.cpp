/*
 * Drives the vinyl control preferences page through its widgets and slots and checks where a
 * choice ends up: in the settings store, in the decks' speed controls or in the gain control. The
 * fixture creates the controls first and the manager last, and a test then builds its own page,
 * which reads the stored settings as it is constructed. Edits stay in the widgets until an apply
 * slot runs, so a test sets widgets, applies, and then reads the controls or the store. Signal
 * reports take another path, from the manager's processor through the event loop to the small
 * scope widgets. One such widget, and the page that only carries a message, are also tested alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "preferences/dialog/dlgprefnovinyl.h"
#include "preferences/dialog/dlgprefvinyl.h"
#include "preferences/dialog/vinylcontrolsignalwidget.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "test/unit/settingsentries.h"
#include "vinylcontrol/vinylcontrolmanager.h"
#include "vinylcontrol/vinylcontrolprocessor.h"

namespace {

// The page as shown once its pending layout requests are handled.
QImage grabLaidOut(QWidget* pPage) {
    // Layout changes after show() or resize() are posted as events, so a grab made straight away
    // could catch the widgets at their old geometry.
    QApplication::processEvents();
    return pPage->grab().toImage();
}

// In the order in which the page's type box lists them. The lead-in test indexes this array
// together with its own array of seconds, so both have to be reordered together.
const char* const kTypes[] = {"Serato CV02 Vinyl, Side A",
        "Serato CV02 Vinyl, Side B",
        "Serato CD",
        "Traktor Scratch MK1 Vinyl, Side A",
        "Traktor Scratch MK1 Vinyl, Side B",
        "MixVibes DVS V2 Vinyl"};

// Four decks' speed controls, the gain control and a deck count, as the
// player manager and the sound side make them.
class DlgPrefVinylTest : public TarvoTest {
  protected:
    DlgPrefVinylTest()
            : m_numDecks(ConfigKey("[Master]", "num_decks")),
              m_gain(ConfigKey("[VinylControl]", "gain")) {
        for (int i = 1; i <= 4; ++i) {
            m_speeds.push_back(std::make_unique<ControlObject>(
                    ConfigKey(QStringLiteral("[Channel%1]").arg(i), "vinylcontrol_speed_type")));
            // 7.0 is neither 33.3 nor 45, so a control that still reads 7.0 was not written by the
            // page.
            m_speeds.back()->set(7.0);
        }
        // Two decks exist although four speed controls do, which lets the tests tell a created
        // deck from one that merely has a control.
        m_numDecks.set(2);
        m_pManager = std::make_unique<VinylControlManager>(nullptr, config());
    }

    static QString channel(int deck) {
        return QStringLiteral("[Channel%1]").arg(deck);
    }
    QString setting(const QString& group, const char* item) const {
        return config()->getValueString(ConfigKey(group, item));
    }
    void setSetting(const QString& group, const char* item, const QString& value) {
        config()->setValue(ConfigKey(group, item), value);
    }
    // Finds a deck's widget by object name, with decks counted from 1. findChild() returns null
    // for a name no child has, so the names here must match those in the page's form.
    static QComboBox* typeBox(DlgPrefVinyl& page, int deck) {
        return page.findChild<QComboBox*>(QStringLiteral("ComboBoxVinylType%1").arg(deck));
    }
    static QComboBox* speedBox(DlgPrefVinyl& page, int deck) {
        return page.findChild<QComboBox*>(QStringLiteral("ComboBoxVinylSpeed%1").arg(deck));
    }
    static QSpinBox* leadIn(DlgPrefVinyl& page, int deck) {
        return page.findChild<QSpinBox*>(QStringLiteral("LeadinTime%1").arg(deck));
    }

    // Declared before the manager so that the controls outlive it: members are destroyed in
    // reverse order, the manager first.
    ControlObject m_numDecks;
    ControlObject m_gain;
    std::vector<std::unique_ptr<ControlObject>> m_speeds;
    std::unique_ptr<VinylControlManager> m_pManager;
};

// Checks the lead-in table twice: by the static lookup, and through the page, where picking a type
// rewrites the lead-in field of that deck.
TEST_F(DlgPrefVinylTest, EachVinylTypeHasItsLeadIn) {
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    const int leadIns[] = {28, 28, 0, 10, 10, 0};
    QStringList listed;
    for (int i = 0; i < typeBox(page, 2)->count(); ++i) {
        listed.append(typeBox(page, 2)->itemText(i));
    }
    ASSERT_EQ(6, listed.size());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kTypes[i]);
        EXPECT_EQ(QString(kTypes[i]), listed.at(i));
        EXPECT_EQ(leadIns[i], DlgPrefVinyl::getDefaultLeadIn(kTypes[i]));
    }
    // Chosen in deck 2's box, into deck 2's field only.
    leadIn(page, 1)->setValue(55);
    // Each step picks another entry than the one before, starting away from the preselected first
    // one, because a combo box signals no change when its current text is set again. Deck 2's
    // field runs through 10, 28, 10, 0, 0 and 28.
    for (int i : {3, 0, 4, 2, 5, 1}) {
        SCOPED_TRACE(kTypes[i]);
        typeBox(page, 2)->setCurrentText(kTypes[i]);
        EXPECT_EQ(leadIns[i], leadIn(page, 2)->value());
        EXPECT_EQ(55, leadIn(page, 1)->value());
    }

    MessageCapture messages;
    // The lookup heeds case. Its fallback of 0 equals the real lead-in of "Serato CD", so the
    // message is what shows that the name was not found.
    EXPECT_EQ(0, DlgPrefVinyl::getDefaultLeadIn("Serato cd"));
    EXPECT_EQ(1, messages.count("Unknown vinyl type Serato cd"));
    // A type not in the table, put into a box, gives 0.
    typeBox(page, 2)->addItem("Home-made timecode");
    // The loop above left 28 in deck 2's field, so the 0 can only come from looking up this new
    // text.
    typeBox(page, 2)->setCurrentText("Home-made timecode");
    EXPECT_EQ(0, leadIn(page, 2)->value());
    EXPECT_EQ(1, messages.count("Unknown vinyl type Home-made timecode"));
}

// The page has boxes for four decks but sets the speed controls just for the decks that num_decks
// counts, here two. "45 RPM" arrives in the control as the number 45.
TEST_F(DlgPrefVinylTest, ApplySetsTheSpeedOfTheCreatedDecksOnly) {
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    speedBox(page, 1)->setCurrentText("45 RPM");
    speedBox(page, 2)->setCurrentText("33.3 RPM");
    speedBox(page, 3)->setCurrentText("45 RPM");
    page.slotApply();
    EXPECT_DOUBLE_EQ(45.0, m_speeds[0]->get());
    EXPECT_DOUBLE_EQ(33.3, m_speeds[1]->get());
    // Decks 3 and 4 do not exist yet; their settings are stored.
    EXPECT_DOUBLE_EQ(7.0, m_speeds[2]->get());
    EXPECT_EQ(QString("45 RPM"), setting(channel(3), "vinylcontrol_speed_type"));

    // A text other than the two speeds leaves the control alone.
    speedBox(page, 1)->addItem("78 RPM");
    speedBox(page, 1)->setCurrentText("78 RPM");
    speedBox(page, 2)->setCurrentText("45 RPM");
    // This slot alone carries the speeds to the controls, without a full slotApply().
    page.VinylTypeSlotApply();
    // Deck 1 keeps the 45 of the earlier apply while deck 2 goes from 33.3 to 45, so the slot did
    // run and passed over only the text it could not turn into a speed.
    EXPECT_DOUBLE_EQ(45.0, m_speeds[0]->get());
    EXPECT_DOUBLE_EQ(45.0, m_speeds[1]->get());
}

// The open page follows num_decks by itself: nothing is called on it between setting the control
// and counting the rows.
TEST_F(DlgPrefVinylTest, RowsAppearAsDecksAreCreated) {
    m_numDecks.set(1);
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    page.resize(640, 560);
    // isVisible() is true only when the parents are shown too, so without this no row would count
    // as visible.
    page.show();
    // Counts the decks whose row is shown and checks on the way that the widgets of a row agree.
    // The signal widgets are indexed from 0 and the named boxes from 1, hence deck - 1.
    auto visibleRows = [&page] {
        int rows = 0;
        for (int deck = 1; deck <= 4; ++deck) {
            const bool visible = typeBox(page, deck)->isVisible();
            EXPECT_EQ(visible, speedBox(page, deck)->isVisible()) << deck;
            EXPECT_EQ(visible, leadIn(page, deck)->isVisible()) << deck;
            EXPECT_EQ(visible, page.signalWidgets().at(deck - 1)->isVisible()) << deck;
            // Counted before the check below. If decks 1 and 3 were shown but not 2, rows would be
            // 2 at deck 3, and 3 <= 2 would contradict visible.
            rows += visible ? 1 : 0;
            // Rows show from the first deck on, without gaps.
            EXPECT_EQ(visible, deck <= rows) << deck;
        }
        return rows;
    };
    EXPECT_EQ(1, visibleRows());
    m_numDecks.set(3);
    EXPECT_EQ(3, visibleRows());
    // More than four decks: ignored.
    m_numDecks.set(5);
    EXPECT_EQ(3, visibleRows());
    for (int deck = 1; deck <= 4; ++deck) {
        speedBox(page, deck)->setCurrentText("45 RPM");
    }
    // After the ignored 5 the page still works with three decks, so deck 3 gets its 45 and deck 4
    // keeps the fixture's 7.
    page.VinylTypeSlotApply();
    EXPECT_DOUBLE_EQ(45.0, m_speeds[2]->get());
    EXPECT_DOUBLE_EQ(7.0, m_speeds[3]->get());
    m_numDecks.set(4);
    EXPECT_EQ(4, visibleRows());
    saveScreenshot(grabLaidOut(&page), "dlgprefvinyl");

    MessageCapture messages;
    // Decks count from 0 in this call, so 4 is just past the last row and -1 just before the
    // first. Both are refused with a message and leave the rows as they are.
    page.setDeckWidgetsVisible(4, false);
    page.setDeckWidgetsVisible(-1, false);
    EXPECT_EQ(1,
            messages.count(
                    "Tried to set a vinyl preference widget visible that doesn't exist: 4"));
    EXPECT_EQ(1,
            messages.count(
                    "Tried to set a vinyl preference widget visible that doesn't exist: -1"));
    EXPECT_EQ(4, visibleRows());
}

// Storing does not depend on the deck count, so deck 1's choice is written even with no deck. The
// speed step logs its message and leaves the control at 7.
TEST_F(DlgPrefVinylTest, WithoutDecksApplyStoresButSetsNoSpeed) {
    m_numDecks.set(0);
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    speedBox(page, 1)->setCurrentText("45 RPM");
    MessageCapture messages;
    page.slotApply();
    EXPECT_EQ(1, messages.count("Unexpected number of vinyl speed preference items"));
    EXPECT_DOUBLE_EQ(7.0, m_speeds[0]->get());
    EXPECT_EQ(QString("45 RPM"), setting(channel(1), "vinylcontrol_speed_type"));
}

TEST_F(DlgPrefVinylTest, TheGainIsStoredAsALinearFactor) {
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    struct Case {
        int dB;
        const char* stored;
        double gain;
    };
    // The factor is 10^(dB / 20): 6 dB gives 10^0.3 = 1.99526231. The store gets it with six
    // significant digits, the control unrounded; the tolerance of 1e-6 is finer than that
    // rounding, about 2.3e-6, so a control fed with the stored text would fail.
    for (const Case c : {Case{6, "1.99526", 1.99526231}, Case{0, "1", 1.0},
                 Case{3, "1.41254", 1.41253754}, Case{20, "10", 10.0}}) {
        SCOPED_TRACE(c.dB);
        page.VinylGain->setValue(c.dB);
        EXPECT_EQ(QStringLiteral("%1 dB").arg(c.dB), page.gainLabel->text());
        page.slotVinylGainApply();
        EXPECT_EQ(QString(c.stored), setting("[VinylControl]", "gain"));
        EXPECT_NEAR(c.gain, m_gain.get(), 1e-6);
        // Read back as the same step.
        DlgPrefVinyl again(nullptr, m_pManager.get(), config());
        // The shortened text is no longer exactly the step: 20 * log10(1.99526) is about 5.99999.
        // The page has to round it to 6; cutting off the fraction would show 5.
        EXPECT_EQ(c.dB, again.VinylGain->value());
    }
}

TEST_F(DlgPrefVinylTest, ApplyWritesItsKeysAndResetGivesDefaults) {
    // Stored before the page is built, because the constructor reads them. Decks 3 and 4 get no
    // entries and so show the defaults.
    setSetting(channel(1), "vinylcontrol_vinyl_type", "Serato CD");
    setSetting(channel(1), "vinylcontrol_speed_type", "45 RPM");
    setSetting(channel(2), "vinylcontrol_vinyl_type", "Traktor Scratch MK1 Vinyl, Side B");
    setSetting(channel(2), "vinylcontrol_lead_in_time", "15");
    setSetting("[VinylControl]", "gain", "1.99526");
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    EXPECT_EQ(QString("Serato CD"), typeBox(page, 1)->currentText());
    EXPECT_EQ(QString("45 RPM"), speedBox(page, 1)->currentText());
    // With no lead-in stored, deck 1 shows the 0 of its type. Deck 2's stored 15 wins over the 10
    // of its type, and deck 3 falls back to the first type and its 28.
    EXPECT_EQ(0, leadIn(page, 1)->value());
    EXPECT_EQ(QString("Traktor Scratch MK1 Vinyl, Side B"), typeBox(page, 2)->currentText());
    EXPECT_EQ(15, leadIn(page, 2)->value());
    EXPECT_EQ(28, leadIn(page, 3)->value());
    EXPECT_EQ(6, page.VinylGain->value());
    EXPECT_EQ(QString("6 dB"), page.gainLabel->text());
    const auto loaded = settingsEntries(config());

    typeBox(page, 3)->setCurrentText("MixVibes DVS V2 Vinyl");
    page.VinylGain->setValue(9);
    // Nothing is stored before Apply; shown again, the stored values.
    EXPECT_EQ(loaded, settingsEntries(config()));
    // Reads the store again and so drops the two edits, which is why they are made once more
    // before the apply below.
    page.slotUpdate();
    EXPECT_EQ(QString("Serato CV02 Vinyl, Side A"), typeBox(page, 3)->currentText());
    EXPECT_EQ(6, page.VinylGain->value());

    typeBox(page, 3)->setCurrentText("MixVibes DVS V2 Vinyl");
    page.VinylGain->setValue(9);
    page.slotApply();
    const auto applied = settingsEntries(config());
    // Only what the store did not read as shown: deck 3's type and the
    // gain. Deck 3's lead-in reads as its type's without an entry.
    EXPECT_EQ(QStringList({channel(3) + " vinylcontrol_vinyl_type", "[VinylControl] gain"}),
            changedSettings(loaded, applied));
    EXPECT_EQ(QString("MixVibes DVS V2 Vinyl"), setting(channel(3), "vinylcontrol_vinyl_type"));
    EXPECT_EQ(0, leadIn(page, 3)->value());
    EXPECT_EQ(QString("15"), setting(channel(2), "vinylcontrol_lead_in_time"));
    // 9 dB is 10^0.45 = 2.81838 as a factor.
    EXPECT_EQ(QString("2.81838"), setting("[VinylControl]", "gain"));
    EXPECT_EQ(applied, savedSettingsEntries(config(), testDataDir().filePath("test.cfg")));

    page.slotResetToDefaults();
    for (int deck = 1; deck <= 4; ++deck) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(QString("Serato CV02 Vinyl, Side A"), typeBox(page, deck)->currentText());
        EXPECT_EQ(QString("33.3 RPM"), speedBox(page, deck)->currentText());
        EXPECT_EQ(28, leadIn(page, deck)->value());
    }
    EXPECT_EQ(0, page.VinylGain->value());
    // Carries the defaults shown by the widgets on to the store and the controls: 0 dB becomes the
    // factor 1, and deck 1, loaded with 45 RPM, now gets 33.3.
    page.slotApply();
    EXPECT_EQ(QString("1"), setting("[VinylControl]", "gain"));
    EXPECT_DOUBLE_EQ(33.3, m_speeds[0]->get());
}

TEST_F(DlgPrefVinylTest, StoredValuesThatAreNoChoiceSelectTheFirst) {
    struct Case {
        const char* type;
        const char* speed;
        const char* leadIn;
        const char* gain;
        int typeShown;
        int speedShown;
        int leadInShown;
        int gainShown;
    };
    // The last four columns are the type index, the speed index, the lead-in and the gain in dB.
    // An unreadable or out-of-range lead-in ("abc", "500", "-3") gives way to that of the type
    // shown: 28 for the first type, 0 for "Serato CD". A valid 12 is kept although its type's own
    // is 10. A gain of 1e9 would be 180 dB and stops at 20; 0.5 is about -6 dB and shows as 0, as
    // do 0, negative numbers, "nan" and text.
    const Case cases[] = {
            {"Unknown Vinyl", "78 RPM", "abc", "abc", 0, 0, 28, 0},
            {"", "", "", "", 0, 0, 28, 0},
            {"serato cd", "45", "500", "-1", 0, 0, 28, 0},
            {"Serato CV02 Vinyl, Side B", "45 RPM", "-3", "0", 1, 1, 28, 0},
            {"Serato CD", "45 RPM", "", "1", 2, 1, 0, 0},
            {"Traktor Scratch MK1 Vinyl, Side A", "33.3 RPM", "12", "1e9", 3, 0, 12, 20},
            {"MixVibes DVS V2 Vinyl", "45 RPM", "7", "nan", 5, 1, 7, 0},
            {"MixVibes DVS V2 Vinyl", "45 RPM", "7", "0.5", 5, 1, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setSetting(channel(1), "vinylcontrol_vinyl_type", c.type);
        setSetting(channel(1), "vinylcontrol_speed_type", c.speed);
        setSetting(channel(1), "vinylcontrol_lead_in_time", c.leadIn);
        setSetting("[VinylControl]", "gain", c.gain);
        DlgPrefVinyl page(nullptr, m_pManager.get(), config());
        EXPECT_EQ(c.typeShown, typeBox(page, 1)->currentIndex());
        EXPECT_EQ(c.speedShown, speedBox(page, 1)->currentIndex());
        EXPECT_EQ(c.leadInShown, leadIn(page, 1)->value());
        EXPECT_EQ(c.gainShown, page.VinylGain->value());
    }
}

TEST_F(DlgPrefVinylTest, TheSignalPicturesListenWhileThePageIsShown) {
    DlgPrefVinyl page(nullptr, m_pManager.get(), config());
    ASSERT_EQ(4, page.signalWidgets().size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(i, page.signalWidgets().at(i)->deck());
    }
    EXPECT_FALSE(m_pManager->isSignalQualityTimerRunning());
    // Building the page does not start the timer; this slot does. The page's show() comes later,
    // for the screenshot.
    page.slotShow();
    EXPECT_TRUE(m_pManager->isSignalQualityTimerRunning());
    EXPECT_TRUE(m_pManager->processor()->isSignalQualityReporting());

    VinylSignalQualityReport report;
    // Decks in reports count from 0, so this one belongs to the second widget.
    report.deck = 1;
    report.timecodeQuality = 0.75f;
    report.scope.fill(200);
    m_pManager->processor()->reportSignalQuality(report);
    QElapsedTimer waited;
    waited.start();
    // The report reaches the widget through the event loop, not within the call above, so events
    // are handled until the quality leaves 0 or two seconds pass. The reported quality must not be
    // 0, or the wait could not see it arrive.
    while (page.signalWidgets().at(1)->quality() == 0.0f && waited.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_FLOAT_EQ(0.75f, page.signalWidgets().at(1)->quality());
    EXPECT_FLOAT_EQ(0.0f, page.signalWidgets().at(0)->quality());
    page.resize(640, 560);
    page.show();
    saveScreenshot(grabLaidOut(&page), "dlgprefvinyl-signal");

    page.slotHide();
    EXPECT_FALSE(m_pManager->isSignalQualityTimerRunning());
    // Shown again: the pictures start empty.
    page.slotShow();
    EXPECT_FLOAT_EQ(0.0f, page.signalWidgets().at(1)->quality());
    page.slotHide();
}

TEST(VinylControlSignalWidgetTest, PaintsTheScopeAndTheQualityOfItsDeck) {
    VinylControlSignalWidget widget(nullptr, 2);
    widget.resize(widget.sizeHint());
    constexpr int kScope = VinylSignalQualityReport::kScopeSize;
    auto paint = [&widget] {
        QImage image(widget.size(), QImage::Format_RGB32);
        // Shows up pixels the widget leaves unpainted: magenta is neither white nor black, and
        // having no green it counts as unfilled in barHeight.
        image.fill(Qt::magenta);
        widget.render(&image);
        return image;
    };
    // The bar beside the scope: its filled height from the bottom.
    auto barHeight = [](const QImage& image) {
        int filled = 0;
        // Goes up a column inside the bar, from row kScope - 2 to row 1, and stops at the first
        // pixel with little green. The outermost row at either end is left out, so the result is
        // at most kScope - 2.
        for (int y = kScope - 2; y > 0; --y) {
            const QColor color = image.pixelColor(kScope + 9, y);
            if (color.green() < 100) {
                break;
            }
            ++filled;
        }
        return filled;
    };

    VinylSignalQualityReport report;
    report.deck = 2;
    report.timecodeQuality = 1.0f;
    // Top half bright, bottom half dark.
    for (int i = 0; i < kScope * kScope / 2; ++i) {
        // The scope is stored row by row from the top, so the first half of the array is the upper
        // half of the picture.
        report.scope[i] = 255;
    }
    widget.onVinylSignalQualityUpdate(report);
    QImage image = paint();
    EXPECT_EQ(QColor(Qt::white), image.pixelColor(kScope / 2, kScope / 4));
    EXPECT_EQ(QColor(Qt::black), image.pixelColor(kScope / 2, kScope * 3 / 4));
    // A full bar counts at most kScope - 2 rows, which leaves one pixel of slack.
    EXPECT_GE(barHeight(image), kScope - 3);

    report.timecodeQuality = 0.5f;
    widget.onVinylSignalQualityUpdate(report);
    EXPECT_NEAR(kScope / 2, barHeight(paint()), 2);

    // Another deck's report changes nothing.
    report.deck = 1;
    report.timecodeQuality = 0.0f;
    widget.onVinylSignalQualityUpdate(report);
    // Had the widget taken the other deck's report, this would read 0.
    EXPECT_FLOAT_EQ(0.5f, widget.quality());

    // Empties the bar and the scope: the spot that was white above is black afterwards.
    widget.resetWidget();
    image = paint();
    EXPECT_EQ(0, barHeight(image));
    EXPECT_EQ(QColor(Qt::black), image.pixelColor(kScope / 2, kScope / 4));
}

// Only asks that the message is visible and not empty, so its wording can change freely.
TEST(DlgPrefNoVinylTest, SaysThereIsNoVinylControl) {
    DlgPrefNoVinyl page(nullptr);
    page.resize(480, 200);
    page.show();
    EXPECT_TRUE(page.labelNoVinyl->isVisible());
    EXPECT_FALSE(page.labelNoVinyl->text().isEmpty());
    saveScreenshot(grabLaidOut(&page), "dlgprefnovinyl");
}

} // namespace
