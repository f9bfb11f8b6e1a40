#pragma once

#include <QMetaType>
#include <QSet>
#include <array>

#include "engine/channelhandle.h"

// The ramp state of one effect or chain for one input/output pair. A ramp
// lasts exactly one processed buffer of that pair.
enum class EffectEnableState : int {
    Disabled = 0,
    Enabled = 1,
    Disabling = 2,
    Enabling = 3,
};

// How a chain mixes its last effect's output with its input.
enum class EffectChainMixMode : int {
    DrySlashWet = 0, // input * (1 - mix) + wet * mix
    DryPlusWet = 1,  // input + wet * mix
};
Q_DECLARE_METATYPE(EffectChainMixMode)

class EffectState;

// Effect positions a chain has per-input states for, and so the positions a
// chain may hold at all.
constexpr int kMaxEffectsPerChain = 4;

// Per effect position of a chain, the states of one input by output handle.
typedef ChannelHandleMap<EffectState*> EffectStatesMap;
typedef std::array<EffectStatesMap, kMaxEffectsPerChain> EffectStatesArray;

// Deletes the states the maps hold for those outputs and empties their
// entries (GUI thread).
void deleteEffectStates(EffectStatesArray* pStates, const QSet<ChannelHandleAndGroup>& outputs);
