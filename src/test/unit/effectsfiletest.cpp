/*
 * Checks how the effect rack is written to effects.xml and how single parameters are read back
 * from it. The manager saves when it is destroyed, so the tests set controls, destroy it and then
 * examine the file. The round trip builds a second manager and loads the saved elements into its
 * slots, and other tests cover a failed save and the parsing of link types.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QScopedPointer>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectbuttonparameterslot.h"
#include "effects/effectparameter.h"
#include "effects/effectchainslot.h"
#include "effects/effectparameterslot.h"
#include "effects/effectrack.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "test/tarvotest.h"
#include "test/unit/filesizelimit.h"
#include "test/unit/messagecapture.h"
#include "test/unit/effectstesthelpers.h"
#include "util/xmlparse.h"

namespace {

const QString kUnit = StandardEffectRack::effectUnitGroupName(0, 0);
const QString kSlot = StandardEffectRack::effectSlotGroupName(0, 0, 0);

class EffectsFileTest : public TarvoTest {
  protected:
    EffectsFileTest() {
        createManager();
    }
    ~EffectsFileTest() override {
        // The fixture lets go of its reference to the rack before the manager that made it is
        // destroyed.
        m_pRack.clear();
        m_pManager.reset();
    }

    void createManager() {
        // The new manager is constructed before reset() would delete an old one. Destroy the old
        // one first, as saveAndRead() does, or two would exist for a moment with the same control
        // groups.
        m_pManager.reset(new EffectsManager(nullptr, config(), &m_factory));
        m_pManager->addEffectsBackend(new InvertingBackend());
        m_pRack = m_pManager->addStandardEffectRack();
    }

    // Destroying the manager writes the file.
    QDomElement saveAndRead() {
        // Afterwards both pointers are null, so a test that needs the rack again has to call
        // createManager().
        m_pRack.clear();
        m_pManager.reset();
        QFile file(QDir(config()->getSettingsPath()).absoluteFilePath("effects.xml"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The raw text is kept as well, for checks on details such as the quotes in the XML
        // declaration that the parsed tree does not show.
        m_text = QString::fromUtf8(file.readAll());
        QDomDocument document;
        EXPECT_TRUE(document.setContent(m_text));
        return document.documentElement();
    }

    // Names of the direct child elements in document order, so comparing the lists checks order as
    // well as presence.
    static QStringList childNames(const QDomElement& element) {
        QStringList names;
        for (QDomElement child = element.firstChildElement(); !child.isNull();
                child = child.nextSiblingElement()) {
            names << child.tagName();
        }
        return names;
    }

    ChannelHandleFactory m_factory;
    QScopedPointer<EffectsManager> m_pManager;
    StandardEffectRackPointer m_pRack;
    QString m_text;
};

TEST_F(EffectsFileTest, EmptyRackIsSavedWithFourEmptyUnits) {
    const QDomElement root = saveAndRead();
    EXPECT_EQ("TarvoEffects", root.tagName());
    EXPECT_EQ("0", root.attribute("schemaVersion"));
    EXPECT_TRUE(m_text.startsWith("<?xml version='1.0' encoding='utf-8'?>\n<TarvoEffects"));
    EXPECT_EQ(QStringList{"Rack"}, childNames(root));
    const QDomElement rack = root.firstChildElement("Rack");
    EXPECT_EQ("[EffectRack1]", XmlParse::selectNodeQString(rack, "Group"));
    const QDomElement chains = rack.firstChildElement("Chains");
    // Empty units still get an element each, which keeps a unit's position in the list equal to
    // its number.
    EXPECT_EQ((QStringList{"EffectChain", "EffectChain", "EffectChain", "EffectChain"}), childNames(chains));
    for (QDomElement chain = chains.firstChildElement(); !chain.isNull();
            chain = chain.nextSiblingElement()) {
        EXPECT_FALSE(chain.hasChildNodes());
    }
}

TEST_F(EffectsFileTest, FailedSaveLeavesTheOldFile) {
    const QString fileName = QDir(config()->getSettingsPath()).absoluteFilePath("effects.xml");
    const QByteArray old = "<TarvoEffects/>";
    {
        // The inner scope closes the file, so the old content is on disk before the manager tries
        // to save.
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(old.size(), file.write(old));
    }
    MessageCapture capture;
    {
        FileSizeLimit limit(64);
        // If the limit could not be set the save would succeed, and the test would say nothing
        // about failure.
        ASSERT_TRUE(limit.isActive());
        // The save happens inside this scope; the limit is lifted again before the file is read
        // back.
        m_pRack.clear();
        m_pManager.reset();
    }
    EXPECT_EQ(1, capture.count("Could not write the effect chains to"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old bytes must be intact, neither cut short nor partly overwritten.
    EXPECT_EQ(old, file.readAll());
    QFile::remove(fileName);
}

TEST_F(EffectsFileTest, LoadedUnitRoundTrips) {
    // One effect in the first slot of the first unit. The values set below differ from one another
    // where possible, so that a mix-up of fields would show.
    m_pRack->loadEffectToSlot(0, 0, InvertingBackend::kId);
    ControlObject::set(ConfigKey(kUnit, "super1"), 0.123456789);
    ControlObject::set(ConfigKey(kSlot, "meta"), 0.5);
    ControlObject::set(ConfigKey(kSlot, "parameter1"), 0.75);
    // The link type is a number in the control but a name in the file: 3 is saved as LINKED_RIGHT.
    ControlObject::set(ConfigKey(kSlot, "parameter1_link_type"), 3.0);
    ControlObject::set(ConfigKey(kSlot, "parameter1_link_inverse"), 1.0);
    ControlObject::set(ConfigKey(kSlot, "button_parameter1"), 1.0);

    const QDomElement root = saveAndRead();
    const QDomElement chain =
            root.firstChildElement("Rack").firstChildElement("Chains").firstChildElement();
    EXPECT_EQ((QStringList{"Id", "Name", "Description", "MixMode", "SuperParameterValue",
                      "Effects"}),
            childNames(chain));
    // Loading an effect into the slot does not rename the chain.
    EXPECT_EQ("Empty Chain", XmlParse::selectNodeQString(chain, "Name"));
    EXPECT_EQ("DRY/WET", XmlParse::selectNodeQString(chain, "MixMode"));
    // Six significant digits.
    EXPECT_EQ("0.123457", XmlParse::selectNodeQString(chain, "SuperParameterValue"));
    const QDomElement effects = chain.firstChildElement("Effects");
    // All four slots are written, and the second one is checked below to be an empty element.
    ASSERT_EQ((QStringList{"Effect", "Effect", "Effect", "Effect"}), childNames(effects));
    const QDomElement effect = effects.firstChildElement();
    EXPECT_EQ((QStringList{"MetaParameterValue", "Id", "Version", "Parameters"}),
            childNames(effect));
    EXPECT_EQ("0.5", XmlParse::selectNodeQString(effect, "MetaParameterValue"));
    EXPECT_EQ(InvertingBackend::kId, XmlParse::selectNodeQString(effect, "Id"));
    EXPECT_EQ("1.0", XmlParse::selectNodeQString(effect, "Version"));
    EXPECT_FALSE(effects.firstChildElement().nextSiblingElement().hasChildNodes());

    const QDomElement parameters = effect.firstChildElement("Parameters");
    // Knobs and buttons share one tag name, with the knob first. The button's element has no link
    // fields.
    ASSERT_EQ((QStringList{"Parameter", "Parameter"}), childNames(parameters));
    const QDomElement knob = parameters.firstChildElement();
    EXPECT_EQ((QStringList{"Value", "LinkType", "LinkInversion", "Id"}), childNames(knob));
    EXPECT_EQ("0.75", XmlParse::selectNodeQString(knob, "Value"));
    EXPECT_EQ("LINKED_RIGHT", XmlParse::selectNodeQString(knob, "LinkType"));
    EXPECT_EQ("1", XmlParse::selectNodeQString(knob, "LinkInversion"));
    EXPECT_EQ("depth", XmlParse::selectNodeQString(knob, "Id"));
    const QDomElement button = knob.nextSiblingElement();
    EXPECT_EQ((QStringList{"Value", "Id"}), childNames(button));
    EXPECT_EQ("1", XmlParse::selectNodeQString(button, "Value"));

    // Read back into a fresh slot holding the same effect.
    createManager();
    m_pRack->loadEffectToSlot(0, 0, InvertingBackend::kId);
    EffectSlotPointer pSlot = m_pRack->getEffectChainSlot(0)->getEffectSlot(0);
    // The fresh slot starts at the default 0.5 and not at the saved 0.75, so the values checked
    // after loading must come from the XML.
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(kSlot, "parameter1")));
    pSlot->getEffectParameterSlot(0)->loadParameterSlotFromXml(knob);
    pSlot->getEffectButtonParameterSlot(0)->loadParameterSlotFromXml(button);
    EXPECT_DOUBLE_EQ(0.75, ControlObject::get(ConfigKey(kSlot, "parameter1")));
    EXPECT_DOUBLE_EQ(3.0, ControlObject::get(ConfigKey(kSlot, "parameter1_link_type")));
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(kSlot, "parameter1_link_inverse")));
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(kSlot, "button_parameter1")));
    // The effect's own parameter has to follow, not only the control.
    EXPECT_DOUBLE_EQ(0.75, pSlot->getEffect()->getKnobParameterForSlot(0)->getValue());

    // An element without content returns the knob to its defaults.
    pSlot->getEffectParameterSlot(0)->loadParameterSlotFromXml(QDomElement());
    // 0.5 is the default seen before loading, and link type 0 means no link.
    EXPECT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(kSlot, "parameter1")));
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(kSlot, "parameter1_link_type")));
}

TEST_F(EffectsFileTest, UnknownLinkTypeTextReadsAsNone) {
    struct Case {
        const char* text;
        EffectManifestParameter::LinkType type;
    };
    // The match is case-sensitive: "linked" is not LINKED and, like the empty text, reads as NONE.
    for (const Case c : {Case{"LINKED", EffectManifestParameter::LinkType::LINKED},
                 Case{"LINKED_LEFT_RIGHT", EffectManifestParameter::LinkType::LINKED_LEFT_RIGHT},
                 Case{"linked", EffectManifestParameter::LinkType::NONE},
                 Case{"", EffectManifestParameter::LinkType::NONE}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.type, EffectManifestParameter::linkTypeFromString(c.text));
    }
}

} // namespace
