#pragma once

#include <QString>

#include "proto/headers.pb.h"

class QHeaderView;

// The saved column layout of a track table header: which columns are
// shown, their widths and order, and the sort. Kept as the Base64 text of
// the serialised message. GUI thread.
class HeaderViewState {
  public:
    explicit HeaderViewState(const tarvo::library::HeaderViewState& state);
    // Parses stored text; text that does not parse gives an empty state.
    explicit HeaderViewState(const QString& serialized);
    // Captures the current layout of a header, in visual order.
    explicit HeaderViewState(const QHeaderView& headers);

    // At least one column would be visible.
    bool healthy() const;
    QString saveState() const;
    // Applies the layout to a header whose model gives column names.
    // Columns are followed by name when the model's order has changed;
    // sections that no stored column reaches stay hidden. False, with the
    // header left as it was, when the layout would show none of them.
    bool restoreState(QHeaderView* pHeaders) const;

  private:
    tarvo::library::HeaderViewState m_view_state;
};
