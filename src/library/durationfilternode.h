#pragma once

#include "library/numericfilternode.h"

// A numeric filter in seconds whose numbers may be written as minutes and
// seconds: "90", "1:30", "1m30s", "2m", "2:".
class DurationFilterNode : public NumericFilterNode {
  public:
    DurationFilterNode(const QStringList& columns, const QString& argument);

    double parse(const QString& text, bool* ok) const override;
};
