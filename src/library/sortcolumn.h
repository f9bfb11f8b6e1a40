#pragma once

#include <Qt>

// One column of a table model's sort, most recent first in its list.
struct SortColumn {
    SortColumn(int column, Qt::SortOrder order)
            : m_column(column),
              m_order(order) {
    }

    int m_column;
    Qt::SortOrder m_order;
};
