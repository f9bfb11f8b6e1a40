#pragma once

#include <QSharedPointer>

class Effect;
class EffectButtonParameterSlot;
class EffectChain;
class EffectChainSlot;
class EffectParameterSlot;
class EffectParameterSlotBase;
class EffectRack;
class EffectSlot;
class EqualizerRack;
class OutputEffectRack;
class QuickEffectRack;
class StandardEffectRack;

typedef QSharedPointer<Effect> EffectPointer;
typedef QSharedPointer<EffectChain> EffectChainPointer;
typedef QSharedPointer<EffectChainSlot> EffectChainSlotPointer;
typedef QSharedPointer<EffectSlot> EffectSlotPointer;
typedef QSharedPointer<EffectParameterSlot> EffectParameterSlotPointer;
typedef QSharedPointer<EffectParameterSlotBase> EffectParameterSlotBasePointer;
typedef QSharedPointer<EffectButtonParameterSlot> EffectButtonParameterSlotPointer;
typedef QSharedPointer<EffectRack> EffectRackPointer;
typedef QSharedPointer<StandardEffectRack> StandardEffectRackPointer;
typedef QSharedPointer<EqualizerRack> EqualizerRackPointer;
typedef QSharedPointer<QuickEffectRack> QuickEffectRackPointer;
typedef QSharedPointer<OutputEffectRack> OutputEffectRackPointer;

// The elements and values of the saved effects file.
namespace EffectXml {
const char kRoot[] = "TarvoEffects";
const char kSchemaVersion[] = "SchemaVersion";
const char kRack[] = "Rack";
const char kRackGroup[] = "Group";
const char kChainsRoot[] = "Chains";
const char kChain[] = "EffectChain";
const char kChainId[] = "Id";
const char kChainName[] = "Name";
const char kChainDescription[] = "Description";
const char kChainMixMode[] = "MixMode";
const char kChainSuperParameter[] = "SuperParameterValue";
const char kEffectsRoot[] = "Effects";
const char kEffect[] = "Effect";
const char kEffectMetaParameter[] = "MetaParameterValue";
const char kEffectId[] = "Id";
const char kEffectVersion[] = "Version";
const char kParametersRoot[] = "Parameters";
const char kParameter[] = "Parameter";
const char kParameterId[] = "Id";
const char kParameterValue[] = "Value";
const char kParameterLinkType[] = "LinkType";
const char kParameterLinkInversion[] = "LinkInversion";
} // namespace EffectXml
