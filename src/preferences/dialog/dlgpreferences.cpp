

/*
 * Builds the preferences window from the managers it is handed, then relays its show, hide and
 * button events to the pages. The constructor adds the pages one by one; addPageWidget connects
 * each to the dialog's signals and wraps it in a scroll area, and m_itemPages links tree entries
 * to pages for changePage. The signals call the page slots directly, so on OK the settings file is
 * written only after the pages have stored their values. The largest page hint is collected as
 * pages are added and becomes a window size at the first show.
 */
#include "preferences/dialog/dlgprefautodj.h"
#include "preferences/dialog/dlgprefbeats.h"
#include "preferences/dialog/dlgprefbroadcast.h"
#include "preferences/dialog/dlgprefcontrollers.h"
#include "preferences/dialog/dlgprefcrossfader.h"
#include "preferences/dialog/dlgprefdeck.h"
#include "preferences/dialog/dlgprefeffects.h"
#include "preferences/dialog/dlgprefeq.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "preferences/dialog/dlgprefinterface.h"
#include "preferences/dialog/dlgprefkey.h"
#include "preferences/dialog/dlgpreflibrary.h"
#include "preferences/dialog/dlgprefnovinyl.h"
#include "preferences/dialog/dlgprefrecord.h"
#include "preferences/dialog/dlgprefreplaygain.h"
#include "preferences/dialog/dlgprefsound.h"
#include "preferences/dialog/dlgprefvinyl.h"
#include "preferences/dialog/dlgprefwaveform.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QIcon>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>
#include "control/control.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "waveform/waveformwidgetfactory.h"

namespace {

const tarvo::Logger kLogger("DlgPreferences");

// For example, "library" gives ":/images/preferences/ic_preferences_library.svg", a Qt resource
// path.
QString iconPath(const char* name) {
    return QStringLiteral(":/images/preferences/ic_preferences_%1.svg").arg(QLatin1String(name));
}

} // namespace

// A page exists only if its manager or settingsPages is given, so the page pointers can stay null
// and are tested before use. pConfig is moved into m_pConfig, which is why the pages below get the
// member: the parameter no longer holds the settings.
DlgPreferences::DlgPreferences(
        QWidget* pParent, UserSettingsPointer pConfig, const Managers& managers)
        : QDialog(pParent),
          m_pConfig(std::move(pConfig)),
          m_pTree(new QTreeWidget(this)),
          m_pPages(new QStackedWidget(this)),
          m_pButtonBox(new QDialogButtonBox(this)) {
    setWindowTitle(tr("Preferences"));

    m_pTree->setObjectName(QStringLiteral("contentsTreeWidget"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setIconSize(QSize(24, 24));
    m_pTree->setMinimumWidth(180);
    m_pTree->setMaximumWidth(240);
    m_pPages->setObjectName(QStringLiteral("pagesWidget"));

    m_pButtonBox->setObjectName(QStringLiteral("buttonBox"));
    // Each standard button brings its own role: accept, reject, apply or reset. slotButtonPressed
    // tells the buttons apart by these roles alone.
    m_pButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
            QDialogButtonBox::Apply | QDialogButtonBox::Reset);

    auto* pTop = new QHBoxLayout();
    pTop->addWidget(m_pTree);
    // Stretch 1 gives spare width to the pages, while the tree stays between 180 and 240 pixels.
    pTop->addWidget(m_pPages, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop, 1);
    pLayout->addWidget(m_pButtonBox);

    // The tree lists the pages in this order.
    if (managers.pSoundManager) {
        m_pSoundItem = createTreeItem(tr("Sound Hardware"), iconPath("soundhardware"));
        m_pSoundPage = new DlgPrefSound(this, managers.pSoundManager, m_pConfig);
        addPage(m_pSoundPage, m_pSoundItem);
    }
    if (managers.pControllerManager) {
        m_pControllersItem = createTreeItem(tr("Controllers"), iconPath("controllers"));
        m_pControllersPage = new DlgPrefControllers(
                this, m_pConfig, managers.pControllerManager, m_pControllersItem);
        // Added without addPage, so this entry is not in m_itemPages; changePage asks the page
        // itself through showPageForTreeItem.
        addPageWidget(m_pControllersPage);
    }
    if (managers.pLibrary) {
        addPage(new DlgPrefLibrary(this, m_pConfig, managers.pLibrary),
                createTreeItem(tr("Library"), iconPath("library")));
    }
    if (managers.pSkinLoader) {
        m_pInterfacePage = new DlgPrefInterface(this, m_pConfig, managers.pSkinLoader);
        addPage(m_pInterfacePage, createTreeItem(tr("Interface"), iconPath("interface")));
    }
    // The waveform page draws with the waveform widget factory.
    if (managers.settingsPages && WaveformWidgetFactory::instanceIfCreated()) {
        m_pWaveformPage = new DlgPrefWaveform(this, m_pConfig, managers.pLibrary);
        addPage(m_pWaveformPage, createTreeItem(tr("Waveforms"), iconPath("waveforms")));
    }
    if (managers.settingsPages) {
        m_pDeckItem = createTreeItem(tr("Decks"), iconPath("decks"));
        m_pDeckPage = new DlgPrefDeck(this, m_pConfig);
        addPage(m_pDeckPage, m_pDeckItem);
    }
    if (managers.pEffectsManager) {
        m_pEqItem = createTreeItem(tr("Equalizers"), iconPath("equalizers"));
        m_pEqPage = new DlgPrefEQ(this, managers.pEffectsManager, m_pConfig);
        addPage(m_pEqPage, m_pEqItem);
    }
    if (managers.settingsPages) {
        addPage(new DlgPrefCrossfader(this, m_pConfig),
                createTreeItem(tr("Crossfader"), iconPath("crossfader")));
    }
    if (managers.pEffectsManager) {
        addPage(new DlgPrefEffects(this, managers.pEffectsManager),
                createTreeItem(tr("Effects"), iconPath("effects")));
    }
    if (managers.settingsPages) {
        addPage(new DlgPrefAutoDJ(this, m_pConfig),
                createTreeItem(tr("Auto DJ"), iconPath("autodj")));
    }
    if (managers.pBroadcastSettings) {
        m_pBroadcastItem = createTreeItem(tr("Live Broadcasting"), iconPath("broadcast"));
        m_pBroadcastPage = new DlgPrefBroadcast(this, managers.pBroadcastSettings);
        addPage(m_pBroadcastPage, m_pBroadcastItem);
    }
    if (managers.settingsPages) {
        m_pRecordItem = createTreeItem(tr("Recording"), iconPath("recording"));
        m_pRecordPage = new DlgPrefRecord(this, m_pConfig);
        addPage(m_pRecordPage, m_pRecordItem);
    }
    if (managers.settingsPages) {
        addPage(new DlgPrefBeats(this, m_pConfig),
                createTreeItem(tr("Beat Detection"), iconPath("bpmdetect")));
        addPage(new DlgPrefKey(this, m_pConfig),
                createTreeItem(tr("Key Detection"), iconPath("keydetect")));
        addPage(new DlgPrefReplayGain(this, m_pConfig),
                createTreeItem(tr("Normalization"), iconPath("replaygain")));
    }
    // Without a vinyl-control manager the page says that vinyl control is
    // not available.
    if (managers.pVinylControlManager) {
        addPage(new DlgPrefVinyl(this, managers.pVinylControlManager, m_pConfig),
                createTreeItem(tr("Vinyl Control"), iconPath("vinyl")));
    } else if (managers.settingsPages) {
        addPage(new DlgPrefNoVinyl(this), createTreeItem(tr("Vinyl Control"), iconPath("vinyl")));
    }

    // Connected last, so that filling the tree cannot run changePage while m_itemPages is
    // incomplete.
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &DlgPreferences::changePage);
    // The box's accepted and rejected signals are not connected, so slotButtonPressed has to call
    // accept and reject itself.
    connect(m_pButtonBox, &QDialogButtonBox::clicked, this, &DlgPreferences::slotButtonPressed);
}

// Passing the tree as parent appends the item at the top level and makes the tree its owner, so
// the order of calls is the order shown.
QTreeWidgetItem* DlgPreferences::createTreeItem(const QString& text, const QString& iconPath) {
    auto* pItem = new QTreeWidgetItem(m_pTree, QTreeWidgetItem::Type);
    pItem->setIcon(0, QIcon(iconPath));
    pItem->setText(0, text);
    pItem->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    // Leaves out the editing and dragging flags: an entry can be selected but not renamed or
    // moved.
    pItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return pItem;
}

void DlgPreferences::addPage(DlgPreferencePage* pPage, QTreeWidgetItem* pItem) {
    addPageWidget(pPage);
    m_itemPages.append(qMakePair(pItem, pPage));
}

// This body runs before QObject deletes the children, so the tree and the stack still exist.
// Without a controller manager the pointer is null and the delete does nothing.
DlgPreferences::~DlgPreferences() {
    // The controllers page takes its controller pages off the stack while
    // the stack still holds them; deleting the children would drop them first.
    delete m_pControllersPage;
}

// Call it once per page: a second call would connect every slot again and run each twice per
// signal.
void DlgPreferences::addPageWidget(DlgPreferencePage* pWidget) {
    // This order gives each page slotShow before slotUpdate.
    connect(this, &DlgPreferences::showDlg, pWidget, &DlgPreferencePage::slotShow);
    connect(this, &DlgPreferences::closeDlg, pWidget, &DlgPreferencePage::slotHide);
    connect(this, &DlgPreferences::showDlg, pWidget, &DlgPreferencePage::slotUpdate);
    connect(this, &DlgPreferences::applyPreferences, pWidget, &DlgPreferencePage::slotApply);
    connect(this, &DlgPreferences::cancelPreferences, pWidget, &DlgPreferencePage::slotCancel);
    connect(this,
            &DlgPreferences::resetToDefaults,
            pWidget,
            &DlgPreferencePage::slotResetToDefaults);

    // setWidget moves the page from the dialog to the scroll area's viewport. The resulting chain
    // of stack, scroll area, viewport and page is what removePageWidget, switchToPage and
    // currentPage rely on, and through it the stack owns the page.
    auto* pScrollArea = new QScrollArea(m_pPages);
    pScrollArea->setWidgetResizable(true);
    pScrollArea->setWidget(pWidget);
    m_pPages->addWidget(pScrollArea);

    // The frame counts on both sides: with a frame width of 1, a page asking for 600 by 400 counts
    // as 602 by 402. Width and height are maximised separately, so a further page of 500 by 450
    // makes the hint 602 by 450.
    const int frame = 2 * pScrollArea->frameWidth();
    const QSize pageSize = pWidget->sizeHint() + QSize(frame, frame);
    m_pageSizeHint = m_pageSizeHint.expandedTo(pageSize);
    // Before the first show only the hint grows, and showEvent then sizes the window once for all
    // pages. A page added later to a visible dialog enlarges it at once.
    if (m_sizedForPages && isVisible()) {
        applyPageSizeHint();
    }
}

void DlgPreferences::removePageWidget(DlgPreferencePage* pWidget) {
    if (!pWidget || !pWidget->parentWidget()) {
        return;
    }
    // The page's parent is the viewport and the viewport's parent the scroll area, which is the
    // widget the stack knows. removeWidget deletes neither the area nor the page.
    m_pPages->removeWidget(pWidget->parentWidget()->parentWidget());
}

void DlgPreferences::expandTreeItem(QTreeWidgetItem* pItem) {
    m_pTree->expandItem(pItem);
}

// Changes the stack but not the selected tree entry; a caller that wants both sets the current
// item too, as showSoundHardwarePage does.
void DlgPreferences::switchToPage(DlgPreferencePage* pWidget) {
    if (!pWidget || !pWidget->parentWidget()) {
        return;
    }
    m_pPages->setCurrentWidget(pWidget->parentWidget()->parentWidget());
}

// Walks down the chain that switchToPage walks up, taking the first child at each of two levels:
// viewport, then page. An empty stack gives null, and so does an object that is not a
// DlgPreferencePage.
DlgPreferencePage* DlgPreferences::currentPage() {
    QObject* pObject = m_pPages->currentWidget();
    for (int level = 0; level < 2; ++level) {
        if (!pObject || pObject->children().isEmpty()) {
            return nullptr;
        }
        pObject = pObject->children().first();
    }
    return qobject_cast<DlgPreferencePage*>(pObject);
}

void DlgPreferences::changePage(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    // The tree reports a null current item when it loses its selection; the entry left behind then
    // decides the page. If both are null the stack stays as it is.
    if (!current) {
        current = previous;
    }
    if (!current) {
        return;
    }
    if (current == m_pSoundItem && m_pSoundPage) {
        switchToPage(m_pSoundPage);
        return;
    }
    // Asked before the list is searched; a true result means the entry has been dealt with.
    if (m_pControllersPage && m_pControllersPage->showPageForTreeItem(current)) {
        return;
    }
    for (const auto& itemPage : qAsConst(m_itemPages)) {
        if (itemPage.first == current) {
            switchToPage(itemPage.second);
            return;
        }
    }
}

void DlgPreferences::showSoundHardwarePage() {
    if (!m_pSoundPage) {
        return;
    }
    // Switches directly as well as through the tree, because setCurrentItem emits no change when
    // the sound entry is current already.
    switchToPage(m_pSoundPage);
    m_pTree->setCurrentItem(m_pSoundItem);
}

void DlgPreferences::slotButtonPressed(QAbstractButton* pButton) {
    const QDialogButtonBox::ButtonRole role = m_pButtonBox->buttonRole(pButton);
    DlgPreferencePage* pCurrentPage = currentPage();
    switch (role) {
    case QDialogButtonBox::AcceptRole:
        // The emit returns after the connected slotApply calls have run, so the save includes
        // their values. accept comes last; it hides the dialog, which leads to closeDlg.
        emit applyPreferences();
        saveSettings();
        accept();
        break;
    case QDialogButtonBox::RejectRole:
        emit cancelPreferences();
        reject();
        break;
    case QDialogButtonBox::ResetRole:
        // Only the shown page is reset, and nothing is saved here; that waits for Apply or OK.
        if (pCurrentPage) {
            pCurrentPage->slotResetToDefaults();
        }
        break;
    case QDialogButtonBox::ApplyRole:
        // Edits on the other pages stay pending until OK.
        if (pCurrentPage) {
            pCurrentPage->slotApply();
        }
        saveSettings();
        break;
    default:
        break;
    }
}

void DlgPreferences::saveSettings() {
    // What the pages set on persistent controls is in the file too.
    ControlDoublePrivate::storePersistentValues();
    const QString fileName = m_pConfig->getFileName();
    // A store without a file name is left alone: save is not called and no warning appears.
    if (fileName.isEmpty() || m_pConfig->save()) {
        return;
    }
    kLogger.warning() << "Cannot write the preferences to" << fileName;
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("Preferences"));
    pProps->setText(tr("The preferences could not be saved to %1. They apply until "
                       "the program quits.")
                            .arg(QDir::toNativeSeparators(fileName)));
    pHandler->requestErrorDialog(pProps);
}

void DlgPreferences::showEvent(QShowEvent* pEvent) {
    // Spontaneous events come from the window system, as when a minimized window is restored.
    // Emitting showDlg for them would refill the pages and could discard edits not yet applied.
    if (!pEvent->spontaneous()) {
        emit showDlg();
        // Comes after showDlg, so the first sizing also counts pages that a slot adds during that
        // signal.
        if (!m_sizedForPages) {
            m_sizedForPages = true;
            applyPageSizeHint();
        }
    }
    QDialog::showEvent(pEvent);
}

void DlgPreferences::hideEvent(QHideEvent* pEvent) {
    // Minimizing does not reach the pages as slotHide, just as restoring does not reach them as
    // slotShow.
    if (!pEvent->spontaneous()) {
        emit closeDlg();
    }
    QDialog::hideEvent(pEvent);
}

namespace {

// What the window manager adds around a window (its title bar, its
// borders), as around a window of the program that it framed already:
// the dialog has no frame before it first shows.
QSize frameExtra(const QWidget* pDialog) {
    // The parent's window is preferred; if it is absent or hidden, the first other visible
    // top-level window that is not minimized serves as the model.
    const QWidget* pFramed = pDialog->parentWidget() ? pDialog->parentWidget()->window() : nullptr;
    if (!pFramed || !pFramed->isVisible()) {
        pFramed = nullptr;
        const auto windows = QApplication::topLevelWidgets();
        for (const QWidget* pWindow : windows) {
            if (pWindow != pDialog && pWindow->isVisible() && !pWindow->isMinimized()) {
                pFramed = pWindow;
                break;
            }
        }
    }
    if (!pFramed) {
        return QSize();
    }
    // A frame geometry of 1010 by 640 around a content area of 1000 by 600 gives 10 by 40.
    return (pFramed->frameGeometry().size() - pFramed->geometry().size()).expandedTo(QSize(0, 0));
}

} // namespace

void DlgPreferences::applyPageSizeHint() {
    // Grow only by what the page stack lacks; never shrink a size the user
    // chose. The dialog and its frame stay on the screen.
    const QSize missing = (m_pageSizeHint - m_pPages->size()).expandedTo(QSize(0, 0));
    // With a hint of 700 by 500 and a stack of 600 by 550, 100 by 0 is missing, so a dialog of 820
    // by 620 wants 920 by 620.
    QSize wanted = size() + missing;
    if (const QScreen* pScreen = screen()) {
        // resize sets the size without the frame, so the frame is taken off the available area
        // first.
        wanted = wanted.boundedTo(pScreen->availableGeometry().size() - frameExtra(this));
    }
    // The current size wins over the screen limit, so a dialog already larger than that limit
    // keeps its size.
    resize(wanted.expandedTo(size()));
}

// Without a controllers page the call has no effect; it does not create one.
void DlgPreferences::setControllerManager(ControllerManager* pControllerManager) {
    if (m_pControllersPage) {
        m_pControllersPage->setControllerManager(pControllerManager);
    }
}
