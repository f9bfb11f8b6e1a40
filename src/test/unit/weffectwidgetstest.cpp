/*
 * Tests the skin's effect widgets against a real effects manager: labels for effects, chains and
 * parameters, two kinds of knob, the push button with its choice menu, and the effect selector. A
 * test builds a widget through the fixture, gives it a skin node or a control key, then loads
 * effects into the rack or sends mouse and wheel events. Results are read back from texts,
 * tooltips, painted pixels, control values, signal spies and captured log messages. The fixture
 * owns the widgets and skin documents, so the raw pointers given to a test hold until the fixture
 * is destroyed. Helpers take zero-based indices, while skin nodes and control keys count from one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDomDocument>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectbuttonparameterslot.h"
#include "effects/effectchain.h"
#include "effects/effectchainslot.h"
#include "effects/effectparameter.h"
#include "effects/effectparameterslot.h"
#include "effects/effectrack.h"
#include "effects/effectsbackend.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/effectstesthelpers.h"
#include "test/unit/messagecapture.h"
#include "test/unit/showntext.h"
#include "widget/controlwidgetconnection.h"
#include "widget/weffect.h"
#include "widget/weffectbuttonparameter.h"
#include "widget/weffectchain.h"
#include "widget/weffectparameter.h"
#include "widget/weffectparameterknob.h"
#include "widget/weffectparameterknobcomposed.h"
#include "widget/weffectpushbutton.h"
#include "widget/weffectselector.h"

namespace {

using Connection = ControlParameterWidgetConnection;

const QString kEchoId = QStringLiteral("org.tarvo.test.echo");
const QString kFilterId = QStringLiteral("org.tarvo.test.filter");
const QString kWidenerId = QStringLiteral("org.tarvo.test.widener");
// Long enough not to fit the 110 pixel wide selector, so the list has to elide it.
const QString kWidenerName = QStringLiteral("Stereo Spatial Resonance Widener");

// The options a skin connection gets when it names neither direction nor
// emit moment.
constexpr int kDefaultDirection =
        Connection::FROM_AND_TO_WIDGET | Connection::DIRECTION_IS_DEFAULT;
constexpr int kDefaultEmit = Connection::PRESS | Connection::EMIT_IS_DEFAULT;

// Both indices are zero-based and the rack is fixed to 0, the one rack the fixture adds.
QString slotGroup(int unit, int effect) {
    return StandardEffectRack::effectSlotGroupName(0, unit, effect);
}

// Three effects with knob and button parameters; counts the effects it
// makes of each id.
class WidgetTestBackend : public EffectsBackend {
  public:
    // The effects differ in their manifests only, as they share one instantiator. Echo has a short
    // name, two knobs and two buttons, Filter has one knob and no short name, and Widener has no
    // parameters, so the tests can tell these cases apart.
    WidgetTestBackend()
            : EffectsBackend(nullptr, EffectManifest::BackendType::BuiltIn),
              m_pInstantiator(new InvertingInstantiator()) {
        EffectManifestPointer pEcho =
                manifest(kEchoId, "Echo Delay", "Echo", "Repeats the sound.");
        knob(pEcho, "time", "Time", "", "How long until it repeats.", 10.0, 5.0);
        knob(pEcho, "feedback", "Feedback", "Fb", "How much comes back.", 1.0, 0.5);
        EffectManifestParameterPointer pMode =
                button(pEcho, "mode", "Mode", "Where the repeats go.");
        pMode->appendStep({QStringLiteral("Mono"), 0.0});
        pMode->appendStep({QStringLiteral("Ping"), 1.0});
        pMode->appendStep({QStringLiteral("Pong"), 2.0});
        // The range has to reach the value of the last step, 2.0 for "Pong".
        pMode->setMaximum(2.0);
        button(pEcho, "sync", "Sync", "Follows the tempo.");
        registerEffect(kEchoId, pEcho, m_pInstantiator);

        EffectManifestPointer pFilter =
                manifest(kFilterId, "Filter", "", "Lets the lows through.");
        knob(pFilter, "cutoff", "Cutoff", "", "Where the highs stop.", 1.0, 1.0);
        registerEffect(kFilterId, pFilter, m_pInstantiator);

        registerEffect(kWidenerId, manifest(kWidenerId, kWidenerName, "", "Widens."),
                m_pInstantiator);
    }

    // Registers an effect when the manager already has the backend, so that widgets built earlier
    // must notice the new entry by themselves.
    void registerLate(const QString& id, const QString& name) {
        registerEffect(id, manifest(id, name, "", "Late."), m_pInstantiator);
    }

    // Counts the request before passing it on, so a second load of the same effect shows up as a 2
    // even when the slot ends up looking the same.
    EffectPointer instantiateEffect(EffectsManager* pManager, const QString& effectId) override {
        ++m_made[effectId];
        return EffectsBackend::instantiateEffect(pManager, effectId);
    }

    // Read with value(), which gives 0 for an id that was not made and adds no entry, so isEmpty()
    // still means that nothing was made.
    QHash<QString, int> m_made;

  private:
    static EffectManifestPointer manifest(const QString& id,
            const QString& name,
            const QString& shortName,
            const QString& description) {
        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId(id);
        pManifest->setName(name);
        pManifest->setShortName(shortName);
        pManifest->setDescription(description);
        pManifest->setVersion(QStringLiteral("1.0"));
        return pManifest;
    }

    // No minimum is set, so the manifest's own default applies. The tests count on 0: "time" with
    // a maximum of 10 and a default of 5 starts at half its range.
    static void knob(const EffectManifestPointer& pManifest,
            const QString& id,
            const QString& name,
            const QString& shortName,
            const QString& description,
            double maximum,
            double defaultValue) {
        EffectManifestParameterPointer pKnob = pManifest->addParameter();
        pKnob->setId(id);
        pKnob->setName(name);
        pKnob->setShortName(shortName);
        pKnob->setDescription(description);
        pKnob->setControlHint(EffectManifestParameter::ControlHint::KNOB_LINEAR);
        pKnob->setMaximum(maximum);
        pKnob->setDefault(defaultValue);
    }

    // The parameter is already part of the manifest when it is returned; the caller gets it to add
    // steps. One without steps, such as "sync", becomes a plain two-state button.
    static EffectManifestParameterPointer button(const EffectManifestPointer& pManifest,
            const QString& id,
            const QString& name,
            const QString& description) {
        EffectManifestParameterPointer pButton = pManifest->addParameter();
        pButton->setId(id);
        pButton->setName(name);
        pButton->setDescription(description);
        pButton->setControlHint(EffectManifestParameter::ControlHint::TOGGLE_STEPPING);
        return pButton;
    }

    EffectInstantiatorPointer m_pInstantiator;
};

void sendMouse(QWidget* pWidget, QEvent::Type type, Qt::MouseButton button) {
    const QPoint centre = pWidget->rect().center();
    // Qt's buttons() holds the state after the event: a press includes its own button, a release
    // no longer does.
    const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, centre, pWidget->mapToGlobal(centre), button, held, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the stack
    // and its results can be checked on the next line.
    QApplication::sendEvent(pWidget, &event);
}

// Press and release follow each other directly, so a button that tells short from long presses
// sees a short one.
void click(QWidget* pWidget, Qt::MouseButton button) {
    sendMouse(pWidget, QEvent::MouseButtonPress, button);
    sendMouse(pWidget, QEvent::MouseButtonRelease, button);
}

// A quarter of the knob's range up.
void wheelQuarterUp(QWidget* pWidget) {
    // One wheel notch is 120 units. 120 * 127 / 4 is 3810, or 31.75 notches, which is a quarter of
    // 127 notches; on a knob from 0 to 10 that adds 2.5.
    QWheelEvent event(QPointF(5, 5), QPointF(105, 105), QPoint(), QPoint(0, 120 * 127 / 4),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pWidget, &event);
}

QImage paint(QWidget* pWidget) {
    QImage image(pWidget->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Black is not among the colours the tests look for, so a
    // widget that paints nothing cannot match by chance.
    image.fill(Qt::black);
    // Without DrawWindowBackground the widget's background is left out, and the picture holds just
    // what the widget and its children paint.
    pWidget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A real effects manager with one standard rack of four units of four
// slots, and the test effects. No engine runs: the requests wait in the
// pipe, which the manager empties when it goes.
class WEffectWidgetsTest : public TarvoTest {
  protected:
    WEffectWidgetsTest()
            : m_pManager(new EffectsManager(nullptr, config(), &m_factory)),
              m_context(config(), QStringLiteral("effects.xml")) {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and a
        // constructor does not allow that.
        EXPECT_TRUE(m_dir.isValid());
        // For the signal spies on effectLoaded.
        qRegisterMetaType<EffectPointer>("EffectPointer");
        // The raw pointer is kept beside the manager so that tests can read m_made and call
        // registerLate().
        m_pBackend = new WidgetTestBackend();
        m_pManager->addEffectsBackend(m_pBackend);
        m_pRack = m_pManager->addStandardEffectRack();
    }

    ~WEffectWidgetsTest() override {
        // The widgets hold slots whose controls must go before the
        // registry is emptied.
        m_widgets.clear();
        // This handle goes before the manager, so that it does not hold on to the rack once the
        // manager is gone.
        m_pRack.clear();
        m_pManager.reset();
    }

    // Builds any widget whose constructor takes a parent and an effects manager. It gets no
    // parent, because m_widgets owns it and a Qt parent would delete it a second time. The
    // returned pointer is for use only and must not be deleted by the test.
    template<typename W>
    W* make() {
        auto pWidget = std::make_unique<W>(nullptr, m_pManager.data());
        W* pRaw = pWidget.get();
        m_widgets.push_back(std::move(pWidget));
        return pRaw;
    }

    // Wraps the children in one root element, as a document may have just one. They are put in
    // unescaped, so they must be well-formed markup; the EXPECT catches a typing error in a test.
    QDomElement node(const QString& children) {
        auto pDocument = std::make_unique<QDomDocument>();
        EXPECT_TRUE(pDocument->setContent(QStringLiteral("<Widget>%1</Widget>").arg(children)));
        const QDomElement element = pDocument->documentElement();
        // QDom elements only refer to the tree of their document, and the tree goes with the
        // document. Keeping it here lets the returned element outlive this call.
        m_documents.push_back(std::move(pDocument));
        return element;
    }

    // Turns indices into the one-based numbers of a skin node: address(1, 2) names unit 2 and
    // effect 3. There is no range check, and some tests use that to name a unit that does not
    // exist.
    static QString address(int unit, int effect) {
        return QStringLiteral("<EffectRack>1</EffectRack><EffectUnit>%1</EffectUnit>"
                              "<Effect>%2</Effect>")
                .arg(unit + 1)
                .arg(effect + 1);
    }

    // Loads through the rack and not through a widget, so the widgets have to learn of it from
    // their slot. An empty id unloads the slot.
    void load(int unit, int effect, const QString& effectId) {
        m_pRack->loadEffectToSlot(unit, effect, effectId);
    }

    // For indices that exist in the rack, 0 to 3 for both; the result of the first lookup is used
    // without a check.
    EffectSlotPointer slot(int unit, int effect) {
        return m_pRack->getEffectChainSlot(unit)->getEffectSlot(effect);
    }

    // The index is zero-based, so 0 is the parameter behind the key "parameter1". Gives null when
    // the slot is empty.
    EffectParameter* knobParameter(int unit, int effect, int index) {
        EffectPointer pEffect = slot(unit, effect)->getEffect();
        return pEffect ? pEffect->getKnobParameterForSlot(index) : nullptr;
    }

    // A connection as the skin makes it, which is also the display one.
    static void connect(WBaseWidget* pWidget, const ConfigKey& key) {
        auto* pConnection =
                new Connection(pWidget, key, nullptr, kDefaultDirection, kDefaultEmit);
        pWidget->addConnection(pConnection);
        pWidget->setDisplayConnection(pConnection);
    }

    // Saves a plain 20 by 20 picture in the temporary folder and returns its full path for use in
    // a skin node. PNG is lossless, so the pixel at (10, 10) can be compared with the colour
    // exactly.
    QString writeImage(const QString& name, const QColor& color) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        image.save(path);
        return path;
    }

    // Declared before the manager, which is given its address: members are built in this order and
    // destroyed in the reverse one.
    ChannelHandleFactory m_factory;
    QScopedPointer<EffectsManager> m_pManager;
    WidgetTestBackend* m_pBackend;
    StandardEffectRackPointer m_pRack;
    SkinContext m_context;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QDomDocument>> m_documents;
    // Held by pointer because a QWidget can be neither copied nor moved, and so that the addresses
    // given out by make() stay the same when the vector grows.
    std::vector<std::unique_ptr<QWidget>> m_widgets;
};

// Two kinds of empty are told apart here: "None" stands for a label that is tied to no slot, an
// empty text for one whose slot holds no effect.
TEST_F(WEffectWidgetsTest, EffectNameFollowsTheEffectInItsSlot) {
    WEffect* pName = make<WEffect>();
    EXPECT_EQ("None", pName->text());
    EXPECT_EQ("No effect loaded.", pName->toolTip());

    // Rack 1, unit 2, effect 3: slot index 2 of unit index 1.
    pName->setup(node(address(1, 2)), m_context);
    EXPECT_EQ("", pName->text());
    EXPECT_EQ("", pName->toolTip());

    load(1, 2, kEchoId);
    EXPECT_EQ("Echo", pName->text());
    EXPECT_EQ("Echo Delay: Repeats the sound.", pName->toolTip());

    // A neighbour in the same unit and the same slot position in the next unit: neither may change
    // a label tied to unit index 1, slot index 2.
    load(1, 1, kFilterId);
    load(2, 2, kFilterId);
    EXPECT_EQ("Echo", pName->text());

    // No short name: the name.
    load(1, 2, kFilterId);
    EXPECT_EQ("Filter", pName->text());
    EXPECT_EQ("Filter: Lets the lows through.", pName->toolTip());

    load(1, 2, QString());
    EXPECT_EQ("", pName->text());
    EXPECT_EQ("", pName->toolTip());
}

// Runs many ways of addressing a slot through a new label each, and checks which slot the label is
// tied to, or that it warned.
TEST_F(WEffectWidgetsTest, EffectNameFindsItsSlotOrShowsNone) {
    // Echo everywhere, so that a wrongly found slot would name it.
    for (int unit = 0; unit < 4; ++unit) {
        for (int effect = 0; effect < 4; ++effect) {
            load(unit, effect, kEchoId);
        }
    }
    const QString rack = QStringLiteral("<EffectRack>1</EffectRack>");
    // Node numbers count from one, so with four units of four slots 1 to 4 are valid, while 0 and
    // 5 lie just outside. The lowest int is there because taking one from it to get an index does
    // not fit in an int.
    const struct {
        QString children;
        int unit; // -1: no slot
        // Not read when unit is -1, as the loop goes on to the next case before using it.
        int effect;
    } cases[] = {
            {address(0, 0), 0, 0},
            {address(3, 3), 3, 3},
            {rack + "<EffectUnitGroup>[EffectRack1_EffectUnit2]</EffectUnitGroup>"
                    "<Effect>4</Effect>",
                    1, 3},
            // A number wins over a group.
            {rack + "<EffectUnit>3</EffectUnit>"
                    "<EffectUnitGroup>[EffectRack1_EffectUnit2]</EffectUnitGroup>"
                    "<Effect>1</Effect>",
                    2, 0},
            {"<EffectRackGroup>[EffectRack1]</EffectRackGroup><EffectUnit>2</EffectUnit>"
             "<Effect>2</Effect>",
                    1, 1},
            {"<EffectRack>2</EffectRack><EffectUnit>1</EffectUnit><Effect>1</Effect>", -1, 0},
            {"<EffectRack>0</EffectRack><EffectUnit>1</EffectUnit><Effect>1</Effect>", -1, 0},
            {"<EffectRackGroup>[EffectRack9]</EffectRackGroup><EffectUnit>1</EffectUnit>"
             "<Effect>1</Effect>",
                    -1, 0},
            {rack + "<EffectUnit>5</EffectUnit><Effect>1</Effect>", -1, 0},
            {rack + "<EffectUnit>0</EffectUnit><Effect>1</Effect>", -1, 0},
            {rack + "<EffectUnitGroup>[EffectRack1_EffectUnit9]</EffectUnitGroup>"
                    "<Effect>1</Effect>",
                    -1, 0},
            // Exact and case-sensitive.
            {rack + "<EffectUnitGroup>[effectrack1_effectunit1]</EffectUnitGroup>"
                    "<Effect>1</Effect>",
                    -1, 0},
            {rack + "<EffectUnit>1</EffectUnit><Effect>0</Effect>", -1, 0},
            {rack + "<EffectUnit>1</EffectUnit><Effect>5</Effect>", -1, 0},
            {rack + "<EffectUnit>-2147483648</EffectUnit><Effect>1</Effect>", -1, 0},
            {rack + "<EffectUnit>1</EffectUnit><Effect>-2147483648</Effect>", -1, 0},
            {rack + "<EffectUnit>1</EffectUnit><Effect>one</Effect>", -1, 0},
            {rack + "<EffectUnit>1</EffectUnit>", -1, 0},
            {"", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.children));
        // A new capture for each case, so that the counts below start from zero and cover this
        // label alone.
        MessageCapture messages;
        WEffect* pName = make<WEffect>();
        pName->setup(node(c.children), m_context);
        if (c.unit < 0) {
            EXPECT_EQ("None", pName->text());
            EXPECT_EQ("No effect loaded.", pName->toolTip());
            EXPECT_EQ(1, messages.count("EffectName node could not attach to effect slot."));
            continue;
        }
        EXPECT_EQ("Echo", pName->text());
        EXPECT_EQ(0, messages.count("could not attach"));
        // The slots hold the same effect, so "Echo" alone does not prove which one was found.
        // Changing just the expected slot does: a label tied to another one would keep saying
        // "Echo".
        load(c.unit, c.effect, kFilterId);
        EXPECT_EQ("Filter", pName->text());
        // Puts the common starting state back for the next case.
        load(c.unit, c.effect, kEchoId);
    }
}

// Unlike an effect label, a chain label that has found its unit still says "None" while the unit
// has no chain.
TEST_F(WEffectWidgetsTest, ChainNameFollowsTheChainInItsUnit) {
    WEffectChain* pName = make<WEffectChain>();
    pName->setup(node("<EffectRack>1</EffectRack><EffectUnit>2</EffectUnit>"), m_context);
    EXPECT_EQ("None", pName->text());
    EXPECT_EQ("No effect chain loaded.", pName->toolTip());

    // Loading an effect makes the unit's chain.
    load(1, 0, kEchoId);
    EXPECT_EQ("Empty Chain", pName->text());
    EffectChainPointer pChain = m_pRack->getEffectChainSlot(1)->getEffectChain();
    ASSERT_TRUE(pChain);
    // These changes are made on the chain and not on the unit, so the label has to follow the
    // chain it shows as well as the change of chains.
    pChain->setDescription("Long tails");
    pChain->setName("Dub");
    EXPECT_EQ("Dub", pName->text());
    EXPECT_EQ("Long tails", pName->toolTip());

    // Clears the unit through its control, which takes the whole chain away. The label goes back
    // to "None", not to "Empty Chain".
    ControlObject::set(ConfigKey(StandardEffectRack::effectUnitGroupName(0, 1), "clear"), 1.0);
    EXPECT_EQ("None", pName->text());
    EXPECT_EQ("No effect chain loaded.", pName->toolTip());

    // Started this late so that it counts only what the second label logs.
    MessageCapture messages;
    WEffectChain* pLost = make<WEffectChain>();
    pLost->setup(node("<EffectRack>1</EffectRack>"
                      "<EffectUnitGroup>[EffectRack1_EffectUnit7]</EffectUnitGroup>"),
            m_context);
    EXPECT_EQ("None", pLost->text());
    EXPECT_EQ(1, messages.count("EffectChain node could not attach to effect chain slot."));
}

// Labels are tied to a parameter position and not to a parameter: position 1 reads "Time" with
// Echo and "Cutoff" with Filter, and a position the effect does not fill goes blank.
TEST_F(WEffectWidgetsTest, ParameterNamesFollowTheLoadedEffect) {
    enum class Kind { Knob, Button };
    const struct {
        Kind kind;
        int number;
        const char* echoText;
        const char* echoTooltip;
        const char* filterText;
    } cases[] = {
            {Kind::Knob, 1, "Time", "Time\nHow long until it repeats.", "Cutoff"},
            // The short name when there is one.
            {Kind::Knob, 2, "Fb", "Feedback\nHow much comes back.", ""},
            {Kind::Knob, 3, "", "\nNo effect loaded.", ""},
            {Kind::Button, 1, "Mode", "Mode\nWhere the repeats go.", ""},
            {Kind::Button, 2, "Sync", "Sync\nFollows the tempo.", ""},
    };
    std::vector<WEffectParameterBase*> labels;
    for (const auto& c : cases) {
        // The two label types do not convert to each other, so one side is cast to the common base
        // to give the conditional a type.
        WEffectParameterBase* pLabel = c.kind == Kind::Knob
                ? static_cast<WEffectParameterBase*>(make<WEffectParameter>())
                : make<WEffectButtonParameter>();
        const QString item = c.kind == Kind::Knob ? "EffectParameter" : "EffectButtonParameter";
        // One arg() call replaces both places of %1, the opening and the closing tag, as in
        // <EffectParameter>2</EffectParameter>.
        pLabel->setup(node(address(0, 1) +
                              QStringLiteral("<%1>%2</%1>").arg(item).arg(c.number)),
                m_context);
        // Added in the order of the cases, since the loops below use one index for both.
        labels.push_back(pLabel);
    }
    for (WEffectParameterBase* pLabel : labels) {
        EXPECT_EQ("", pLabel->text());
        // The tooltip is name, line break, description. Without a parameter the name is empty,
        // which leaves the line break at the start.
        EXPECT_EQ("\nNo effect loaded.", pLabel->toolTip());
    }

    load(0, 1, kEchoId);
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].echoText, labels[i]->text());
        EXPECT_EQ(cases[i].echoTooltip, labels[i]->toolTip());
    }
    // Filter has one knob and no buttons, so the first label changes its text and the others must
    // drop what Echo gave them.
    load(0, 1, kFilterId);
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].filterText, labels[i]->text());
    }

    MessageCapture messages;
    WEffectParameter* pLost = make<WEffectParameter>();
    pLost->setup(node(address(0, 1) + "<EffectParameter>17</EffectParameter>"), m_context);
    EXPECT_EQ("None", pLost->text());
    EXPECT_EQ("No effect loaded.", pLost->toolTip());
    EXPECT_EQ(1, messages.count("EffectParameter node could not attach to effect parameter"));
    WEffectButtonParameter* pLostButton = make<WEffectButtonParameter>();
    // The node names the slot but no parameter at all, which has to fail like a number that is out
    // of range.
    pLostButton->setup(node(address(0, 1)), m_context);
    EXPECT_EQ("None", pLostButton->text());
    EXPECT_EQ(1,
            messages.count("EffectButtonParameter node could not attach to effect parameter"));
}

// The knob on parameter 1 of unit 1, slot 1: it describes the parameter,
// its turns reach the effect and the effect's changes turn it.
template<typename Knob>
void checkKnobOnParameter(Knob* pKnob, EffectSlotPointer pSlot) {
    // Needs a freshly loaded Echo in the slot, since it expects "time" at its default of 5.0, and
    // leaves it at 2.0, which the callers use for their paint checks. It is a template because it
    // serves two knob classes.
    EXPECT_EQ("Time\nHow long until it repeats.", pKnob->toolTip());
    EffectParameter* pTime = pSlot->getEffect()->getKnobParameterForSlot(0);
    // A fatal failure leaves this helper only; the calling test goes on.
    ASSERT_NE(nullptr, pTime);
    EXPECT_EQ(5.0, pTime->getValue());

    wheelQuarterUp(pKnob);
    // 5.0 is half of the 0 to 10 range, and a quarter more makes 0.75, so the parameter must read
    // 7.5.
    EXPECT_DOUBLE_EQ(7.5, pTime->getValue());

    pTime->setValue(2.0);
    // The way back: 2.0 of 10 must reach the knob's display as 0.2.
    EXPECT_DOUBLE_EQ(0.2, pKnob->getControlParameterDisplay());
}

TEST_F(WEffectWidgetsTest, KnobsDescribeFollowAndSetTheirParameter) {
    const ConfigKey key(slotGroup(0, 0), "parameter1");
    // The effect is there before the knobs are, so they must describe the present parameter as
    // soon as they are set up instead of waiting for the next load.
    load(0, 0, kEchoId);

    WEffectParameterKnob* pKnob = make<WEffectParameterKnob>();
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        writeImage(QStringLiteral("%1.png").arg(i), colors[i]);
    }
    connect(pKnob, key);
    // The %1 in the file name is meant to survive. The arg() calls here and in node() each replace
    // the marker of their own template and do not look into the inserted text, so the widget
    // receives a path with room for the state's number, 0 to 3.
    pKnob->setup(node(QStringLiteral("<NumberStates>4</NumberStates><Path>%1</Path>")
                              .arg(m_dir.filePath("%1.png"))),
            m_context);
    pKnob->Init();
    pKnob->setupEffectParameterSlot(key);
    {
        SCOPED_TRACE("WEffectParameterKnob");
        checkKnobOnParameter(pKnob, slot(0, 0));
        // 0.2 of four states: the first one.
        EXPECT_EQ(QColor(Qt::red).rgb(), paint(pKnob).pixel(10, 10));
        // 9.0 of 10 is 0.9, in the top quarter, which is the last of the four pictures.
        knobParameter(0, 0, 0)->setValue(9.0);
        EXPECT_EQ(QColor(Qt::yellow).rgb(), paint(pKnob).pixel(10, 10));
    }

    // The first check left "time" at 9.0. Loading another effect and then Echo again brings a new
    // Echo with the default 5.0, which the second check relies on.
    load(0, 0, kFilterId);
    load(0, 0, kEchoId);
    WEffectParameterKnobComposed* pComposed = make<WEffectParameterKnobComposed>();
    connect(pComposed, key);
    pComposed->setup(node(QStringLiteral("<Knob>%1</Knob>").arg(writeImage("knob.png", Qt::red))),
            m_context);
    // paint() takes its image size from the widget, so the widget needs a size before it is drawn.
    pComposed->resize(20, 20);
    pComposed->Init();
    pComposed->setupEffectParameterSlot(key);
    {
        SCOPED_TRACE("WEffectParameterKnobComposed");
        checkKnobOnParameter(pComposed, slot(0, 0));
        // 0.2 of the way from -230 to 50 degrees.
        paint(pComposed);
        // -230 + 0.2 * 280 = -174. The angle comes from the last drawing, so the paint() before
        // this line is needed.
        EXPECT_DOUBLE_EQ(-174.0, pComposed->lastDrawnAngle());
    }

    // Another effect: the knobs describe its parameter.
    load(0, 0, kFilterId);
    // Both knobs sit on the same key, so one load must reach them both.
    EXPECT_EQ("Cutoff\nWhere the highs stop.", pKnob->toolTip());
    EXPECT_EQ("Cutoff\nWhere the highs stop.", pComposed->toolTip());
    load(0, 0, QString());
    EXPECT_EQ("\nNo effect loaded.", pKnob->toolTip());
}

// A key can fail in several ways: a group that belongs to no effect, a parameter number below or
// above the range, and a unit that does not exist.
TEST_F(WEffectWidgetsTest, KnobsOnOtherKeysWarnAndStayPlain) {
    const struct {
        ConfigKey key;
    } cases[] = {
            {ConfigKey("[Master]", "gain")},
            {ConfigKey(slotGroup(0, 0), "parameter0")},
            {ConfigKey(slotGroup(0, 0), "parameter17")},
            {ConfigKey("[EffectRack1_EffectUnit9_Effect1]", "parameter1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.key.item));
        MessageCapture messages;
        WEffectParameterKnob* pKnob = make<WEffectParameterKnob>();
        // The widgets get neither a connection nor a skin node here, so the warning and the empty
        // tooltip come from this call alone.
        pKnob->setupEffectParameterSlot(c.key);
        WEffectParameterKnobComposed* pComposed = make<WEffectParameterKnobComposed>();
        pComposed->setupEffectParameterSlot(c.key);
        WEffectPushButton* pButton = make<WEffectPushButton>();
        pButton->setupEffectParameterSlot(c.key);
        EXPECT_EQ("", pKnob->toolTip());
        EXPECT_EQ("", pComposed->toolTip());
        EXPECT_EQ("", pButton->toolTip());
        // Gives the key in the form the log uses, so the whole message can be compared.
        const QString key = debugText(c.key);
        EXPECT_EQ(1, messages.count("EffectParameterKnob " + key + " is not an effect parameter."));
        EXPECT_EQ(1,
                messages.count(
                        "EffectParameterKnobComposed " + key + " is not an effect parameter."));
        EXPECT_EQ(1,
                messages.count(
                        "EffectPushButton " + key + " is not an effect button parameter."));
    }
}

class WEffectPushButtonTest : public WEffectWidgetsTest {
  protected:
    // Set up as the skin does, with a state colour per skin state.
    WEffectPushButton* makeButton(const ConfigKey& key, int skinStates) {
        // Colours are given for three states, so skinStates must not be above 3. The button is
        // attached to its parameter last, after its pictures are loaded and Init() has run.
        WEffectPushButton* pButton = make<WEffectPushButton>();
        connect(pButton, key);
        QString states;
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < skinStates; ++i) {
            // The same picture serves pressed and unpressed, so a painted pixel tells the state
            // and nothing about the mouse.
            states += QStringLiteral("<State><Number>%1</Number><Unpressed>%2</Unpressed>"
                                     "<Pressed>%2</Pressed></State>")
                              .arg(i)
                              .arg(writeImage(QStringLiteral("state%1.png").arg(i), colors[i]));
        }
        // The states go in with the last arg(), so a percent sign in one of their paths is not
        // taken for a place to fill.
        pButton->setup(node(QStringLiteral("<NumberStates>%1</NumberStates>%2")
                                    .arg(skinStates)
                                    .arg(states)),
                m_context);
        pButton->Init();
        pButton->setupEffectParameterSlot(key);
        return pButton;
    }

    static QStringList texts(const QMenu* pMenu) {
        QStringList result;
        for (const QAction* pAction : pMenu->actions()) {
            result << pAction->text();
        }
        return result;
    }

    // The index of the checked action; -1 for none.
    static int checked(const QMenu* pMenu) {
        const QList<QAction*> actions = pMenu->actions();
        int index = -1;
        for (int i = 0; i < actions.size(); ++i) {
            if (actions.at(i)->isChecked()) {
                // Reports a second check mark as a failure and still returns the index of the last
                // one.
                EXPECT_EQ(-1, index) << "more than one checked";
                index = i;
            }
        }
        return index;
    }
};

// Follows one button through its whole life: empty slot, loaded effect, choice by menu, control
// and click, and unloading.
TEST_F(WEffectPushButtonTest, StepsBecomeStatesAndAChoiceMenu) {
    const ConfigKey key(slotGroup(0, 0), "button_parameter1");
    WEffectPushButton* pButton = makeButton(key, 3);
    ASSERT_NE(nullptr, pButton->choiceMenu());
    QMenu* pMenu = pButton->choiceMenu();
    // The skin offers three states, but the number comes from the parameter; with none loaded it
    // is two.
    EXPECT_EQ(2, pButton->numberOfStates());
    EXPECT_TRUE(pMenu->actions().isEmpty());
    EXPECT_EQ("\nNo effect loaded.", pButton->toolTip());

    load(0, 0, kEchoId);
    EXPECT_EQ("Mode\nWhere the repeats go.", pButton->toolTip());
    EXPECT_EQ(3, pButton->numberOfStates());
    EXPECT_EQ((QStringList{"Mono", "Ping", "Pong"}), texts(pMenu));
    for (int i = 0; i < 3; ++i) {
        QAction* pAction = pMenu->actions().at(i);
        EXPECT_TRUE(pAction->isCheckable());
        // The action carries the value of its step, which is what choosing it writes to the
        // control.
        EXPECT_EQ(static_cast<double>(i), pAction->data().toDouble());
        ASSERT_NE(nullptr, pAction->actionGroup());
        EXPECT_TRUE(pAction->actionGroup()->isExclusive());
    }
    EXPECT_EQ(0, checked(pMenu));

    // A right click opens the menu and writes nothing.
    sendMouse(pButton, QEvent::MouseButtonPress, Qt::RightButton);
    // The press alone opens the menu. A menu that ran its own event loop would keep sendMouse()
    // from returning here.
    EXPECT_TRUE(pMenu->isVisible());
    EXPECT_EQ(0.0, ControlObject::get(key));
    sendMouse(pButton, QEvent::MouseButtonRelease, Qt::RightButton);

    pMenu->actions().at(1)->trigger();
    EXPECT_EQ(1.0, ControlObject::get(key));
    EffectPointer pEcho = slot(0, 0)->getEffect();
    // The choice has to go all the way: action, control and then the parameter of the loaded
    // effect.
    EXPECT_EQ(1.0, pEcho->getButtonParameterForSlot(0)->getValue());
    EXPECT_EQ(1, checked(pMenu));
    // trigger() runs the action without closing the menu, so it is closed by hand.
    pMenu->hide();

    // The check mark follows the control, whoever sets it.
    ControlObject::set(key, 2.0);
    EXPECT_EQ(2, checked(pMenu));
    EXPECT_EQ(QColor(Qt::blue).rgb(), paint(pButton).pixel(10, 10));

    // A left click steps through the three states and wraps.
    click(pButton, Qt::LeftButton);
    EXPECT_EQ(0.0, ControlObject::get(key));
    EXPECT_EQ(0, checked(pMenu));
    click(pButton, Qt::LeftButton);
    EXPECT_EQ(1.0, ControlObject::get(key));
    EXPECT_EQ(1, checked(pMenu));

    // Unloading empties the menu and goes back to two states.
    load(0, 0, QString());
    EXPECT_TRUE(pMenu->actions().isEmpty());
    EXPECT_EQ(2, pButton->numberOfStates());
}

// The parameter has three values and the skin two pictures. The value stays 2, while the picture
// stops at index 1, green, instead of being looked up past the end.
TEST_F(WEffectPushButtonTest, MoreStepsThanSkinStatesPaintTheLastSkinState) {
    const ConfigKey key(slotGroup(0, 0), "button_parameter1");
    WEffectPushButton* pButton = makeButton(key, 2);
    load(0, 0, kEchoId);
    EXPECT_EQ(3, pButton->numberOfStates());
    ControlObject::set(key, 2.0);
    EXPECT_EQ(2, pButton->readDisplayValue());
    EXPECT_EQ(QColor(Qt::green).rgb(), paint(pButton).pixel(10, 10));
}

// The menu object exists here too, but it stays empty, and that decides what the right button
// does.
TEST_F(WEffectPushButtonTest, ParameterWithoutStepsIsATwoStateButtonWithoutMenu) {
    const ConfigKey key(slotGroup(0, 0), "button_parameter2");
    WEffectPushButton* pButton = makeButton(key, 2);
    load(0, 0, kEchoId);
    EXPECT_EQ("Sync\nFollows the tempo.", pButton->toolTip());
    EXPECT_EQ(2, pButton->numberOfStates());
    EXPECT_TRUE(pButton->choiceMenu()->actions().isEmpty());

    // A power-window button of two states ignores the right button.
    sendMouse(pButton, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_FALSE(pButton->choiceMenu()->isVisible());
    EXPECT_FALSE(pButton->isPressed());
    sendMouse(pButton, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(0.0, ControlObject::get(key));

    // The parameter's button is a power-window switch: a short click
    // latches it.
    click(pButton, Qt::LeftButton);
    // The release comes right after the press, and the control must still be at 1.0 after it.
    EXPECT_EQ(1.0, ControlObject::get(key));
}

TEST_F(WEffectPushButtonTest, ReloadedParametersDoNotPileUpActions) {
    const ConfigKey key(slotGroup(0, 0), "button_parameter1");
    WEffectPushButton* pButton = makeButton(key, 3);
    // Switches between an effect with a button at this position and one without, so actions are
    // added and removed in turn. Six loads of Echo in all would leave 18 actions if the old ones
    // stayed.
    for (int i = 0; i < 5; ++i) {
        load(0, 0, kEchoId);
        load(0, 0, kFilterId);
    }
    load(0, 0, kEchoId);
    EXPECT_EQ(3, pButton->choiceMenu()->actions().size());
    // Looks for groups among the menu's children, as an old group could stay behind unseen after
    // its actions are gone. One merely marked by deleteLater() would still be found.
    const QList<QActionGroup*> groups = pButton->choiceMenu()->findChildren<QActionGroup*>();
    ASSERT_EQ(1, groups.size());
    EXPECT_EQ(pButton->choiceMenu()->actions(), groups.first()->actions());
}

class WEffectSelectorTest : public WEffectWidgetsTest {
  protected:
    WEffectSelector* makeSelector(int unit, int effect) {
        WEffectSelector* pSelector = make<WEffectSelector>();
        // Set before setup(), so that the list is first filled with names elided to this width.
        // The tests allow the text 108 of these 110 pixels.
        pSelector->setFixedWidth(110);
        pSelector->setup(node(address(unit, effect)), m_context);
        return pSelector;
    }

    // The item data is the effect's id. "None" has no data, which reads as an empty string.
    static QStringList ids(const WEffectSelector* pSelector) {
        QStringList result;
        for (int i = 0; i < pSelector->count(); ++i) {
            result << pSelector->itemData(i).toString();
        }
        return result;
    }

    // Asks the slot and not the selector, so a test can compare what is shown with what is loaded.
    QString loadedId(int unit, int effect) {
        EffectPointer pEffect = slot(unit, effect)->getEffect();
        return pEffect ? pEffect->getManifest()->id() : QString();
    }
};

TEST_F(WEffectSelectorTest, ListsTheVisibleEffectsThenNone) {
    WEffectSelector* pSelector = makeSelector(0, 0);
    // The skin finds the widget's base part through the meta-object cast.
    EXPECT_EQ(static_cast<WBaseWidget*>(pSelector), pSelector->qt_metacast("WBaseWidget"));
    EXPECT_EQ(Qt::NoFocus, pSelector->focusPolicy());
    // The manager's order: by shown name.
    EXPECT_EQ((QStringList{kEchoId, kFilterId, kWidenerId, ""}), ids(pSelector));
    // ids() gives an empty string both for null data and for an empty id; this makes sure that it
    // is null.
    EXPECT_TRUE(pSelector->itemData(3).isNull());
    EXPECT_EQ("Echo", pSelector->itemText(0));
    EXPECT_EQ("Filter", pSelector->itemText(1));
    // Elided in the middle: the beginning and the end of the name stay, with the ellipsis
    // character U+2026 between them.
    const QString elided = pSelector->itemText(2);
    EXPECT_NE(kWidenerName, elided);
    EXPECT_TRUE(elided.startsWith("Ste")) << qPrintable(elided);
    EXPECT_TRUE(elided.endsWith("ener")) << qPrintable(elided);
    EXPECT_TRUE(elided.contains(QChar(0x2026))) << qPrintable(elided);
    EXPECT_LE(pSelector->fontMetrics().horizontalAdvance(elided), 108);
    EXPECT_EQ("None", pSelector->itemText(3));
    // The leading tag makes Qt take the tooltip as rich text, which it wraps, unlike plain text.
    // The tooltip has the full name although the item shows the short one.
    EXPECT_EQ("<span/>Echo Delay: Repeats the sound.",
            pSelector->itemData(0, Qt::ToolTipRole).toString());
    EXPECT_EQ("<span/>" + kWidenerName + ": Widens.",
            pSelector->itemData(2, Qt::ToolTipRole).toString());
    EXPECT_EQ("No effect loaded.", pSelector->itemData(3, Qt::ToolTipRole).toString());
    EXPECT_EQ(3, pSelector->currentIndex());
    EXPECT_EQ("No effect loaded.", pSelector->toolTip());
}

TEST_F(WEffectSelectorTest, ChoosingLoadsTheEffectOnce) {
    WEffectSelector* pSelector = makeSelector(0, 1);
    // currentIndexChanged has more than one overload in Qt 5, so the one with the index has to be
    // picked.
    QSignalSpy indexChanges(pSelector, QOverload<int>::of(&QComboBox::currentIndexChanged));
    QSignalSpy loads(slot(0, 1).data(), &EffectSlot::effectLoaded);

    // Into a unit without a chain: the new chain empties the slot for a
    // moment, which the list must not answer with a choice of its own.
    pSelector->setCurrentIndex(1);
    EXPECT_EQ(kFilterId, loadedId(0, 1));
    EXPECT_EQ(1, m_pBackend->m_made.value(kFilterId));
    // One change, from "None" at 3 to Filter at 1. A selector that followed the slot's empty
    // moment would have gone back to 3 in between and counted more.
    EXPECT_EQ(1, indexChanges.count());
    EXPECT_EQ(1, pSelector->currentIndex());
    EXPECT_EQ("<span/>Filter: Lets the lows through.", pSelector->toolTip());

    // The signals of the first load are dropped; that load is checked by the number of effects
    // made.
    loads.clear();
    pSelector->setCurrentIndex(0);
    EXPECT_EQ(kEchoId, loadedId(0, 1));
    EXPECT_EQ(1, m_pBackend->m_made.value(kEchoId));
    EXPECT_EQ(1, loads.count());
    EXPECT_EQ(0, pSelector->currentIndex());

    // "None" unloads.
    loads.clear();
    pSelector->setCurrentIndex(3);
    EXPECT_EQ("", loadedId(0, 1));
    // Unloading is announced by the same signal as loading, and must come once as well.
    EXPECT_EQ(1, loads.count());
    EXPECT_EQ("No effect loaded.", pSelector->toolTip());
}

// The other direction: the slot changes first and the list follows. Moving the list's index must
// not be taken for a user's choice, or the effect would be loaded a second time.
TEST_F(WEffectSelectorTest, FollowsEffectsLoadedByOtherMeansWithoutLoadingAgain) {
    WEffectSelector* pSelector = makeSelector(0, 0);
    QSignalSpy loads(slot(0, 0).data(), &EffectSlot::effectLoaded);
    EffectChainPointer pChain;

    load(0, 0, kWidenerId);
    EXPECT_EQ(2, pSelector->currentIndex());
    EXPECT_EQ("<span/>" + kWidenerName + ": Widens.", pSelector->toolTip());
    // A count of 2 would mean that the selector answered its own move to index 2 with another
    // load.
    EXPECT_EQ(1, m_pBackend->m_made.value(kWidenerId));

    // Widener is the last effect in the order, so the next one wraps round to Echo.
    ControlObject::set(ConfigKey(slotGroup(0, 0), "next_effect"), 1.0);
    EXPECT_EQ(kEchoId, loadedId(0, 0));
    EXPECT_EQ(0, pSelector->currentIndex());
    EXPECT_EQ(1, m_pBackend->m_made.value(kEchoId));

    // Cleared by its own control: unloaded once, not once more by the list.
    pChain = m_pRack->getEffectChainSlot(0)->getEffectChain();
    ASSERT_TRUE(pChain);
    // Watches the chain besides the slot, since a second unload of an empty slot could show in
    // either.
    QSignalSpy chainChanges(pChain.data(), &EffectChain::effectChanged);
    loads.clear();
    ControlObject::set(ConfigKey(slotGroup(0, 0), "clear"), 1.0);
    EXPECT_EQ("", loadedId(0, 0));
    EXPECT_EQ(3, pSelector->currentIndex());
    EXPECT_EQ(1, loads.count());
    EXPECT_EQ(1, chainChanges.count());
    EXPECT_EQ("No effect loaded.", pSelector->toolTip());

    // The unit cleared: nothing is loaded into its slot.
    load(0, 0, kFilterId);
    EXPECT_EQ(1, pSelector->currentIndex());
    loads.clear();
    ControlObject::set(ConfigKey(StandardEffectRack::effectUnitGroupName(0, 0), "clear"), 1.0);
    EXPECT_FALSE(m_pRack->getEffectChainSlot(0)->getEffectChain());
    EXPECT_EQ(3, pSelector->currentIndex());
    // Losing the chain moves the list to "None", and that move must not load or unload anything in
    // the slot.
    EXPECT_EQ(0, loads.count());
}

TEST_F(WEffectSelectorTest, RebuildsTheListWhenTheVisibleEffectsChange) {
    load(0, 0, kEchoId);
    WEffectSelector* pSelector = makeSelector(0, 0);
    // The loaded effect is the first item, current from the start.
    EXPECT_EQ(0, pSelector->currentIndex());
    // A combo box makes its first item current as it is added, so selecting index 0 afterwards
    // changes nothing. The tooltip must be right without such a change.
    EXPECT_EQ("<span/>Echo Delay: Repeats the sound.", pSelector->toolTip());

    QSignalSpy loads(slot(0, 0).data(), &EffectSlot::effectLoaded);
    // "Chorus" sorts before "Echo", so the loaded effect moves from index 0 to 1. The list must
    // find it again by its id and not keep the old index.
    m_pBackend->registerLate("org.tarvo.test.chorus", "Chorus");
    EXPECT_EQ((QStringList{"org.tarvo.test.chorus", kEchoId, kFilterId, kWidenerId, ""}),
            ids(pSelector));
    EXPECT_EQ(1, pSelector->currentIndex());
    EXPECT_EQ(0, loads.count());
    EXPECT_EQ(1, m_pBackend->m_made.value(kEchoId));
}

// An effect's name and description are not the program's own: in the
// selector's rich tooltips, which wrap, they show as they are.
TEST_F(WEffectSelectorTest, EffectWordsShowAsTheyAreInItsRichTooltips) {
    const QString id = QStringLiteral("org.tarvo.test.markup");
    // If this went into a rich tooltip as it is, the tags would be taken as formatting and
    // disappear from the text.
    const QString name = QStringLiteral("<b>Bold</b> <img src=\"x.png\">");
    m_pBackend->registerLate(id, name);
    WEffectSelector* pSelector = makeSelector(0, 0);
    // Looked up by id, so the test does not depend on where such a name is sorted.
    const int index = ids(pSelector).indexOf(id);
    ASSERT_GE(index, 0);
    const QString tip = pSelector->itemData(index, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<span/>"))) << tip.toStdString();
    // Compares what a reader would see, not the source of the tooltip: the tags must appear as
    // plain characters.
    EXPECT_EQ(name + QStringLiteral(": Late."), shownText(tip));
    load(0, 0, id);
    EXPECT_EQ(index, pSelector->currentIndex());
    EXPECT_EQ(tip, pSelector->toolTip());
}

TEST_F(WEffectSelectorTest, AFontChangeElidesTheNamesAnew) {
    load(0, 0, kFilterId);
    WEffectSelector* pSelector = makeSelector(0, 0);
    EXPECT_EQ("Filter", pSelector->itemText(1));
    QSignalSpy loads(slot(0, 0).data(), &EffectSlot::effectLoaded);

    QFont font = pSelector->font();
    // At 60 pixels "Filter" no longer fits into the 108 pixels it fitted before.
    font.setPixelSize(60);
    pSelector->setFont(font);
    const QString elided = pSelector->itemText(1);
    EXPECT_NE("Filter", elided);
    EXPECT_TRUE(elided.contains(QChar(0x2026))) << qPrintable(elided);
    // Measured with the new font, as the old one would make the text seem narrower than it is.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(elided), 108);
    // Still the loaded effect, and nothing loaded again.
    EXPECT_EQ(1, pSelector->currentIndex());
    EXPECT_EQ(0, loads.count());
}

// Without a slot the list is still useful to look at, but a choice has nowhere to go and must be
// ignored.
TEST_F(WEffectSelectorTest, WithoutASlotItListsButLoadsNothing) {
    MessageCapture messages;
    WEffectSelector* pSelector = make<WEffectSelector>();
    // Index 8 becomes unit 9 in the node, and the rack has four.
    pSelector->setup(node(address(8, 0)), m_context);
    EXPECT_EQ(1, messages.count("EffectSelector node could not attach to effect slot."));
    // The three registered effects and "None".
    EXPECT_EQ(4, pSelector->count());
    pSelector->setCurrentIndex(0);
    EXPECT_TRUE(m_pBackend->m_made.isEmpty());
    for (int unit = 0; unit < 4; ++unit) {
        // Loading an effect would have made a chain in its unit, so the absence of chains shows
        // that the choice did not land in some other unit.
        EXPECT_FALSE(m_pRack->getEffectChainSlot(unit)->getEffectChain());
    }
}

} // namespace
