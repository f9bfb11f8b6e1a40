#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QVariant>

#include "library/autodjcratesdao.h"
#include "library/crate/crate.h"
#include "library/libraryfeature.h"
#include "library/treeitemmodel.h"

class AutoDJProcessor;
class DlgAutoDJ;
class PlayerManagerInterface;
class QAction;
class TrackCollection;

// The sidebar entry of Auto DJ: owns the processor, shows the crates that
// serve as its track sources as children, and adds random tracks to the
// queue on request. GUI thread.
class AutoDJFeature : public LibraryFeature {
    Q_OBJECT
  public:
    static const QString kViewName;

    AutoDJFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            PlayerManagerInterface* pPlayerManager,
            TrackCollection* pTrackCollection);
    ~AutoDJFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    QAbstractItemModel* getChildModel() override {
        return &m_childModel;
    }
    bool hasTrackTable() override {
        return true;
    }
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) override;

    AutoDJProcessor* processor() const {
        return m_pAutoDJProcessor;
    }
    // Null until a library pane was bound.
    DlgAutoDJ* autoDJView() const;
    int autoDJPlaylistId() const {
        return m_iAutoDJPlaylistId;
    }
    // The source crates in the order of their sidebar rows.
    const QList<Crate>& sourceCrates() const {
        return m_crateList;
    }

  public slots:
    void activate() override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;
    void slotAddCrateToAutoDj(int iCrateId);
    void slotRemoveCrateFromAutoDj();
    void slotCrateChanged(CrateId crateId);
    void slotAddRandomTrack();
    void slotRandomQueue(int numTracksToAdd);

  private:
    // The item under which the source crates appear.
    QModelIndex cratesIndex() const {
        return m_childModel.index(0, 0);
    }
    int rowOfCrate(CrateId crateId) const;

    TrackCollection* const m_pTrackCollection;
    int m_iAutoDJPlaylistId;
    AutoDJProcessor* m_pAutoDJProcessor;
    QPointer<DlgAutoDJ> m_pAutoDJView;
    QList<Crate> m_crateList;
    AutoDJCratesDAO m_autoDjCratesDao;
    TreeItemModel m_childModel;
    QAction* m_pRemoveCrateFromAutoDjAction;
    QIcon m_icon;
};
