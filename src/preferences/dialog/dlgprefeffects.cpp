/*
 * Shows the manager's effects as a list, with the details of the current row beside it. Each row
 * carries the effect's id under Qt::UserRole, and that id links the parts: a row change looks up
 * the manifest by it, and a refill finds the earlier selection by it.
 */
#include "preferences/dialog/dlgprefeffects.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include "effects/effectsmanager.h"

DlgPrefEffects::DlgPrefEffects(QWidget* pParent, EffectsManager* pEffectsManager)
        : DlgPreferencePage(pParent),
          m_pEffectsManager(pEffectsManager),
          m_pAvailableEffectsModel(new QStandardItemModel(this)) {
    setupUi(this);
    availableEffectsList->setModel(m_pAvailableEffectsModel);
    // setModel() gives the view a new selection model, so this connection has to come after it;
    // made earlier, it would miss the row changes.
    connect(availableEffectsList->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex& current, const QModelIndex&) {
                availableEffectsListItemSelected(current);
            });
    slotUpdate();
}

DlgPrefEffects::~DlgPrefEffects() = default;

void DlgPrefEffects::slotUpdate() {
    // Read before clear(), which drops the rows and the current index with them.
    const QString selectedId =
            availableEffectsList->currentIndex().data(Qt::UserRole).toString();
    m_pAvailableEffectsModel->clear();
    if (!m_pEffectsManager) {
        return;
    }
    int selectedRow = -1;
    for (const EffectManifestPointer& pManifest :
            m_pEffectsManager->getAvailableEffectManifests()) {
        auto* pItem = new QStandardItem(pManifest->displayName());
        pItem->setData(pManifest->id(), Qt::UserRole);
        pItem->setEditable(false);
        if (pManifest->id() == selectedId) {
            // The row count before appending is the row this item is about to get: with two rows
            // present it becomes row 2.
            selectedRow = m_pAvailableEffectsModel->rowCount();
        }
        m_pAvailableEffectsModel->appendRow(pItem);
    }
    // The effect shown before stays selected.
    if (selectedRow >= 0) {
        availableEffectsList->setCurrentIndex(m_pAvailableEffectsModel->index(selectedRow, 0));
    }
}

void DlgPrefEffects::availableEffectsListItemSelected(QModelIndex selected) {
    if (!m_pEffectsManager) {
        return;
    }
    const QString effectId = selected.data(Qt::UserRole).toString();
    const EffectManifestPointer pManifest = m_pEffectsManager->getEffectManifest(effectId);
    // An id without a manifest leaves the details as they were.
    if (!pManifest) {
        return;
    }
    effectName->setText(pManifest->name());
    effectVersion->setText(pManifest->version());
    effectAuthor->setText(pManifest->author());
    effectDescription->setText(pManifest->description());
    switch (pManifest->backendType()) {
    case EffectManifest::BackendType::BuiltIn:
        effectType->setText(tr("Built-in"));
        break;
    case EffectManifest::BackendType::LV2:
        effectType->setText(QStringLiteral("LV2"));
        break;
    default:
        effectType->clear();
        break;
    }
}
