/*
 * Frees effect states per output; effectprocessor.h supplies the full EffectState type, so that
 * delete runs the derived destructor.
 */
#include "engine/effects/effectsdefs.h"

#include "engine/effects/effectprocessor.h"

void deleteEffectStates(EffectStatesArray* pStates, const QSet<ChannelHandleAndGroup>& outputs) {
    for (EffectStatesMap& map : *pStates) {
        for (const ChannelHandleAndGroup& output : outputs) {
            // A reference into the map, so a repeated call finds null, which delete ignores.
            EffectState*& pState = map[output.handle()];
            delete pState;
            pState = nullptr;
        }
    }
}
