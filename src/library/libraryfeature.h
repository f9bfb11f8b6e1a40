#pragma once

#include <QFileDialog>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class KeyboardEventFilter;
class QAbstractItemModel;
class WLibrary;

// One entry of the library sidebar: the whole library, playlists, crates
// and the others. A feature may have a tree of children (its child model)
// and shows its tracks or its own pages in the library pane. GUI thread.
class LibraryFeature : public QObject {
    Q_OBJECT
  public:
    LibraryFeature(QObject* pParent, UserSettingsPointer pConfig);
    ~LibraryFeature() override = default;

    // The sidebar's text and icon of the feature row.
    virtual QVariant title() = 0;
    virtual QIcon getIcon() = 0;

    virtual bool dragMoveAccept(QUrl url) {
        Q_UNUSED(url);
        return false;
    }
    virtual bool dragMoveAcceptChild(const QModelIndex& index, QUrl url) {
        Q_UNUSED(index);
        Q_UNUSED(url);
        return false;
    }
    virtual bool dropAccept(QList<QUrl> urls, QObject* pSource) {
        Q_UNUSED(urls);
        Q_UNUSED(pSource);
        return false;
    }
    virtual bool dropAcceptChild(const QModelIndex& index, QList<QUrl> urls, QObject* pSource) {
        Q_UNUSED(index);
        Q_UNUSED(urls);
        Q_UNUSED(pSource);
        return false;
    }
    // Registers the feature's own pages in a library pane.
    virtual void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
        Q_UNUSED(pLibraryWidget);
        Q_UNUSED(pKeyboard);
    }
    // Null when the feature has no children.
    virtual QAbstractItemModel* getChildModel() = 0;
    virtual bool hasTrackTable() {
        return false;
    }

  public slots:
    virtual void activate() = 0;
    virtual void activateChild(const QModelIndex& index) {
        Q_UNUSED(index);
    }
    virtual void onRightClick(const QPoint& globalPos) {
        Q_UNUSED(globalPos);
    }
    virtual void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) {
        Q_UNUSED(globalPos);
        Q_UNUSED(index);
    }
    virtual void onLazyChildExpandation(const QModelIndex& index) {
        Q_UNUSED(index);
    }

  signals:
    void showTrackModel(QAbstractItemModel* model);
    void switchToView(const QString& view);
    void loadTrack(TrackPointer pTrack);
    void loadTrackToPlayer(TrackPointer pTrack, QString group, bool play = false);
    void restoreSearch(const QString&);
    void disableSearch();
    void featureIsLoading(LibraryFeature*, bool selectFeature);
    void featureLoadingFinished(LibraryFeature* s);
    void featureSelect(LibraryFeature* pFeature, const QModelIndex& index = QModelIndex());
    void enableCoverArtDisplay(bool);
    void trackSelected(TrackPointer pTrack);

  protected:
    // The shared playlist-file chooser: starts in the last import/export
    // folder; empty when cancelled. The folder is not written here.
    QStringList choosePlaylistFiles(QFileDialog::FileMode mode);

    UserSettingsPointer m_pConfig;
};
