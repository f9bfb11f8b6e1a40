/*
 * Declares the cursor with which QtScript enumerates a ByteArray in either direction.
 */
#pragma once

#include <QScriptClassPropertyIterator>

// Steps over the indices "0" to size - 1 of one ByteArray, never "length".
class ByteArrayClassPropertyIterator : public QScriptClassPropertyIterator {
  public:
    explicit ByteArrayClassPropertyIterator(const QScriptValue& object);

    bool hasNext() const override;
    void next() override;
    bool hasPrevious() const override;
    void previous() override;
    void toFront() override;
    void toBack() override;
    QScriptString name() const override;
    uint id() const override;

  private:
    int size() const;

    int m_index = 0;
    // Index passed by the latest step; -1 until there is one, so name() and id() need a step
    // first.
    int m_last = -1;
};
