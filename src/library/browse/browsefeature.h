/*
 * Declares a sidebar feature that combines a folder tree with a single table model for the files.
 * The right-click handler and the slots of the menu actions share one remembered item, so those
 * slots do nothing until onRightClickChild() has stored it.
 */
#pragma once

#include <QIcon>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "library/libraryfeature.h"

class BrowseTableModel;
class QAction;
class TrackCollection;
class TreeItem;
class TreeItemModel;

// The file system in the sidebar: quick links to chosen folders, then the
// file-system roots, whose folders are listed when a node is expanded. A
// folder's audio files are shown through the browse table model. GUI
// thread.
class BrowseFeature : public LibraryFeature {
    Q_OBJECT
  public:
    BrowseFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection);
    ~BrowseFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    QAbstractItemModel* getChildModel() override;
    bool hasTrackTable() override {
        return true;
    }

    BrowseTableModel* browseModel() const {
        return m_pBrowseModel;
    }
    TreeItem* quickLinksItem() const {
        return m_pQuickLinkItem;
    }
    const QStringList& quickLinks() const {
        return m_quickLinkList;
    }

    // Expects a folder path with its closing slash and returns the folder's own name.
    static QString extractNameFromPath(const QString& spath);

  signals:
    void setRootIndex(const QModelIndex&);
    void requestAddDir(QString);
    void scanLibrary();

  public slots:
    void slotAddQuickLink();
    void slotRemoveQuickLink();
    void slotAddToLibrary();
    void activate() override;
    void activateChild(const QModelIndex& index) override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;
    void onLazyChildExpandation(const QModelIndex& index) override;
    void slotLibraryScanStarted();
    void slotLibraryScanFinished();

  private:
    void saveQuickLinks();
    QString itemPath(const TreeItem* pItem) const;

    TrackCollection* const m_pTrackCollection;
    // Shared by all folders: activating another one sets a new path on this model.
    BrowseTableModel* m_pBrowseModel;
    TreeItemModel* m_pChildModel;
    TreeItem* m_pQuickLinkItem;
    // Not owned. Null until a folder is right-clicked, and reset before the rows that hold the
    // item are removed.
    TreeItem* m_pLastRightClickedItem = nullptr;
    // Full paths in the order of the children of m_pQuickLinkItem, since a position here is used
    // as a row there.
    QStringList m_quickLinkList;
    QAction* m_pAddQuickLinkAction;
    QAction* m_pRemoveQuickLinkAction;
    QAction* m_pAddtoLibraryAction;
    QIcon m_icon;
};
