/*
 * Stores the group name and leaves lifetime to the QObject parent.
 */
#include "mixer/baseplayer.h"

BasePlayer::BasePlayer(QObject* pParent, const QString& group)
        : QObject(pParent),
          m_group(group) {
}
