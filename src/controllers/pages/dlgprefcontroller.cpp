#include "controllers/pages/dlgprefcontroller.h"

#include "util/projectlinks.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelection>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableWidgetItem>
#include <QUrl>
#include <algorithm>

#include "control/controlobject.h"
#include "controllers/controller.h"
#include "controllers/controllerlearningeventfilter.h"
#include "controllers/controllerpresetfilehandler.h"
#include "controllers/controllerpresetvisitor.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/learning/dlgcontrollerlearning.h"
#include "controllers/manager/controllermanager.h"
#include "controllers/models/controllerinputmappingtablemodel.h"
#include "controllers/models/controlleroutputmappingtablemodel.h"
#include "controllers/presetinfo.h"
#include "controllers/presetinfoenumerator.h"
#include "util/logger.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("DlgPrefController");

// The troubleshooting page of the project's web site.
const QString kProjectWebsite = QStringLiteral(TARVO_WEBSITE_URL);
const QString kTroubleshootingPath = QStringLiteral("/wiki/doku.php/midi_scripting");

enum ScriptColumn {
    kScriptFileName = 0,
    kScriptFunctionPrefix = 1,
    kScriptBuiltin = 2,
};

QString anchor(const QString& link, const QString& text) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), text.toHtmlEscaped());
}

// A copy of a preset of either kind: the controller's thread takes its
// own, while this page goes on editing the one it shows.
class PresetCopier : public ConstControllerPresetVisitor {
  public:
    void visit(const HidControllerPreset* pPreset) override {
        m_pCopy = ControllerPresetPointer(new HidControllerPreset(*pPreset));
    }
    void visit(const MidiControllerPreset* pPreset) override {
        m_pCopy = ControllerPresetPointer(new MidiControllerPreset(*pPreset));
    }
    ControllerPresetPointer m_pCopy;
};

ControllerPresetPointer copyOf(const ControllerPresetPointer& pPreset) {
    if (!pPreset) {
        return pPreset;
    }
    PresetCopier copier;
    pPreset->accept(&copier);
    return copier.m_pCopy;
}

} // namespace

DlgPrefController::DlgPrefController(QWidget* parent,
        Controller* controller,
        ControllerManager* controllerManager,
        UserSettingsPointer pConfig)
        : DlgPreferencePage(parent),
          m_pConfig(pConfig),
          m_pControllerManager(controllerManager),
          m_pController(controller),
          m_pInputTableModel(nullptr),
          m_pInputProxyModel(nullptr),
          m_pOutputTableModel(nullptr),
          m_pOutputProxyModel(nullptr),
          m_bDirty(false) {
    m_ui.setupUi(this);
    initTableView(m_ui.m_pInputMappingTableView);
    initTableView(m_ui.m_pOutputMappingTableView);
    initTableView(m_ui.m_pScriptsTableWidget);

    connect(m_pController, &Controller::presetLoaded, this, &DlgPrefController::slotPresetLoaded);
    slotPresetLoaded(m_pController->getPreset());

    m_ui.labelDeviceName->setText(m_pController->getName());
    const QString category = m_pController->getCategory();
    if (category.isEmpty()) {
        m_ui.labelDeviceCategory->hide();
    } else {
        m_ui.labelDeviceCategory->setText(category);
    }

    connect(m_ui.comboBoxPreset,
            QOverload<int>::of(&QComboBox::activated),
            this,
            &DlgPrefController::slotLoadPreset);
    connect(m_ui.chkEnabledDevice,
            &QCheckBox::clicked,
            this,
            &DlgPrefController::slotEnableDevice);

    // The manager lives on its own thread, so these are queued.
    connect(this,
            &DlgPrefController::openController,
            m_pControllerManager,
            &ControllerManager::openController);
    connect(this,
            &DlgPrefController::closeController,
            m_pControllerManager,
            &ControllerManager::closeController);
    // The manager's slot is not public; it is reached by its signature.
    connect(this,
            SIGNAL(loadPreset(Controller*, ControllerPresetPointer)),
            m_pControllerManager,
            SLOT(loadPreset(Controller*, ControllerPresetPointer)));

    connect(m_ui.btnAddInputMapping,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::addInputMapping);
    connect(m_ui.btnRemoveInputMappings,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::removeInputMappings);
    connect(m_ui.btnLearningWizard,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::showLearningWizard);
    connect(m_ui.btnClearAllInputMappings,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::clearAllInputMappings);
    connect(m_ui.btnAddOutputMapping,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::addOutputMapping);
    connect(m_ui.btnRemoveOutputMappings,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::removeOutputMappings);
    connect(m_ui.btnClearAllOutputMappings,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::clearAllOutputMappings);

    connect(m_ui.m_pScriptsTableWidget,
            &QTableWidget::cellChanged,
            this,
            &DlgPrefController::slotDirty);
    connect(m_ui.btnAddScript, &QAbstractButton::clicked, this, &DlgPrefController::addScript);
    connect(m_ui.btnRemoveScript,
            &QAbstractButton::clicked,
            this,
            &DlgPrefController::removeScript);
    connect(m_ui.btnOpenScript, &QAbstractButton::clicked, this, &DlgPrefController::openScript);
}

DlgPrefController::~DlgPrefController() = default;

bool DlgPrefController::isPlainScriptFileName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
            !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
            !name.contains(QLatin1Char(':'));
}

void DlgPrefController::initTableView(QTableView* pTable) {
    pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pTable->setWordWrap(false);
    pTable->setShowGrid(false);
    pTable->setCornerButtonEnabled(false);
    pTable->setSortingEnabled(true);
    pTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    pTable->verticalHeader()->hide();
    pTable->verticalHeader()->setDefaultSectionSize(20);
    pTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pTable->setAlternatingRowColors(true);
}

void DlgPrefController::slotDirty() {
    m_bDirty = true;
}

void DlgPrefController::slotPresetLoaded(ControllerPresetPointer preset) {
    showPresetHeader(preset);
    m_pPreset = preset;
    showInputMappings(preset);
    showOutputMappings(preset);
    showScripts(preset);
}

bool DlgPrefController::isWebLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void DlgPrefController::showPresetHeader(const ControllerPresetPointer& preset) {
    const auto textOr = [&preset](QString (ControllerPreset::*getter)() const,
                                const QString& fallback) {
        const QString text = preset ? (preset.data()->*getter)() : QString();
        return text.isEmpty() ? fallback : text;
    };
    m_ui.labelLoadedPreset->setText(textOr(&ControllerPreset::name, tr("No Name")));
    m_ui.labelLoadedPresetDescription->setText(
            textOr(&ControllerPreset::description, tr("No Description")));
    m_ui.labelLoadedPresetAuthor->setText(textOr(&ControllerPreset::author, tr("No Author")));

    QStringList links;
    if (preset && isWebLink(preset->forumLink())) {
        links.append(anchor(preset->forumLink(), QStringLiteral("Tarvo Forums")));
    }
    if (preset && isWebLink(preset->wikiLink())) {
        links.append(anchor(preset->wikiLink(), QStringLiteral("Tarvo Wiki")));
    }
    links.append(anchor(kProjectWebsite + kTroubleshootingPath, tr("Troubleshooting")));
    m_ui.labelLoadedPresetSupportLinks->setText(links.join(QStringLiteral("&nbsp;")));
}

namespace {

// Shows the preset's mappings in the model, behind a sorting proxy in the
// view, with the model's editors per column; every change calls dirty.
template<class Model, class Dirty>
QSortFilterProxyModel* showMappings(Model* pModel,
        const ControllerPresetPointer& preset,
        QTableView* pView,
        DlgPrefController* pPage,
        Dirty dirty) {
    QObject::connect(pModel, &QAbstractItemModel::dataChanged, pPage, dirty);
    QObject::connect(pModel, &QAbstractItemModel::rowsInserted, pPage, dirty);
    QObject::connect(pModel, &QAbstractItemModel::rowsRemoved, pPage, dirty);
    pModel->setPreset(preset);

    auto* pProxy = new QSortFilterProxyModel(pPage);
    pProxy->setSortRole(Qt::UserRole);
    pProxy->setSourceModel(pModel);
    pView->setModel(pProxy);
    for (int column = 0; column < pModel->columnCount(); ++column) {
        if (QAbstractItemDelegate* pDelegate = pModel->delegateForColumn(column, pView)) {
            kLogger.debug() << "Setting delegate for column" << column << "of" << pView;
            pView->setItemDelegateForColumn(column, pDelegate);
        }
    }
    return pProxy;
}

} // namespace

void DlgPrefController::showInputMappings(const ControllerPresetPointer& preset) {
    auto* pModel = new ControllerInputMappingTableModel(this);
    QSortFilterProxyModel* pProxy = showMappings(pModel,
            preset,
            m_ui.m_pInputMappingTableView,
            this,
            [this] { slotDirty(); });
    delete m_pInputProxyModel;
    delete m_pInputTableModel;
    m_pInputProxyModel = pProxy;
    m_pInputTableModel = pModel;
}

void DlgPrefController::showOutputMappings(const ControllerPresetPointer& preset) {
    auto* pModel = new ControllerOutputMappingTableModel(this);
    QSortFilterProxyModel* pProxy = showMappings(pModel,
            preset,
            m_ui.m_pOutputMappingTableView,
            this,
            [this] { slotDirty(); });
    delete m_pOutputProxyModel;
    delete m_pOutputTableModel;
    m_pOutputProxyModel = pProxy;
    m_pOutputTableModel = pModel;
}

void DlgPrefController::showScripts(const ControllerPresetPointer& preset) {
    QTableWidget* pTable = m_ui.m_pScriptsTableWidget;
    // Filling the table is no edit.
    const bool blocked = pTable->blockSignals(true);
    pTable->clear();
    pTable->setRowCount(0);
    pTable->setColumnCount(3);
    pTable->setHorizontalHeaderItem(kScriptFileName, new QTableWidgetItem(tr("Filename")));
    pTable->setHorizontalHeaderItem(
            kScriptFunctionPrefix, new QTableWidgetItem(tr("Function Prefix")));
    pTable->setHorizontalHeaderItem(kScriptBuiltin, new QTableWidgetItem(tr("Built-in")));
    pTable->horizontalHeader()->setStretchLastSection(true);
    if (preset) {
        for (const ControllerPreset::ScriptFileInfo& script : preset->scriptFiles()) {
            appendScriptRow(script.name, script.functionPrefix, script.builtin);
        }
    }
    pTable->resizeColumnsToContents();
    pTable->blockSignals(blocked);
}

void DlgPrefController::appendScriptRow(
        const QString& fileName, const QString& functionPrefix, bool builtin) {
    QTableWidget* pTable = m_ui.m_pScriptsTableWidget;
    const int row = pTable->rowCount();
    pTable->setRowCount(row + 1);

    auto* pName = new QTableWidgetItem(fileName);
    pName->setFlags(pName->flags() & ~Qt::ItemIsEditable);
    pTable->setItem(row, kScriptFileName, pName);

    auto* pPrefix = new QTableWidgetItem(functionPrefix);
    if (builtin) {
        pPrefix->setFlags(pPrefix->flags() & ~Qt::ItemIsEditable);
    }
    pTable->setItem(row, kScriptFunctionPrefix, pPrefix);

    auto* pBuiltin = new QTableWidgetItem();
    pBuiltin->setCheckState(builtin ? Qt::Checked : Qt::Unchecked);
    pBuiltin->setFlags(pBuiltin->flags() &
            ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    pTable->setItem(row, kScriptBuiltin, pBuiltin);
}

void DlgPrefController::slotUpdate() {
    m_ui.comboBoxPreset->clear();
    m_ui.comboBoxPreset->addItem(QStringLiteral("..."));
    const QSharedPointer<PresetInfoEnumerator> pEnumerator =
            m_pControllerManager->getPresetInfoEnumerator();
    if (pEnumerator) {
        QString matchingName;
        bool matched = false;
        for (const PresetInfo& preset :
                pEnumerator->getPresetsByExtension(m_pController->presetExtension())) {
            m_ui.comboBoxPreset->addItem(preset.getName(), preset.getPath());
            if (m_pController->matchPreset(preset)) {
                matchingName = preset.getName();
                matched = true;
            }
        }
        if (matched) {
            const int index = m_ui.comboBoxPreset->findText(
                    matchingName, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                m_ui.comboBoxPreset->setCurrentIndex(index);
            }
        }
    }

    m_ui.chkEnabledDevice->setChecked(m_pController->isOpen());
    const bool mappable = m_pController->isMappable();
    m_ui.btnLearningWizard->setEnabled(mappable);
    m_ui.inputMappingsTab->setEnabled(mappable);
    m_ui.outputMappingsTab->setEnabled(mappable);
}

void DlgPrefController::slotLoadPreset(int index) {
    if (index <= 0) {
        return;
    }
    const QString presetPath = m_ui.comboBoxPreset->itemData(index).toString();
    const QString presetDirectory = QFileInfo(presetPath).canonicalPath();
    const ControllerPresetPointer pPreset = ControllerPresetFileHandler::loadPreset(
            presetPath, ControllerManager::presetDirectories(m_pConfig));
    if (!pPreset) {
        return;
    }
    importScripts(pPreset.data(), presetDirectory);
    emit loadPreset(m_pController, pPreset);
    m_bDirty = true;
}

void DlgPrefController::importScripts(ControllerPreset* pPreset, const QString& presetDirectory) {
    // The script list is rebuilt in order, each own script under the name
    // it was imported as.
    const QList<ControllerPreset::ScriptFileInfo> scripts = pPreset->scriptFiles();
    QList<ControllerPreset::ScriptFileInfo> imported;
    for (ControllerPreset::ScriptFileInfo script : scripts) {
        if (!script.builtin) {
            // A name out of a preset file is looked up only as a plain file
            // name in the preset's own folder: a path could copy any file
            // into the user folder, whose scripts the engine runs.
            if (!isPlainScriptFileName(script.name)) {
                kLogger.warning() << "Not importing script file" << script.name
                                  << "of the preset: only a plain file name is looked up";
            } else {
                const QString path = ControllerManager::findFileInDirectories(
                        script.name, QStringList{presetDirectory});
                QString importedName;
                if (!path.isEmpty() && m_pControllerManager->importScript(path, &importedName)) {
                    script.name = importedName;
                }
            }
        }
        imported.append(script);
    }
    pPreset->clearScriptFiles();
    for (const ControllerPreset::ScriptFileInfo& script : qAsConst(imported)) {
        pPreset->addScriptFile(script.name, script.functionPrefix, script.builtin);
    }
}

void DlgPrefController::slotApply() {
    if (!m_bDirty) {
        return;
    }
    if (m_pInputTableModel) {
        m_pInputTableModel->apply();
    }
    if (m_pOutputTableModel) {
        m_pOutputTableModel->apply();
    }
    if (m_pPreset) {
        m_pPreset->clearScriptFiles();
        QTableWidget* pTable = m_ui.m_pScriptsTableWidget;
        for (int row = 0; row < pTable->rowCount(); ++row) {
            const QTableWidgetItem* pName = pTable->item(row, kScriptFileName);
            const QString fileName = pName ? pName->text() : QString();
            if (fileName.isEmpty()) {
                continue;
            }
            const QTableWidgetItem* pPrefix = pTable->item(row, kScriptFunctionPrefix);
            const QTableWidgetItem* pBuiltin = pTable->item(row, kScriptBuiltin);
            m_pPreset->addScriptFile(fileName,
                    pPrefix ? pPrefix->text() : QString(),
                    pBuiltin && pBuiltin->checkState() == Qt::Checked);
        }
    }
    emit loadPreset(m_pController, copyOf(m_pPreset));
    m_ui.comboBoxPreset->setCurrentIndex(0);

    const bool enabled = m_ui.chkEnabledDevice->isChecked();
    if (enabled && !m_pController->isOpen()) {
        emit openController(m_pController);
    } else if (!enabled && m_pController->isOpen()) {
        emit closeController(m_pController);
    }
    m_bDirty = false;
}

void DlgPrefController::slotCancel() {
    if (m_pInputTableModel) {
        m_pInputTableModel->cancel();
    }
    if (m_pOutputTableModel) {
        m_pOutputTableModel->cancel();
    }
}

void DlgPrefController::slotEnableDevice(bool enable) {
    m_bDirty = true;
    emit controllerEnabled(this, enable);
}

void DlgPrefController::selectLastRow(QTableView* pView, QSortFilterProxyModel* pProxy) {
    QAbstractItemModel* pModel = pProxy->sourceModel();
    const int row = pModel->rowCount() - 1;
    const QModelIndex left = pProxy->mapFromSource(pModel->index(row, 0));
    const QModelIndex right = pProxy->mapFromSource(pModel->index(row, pModel->columnCount() - 1));
    pView->selectionModel()->select(
            QItemSelection(left, right), QItemSelectionModel::ClearAndSelect);
    pView->scrollTo(left);
}

void DlgPrefController::addInputMapping() {
    if (!m_pInputTableModel) {
        return;
    }
    m_pInputTableModel->addEmptyInputMapping();
    selectLastRow(m_ui.m_pInputMappingTableView, m_pInputProxyModel);
    m_bDirty = true;
}

void DlgPrefController::addOutputMapping() {
    if (!m_pOutputTableModel) {
        return;
    }
    m_pOutputTableModel->addEmptyOutputMapping();
    selectLastRow(m_ui.m_pOutputMappingTableView, m_pOutputProxyModel);
    m_bDirty = true;
}

void DlgPrefController::removeInputMappings() {
    if (!m_pInputProxyModel) {
        return;
    }
    const QItemSelection selection = m_pInputProxyModel->mapSelectionToSource(
            m_ui.m_pInputMappingTableView->selectionModel()->selection());
    const QModelIndexList indices = selection.indexes();
    if (!indices.isEmpty() && m_pInputTableModel) {
        m_pInputTableModel->removeMappings(indices);
        m_bDirty = true;
    }
}

void DlgPrefController::removeOutputMappings() {
    if (!m_pOutputProxyModel) {
        return;
    }
    const QItemSelection selection = m_pOutputProxyModel->mapSelectionToSource(
            m_ui.m_pOutputMappingTableView->selectionModel()->selection());
    const QModelIndexList indices = selection.indexes();
    if (!indices.isEmpty() && m_pOutputTableModel) {
        m_pOutputTableModel->removeMappings(indices);
        m_bDirty = true;
    }
}

void DlgPrefController::clearAllInputMappings() {
    if (QMessageBox::warning(this,
                tr("Clear Input Mappings"),
                tr("Are you sure you want to clear all input mappings?"),
                QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    if (m_pInputTableModel) {
        m_pInputTableModel->clear();
        m_bDirty = true;
    }
}

void DlgPrefController::clearAllOutputMappings() {
    if (QMessageBox::warning(this,
                tr("Clear Output Mappings"),
                tr("Are you sure you want to clear all output mappings?"),
                QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    if (m_pOutputTableModel) {
        m_pOutputTableModel->clear();
        m_bDirty = true;
    }
}

void DlgPrefController::addScript() {
    const QString scriptFile = QFileDialog::getOpenFileName(this,
            tr("Add Script"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            tr("Controller Script Files (*.js)"));
    if (scriptFile.isNull()) {
        return;
    }

    QString importedScriptFileName;
    if (!m_pControllerManager->importScript(scriptFile, &importedScriptFileName)) {
        QMessageBox::warning(this,
                tr("Add Script"),
                tr("Could not add script file: '%s'").replace(QStringLiteral("%s"), scriptFile),
                QMessageBox::Ok);
        return;
    }

    QTableWidget* pTable = m_ui.m_pScriptsTableWidget;
    for (int row = 0; row < pTable->rowCount(); ++row) {
        const QTableWidgetItem* pName = pTable->item(row, kScriptFileName);
        if (pName && pName->text() == importedScriptFileName) {
            return;
        }
    }
    const bool blocked = pTable->blockSignals(true);
    appendScriptRow(importedScriptFileName, QString(), false);
    pTable->blockSignals(blocked);
    m_bDirty = true;
}

QList<int> DlgPrefController::selectedScriptRows() const {
    QList<int> rows;
    for (const QTableWidgetItem* pItem : m_ui.m_pScriptsTableWidget->selectedItems()) {
        rows.append(pItem->row());
    }
    // Built-in cells are not enabled, so they are never among the selected
    // items; the selection model still holds their rows.
    for (const QModelIndex& index :
            m_ui.m_pScriptsTableWidget->selectionModel()->selectedIndexes()) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void DlgPrefController::removeScript() {
    const QList<int> rows = selectedScriptRows();
    if (rows.isEmpty()) {
        return;
    }
    QTableWidget* pTable = m_ui.m_pScriptsTableWidget;
    for (int row : rows) {
        const QTableWidgetItem* pBuiltin = pTable->item(row, kScriptBuiltin);
        if (pBuiltin && pBuiltin->checkState() == Qt::Checked) {
            continue;
        }
        pTable->removeRow(row);
    }
    m_bDirty = true;
}

void DlgPrefController::openScript() {
    const QList<int> rows = selectedScriptRows();
    if (rows.isEmpty()) {
        QMessageBox::information(this,
                VersionInfo::applicationName(),
                tr("Please select a script from the list to open."),
                QMessageBox::Ok,
                QMessageBox::Ok);
        return;
    }
    const QStringList directories = ControllerManager::presetDirectories(m_pConfig);
    for (int row : rows) {
        const QTableWidgetItem* pName = m_ui.m_pScriptsTableWidget->item(row, kScriptFileName);
        if (!pName) {
            continue;
        }
        const QString path =
                ControllerManager::findFileInDirectories(pName->text(), directories);
        if (!path.isEmpty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        }
    }
}

void DlgPrefController::showLearningWizard() {
    if (m_ui.chkEnabledDevice->isChecked() && !m_pController->isOpen()) {
        const QMessageBox::StandardButton result = QMessageBox::question(this,
                tr("Apply device settings?"),
                tr("Your settings must be applied before starting the learning wizard.\n"
                   "Apply settings and continue?"),
                QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Ok);
        if (result != QMessageBox::Ok) {
            return;
        }
    }
    slotApply();
    // The wizard's mappings will change the preset.
    m_bDirty = true;

    m_pDlgControllerLearning = new DlgControllerLearning(this, m_pController);
    m_pDlgControllerLearning->show();

    ControllerLearningEventFilter* pFilter = m_pControllerManager->learningEventFilter();
    pFilter->startListening();
    connect(pFilter,
            &ControllerLearningEventFilter::controlClicked,
            m_pDlgControllerLearning.data(),
            &DlgControllerLearning::controlClicked);
    connect(m_pDlgControllerLearning.data(),
            &DlgControllerLearning::listenForClicks,
            pFilter,
            &ControllerLearningEventFilter::startListening);
    connect(m_pDlgControllerLearning.data(),
            &DlgControllerLearning::stopListeningForClicks,
            pFilter,
            &ControllerLearningEventFilter::stopListening);
    connect(m_pDlgControllerLearning.data(),
            &DlgControllerLearning::stopLearning,
            this,
            &QWidget::show);
    connect(m_pDlgControllerLearning.data(),
            &DlgControllerLearning::inputMappingsLearned,
            this,
            &DlgPrefController::midiInputMappingsLearned);

    emit mappingStarted();
    connect(m_pDlgControllerLearning.data(),
            &DlgControllerLearning::stopLearning,
            this,
            &DlgPrefController::mappingEnded);
}

void DlgPrefController::midiInputMappingsLearned(MidiInputMappings mappings) {
    if (m_pInputTableModel) {
        m_pInputTableModel->addMappings(mappings);
    }
}

