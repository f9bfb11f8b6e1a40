#pragma once

#include <QCoreApplication>

#include "preferences/usersettings.h"
#include "waveform/vsyncthread.h"
#include "waveform/waveformwidgetfactory.h"

// The process's waveform widget factory for one test, on the test's
// settings, with its frame loop stopped so that only the test runs render
// cycles. Its widgets and then the factory go with the scope.
class WaveformFactoryScope {
  public:
    explicit WaveformFactoryScope(UserSettingsPointer pConfig)
            : m_pFactory(WaveformWidgetFactory::createInstance(std::move(pConfig))) {
        m_pFactory->getVSyncThread()->stop();
        QCoreApplication::removePostedEvents(m_pFactory);
    }
    ~WaveformFactoryScope() {
        m_pFactory->destroyWidgets();
        WaveformWidgetFactory::destroy();
    }
    WaveformFactoryScope(const WaveformFactoryScope&) = delete;
    WaveformFactoryScope& operator=(const WaveformFactoryScope&) = delete;

    WaveformWidgetFactory* get() const {
        return m_pFactory;
    }
    WaveformWidgetFactory* operator->() const {
        return m_pFactory;
    }

  private:
    WaveformWidgetFactory* const m_pFactory;
};
