/*
 * Builds a sidebar tree whose folder nodes carry their path as data, and answers clicks on them.
 * Activating a node points the one table model at its folder; expanding it reads the subfolders
 * from disk at that moment. A right click stores the item and the menu's actions then work on it,
 * so code that deletes tree rows has to clear the stored item first if it is among them. Quick
 * links are held twice, as children of their node and as a list saved in the settings, in the same
 * order.
 */
#include "library/browse/browsefeature.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "library/browse/browsetablemodel.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/mdir.h"

namespace {

// Links saved under another key or joined with another separator would not be read back, so a
// change to either loses what users have stored.
const ConfigKey kQuickLinksKey(QStringLiteral("[Browse]"), QStringLiteral("QuickLinks"));
const QString kQuickLinksSeparator = QStringLiteral("-+-");
// The data of the "Quick Links" node, which is no folder.
const QString kQuickLinkNodeData = QStringLiteral("::tarvo::browse::quicklinks");

// Folder paths get a closing slash because extractNameFromPath() cuts off the last character and
// quick links are compared as plain strings. "/music" becomes "/music/", while the root "/" stays
// as it is.
QString withTrailingSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QStringList defaultQuickLinks() {
    QStringList links;
    for (auto location : {QStandardPaths::HomeLocation, QStandardPaths::MusicLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QDir(path).exists()) {
            const QString link = withTrailingSeparator(QDir::fromNativeSeparators(path));
            // Both locations may resolve to the same folder, which is then listed once.
            if (!links.contains(link)) {
                links.append(link);
            }
        }
    }
    return links;
}

} // namespace

BrowseFeature::BrowseFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_pBrowseModel(new BrowseTableModel(this, pTrackCollection)),
          m_pChildModel(new TreeItemModel(this)),
          m_pQuickLinkItem(nullptr),
          m_pAddQuickLinkAction(new QAction(tr("Add to Quick Links"), this)),
          m_pRemoveQuickLinkAction(new QAction(tr("Remove from Quick Links"), this)),
          m_pAddtoLibraryAction(new QAction(tr("Add to Library"), this)),
          m_icon(QStringLiteral(":/images/library/ic_library_computer.svg")) {
    connect(m_pAddQuickLinkAction, &QAction::triggered, this, &BrowseFeature::slotAddQuickLink);
    connect(m_pRemoveQuickLinkAction,
            &QAction::triggered,
            this,
            &BrowseFeature::slotRemoveQuickLink);
    connect(m_pAddtoLibraryAction, &QAction::triggered, this, &BrowseFeature::slotAddToLibrary);

    // The defaults apply only while nothing is stored. A stored empty string gives an empty list,
    // because SkipEmptyParts drops the single empty part that split() would otherwise return.
    if (m_pConfig->exists(kQuickLinksKey)) {
        const QString stored = m_pConfig->getValueString(kQuickLinksKey);
        m_quickLinkList = stored.split(kQuickLinksSeparator, Qt::SkipEmptyParts);
    } else {
        m_quickLinkList = defaultQuickLinks();
    }

    auto* pRoot = new TreeItem(this, QString(), QVariant());
    m_pQuickLinkItem = pRoot->appendChild(tr("Quick Links"), kQuickLinkNodeData);
    for (const QString& link : qAsConst(m_quickLinkList)) {
        m_pQuickLinkItem->appendChild(extractNameFromPath(link), link);
    }
    for (const QFileInfo& drive : QDir::drives()) {
        const QString path = withTrailingSeparator(drive.filePath());
        pRoot->appendChild(QDir::toNativeSeparators(drive.filePath()), path);
    }
    m_pChildModel->setRootItem(pRoot);
}

BrowseFeature::~BrowseFeature() = default;

QVariant BrowseFeature::title() {
    return tr("Computer");
}

QIcon BrowseFeature::getIcon() {
    return m_icon;
}

QAbstractItemModel* BrowseFeature::getChildModel() {
    return m_pChildModel;
}

// Gives an empty string for a null item and for the "Quick Links" node. The click and expansion
// handlers take that as "no folder" and return, which also keeps the quick links from being
// cleared when their node is expanded.
QString BrowseFeature::itemPath(const TreeItem* pItem) const {
    if (!pItem) {
        return QString();
    }
    const QString path = pItem->getData().toString();
    return path == kQuickLinkNodeData ? QString() : path;
}

// Drops the last character, expected to be the closing slash, and returns what follows the slash
// before it: "/home/music/" gives "music" and "C:/" gives "C:". A string of at most one character,
// such as the root "/", comes back unchanged.
QString BrowseFeature::extractNameFromPath(const QString& spath) {
    if (spath.size() <= 1) {
        return spath;
    }
    const QString path = spath.left(spath.size() - 1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void BrowseFeature::slotAddQuickLink() {
    if (!m_pLastRightClickedItem) {
        return;
    }
    const QString spath = m_pLastRightClickedItem->getData().toString();
    const QString name = extractNameFromPath(spath);
    const QModelIndex parent = m_pChildModel->indexOfItem(m_pQuickLinkItem);
    QList<TreeItem*> rows{new TreeItem(this, name, spath)};
    m_pChildModel->insertTreeItemRows(rows, m_pQuickLinkItem->childCount(), parent);
    // The link goes last in both the tree and the list, so row n under the node stays entry n of
    // the list. slotRemoveQuickLink() uses the list index as the row number and depends on this.
    m_quickLinkList.append(spath);
    saveQuickLinks();
}

void BrowseFeature::slotRemoveQuickLink() {
    if (!m_pLastRightClickedItem) {
        return;
    }
    const QString spath = m_pLastRightClickedItem->getData().toString();
    const int index = m_quickLinkList.indexOf(spath);
    if (index == -1) {
        return;
    }
    const QModelIndex parent = m_pChildModel->indexOfItem(m_pQuickLinkItem);
    // The item goes with its row.
    m_pLastRightClickedItem = nullptr;
    m_pChildModel->removeRow(index, parent);
    m_quickLinkList.removeAt(index);
    saveQuickLinks();
}

void BrowseFeature::saveQuickLinks() {
    m_pConfig->setValue(kQuickLinksKey, m_quickLinkList.join(kQuickLinksSeparator));
}

void BrowseFeature::slotAddToLibrary() {
    if (!m_pLastRightClickedItem) {
        return;
    }
    const QString spath = m_pLastRightClickedItem->getData().toString();
    emit requestAddDir(spath);

    // The directory has already been requested at this point, so Cancel declines only the rescan.
    QMessageBox msgBox;
    msgBox.setIcon(QMessageBox::Warning);
    msgBox.setWindowTitle(tr("Music Directory Added"));
    msgBox.setText(tr("You added one or more music directories. The tracks in these "
                      "directories won't be available until you rescan your library. Would "
                      "you like to rescan now?"));
    QPushButton* pScanButton = msgBox.addButton(tr("Scan"), QMessageBox::AcceptRole);
    msgBox.addButton(QMessageBox::Cancel);
    msgBox.setDefaultButton(pScanButton);
    msgBox.exec();
    if (msgBox.clickedButton() == pScanButton) {
        emit scanLibrary();
    }
}

void BrowseFeature::slotLibraryScanStarted() {
    m_pAddtoLibraryAction->setEnabled(false);
}

void BrowseFeature::slotLibraryScanFinished() {
    m_pAddtoLibraryAction->setEnabled(true);
}

void BrowseFeature::activate() {
    emit restoreSearch(QString());
    emit enableCoverArtDisplay(false);
}

void BrowseFeature::activateChild(const QModelIndex& index) {
    const QString path = itemPath(m_pChildModel->itemFromIndex(index));
    if (!index.isValid() || path.isEmpty()) {
        return;
    }
    m_pBrowseModel->setPath(MDir(path));
    emit showTrackModel(m_pBrowseModel);
    emit enableCoverArtDisplay(false);
}

void BrowseFeature::onRightClickChild(const QPoint& globalPos, const QModelIndex& index) {
    TreeItem* pItem = m_pChildModel->itemFromIndex(index);
    if (!index.isValid() || itemPath(pItem).isEmpty()) {
        return;
    }
    // The item stays stored after the menu closes, since the slots of the actions read it. The
    // actions are children of this object, so the local menu does not delete them.
    m_pLastRightClickedItem = pItem;
    QMenu menu;
    if (pItem->parent() == m_pQuickLinkItem) {
        menu.addAction(m_pRemoveQuickLinkAction);
    } else if (!m_quickLinkList.contains(itemPath(pItem))) {
        menu.addAction(m_pAddQuickLinkAction);
    }
    menu.addAction(m_pAddtoLibraryAction);
    menu.exec(globalPos);
}

void BrowseFeature::onLazyChildExpandation(const QModelIndex& index) {
    TreeItem* pItem = m_pChildModel->itemFromIndex(index);
    const QString path = itemPath(pItem);
    if (!index.isValid() || path.isEmpty()) {
        return;
    }
    // Children from an earlier expansion are dropped and listed again, so folders created or
    // deleted since then show up correctly.
    if (pItem->hasChildren()) {
        // Walks from the stored item up to the root. If /a/b/c/ was right-clicked and /a/ is
        // expanded, the walk reaches b, a child of the expanded item, so c is about to be deleted
        // and the pointer is reset. If the stored item is the expanded one itself, it survives and
        // is kept.
        for (const TreeItem* pAncestor = m_pLastRightClickedItem; pAncestor;
                pAncestor = pAncestor->parent()) {
            if (pAncestor->parent() == pItem) {
                // Goes with the rows below.
                m_pLastRightClickedItem = nullptr;
                break;
            }
        }
        m_pChildModel->removeRows(0, pItem->childCount(), index);
    }
    const QFileInfoList folders = QDir(path).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    QList<TreeItem*> rows;
    for (const QFileInfo& folder : folders) {
        rows.append(new TreeItem(this, folder.fileName(),
                withTrailingSeparator(QDir::fromNativeSeparators(folder.absoluteFilePath()))));
    }
    if (!rows.isEmpty()) {
        m_pChildModel->insertTreeItemRows(rows, 0, index);
    }
}
