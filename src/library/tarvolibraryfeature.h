#pragma once

#include <QIcon>
#include <QPointer>

#include "library/libraryfeature.h"
#include "library/treeitemmodel.h"

class LibraryTableModel;
class LibraryView;
class TrackCollection;

// The feature that shows the whole track library in the track table.
// Tracks dropped on it are added to the library.
class TarvoLibraryFeature : public LibraryFeature {
    Q_OBJECT
  public:
    TarvoLibraryFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection);
    ~TarvoLibraryFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    bool dragMoveAccept(QUrl url) override;
    bool dropAccept(QList<QUrl> urls, QObject* pSource) override;
    // Two children: the hidden and the missing tracks.
    QAbstractItemModel* getChildModel() override {
        return &m_childModel;
    }
    // Registers the pages of the hidden and the missing tracks.
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) override;
    bool hasTrackTable() override {
        return true;
    }

    LibraryTableModel* getTableModel() const {
        return m_pLibraryTableModel;
    }
    // The two further pages of the feature (hidden and missing tracks);
    // none is registered by default.
    void setFurtherPages(LibraryView* pFirst, LibraryView* pSecond);

    static const QString kHiddenViewName;
    static const QString kMissingViewName;

  public slots:
    void activate() override;
    // Shows the page of the child.
    void activateChild(const QModelIndex& index) override;
    void refreshLibraryModels();
    // As refreshLibraryModels, with a large main table selected on a
    // worker.
    void refreshLibraryModelsInBackground();

  private:
    TrackCollection* const m_pTrackCollection;
    LibraryTableModel* m_pLibraryTableModel;
    LibraryView* m_pFirstPage = nullptr;
    LibraryView* m_pSecondPage = nullptr;
    TreeItemModel m_childModel;
    QIcon m_icon;
};
