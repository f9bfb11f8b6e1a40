#pragma once

#include "library/querynode.h"

// A comparison ("bpm:>120", "bpm:120") or an inclusive range
// ("bpm:120-130") of numeric columns. An argument that does not parse
// matches nothing: its SQL is the false condition "0".
class NumericFilterNode : public QueryNode {
  public:
    NumericFilterNode(const QStringList& columns, const QString& argument);

    bool match(const TrackPointer& pTrack) const override;
    QString toSql() const override;

    // Only finite numbers parse: an SQL text has no literal for the others.
    virtual double parse(const QString& text, bool* ok) const;

  protected:
    // Leaves the parse to the subclass, which calls init() itself once its
    // own parse() is in place.
    explicit NumericFilterNode(const QStringList& columns);

    void init(QString argument);

  private:
    QStringList m_columns;
    bool m_bOperatorQuery;
    QString m_operator;
    double m_dOperatorArgument;
    bool m_bRangeQuery;
    double m_dRangeLow;
    double m_dRangeHigh;
};
