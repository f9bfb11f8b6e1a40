/*
 * Checks the effects preferences page against a manager filled with made-up effects. The fixture
 * registers three backends of different types before a test builds its page, so the list starts
 * with four known entries. Tests find an entry by the id stored under Qt::UserRole, make it
 * current in the list and compare five labels with the texts of its manifest. Two further tests
 * cover selections the manager does not know and effects that arrive after the page was built.
 */
#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "effects/effectsbackend.h"
#include "preferences/dialog/dlgprefeffects.h"
#include "test/baseeffecttest.h"
#include "test/unit/screenshot.h"

namespace {

// A backend of a chosen kind whose effects the test describes.
class DescribedEffectsBackend : public EffectsBackend {
  public:
    explicit DescribedEffectsBackend(EffectManifest::BackendType type)
            : EffectsBackend(nullptr, type) {
    }

    // Registers one effect under its id. Ids should differ between backends too, since rowOf()
    // returns the first row that matches.
    void add(const QString& id, const QString& name, const QString& version,
            const QString& author, const QString& description) {
        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId(id);
        pManifest->setName(name);
        pManifest->setVersion(version);
        pManifest->setAuthor(author);
        pManifest->setDescription(description);
        // The null instantiator is enough because the tests read manifests and never create an
        // effect. A test that loads one of these effects needs a real one.
        registerEffect(id, pManifest, EffectInstantiatorPointer());
    }
};

class DlgPrefEffectsTest : public BaseEffectTest {
  protected:
    DlgPrefEffectsTest() {
        auto* pBuiltIn = new DescribedEffectsBackend(EffectManifest::BackendType::BuiltIn);
        pBuiltIn->add("org.test.echo", "Echo", "1.0", "Ann", "Repeats the signal.");
        pBuiltIn->add("org.test.bitcrusher", "Bitcrusher", "2.1", "Bo", "Lowers the resolution.");
        m_pEffectsManager->addEffectsBackend(pBuiltIn);
        auto* pLv2 = new DescribedEffectsBackend(EffectManifest::BackendType::LV2);
        pLv2->add("urn:test:reverb", "Reverb", "0.3", "Cy", "A large hall.");
        m_pEffectsManager->addEffectsBackend(pLv2);
        // A type without a text of its own: the page is expected to leave the type label empty for
        // it.
        auto* pOther = new DescribedEffectsBackend(EffectManifest::BackendType::Unknown);
        pOther->add("other.flanger", "Flanger", "9", "Di", "Sweeps a comb filter.");
        m_pEffectsManager->addEffectsBackend(pOther);
    }

    // The order is name, version, author, type, description, and the expected lists in the tests
    // follow it.
    static QStringList labels(const DlgPrefEffects& page) {
        return {page.effectName->text(), page.effectVersion->text(), page.effectAuthor->text(),
                page.effectType->text(), page.effectDescription->text()};
    }
    // Returns an invalid index when no row carries the id. Look the row up again after
    // slotUpdate() instead of keeping an index, because the list may have changed.
    static QModelIndex rowOf(const DlgPrefEffects& page, const QString& id) {
        const QAbstractItemModel* pModel = page.availableEffectsList->model();
        for (int row = 0; row < pModel->rowCount(); ++row) {
            if (pModel->index(row, 0).data(Qt::UserRole).toString() == id) {
                return pModel->index(row, 0);
            }
        }
        return QModelIndex();
    }
};

TEST_F(DlgPrefEffectsTest, ListsEveryAvailableEffectWithItsId) {
    DlgPrefEffects page(nullptr, m_pEffectsManager.data());
    const QAbstractItemModel* pModel = page.availableEffectsList->model();
    // An assertion that stops the test, since the loop uses the row number to index the manager's
    // list as well. It also fixes that both have the same order.
    ASSERT_EQ(m_pEffectsManager->getAvailableEffectManifests().size(), pModel->rowCount());
    QStringList shown;
    for (int row = 0; row < pModel->rowCount(); ++row) {
        const QModelIndex index = pModel->index(row, 0);
        const EffectManifestPointer pManifest =
                m_pEffectsManager->getAvailableEffectManifests().at(row);
        EXPECT_EQ(pManifest->id(), index.data(Qt::UserRole).toString());
        shown << index.data(Qt::DisplayRole).toString();
    }
    // The row order was compared above, so the names are sorted to be checked without depending on
    // it.
    shown.sort();
    EXPECT_EQ(QStringList({"Bitcrusher", "Echo", "Flanger", "Reverb"}), shown);
}

TEST_F(DlgPrefEffectsTest, SelectingAnEffectDescribesIt) {
    DlgPrefEffects page(nullptr, m_pEffectsManager.data());
    page.resize(520, 420);
    page.show();
    struct Case {
        const char* id;
        QStringList labels;
    };
    // Neighbouring cases differ in type. The flanger follows the LV2 reverb, so its empty type
    // also shows that the old label text is cleared.
    const Case cases[] = {
            {"org.test.echo", {"Echo", "1.0", "Ann", "Built-in", "Repeats the signal."}},
            {"urn:test:reverb", {"Reverb", "0.3", "Cy", "LV2", "A large hall."}},
            {"other.flanger", {"Flanger", "9", "Di", "", "Sweeps a comb filter."}},
            {"org.test.bitcrusher",
                    {"Bitcrusher", "2.1", "Bo", "Built-in", "Lowers the resolution."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QModelIndex index = rowOf(page, c.id);
        ASSERT_TRUE(index.isValid());
        // As the user picks it in the list.
        page.availableEffectsList->setCurrentIndex(index);
        EXPECT_EQ(c.labels, labels(page));
    }
    page.availableEffectsList->setCurrentIndex(rowOf(page, "urn:test:reverb"));
    saveScreenshot(page.grab().toImage(), "dlgprefeffects");
}

TEST_F(DlgPrefEffectsTest, AnUnknownEffectLeavesTheDescription) {
    DlgPrefEffects page(nullptr, m_pEffectsManager.data());
    page.availableEffectsList->setCurrentIndex(rowOf(page, "urn:test:reverb"));
    const QStringList shown = labels(page);
    ASSERT_EQ(QString("Reverb"), shown.first());

    // The slot is called directly with indexes of a foreign model, so the page has only the data
    // in the index to go by. The three calls pass an id the manager does not have, an item without
    // an id and an invalid index.
    QStandardItemModel other;
    auto* pItem = new QStandardItem("Gone");
    pItem->setData(QString("org.test.gone"), Qt::UserRole);
    other.appendRow(pItem);
    other.appendRow(new QStandardItem("No id"));
    page.availableEffectsListItemSelected(other.index(0, 0));
    EXPECT_EQ(shown, labels(page));
    page.availableEffectsListItemSelected(other.index(1, 0));
    EXPECT_EQ(shown, labels(page));
    page.availableEffectsListItemSelected(QModelIndex());
    EXPECT_EQ(shown, labels(page));
}

TEST_F(DlgPrefEffectsTest, UpdateListsLaterEffectsAndKeepsTheSelection) {
    DlgPrefEffects page(nullptr, m_pEffectsManager.data());
    page.availableEffectsList->setCurrentIndex(rowOf(page, "org.test.echo"));
    auto* pLater = new DescribedEffectsBackend(EffectManifest::BackendType::BuiltIn);
    pLater->add("org.test.autopan", "Autopan", "1", "Ed", "Moves the sound.");
    m_pEffectsManager->addEffectsBackend(pLater);
    page.slotUpdate();
    // Four effects from the fixture plus the one added after the page was built.
    EXPECT_EQ(5, page.availableEffectsList->model()->rowCount());
    // The selection is compared by id and not by row, as a new entry may move the old ones.
    EXPECT_EQ(QString("org.test.echo"),
            page.availableEffectsList->currentIndex().data(Qt::UserRole).toString());
    EXPECT_TRUE(rowOf(page, "org.test.autopan").isValid());
}

} // namespace
