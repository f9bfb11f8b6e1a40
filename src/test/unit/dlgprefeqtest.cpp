/*
 * Tests the equaliser preferences page together with a real effects manager, its equaliser and
 * quick effect racks and a settings object. A test stores settings, sets up decks, builds the page
 * and then works its widgets, comparing three places: what the page shows, what is stored under
 * [Mixer Profile] and what the racks have loaded. Settings and decks come first because the page
 * reads them while it is built. Deck choices and the auto reset boxes take effect on slotApply(),
 * while the sliders, the bypass box, the two list options and the main equaliser act at once.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectchainslot.h"
#include "effects/effectrack.h"
#include "effects/effectsbackend.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "preferences/dialog/dlgprefeq.h"
#include "test/tarvotest.h"
#include "test/unit/effectstesthelpers.h"
#include "test/unit/screenshot.h"

namespace {

// The first two ids are the page's own fallbacks, so they must stay equal to the ids it loads when
// a deck has no usable stored choice.
const QString kDefaultEq = QStringLiteral("org.tarvo.effects.biquadfullkilleq");
const QString kDefaultQuick = QStringLiteral("org.tarvo.effects.filter");
const QString kBandEq = QStringLiteral("org.tarvo.test.bandeq");
const QString kEcho = QStringLiteral("org.tarvo.test.echo");

// Effects of the kinds the page tells apart: two mixing equalisers, a
// filter whose knob follows the super knob, and an echo that is neither.
class PageTestBackend : public EffectsBackend {
  public:
    // The instantiator is created in the initialiser list because add() already hands it to
    // registerEffect(). The equalisers are added out of alphabetical order, so the sorted lists
    // expected below are the page's work.
    PageTestBackend()
            : EffectsBackend(nullptr, EffectManifest::BackendType::BuiltIn),
              m_pInstantiator(new InvertingInstantiator()) {
        add(kDefaultEq, "Full Kill EQ", true, false, 3);
        add(kBandEq, "Band EQ", true, false, 2);
        add(kDefaultQuick, "Filter", false, true, 1);
        add(kEcho, "Echo", false, false, 1);
    }

  private:
    // The flag eq puts an effect among the equalisers and linked among the quick effects; with
    // both false it shows up only when the lists are not limited to equalisers. Knob ids count
    // from 0 and names from 1, so the second knob is knob1, named "Knob 2".
    void add(const QString& id, const char* name, bool eq, bool linked, int knobs) {
        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId(id);
        pManifest->setName(name);
        pManifest->setIsMixingEQ(eq);
        for (int i = 0; i < knobs; ++i) {
            EffectManifestParameterPointer pKnob = pManifest->addParameter();
            pKnob->setId(QStringLiteral("knob%1").arg(i));
            pKnob->setName(QStringLiteral("Knob %1").arg(i + 1));
            pKnob->setControlHint(EffectManifestParameter::ControlHint::KNOB_LINEAR);
            pKnob->setMaximum(4.0);
            pKnob->setDefault(1.0);
            if (linked) {
                pKnob->setDefaultLinkType(EffectManifestParameter::LinkType::LINKED);
            }
        }
        registerEffect(id, pManifest, m_pInstantiator);
    }

    EffectInstantiatorPointer m_pInstantiator;
};

class DlgPrefEQTest : public TarvoTest {
  protected:
    DlgPrefEQTest()
            : m_numDecks(ConfigKey("[Master]", "num_decks")) {
        m_pEffects = std::make_unique<EffectsManager>(nullptr, config(), &m_factory);
        m_pEffects->addEffectsBackend(new PageTestBackend());
        m_pEqRack = m_pEffects->addEqualizerEffectRack();
        m_pQuickRack = m_pEffects->addQuickEffectRack();
    }
    // The page goes first, as it works on the manager through a raw pointer. The rack pointers are
    // released next, so that the fixture holds no rack when the manager is destroyed.
    ~DlgPrefEQTest() override {
        m_pPage.reset();
        m_pEqRack.clear();
        m_pQuickRack.clear();
        m_pEffects.reset();
    }

    // Decks are numbered from 1. The racks get their groups before num_decks changes, because a
    // page that already exists reacts to that control by loading effects into the new decks'
    // chains.
    void setDecks(int decks) {
        for (int i = 0; i < decks; ++i) {
            const QString group = QStringLiteral("[Channel%1]").arg(i + 1);
            m_pEqRack->setupForGroup(group);
            m_pQuickRack->setupForGroup(group);
        }
        m_numDecks.set(decks);
    }
    // Reads the settings and decks as they are now, so prepare them first. On a second call the
    // new page is built before the old one is deleted, and pointers to the old page's widgets are
    // then dead.
    DlgPrefEQ* makePage() {
        m_pPage = std::make_unique<DlgPrefEQ>(nullptr, m_pEffects.get(), config());
        return m_pPage.get();
    }
    // An item that was never stored reads as an empty string, which the tests use to show that
    // nothing was written.
    QString setting(const QString& item) const {
        return config()->getValueString(ConfigKey("[Mixer Profile]", item));
    }
    void set(const QString& item, const QString& value) {
        config()->setValue(ConfigKey("[Mixer Profile]", item), value);
    }
    // The id of the effect loaded on a deck by a rack, or "-".
    static QString loaded(const PerGroupRack* pRack, int deck) {
        // The deck number counts from 1, as in the group name. A missing chain, a chain without
        // slots and an empty slot all give "-", so a failed comparison prints something readable.
        const EffectChainSlotPointer pChainSlot =
                pRack->getGroupEffectChainSlot(QStringLiteral("[Channel%1]").arg(deck));
        if (!pChainSlot || pChainSlot->numSlots() == 0) {
            return QStringLiteral("-");
        }
        const EffectPointer pEffect = pChainSlot->getEffectSlot(0)->getEffect();
        return pEffect ? pEffect->getManifest()->id() : QStringLiteral("-");
    }
    // Column 1 holds the equaliser boxes and column 2 the quick effect boxes. The result counts
    // from 0, so deck 1 is at(0). Hidden boxes are included, as they stay in the layout.
    QList<QComboBox*> boxes(int column) const {
        QList<QComboBox*> result;
        for (int row = 1; row < m_pPage->gridLayout_3->rowCount(); ++row) {
            QLayoutItem* pItem = m_pPage->gridLayout_3->itemAtPosition(row, column);
            // A grid layout can report rows that have no item in this column, so empty cells are
            // skipped.
            if (pItem) {
                result.append(qobject_cast<QComboBox*>(pItem->widget()));
            }
        }
        return result;
    }
    static QStringList texts(const QComboBox* pBox) {
        QStringList result;
        for (int i = 0; i < pBox->count(); ++i) {
            result.append(pBox->itemText(i));
        }
        return result;
    }

    // Declared before m_pEffects, which is built with its address, so it is destroyed after it.
    ChannelHandleFactory m_factory;
    ControlObject m_numDecks;
    std::unique_ptr<EffectsManager> m_pEffects;
    EqualizerRackPointer m_pEqRack;
    QuickEffectRackPointer m_pQuickRack;
    std::unique_ptr<DlgPrefEQ> m_pPage;
};

TEST_F(DlgPrefEQTest, CrossoverFrequenciesAndTheirLabels) {
    struct Case {
        double x;
        double frequency;
        const char* label;
    };
    // The expected values lie on 16 + 20034 * x^4. For x = 0.5 that is 16 + 20034 / 16 = 1268.125,
    // for x = 0.25 it is 16 + 20034 / 256 = 94.2578125. Labels below 1 kHz are whole hertz, those
    // above have up to three decimals without trailing zeros.
    for (const Case c : {Case{0.0, 16.0, "16 Hz"},
                 Case{0.5, 1268.125, "1.268 kHz"},
                 Case{1.0, 20050.0, "20.05 kHz"},
                 Case{0.25, 94.2578125, "94 Hz"}}) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(c.frequency, DlgPrefEQ::frequencyForPosition(c.x));
        EXPECT_EQ(QString::fromLatin1(c.label), DlgPrefEQ::frequencyLabel(c.frequency));
    }

    DlgPrefEQ* pPage = makePage();
    pPage->SliderHiEQ->setValue(pPage->SliderHiEQ->maximum());
    // The middle of the slider is position 0.5 of the curve, hence the 1268.125 Hz from the table
    // above.
    pPage->SliderLoEQ->setValue((pPage->SliderLoEQ->maximum() + pPage->SliderLoEQ->minimum()) / 2);
    EXPECT_EQ(QStringLiteral("20.05 kHz"), pPage->TextHiEQ->text());
    EXPECT_EQ(QStringLiteral("1.268 kHz"), pPage->TextLoEQ->text());
    // Each frequency is stored twice: rounded to whole hertz, and with six decimals under the
    // Precise name.
    EXPECT_EQ("20050", setting("HiEQFrequency"));
    EXPECT_EQ("20050.000000", setting("HiEQFrequencyPrecise"));
    EXPECT_EQ("1268", setting("LoEQFrequency"));
    EXPECT_EQ("1268.125000", setting("LoEQFrequencyPrecise"));
}

TEST_F(DlgPrefEQTest, SlidersAtOnePositionEndOneHertzApart) {
    DlgPrefEQ* pPage = makePage();
    struct Case {
        int position;
        const char* low;
        const char* high;
    };
    // Both sliders at one position would give equal frequencies, so one of them is moved by 1 Hz.
    // At the bottom the high one goes up to 17, since the low one is at the limit of 16; at the
    // top the low one goes down to 20049.
    const int top = pPage->SliderHiEQ->maximum();
    for (const Case c : {Case{0, "16.000000", "17.000000"}, Case{top, "20049.000000", "20050.000000"}}) {
        SCOPED_TRACE(c.position);
        // Low first at the bottom, high first at the top: the other follows.
        if (c.position == 0) {
            pPage->SliderLoEQ->setValue(0);
            pPage->SliderHiEQ->setValue(0);
        } else {
            pPage->SliderHiEQ->setValue(top);
            pPage->SliderLoEQ->setValue(top);
        }
        // Only the stored frequencies are pushed apart; the sliders themselves may share a
        // position.
        EXPECT_EQ(pPage->SliderLoEQ->value(), pPage->SliderHiEQ->value());
        EXPECT_EQ(QString::fromLatin1(c.low), setting("LoEQFrequencyPrecise"));
        EXPECT_EQ(QString::fromLatin1(c.high), setting("HiEQFrequencyPrecise"));
    }
    // The high slider cannot go below the low one.
    pPage->SliderLoEQ->setValue(200);
    // The request for 100 is below the low slider, so the high one stops at 200.
    pPage->SliderHiEQ->setValue(100);
    EXPECT_EQ(200, pPage->SliderHiEQ->value());
}

TEST_F(DlgPrefEQTest, DecksGetTheirEffectsAndFallBackToTheDefaults) {
    set("EffectForGroup_[Channel1]", kBandEq);
    set("EffectForGroup_[Channel2]", "org.tarvo.effects.gone");
    set("QuickEffectForGroup_[Channel2]", "org.tarvo.effects.gone");
    set("SingleEQEffect", "no");
    // Deck 1 has a valid equaliser stored, deck 2 has ids that no backend registered.
    // SingleEQEffect is off, as otherwise deck 1's choice would be used for both.
    setDecks(2);
    DlgPrefEQ* pPage = makePage();
    ASSERT_EQ(2, boxes(1).size());
    EXPECT_EQ(kBandEq, loaded(m_pEqRack.data(), 1));
    EXPECT_EQ(kDefaultEq, loaded(m_pEqRack.data(), 2));
    EXPECT_EQ(kDefaultQuick, loaded(m_pQuickRack.data(), 2));
    // The fallback is written back as well, so the unknown id does not remain in the settings.
    EXPECT_EQ(kDefaultEq, setting("EffectForGroup_[Channel2]"));
    EXPECT_EQ(kDefaultQuick, setting("QuickEffectForGroup_[Channel2]"));
    // The split waveform is on because deck 1 has a mixing equaliser loaded. The next test shows 0
    // for the echo.
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Channel1]", "filterWaveformEnable")));

    // Only equalisers by default, by name; the quick boxes hold the linked
    // filter.
    EXPECT_EQ(QStringList({"Band EQ", "Full Kill EQ", "None"}), texts(boxes(1).at(0)));
    EXPECT_EQ(QStringList({"Filter", "None"}), texts(boxes(2).at(0)));
    saveScreenshot(pPage->grab().toImage(), QStringLiteral("DlgPrefEQ"));

    // A later deck gets its row and its effects.
    m_pEqRack->setupForGroup(QStringLiteral("[Channel3]"));
    m_pQuickRack->setupForGroup(QStringLiteral("[Channel3]"));
    // This change alone makes the open page add the row, so the racks must know the group by now.
    m_numDecks.set(3);
    ASSERT_EQ(3, boxes(1).size());
    EXPECT_EQ(kDefaultEq, loaded(m_pEqRack.data(), 3));
}

TEST_F(DlgPrefEQTest, ANonEqEffectStaysWhenOnlyEqualisersAreOffered) {
    set("EQsOnly", "no");
    set("SingleEQEffect", "no");
    setDecks(1);
    DlgPrefEQ* pPage = makePage();
    QComboBox* pBox = boxes(1).at(0);
    EXPECT_EQ(QStringList({"Band EQ", "Echo", "Filter", "Full Kill EQ", "None"}), texts(pBox));
    // Selecting in the box is not enough to load the effect; slotApply() does that.
    pBox->setCurrentIndex(pBox->findData(kEcho));
    pPage->slotApply();
    EXPECT_EQ(kEcho, loaded(m_pEqRack.data(), 1));
    EXPECT_EQ(0.0, ControlObject::get(ConfigKey("[Channel1]", "filterWaveformEnable")));

    pPage->CheckBoxEqOnly->setChecked(true);
    EXPECT_EQ("yes", setting("EQsOnly"));
    // The echo is no equaliser, yet it is the deck's current choice. It is appended after "None"
    // instead of being sorted in, so the box can keep showing it.
    EXPECT_EQ(QStringList({"Band EQ", "Full Kill EQ", "None", "Echo"}), texts(pBox));
    EXPECT_EQ(kEcho, pBox->currentData().toString());
}

TEST_F(DlgPrefEQTest, OneEqualiserForAllDecksHidesTheOtherRows) {
    set("SingleEQEffect", "no");
    setDecks(4);
    DlgPrefEQ* pPage = makePage();
    // isVisible() is true only if the ancestors are shown too, so without this call each box would
    // count as hidden.
    pPage->show();
    QList<QComboBox*> eqBoxes = boxes(1);
    ASSERT_EQ(4, eqBoxes.size());
    // Deck 3 gets an effect of its own, so that the switch to one equaliser has something to
    // replace.
    eqBoxes.at(2)->setCurrentIndex(eqBoxes.at(2)->findData(kBandEq));
    pPage->slotApply();
    EXPECT_EQ(kBandEq, loaded(m_pEqRack.data(), 3));

    pPage->CheckBoxSingleEqEffect->setChecked(true);
    EXPECT_EQ("yes", setting("SingleEQEffect"));
    for (int deck = 1; deck <= 4; ++deck) {
        SCOPED_TRACE(deck);
        // The boxes were collected before the switch and are still used here: the rows are hidden,
        // not deleted.
        EXPECT_EQ(deck == 1, eqBoxes.at(deck - 1)->isVisible());
        // Deck 1 still has the default, so deck 3 loses its Band EQ at once, without slotApply().
        EXPECT_EQ(kDefaultEq, loaded(m_pEqRack.data(), deck));
    }
    auto* pFirstLabel = qobject_cast<QLabel*>(pPage->gridLayout_3->itemAtPosition(1, 0)->widget());
    ASSERT_NE(nullptr, pFirstLabel);
    EXPECT_EQ(QStringLiteral("EQ Effect"), pFirstLabel->text());

    // Deck 1's choice reaches every deck.
    eqBoxes.at(0)->setCurrentIndex(eqBoxes.at(0)->findData(kBandEq));
    pPage->slotApply();
    for (int deck = 1; deck <= 4; ++deck) {
        EXPECT_EQ(kBandEq, loaded(m_pEqRack.data(), deck)) << deck;
        EXPECT_EQ(kBandEq, setting(QStringLiteral("EffectForGroup_[Channel%1]").arg(deck)));
    }
    pPage->CheckBoxSingleEqEffect->setChecked(false);
    EXPECT_TRUE(eqBoxes.at(3)->isVisible());
    EXPECT_EQ(QStringLiteral("Deck 1 EQ Effect"), pFirstLabel->text());
}

TEST_F(DlgPrefEQTest, BypassTurnsTheEqualisersAndTheirWaveformSplitOff) {
    setDecks(2);
    DlgPrefEQ* pPage = makePage();
    // The on switch of the first effect slot in deck 2's equaliser chain.
    const ConfigKey enabled(QStringLiteral("[EqualizerRack1_[Channel2]_Effect1]"), "enabled");
    ASSERT_NE(nullptr, ControlObject::getControl(enabled, false));
    // Switched on by hand, so that the fall to 0 under bypass and the return to 1 can be seen.
    ControlObject::set(enabled, 1);
    pPage->CheckBoxBypass->setChecked(true);
    EXPECT_EQ("no", setting("EnableEQs"));
    EXPECT_EQ(0.0, ControlObject::get(enabled));
    EXPECT_EQ(0.0, ControlObject::get(ConfigKey("[Channel2]", "filterWaveformEnable")));
    EXPECT_FALSE(boxes(1).at(0)->isEnabled());

    pPage->CheckBoxBypass->setChecked(false);
    EXPECT_EQ("yes", setting("EnableEQs"));
    EXPECT_EQ(1.0, ControlObject::get(enabled));
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Channel2]", "filterWaveformEnable")));
    EXPECT_TRUE(boxes(1).at(0)->isEnabled());
}

TEST_F(DlgPrefEQTest, ApplyCancelAndResetOnTheSettings) {
    set("SingleEQEffect", "no");
    set("HiEQFrequencyPrecise", "5000.000000");
    set("LoEQFrequency", "100");
    setDecks(1);
    DlgPrefEQ* pPage = makePage();
    // Covers both ways to read a frequency: the high one has just the precise entry, the low one
    // just the whole number, which serves when the precise entry is missing.
    EXPECT_EQ(QStringLiteral("5 kHz"), pPage->TextHiEQ->text());
    EXPECT_EQ(QStringLiteral("100 Hz"), pPage->TextLoEQ->text());
    EXPECT_FALSE(pPage->CheckBoxSingleEqEffect->isChecked());

    // A deck choice waits for Apply; Cancel shows the stored one again.
    QComboBox* pBox = boxes(1).at(0);
    pBox->setCurrentIndex(pBox->findData(kBandEq));
    pPage->CheckBoxEqAutoReset->setChecked(true);
    EXPECT_EQ(kDefaultEq, setting("EffectForGroup_[Channel1]"));
    EXPECT_EQ(QString(), setting("EqAutoReset"));
    // The deck choice and the check box both return to the stored state, and the rack was never
    // touched.
    pPage->slotCancel();
    EXPECT_EQ(kDefaultEq, pBox->currentData().toString());
    EXPECT_FALSE(pPage->CheckBoxEqAutoReset->isChecked());
    EXPECT_EQ(kDefaultEq, loaded(m_pEqRack.data(), 1));

    pBox->setCurrentIndex(pBox->findData(kBandEq));
    pPage->CheckBoxGainAutoReset->setChecked(true);
    pPage->slotApply();
    EXPECT_EQ(kBandEq, setting("EffectForGroup_[Channel1]"));
    EXPECT_EQ("1", setting("GainAutoReset"));
    // What reads as shown already stays as it was: off without an entry,
    // the frequencies as stored.
    EXPECT_EQ(QString(), setting("EqAutoReset"));
    // Applying must not rewrite frequencies that were not moved. The high one still has no whole
    // number entry, which a write would have created.
    EXPECT_EQ("5000.000000", setting("HiEQFrequencyPrecise"));
    EXPECT_EQ(QString(), setting("HiEQFrequency"));

    pPage->CheckBoxBypass->setChecked(true);
    EXPECT_EQ("no", setting("EnableEQs"));
    // Reset works without a following slotApply(): it loads the default effect, ends the bypass
    // set above and stores the defaults. GainAutoReset becomes a stored "0" and not an absent
    // entry.
    pPage->slotResetToDefaults();
    EXPECT_EQ(kDefaultEq, loaded(m_pEqRack.data(), 1));
    EXPECT_EQ("2500", setting("HiEQFrequency"));
    EXPECT_EQ("250", setting("LoEQFrequency"));
    EXPECT_EQ("yes", setting("SingleEQEffect"));
    EXPECT_EQ("yes", setting("EQsOnly"));
    EXPECT_EQ("yes", setting("EnableEQs"));
    EXPECT_EQ("0", setting("GainAutoReset"));
    // Resetting leaves the main output without an equaliser.
    EXPECT_EQ(QString(), setting("EffectForGroup_[Master]"));
}

TEST_F(DlgPrefEQTest, TheMainEqualiserChoiceAndStoredOddValues) {
    struct Case {
        const char* hi;
        const char* lo;
        const char* hiLabel;
        const char* loLabel;
    };
    // Text that is no number, an empty entry, nan and inf give the defaults of 2500 and 250 Hz.
    // Numbers out of range are limited, so 99999 becomes 20050 and -5 becomes 16. In the last case
    // the low frequency is above the high one, and the two are shown swapped.
    for (const Case c : {Case{"abc", "", "2.5 kHz", "250 Hz"},
                 Case{"99999", "-5", "20.05 kHz", "16 Hz"},
                 Case{"nan", "inf", "2.5 kHz", "250 Hz"},
                 Case{"100", "3000", "3 kHz", "100 Hz"}}) {
        SCOPED_TRACE(c.hi);
        set("HiEQFrequencyPrecise", QString::fromLatin1(c.hi));
        set("LoEQFrequencyPrecise", QString::fromLatin1(c.lo));
        set("HiEQFrequency", QString());
        set("LoEQFrequency", QString());
        set("EffectForGroup_[Master]", "org.tarvo.effects.gone");
        // The whole number entries were emptied above, so they cannot stand in for the odd precise
        // values.
        DlgPrefEQ* pPage = makePage();
        EXPECT_EQ(QString::fromLatin1(c.hiLabel), pPage->TextHiEQ->text());
        EXPECT_EQ(QString::fromLatin1(c.loLabel), pPage->TextLoEQ->text());
        EXPECT_LE(pPage->SliderLoEQ->value(), pPage->SliderHiEQ->value());
        // An unknown main equaliser shows as none.
        EXPECT_EQ(0, pPage->comboBoxMasterEq->currentIndex());
        // isHidden() is used because the page is never shown here; isVisible() would be false
        // whatever the page does.
        EXPECT_TRUE(pPage->pbResetMasterEq->isHidden());
    }
    // The main output offers the equalisers; no main rack builds no sliders.
    DlgPrefEQ* pPage = m_pPage.get();
    // Here "None" comes first, unlike in the deck boxes, so index 0 means no main equaliser.
    EXPECT_EQ(QStringList({"None", "Band EQ", "Full Kill EQ"}), texts(pPage->comboBoxMasterEq));
    pPage->comboBoxMasterEq->setCurrentIndex(pPage->comboBoxMasterEq->findData(kBandEq));
    EXPECT_FALSE(pPage->pbResetMasterEq->isHidden());
    // The main choice is stored on selection, and choosing "None" below empties the entry again.
    EXPECT_EQ(kBandEq, setting("EffectForGroup_[Master]"));
    // Just the two crossover sliders; the chosen effect adds none for its knobs.
    EXPECT_TRUE(pPage->findChildren<QSlider*>().size() == 2);
    pPage->comboBoxMasterEq->setCurrentIndex(0);
    EXPECT_TRUE(pPage->pbResetMasterEq->isHidden());
    EXPECT_EQ(QString(), setting("EffectForGroup_[Master]"));
}

} // namespace
