/*
 * Computes a deck's speed deviation from three controls and shows it with an explicit sign. A
 * change of any of the three calls setValue, which reads them all again.
 */
#include "widget/wnumberrate.h"

#include <cmath>

#include "control/controlproxy.h"

namespace {

// Without a deck the control is missing; that is no fault, so no warning.
ControlProxy* quietProxy(const QString& group, const QString& item, QObject* pParent) {
    auto* pProxy = new ControlProxy(pParent);
    pProxy->initialize(ConfigKey(group, item), false);
    return pProxy;
}

} // namespace

WNumberRate::WNumberRate(const QString& group, QWidget* pParent)
        : WNumber(pParent),
          m_pRate(quietProxy(group, QStringLiteral("rate"), this)),
          m_pRateRange(quietProxy(group, QStringLiteral("rateRange"), this)),
          m_pRateDir(quietProxy(group, QStringLiteral("rate_dir"), this)) {
    for (ControlProxy* pProxy : {m_pRate, m_pRateRange, m_pRateDir}) {
        pProxy->connectValueChanged(this, &WNumberRate::setValue);
    }
    setValue(0.0);
}

void WNumberRate::setValue(double value) {
    Q_UNUSED(value);
    // A rate of 0.5 with a range of 0.08 and a direction of -1 gives -0.04, shown as "-4.00" with
    // two decimals.
    const double rate = m_pRate->get() * m_pRateRange->get() * m_pRateDir->get();
    // The threshold keeps a tiny rounding residue below zero from showing a minus. The magnitude
    // is formatted on its own, so the sign appears once.
    const QString sign = rate < -1e-08 ? QStringLiteral("-") : QStringLiteral("+");
    setText(QString(m_skinText + sign + QStringLiteral("%1"))
                    .arg(numberText(std::fabs(rate) * 100.0)));
}
