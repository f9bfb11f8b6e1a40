#pragma once

#include <QByteArray>
#include <QObject>
#include <QScriptable>
#include <QScriptValue>

// The methods of every script ByteArray; each works on the bytes of the
// object it is called on. chop, remove and truncate change that object.
class ByteArrayPrototype : public QObject, public QScriptable {
    Q_OBJECT
  public:
    explicit ByteArrayPrototype(QObject* pParent = nullptr);

  public slots:
    void chop(int n);
    bool equals(const QByteArray& other);
    QByteArray left(int len) const;
    QByteArray mid(int pos, int len) const;
    QByteArray mid(int pos) const;
    QScriptValue remove(int pos, int len);
    QByteArray right(int len) const;
    QByteArray simplified() const;
    QByteArray toBase64() const;
    QByteArray toLower() const;
    QByteArray toUpper() const;
    QByteArray trimmed() const;
    void truncate(int pos);
    QString toLatin1String() const;
    QScriptValue valueOf() const;

  private:
    // The bytes of this object; null when it is no ByteArray.
    QByteArray* thisByteArray() const;
};
