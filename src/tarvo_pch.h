// Precompiled header shared by every library: only stable Qt and
// standard headers, never project headers.
#pragma once
#ifdef __cplusplus
#include <QtGlobal>
#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#endif
