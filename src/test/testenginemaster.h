#pragma once

#include "control/controlobject.h"
#include "engine/enginemaster.h"

// The master mixer of the engine tests: every output is processed without
// sound devices.
class TestEngineMaster : public EngineMaster {
  public:
    TestEngineMaster(UserSettingsPointer pConfig,
            const QString& group,
            EffectsManager* pEffectsManager,
            ChannelHandleFactory* pChannelHandleFactory,
            bool bEnableSidechain)
            : EngineMaster(pConfig, group, pEffectsManager, pChannelHandleFactory, bEnableSidechain) {
        m_pMasterEnabled->setAndConfirm(1.0);
        m_pHeadphoneEnabled->setAndConfirm(1.0);
        m_pBoothEnabled->setAndConfirm(1.0);
    }
};
