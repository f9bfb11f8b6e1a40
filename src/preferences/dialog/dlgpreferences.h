#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSize>

#include "preferences/usersettings.h"

class BroadcastSettings;
class ControllerManager;
class DlgPrefBroadcast;
class DlgPrefControllers;
class DlgPreferencePage;
class DlgPrefInterface;
class DlgPrefRecord;
class DlgPrefWaveform;
class EffectsManager;
class Library;
class PlayerManager;
class SkinLoader;
class SoundManager;
class TarvoMainWindow;
class VinylControlManager;
class QAbstractButton;
class QDialogButtonBox;
class QHideEvent;
class QShowEvent;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The preferences window: a tree of page names, a stack of pages (each in
// its own scroll area) and the standard buttons. Showing the window asks
// every page to re-read its settings; OK and Cancel reach every page, Apply
// and Reset only the page shown. Owns its pages. GUI thread.
class DlgPreferences : public QDialog {
    Q_OBJECT
  public:
    // What the pages work on. The main window passes everything; a page
    // whose manager is null is left out (tests build the dialog with only
    // what they need).
    struct Managers {
        SoundManager* pSoundManager = nullptr;
        PlayerManager* pPlayerManager = nullptr;
        ControllerManager* pControllerManager = nullptr;
        VinylControlManager* pVinylControlManager = nullptr;
        EffectsManager* pEffectsManager = nullptr;
        SkinLoader* pSkinLoader = nullptr;
        Library* pLibrary = nullptr;
        BroadcastSettings* pBroadcastSettings = nullptr;
        TarvoMainWindow* pMainWindow = nullptr;
        // The pages that need only the settings store and controls
        // (decks, recording and the like); the main window asks for them.
        bool settingsPages = false;
    };

    DlgPreferences(QWidget* pParent, UserSettingsPointer pConfig, const Managers& managers);
    ~DlgPreferences() override;

    // Wires the page to the dialog's signals and puts it, wrapped in a
    // scroll area, at the end of the stack.
    void addPageWidget(DlgPreferencePage* pWidget);
    // Takes the page's scroll area off the stack; the caller deletes the page.
    void removePageWidget(DlgPreferencePage* pWidget);
    void expandTreeItem(QTreeWidgetItem* pItem);
    void switchToPage(DlgPreferencePage* pWidget);
    // The page of the stack's current scroll area, or null.
    DlgPreferencePage* currentPage();

    // The largest size any added page asked for, scroll-area frame
    // included; it never shrinks.
    QSize pageSizeHint() const {
        return m_pageSizeHint;
    }

    // The controllers' page shows that manager's controllers from now on.
    void setControllerManager(ControllerManager* pControllerManager);

    // The pages that ask for the view's reload; null without them.
    DlgPrefWaveform* waveformPage() const {
        return m_pWaveformPage;
    }
    DlgPrefInterface* interfacePage() const {
        return m_pInterfacePage;
    }

  signals:
    void closeDlg();
    void showDlg();
    void applyPreferences();
    void cancelPreferences();
    void resetToDefaults();

  public slots:
    void changePage(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void showSoundHardwarePage();
    void slotButtonPressed(QAbstractButton* pButton);

  protected:
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

  private:
    // After OK and Apply: the settings file is written at once, so that a
    // crash loses none of what the user confirmed. A failure is shown.
    void saveSettings();
    // Makes the dialog large enough for the largest page, within the screen.
    void applyPageSizeHint();
    // A top-level entry of the page tree.
    QTreeWidgetItem* createTreeItem(const QString& text, const QString& iconPath);
    // Adds the page with its tree entry, which changePage then shows it for.
    void addPage(DlgPreferencePage* pPage, QTreeWidgetItem* pItem);

    UserSettingsPointer m_pConfig;
    QTreeWidget* m_pTree;              // child
    QStackedWidget* m_pPages;          // child
    QDialogButtonBox* m_pButtonBox;    // child

    DlgPreferencePage* m_pSoundPage = nullptr;
    QTreeWidgetItem* m_pSoundItem = nullptr;
    DlgPrefControllers* m_pControllersPage = nullptr;
    QTreeWidgetItem* m_pControllersItem = nullptr;
    DlgPreferencePage* m_pDeckPage = nullptr;
    QTreeWidgetItem* m_pDeckItem = nullptr;
    DlgPreferencePage* m_pEqPage = nullptr;
    QTreeWidgetItem* m_pEqItem = nullptr;
    DlgPrefBroadcast* m_pBroadcastPage = nullptr;
    QTreeWidgetItem* m_pBroadcastItem = nullptr;
    DlgPrefRecord* m_pRecordPage = nullptr;
    QTreeWidgetItem* m_pRecordItem = nullptr;
    DlgPrefWaveform* m_pWaveformPage = nullptr;
    DlgPrefInterface* m_pInterfacePage = nullptr;
    // Every page with a tree entry of its own, for changePage.
    QList<QPair<QTreeWidgetItem*, DlgPreferencePage*>> m_itemPages;

    QSize m_pageSizeHint;
    bool m_sizedForPages = false;
};
