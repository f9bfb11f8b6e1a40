/*
 * Converts the column layout of a table header to a protobuf message and its Base64 text, and
 * back. Capturing walks the header in visual order, so the position of a state in the message is
 * its place on screen, and restoreState relies on this when it moves sections. Restoring first
 * works out which section each state belongs to and whether one would be visible, and only then
 * changes the header.
 */
#include "widget/headerviewstate.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHeaderView>
#include <QMap>
#include <QVector>
#include <algorithm>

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
        // A failed parse can leave the fields read before the error, so they are cleared to give a
        // truly empty state.
        m_view_state.Clear();
    }
}

HeaderViewState::HeaderViewState(const QHeaderView& headers) {
    for (int vi = 0; vi < headers.count(); ++vi) {
        // vi is the place on screen and li the model's column; they differ once the user has moved
        // a column.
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
    // Section and order are stored only with a visible indicator, and restoreState uses them only
    // in that case.
    if (m_view_state.sort_indicator_shown()) {
        m_view_state.set_sort_indicator_section(headers.sortIndicatorSection());
        m_view_state.set_sort_order(headers.sortIndicatorOrder());
    }
}

bool HeaderViewState::healthy() const {
    // A state without columns, such as one from text that did not parse, is not healthy.
    for (const auto& state : m_view_state.header_state()) {
        if (!state.hidden()) {
            return true;
        }
    }
    return false;
}

QString HeaderViewState::saveState() const {
    // Sized to the message beforehand; the bytes need no initial value because serialising
    // overwrites them.
    QByteArray bytes(static_cast<int>(m_view_state.ByteSizeLong()), Qt::Uninitialized);
    m_view_state.SerializeToArray(bytes.data(), bytes.size());
    return QString::fromLatin1(bytes.toBase64());
}

bool HeaderViewState::restoreState(QHeaderView* pHeaders) const {
    const int count = pHeaders->count();
    // With 12 stored states and 10 sections only the first 10 states are applied.
    const int max_columns = std::min(count, m_view_state.header_state_size());

    // The stored logical indices, moved to the section of the same name
    // when the model has one (a later state of a name replaces an earlier).
    QVector<int> logicalIndices(max_columns);
    QMap<QString, int> stateByName;
    for (int j = 0; j < m_view_state.header_state_size(); ++j) {
        const auto& state = m_view_state.header_state(j);
        // The loop also visits states past max_columns to collect their names, but those have no
        // place in logicalIndices.
        if (j < max_columns) {
            logicalIndices[j] = state.logical_index();
        }
        stateByName[QString::fromStdString(state.column_name())] = j;
    }
    // If state 0 is "artist" with logical index 3 and the model now has "artist" at section 5,
    // logicalIndices[0] becomes 5. A state without a match keeps its stored index.
    for (int i = 0; i < count; ++i) {
        const int j = stateByName.value(columnName(*pHeaders, i), -1);
        if (j >= 0 && j < max_columns) {
            logicalIndices[j] = i;
        }
    }

    // Stored text may be damaged: indices outside the header are skipped,
    // and a layout that would leave no section visible is not applied.
    const auto inRange = [count](int li) {
        return li >= 0 && li < count;
    };
    // Starts as all hidden, so a section that no state reaches counts as hidden, just as it will
    // be after the loops below.
    QVector<bool> hidden(count, true);
    for (int j = 0; j < max_columns; ++j) {
        if (inRange(logicalIndices[j])) {
            hidden[logicalIndices[j]] = m_view_state.header_state(j).hidden();
        }
    }
    if (!hidden.contains(false)) {
        kLogger.debug() << "Stored header state shows no column; not applied";
        return false;
    }

    // Everything is hidden first, and the next loop shows only what a state asks for.
    for (int i = 0; i < count; ++i) {
        pHeaders->hideSection(i);
    }
    for (int j = 0; j < max_columns; ++j) {
        const int li = logicalIndices[j];
        if (!inRange(li)) {
            continue;
        }
        const auto& state = m_view_state.header_state(j);
        pHeaders->setSectionHidden(li, state.hidden());
        // Damaged text can hold a negative width, which is raised to 0.
        pHeaders->resizeSection(li, std::max(0, state.size()));
        // moveSection() takes visual positions, and each move shifts other sections, so the
        // current one is looked up every time. From A B C, moving C to 0 leaves A at 1 and B at 2.
        pHeaders->moveSection(pHeaders->visualIndex(li), j);
    }

    const int section = m_view_state.sort_indicator_section();
    const int order = m_view_state.sort_order();
    // The order is checked before the cast to the enum; -1 is let through as the value for no
    // section.
    if (m_view_state.sort_indicator_shown() && section >= -1 && section < count &&
            (order == Qt::AscendingOrder || order == Qt::DescendingOrder)) {
        pHeaders->setSortIndicator(section, static_cast<Qt::SortOrder>(order));
    }
    return true;
}
