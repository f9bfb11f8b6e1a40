#include "widget/headerviewstate.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHeaderView>
#include <QMap>

#include "library/trackmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("HeaderViewState");

QString columnName(const QHeaderView& headers, int logicalIndex) {
    const QAbstractItemModel* pModel = headers.model();
    if (!pModel) {
        return QString();
    }
    return pModel->headerData(logicalIndex, Qt::Horizontal, TrackModel::kHeaderNameRole)
            .toString();
}

} // namespace

HeaderViewState::HeaderViewState(const tarvo::library::HeaderViewState& state)
        : m_view_state(state) {
}

HeaderViewState::HeaderViewState(const QString& serialized) {
    const QByteArray bytes = QByteArray::fromBase64(serialized.toLatin1());
    if (!m_view_state.ParseFromArray(bytes.constData(), bytes.size())) {
        kLogger.warning() << "ERROR: Could not parse m_view_state from QByteArray of size "
                          << bytes.size();
        m_view_state.Clear();
    }
}

HeaderViewState::HeaderViewState(const QHeaderView& headers) {
    for (int vi = 0; vi < headers.count(); ++vi) {
        const int li = headers.logicalIndex(vi);
        tarvo::library::HeaderViewState_HeaderState* pState = m_view_state.add_header_state();
        const bool hidden = headers.isSectionHidden(li);
        pState->set_hidden(hidden);
        pState->set_size(hidden ? 0 : headers.sectionSize(li));
        pState->set_logical_index(li);
        pState->set_visual_index(vi);
        const QString name = columnName(headers, li);
        if (!name.isEmpty()) {
            pState->set_column_name(name.toStdString());
        }
    }
    m_view_state.set_sort_indicator_shown(headers.isSortIndicatorShown());
    if (m_view_state.sort_indicator_shown()) {
        m_view_state.set_sort_indicator_section(headers.sortIndicatorSection());
        m_view_state.set_sort_order(headers.sortIndicatorOrder());
    }
}

bool HeaderViewState::healthy() const {
    for (const auto& state : m_view_state.header_state()) {
        if (!state.hidden()) {
            return true;
        }
    }
    return false;
}

QString HeaderViewState::saveState() const {
    QByteArray bytes(static_cast<int>(m_view_state.ByteSizeLong()), Qt::Uninitialized);
    m_view_state.SerializeToArray(bytes.data(), bytes.size());
    return QString::fromLatin1(bytes.toBase64());
}

void HeaderViewState::restoreState(QHeaderView* pHeaders) {
    const int max_columns = std::min(pHeaders->count(), m_view_state.header_state_size());

    QMap<QString, tarvo::library::HeaderViewState_HeaderState*> map;
    for (int i = 0; i < m_view_state.header_state_size(); ++i) {
        auto* pState = m_view_state.mutable_header_state(i);
        map[QString::fromStdString(pState->column_name())] = pState;
    }

    for (int i = 0; i < pHeaders->count(); ++i) {
        pHeaders->hideSection(i);
        const auto it = map.constFind(columnName(*pHeaders, i));
        if (it != map.constEnd()) {
            it.value()->set_logical_index(i);
        }
    }

    for (int i = 0; i < max_columns; ++i) {
        const auto& state = m_view_state.header_state(i);
        const int li = state.logical_index();
        pHeaders->setSectionHidden(li, state.hidden());
        pHeaders->resizeSection(li, state.size());
        pHeaders->moveSection(pHeaders->visualIndex(li), i);
    }

    if (m_view_state.sort_indicator_shown()) {
        pHeaders->setSortIndicator(m_view_state.sort_indicator_section(),
                static_cast<Qt::SortOrder>(m_view_state.sort_order()));
    }
}
