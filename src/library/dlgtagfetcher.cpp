/*
 * Shows the tag lookup of one track as a set of pages and copies the chosen suggestion into that
 * track. The fetcher's final signals record the outcome in the pending flag, the failure kind and
 * the result list, and refreshPage() alone picks the page and builds the table from these. The
 * number stored in each track row links the table to m_results, with -1 for the track's own tags,
 * and apply() goes by that number. Writing tags emits the track's changed signal, which leads back
 * to refreshPage(), so the table can be rebuilt in the middle of a write.
 */
#include "library/dlgtagfetcher.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QTreeWidgetItem>

#include "track/track.h"

DlgTagFetcher::DlgTagFetcher(QWidget* parent, UserSettingsPointer pConfig)
        : QDialog(parent),
          m_tagFetcher(std::move(pConfig), this) {
    setupUi(this);
    connectControls();
    results->setColumnWidth(0, 50);
    results->setColumnWidth(1, 50);
    results->setColumnWidth(2, 160);
    results->setColumnWidth(3, 160);
    results->setColumnWidth(4, 160);
}

void DlgTagFetcher::connectControls() {
    connect(btnApply, &QPushButton::clicked, this, &DlgTagFetcher::apply);
    connect(btnQuit, &QPushButton::clicked, this, &DlgTagFetcher::quit);
    connect(btnPrev, &QPushButton::clicked, this, &DlgTagFetcher::previous);
    connect(btnNext, &QPushButton::clicked, this, &DlgTagFetcher::next);
    connect(results, &QTreeWidget::currentItemChanged, this, &DlgTagFetcher::resultSelected);
    connect(&m_tagFetcher, &TagFetcher::resultAvailable, this, &DlgTagFetcher::fetchTagFinished);
    connect(&m_tagFetcher, &TagFetcher::fetchProgress, this, &DlgTagFetcher::fetchTagProgress);
    connect(&m_tagFetcher, &TagFetcher::networkError, this, &DlgTagFetcher::slotNetworkError);
    connect(&m_tagFetcher, &TagFetcher::clientKeyMissing, this,
            &DlgTagFetcher::slotClientKeyMissing);
}

void DlgTagFetcher::loadTrack(TrackPointer track) {
    if (!track) {
        return;
    }
    results->clear();
    // Without this, changes to the former track would still redraw the page, and loading the same
    // track twice would connect it twice.
    if (m_track) {
        disconnect(m_track.get(), &Track::changed, this, &DlgTagFetcher::updateTrackMetadata);
    }
    m_track = track;
    // The state is reset before startFetch(), so an outcome reported from within that call would
    // be kept and not overwritten. The selection is reset after the table is cleared, since
    // clearing can change the current row.
    m_pending = true;
    m_selectedResult = -1;
    m_results.clear();
    m_networkFailure = NetworkFailure::NONE;
    m_tagFetcher.startFetch(m_track);
    connect(m_track.get(), &Track::changed, this, &DlgTagFetcher::updateTrackMetadata);
    refreshPage();
}

void DlgTagFetcher::updateTrackMetadata(Track*) {
    refreshPage();
}

void DlgTagFetcher::fetchTagProgress(QString message) {
    loadingStatus->setText(tr("Status: %1").arg(message));
}

void DlgTagFetcher::fetchTagFinished(TrackPointer track, QList<TrackPointer> tracks) {
    // An answer for a track loaded before is stale.
    if (!track || !m_track || track->getLocation() != m_track->getLocation()) {
        return;
    }
    m_pending = false;
    m_results = tracks;
    refreshPage();
}

void DlgTagFetcher::slotNetworkError(int status, QString app) {
    m_pending = false;
    // Status 0 stands for no HTTP answer; 503, say, gives HTTP_STATUS. The texts of both pages are
    // set in either case, and refreshPage() shows the page that fits.
    m_networkFailure = status == 0 ? NetworkFailure::UNKNOWN : NetworkFailure::HTTP_STATUS;
    httpStatus->setText(tr("HTTP Status: %1").arg(status));
    cantConnectMessage->setText(tr("Tarvo can't connect to %1 for an unknown reason.").arg(app));
    cantConnectHttp->setText(tr("Tarvo can't connect to %1.").arg(app));
    refreshPage();
}

void DlgTagFetcher::slotClientKeyMissing(QString app) {
    m_pending = false;
    m_networkFailure = NetworkFailure::NO_CLIENT_KEY;
    // This failure shares its page and label with UNKNOWN, so the label's text is replaced here.
    cantConnectMessage->setText(
            tr("Tarvo has no client key for %1, so nothing was sent.\n"
               "Set one as AcoustIdClientKey in the [TagFetcher] group of the settings.")
                    .arg(app));
    refreshPage();
}

void DlgTagFetcher::refreshPage() {
    // Apply works only on the results page: the early returns below leave it disabled.
    btnApply->setEnabled(false);
    if (m_pending) {
        stack->setCurrentWidget(loading_page);
        return;
    }
    // A failure outranks any results and holds until loadTrack() resets it or another failure
    // replaces it.
    switch (m_networkFailure) {
    case NetworkFailure::HTTP_STATUS:
        stack->setCurrentWidget(networkError_page);
        return;
    case NetworkFailure::UNKNOWN:
    case NetworkFailure::NO_CLIENT_KEY:
        stack->setCurrentWidget(generalnetworkError_page);
        return;
    case NetworkFailure::NONE:
        break;
    }
    // The lookup ended without a failure but brought no suggestion.
    if (m_results.isEmpty()) {
        stack->setCurrentWidget(error_page);
        return;
    }
    btnApply->setEnabled(true);
    stack->setCurrentWidget(results_page);

    // Rebuilding moves the current row; the selection is restored below.
    const int selectedResult = m_selectedResult;
    results->clear();
    addHeaderRow(tr("Original tags"));
    addTrackRow(m_track, -1);
    addHeaderRow(tr("Suggested tags"));
    for (int i = 0; i < m_results.size(); ++i) {
        addTrackRow(m_results.at(i), i);
    }
    // Header rows carry no number and are passed over. While nothing has been chosen the number is
    // -1, so the row of the track's own tags becomes current.
    for (int i = 0; i < results->topLevelItemCount(); ++i) {
        QTreeWidgetItem* pItem = results->topLevelItem(i);
        const QVariant value = pItem->data(0, Qt::UserRole);
        if (value.isValid() && value.toInt() == selectedResult) {
            results->setCurrentItem(pItem);
            break;
        }
    }
    // Clearing and filling the table can run resultSelected() and change the member, so the saved
    // number is put back last.
    m_selectedResult = selectedResult;
}

void DlgTagFetcher::addHeaderRow(const QString& text) {
    auto* pItem = new QTreeWidgetItem(results);
    // Spanning takes effect only for an item that is already in a tree; passing the tree to the
    // constructor sees to that.
    pItem->setFirstColumnSpanned(true);
    pItem->setText(0, text);
    pItem->setFlags(Qt::NoItemFlags);
    pItem->setForeground(0, QBrush(palette().color(QPalette::Disabled, QPalette::Text)));
    QFont headerFont = font();
    headerFont.setWeight(75);
    pItem->setFont(0, headerFont);
}

void DlgTagFetcher::addTrackRow(const TrackPointer& pTrack, int index) {
    auto* pItem = new QTreeWidgetItem(results,
            QStringList{pTrack->getTrackNumber(), pTrack->getYear(), pTrack->getTitle(),
                    pTrack->getArtist(), pTrack->getAlbum()});
    // The row's link back to m_results, which resultSelected() reads; the table's row numbers
    // would not do, as they also count the headers.
    pItem->setData(0, Qt::UserRole, index);
    pItem->setData(0, Qt::TextAlignmentRole, static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
}

void DlgTagFetcher::resultSelected() {
    const QTreeWidgetItem* pItem = results->currentItem();
    if (!pItem) {
        return;
    }
    const QVariant value = pItem->data(0, Qt::UserRole);
    if (value.isValid()) {
        m_selectedResult = value.toInt();
    }
}

void DlgTagFetcher::apply() {
    // The track's own tags have the number -1, so applying with that row selected changes nothing.
    if (!m_track || m_selectedResult < 0 || m_selectedResult >= m_results.size()) {
        return;
    }
    // A copy: each setter below redraws the page.
    const TrackPointer pSuggestion = m_results.at(m_selectedResult);
    const TrackPointer pTrack = m_track;
    const QString album = pSuggestion->getAlbum();
    const QString artist = pSuggestion->getArtist();
    const QString title = pSuggestion->getTitle();
    const QString year = pSuggestion->getYear();
    const QString trackNumber = pSuggestion->getTrackNumber();
    // An empty suggestion leaves the track's own value alone, and for year and track number "0"
    // counts as empty too. A suggestion with a title and the year "0" changes the title and keeps
    // the year.
    if (!album.isEmpty()) {
        pTrack->setAlbum(album);
    }
    if (!artist.isEmpty()) {
        pTrack->setArtist(artist);
    }
    if (!title.isEmpty()) {
        pTrack->setTitle(title);
    }
    if (!year.isEmpty() && year != QStringLiteral("0")) {
        pTrack->setYear(year);
    }
    if (!trackNumber.isEmpty() && trackNumber != QStringLiteral("0")) {
        pTrack->setTrackNumber(trackNumber);
    }
}

void DlgTagFetcher::quit() {
    m_tagFetcher.cancel();
    accept();
}
