/*
 * Builds one preferences page and one tree entry for each controller the manager reports, and
 * replaces the whole set when the device list changes. Two lists tie page and entry together by
 * index, so a chosen entry finds its page, and a page whose device is switched on or off finds the
 * entry to make bold. Start-up, a changed device list and a new manager all go through the same
 * rescan, which tears down before it builds. Pointers to pages or entries therefore do not outlive
 * a rescan.
 */
#include "preferences/dialog/dlgprefcontrollers.h"

#include <QDesktopServices>
#include <QTreeWidgetItem>
#include <QUrl>
#include <algorithm>

#include "controllers/controller.h"
#include "controllers/pages/dlgprefcontroller.h"
#include "controllers/manager/controllermanager.h"
#include "preferences/dialog/dlgpreferences.h"

namespace {

constexpr int kBold = QFont::Bold;     // 75
constexpr int kNormal = QFont::Normal; // 50

// Path and text are escaped because the label reads them as HTML, where an ampersand or a quote in
// a folder name would break the link. The two-argument arg() fills both places in one pass, so a
// path that itself contains %2 is left alone.
QString folderLink(const QString& path, const QString& text) {
    return QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(path.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

DlgPrefControllers::DlgPrefControllers(DlgPreferences* pPreferences,
        UserSettingsPointer pConfig,
        ControllerManager* pControllerManager,
        QTreeWidgetItem* pControllerTreeItem)
        : DlgPreferencePage(pPreferences),
          m_pDlgPreferences(pPreferences),
          m_pConfig(pConfig),
          m_pControllerManager(pControllerManager),
          m_pControllerTreeItem(pControllerTreeItem) {
    setupUi(this);

    // Entry 0 is shown as the user's folder, entry 1 as the system's. value() yields an empty
    // string for a missing entry.
    const QStringList directories = ControllerManager::presetDirectories(m_pConfig);
    txtPresetFolders->setText(
            tr("Presets are read from your preset folder %1 and from the system preset folder %2.")
                    .arg(folderLink(directories.value(0), directories.value(0)),
                            folderLink(directories.value(1), directories.value(1))));
    connect(txtPresetFolders,
            &QLabel::linkActivated,
            this,
            &DlgPrefControllers::slotOpenLocalFile);

    // The manager announces a changed device list from its own thread.
    connect(m_pControllerManager,
            &ControllerManager::devicesChanged,
            this,
            &DlgPrefControllers::rescanControllers);
    // The signal tells only of later changes, so the devices known by now are fetched here.
    rescanControllers();
}

DlgPrefControllers::~DlgPrefControllers() {
    // Taking the pages out uses the dialog and the parent tree entry, so both must still exist
    // when this page is destroyed.
    destroyControllerWidgets();
}

void DlgPrefControllers::slotOpenLocalFile(QString file) {
    // The link holds a plain path; fromLocalFile() turns it into the URL the desktop service
    // needs.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// This page keeps no settings of its own: the dialog drives each
// controller page through that page's own slots.
void DlgPrefControllers::slotUpdate() {
}

void DlgPrefControllers::slotApply() {
}

void DlgPrefControllers::slotCancel() {
}

// Looks among the controller entries first, then at this page's own entry. False leaves the entry
// to the caller.
bool DlgPrefControllers::showPageForTreeItem(QTreeWidgetItem* pItem) {
    const int index = m_controllerTreeItems.indexOf(pItem);
    if (index >= 0) {
        if (index < m_controllerWindows.size()) {
            m_pDlgPreferences->switchToPage(m_controllerWindows.at(index));
        }
        return true;
    }
    if (pItem == m_pControllerTreeItem) {
        m_pDlgPreferences->expandTreeItem(pItem);
        m_pDlgPreferences->switchToPage(this);
        return true;
    }
    return false;
}

void DlgPrefControllers::setControllerManager(ControllerManager* pControllerManager) {
    // Cuts every connection from the old manager to this page, so it must still be alive here.
    // Otherwise its device changes would go on rebuilding pages for the new one.
    disconnect(m_pControllerManager, nullptr, this, nullptr);
    m_pControllerManager = pControllerManager;
    connect(m_pControllerManager,
            &ControllerManager::devicesChanged,
            this,
            &DlgPrefControllers::rescanControllers);
    rescanControllers();
}

void DlgPrefControllers::rescanControllers() {
    destroyControllerWidgets();
    setupControllerWidgets();
}

void DlgPrefControllers::destroyControllerWidgets() {
    while (!m_controllerWindows.isEmpty()) {
        DlgPrefController* pControllerDlg = m_controllerWindows.takeLast();
        // The dialog lets go of the page before it is deleted, so that it keeps no dangling
        // pointer.
        m_pDlgPreferences->removePageWidget(pControllerDlg);
        delete pControllerDlg;
    }
    // These pointers are about to dangle; the entries themselves are deleted through their parent
    // below.
    m_controllerTreeItems.clear();
    while (m_pControllerTreeItem->childCount() > 0) {
        // takeChild() hands ownership to the caller, and the next child moves up to index 0.
        delete m_pControllerTreeItem->takeChild(0);
    }
}

void DlgPrefControllers::setupControllerWidgets() {
    QList<Controller*> controllers = m_pControllerManager->getControllerList(false, true);
    // The comparison is by character code, so capitals come before small letters; devices of equal
    // name have no fixed order.
    std::sort(controllers.begin(), controllers.end(), [](Controller* pLhs, Controller* pRhs) {
        return pLhs->getName() < pRhs->getName();
    });

    for (Controller* pController : qAsConst(controllers)) {
        auto* pControllerDlg =
                new DlgPrefController(this, pController, m_pControllerManager, m_pConfig);
        connect(pControllerDlg,
                &DlgPrefController::mappingStarted,
                m_pDlgPreferences,
                &DlgPreferences::hide);
        connect(pControllerDlg,
                &DlgPrefController::mappingEnded,
                m_pDlgPreferences,
                &DlgPreferences::show);
        // Page and entry must be appended once each per controller, in the same order, or the
        // shared index points at the wrong device.
        m_controllerWindows.append(pControllerDlg);
        m_pDlgPreferences->addPageWidget(pControllerDlg);
        connect(pControllerDlg,
                &DlgPrefController::controllerEnabled,
                this,
                &DlgPrefControllers::slotHighlightDevice);

        auto* pControllerItem = new QTreeWidgetItem(QTreeWidgetItem::Type);
        pControllerItem->setIcon(
                0, QIcon(QStringLiteral(":/images/preferences/ic_preferences_controllers.png")));
        pControllerItem->setText(0, pController->getName());
        pControllerItem->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        pControllerItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QFont temp = pControllerItem->font(0);
        // The weight is set from the device's present state; later changes arrive through
        // slotHighlightDevice().
        temp.setWeight(pController->isOpen() ? kBold : kNormal);
        pControllerItem->setFont(0, temp);
        m_pControllerTreeItem->addChild(pControllerItem);
        m_controllerTreeItems.append(pControllerItem);
    }

    txtNoControllersAvailable->setVisible(controllers.isEmpty());
}

void DlgPrefControllers::slotHighlightDevice(DlgPrefController* dialog, bool enabled) {
    const int index = m_controllerWindows.indexOf(dialog);
    // A page is listed slightly before its entry, so a report in between finds no entry and is
    // dropped.
    if (index < 0 || index >= m_controllerTreeItems.size()) {
        return;
    }
    QTreeWidgetItem* pControllerItem = m_controllerTreeItems.at(index);
    QFont temp = pControllerItem->font(0);
    temp.setWeight(enabled ? kBold : kNormal);
    pControllerItem->setFont(0, temp);
}
