/*
 * Provides an effect for tests that negates its input, with counters that show when its states and
 * processors are created, loaded and freed. The backend registers the effect with one
 * instantiator, which remembers the processor it made last, so that tests can reach its counts.
 * States are handed to the processor per input channel, and from then on it owns them until they
 * are deleted for that input or the processor goes.
 */
#pragma once

#include <atomic>

#include "effects/effectsbackend.h"
#include "engine/effects/effectprocessor.h"
#include "engine/effects/engineeffect.h"

// A state that counts how many are alive.
class CountedEffectState : public EffectState {
  public:
    CountedEffectState() {
        ++s_alive;
    }
    ~CountedEffectState() override {
        --s_alive;
    }
    static std::atomic<int> s_alive;
};

// An effect that inverts its input, so that dry and wet differ by twice the
// signal. It keeps the states it is given per input and frees them when
// told to (or with itself). Counts how many are alive.
class InvertingProcessor : public EffectProcessor {
  public:
    InvertingProcessor() {
        ++s_alive;
    }
    // Frees the states of inputs that were never disabled. Entries already freed hold null, so
    // nothing is deleted twice.
    ~InvertingProcessor() override {
        for (int i = 0; i < m_states.size(); ++i) {
            freeStates(&m_states.valueAt(i));
        }
        --s_alive;
    }

    void initialize(const QSet<ChannelHandleAndGroup>&,
            EffectsManager*,
            const tarvo::EngineParameters&) override {
    }
    EffectState* createState(const tarvo::EngineParameters&) override {
        return new CountedEffectState();
    }
    bool loadStatesForInputChannel(const ChannelHandle* inputChannel,
            const EffectStatesMap* pStatesMap) override {
        // Engine thread: the table holds every handle without allocating.
        ++m_loads;
        // Copies the map of pointers, so the caller's map still names the same states but no
        // longer owns them. States already held for this input are not freed by the assignment, so
        // a delete has to come between two loads.
        m_states[*inputChannel] = *pStatesMap;
        return true;
    }
    void deleteStatesForInputChannel(const ChannelHandle* inputChannel) override {
        ++m_deletes;
        freeStates(&m_states[*inputChannel]);
    }
    void process(const ChannelHandle&,
            const ChannelHandle&,
            const CSAMPLE* pInput,
            CSAMPLE* pOutput,
            const tarvo::EngineParameters& parameters,
            EffectEnableState,
            const GroupFeatureState&) override {
        // The enable state is ignored and the output is always fully wet, so any ramp a test sees
        // comes from the caller's mixing. For an input of 1.0 this writes -1.0, and an even mix of
        // the two is 0.
        for (SINT i = 0; i < parameters.samplesPerBuffer(); ++i) {
            pOutput[i] = -pInput[i];
        }
    }

    int m_loads = 0;
    int m_deletes = 0;
    static inline std::atomic<int> s_alive{0};

  private:
    static void freeStates(EffectStatesMap* pStates) {
        for (int i = 0; i < pStates->size(); ++i) {
            delete pStates->valueAt(i);
            // The map keeps its entries after a delete, and the null makes a later pass over them
            // harmless.
            pStates->valueAt(i) = nullptr;
        }
    }

    ChannelHandleMap<EffectStatesMap> m_states;
};

class InvertingInstantiator : public EffectInstantiator {
  public:
    EffectProcessor* instantiate(EngineEffect*, EffectManifestPointer) override {
        m_pLast = new InvertingProcessor();
        return m_pLast;
    }
    // Not owned here. It is replaced by each new instance and is valid only while that processor
    // lives.
    InvertingProcessor* m_pLast = nullptr;
};

class InvertingBackend : public EffectsBackend {
  public:
    static constexpr const char* kId = "org.tarvo.test.invert";

    InvertingBackend()
            : EffectsBackend(nullptr, EffectManifest::BackendType::BuiltIn),
              m_pInstantiator(new InvertingInstantiator()) {
        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId(kId);
        pManifest->setName("Invert");
        pManifest->setVersion("1.0");
        EffectManifestParameterPointer pKnob = pManifest->addParameter();
        pKnob->setId("depth");
        pKnob->setControlHint(EffectManifestParameter::ControlHint::KNOB_LINEAR);
        pKnob->setDefault(0.5);
        EffectManifestParameterPointer pButton = pManifest->addParameter();
        pButton->setId("bypass");
        pButton->setControlHint(EffectManifestParameter::ControlHint::TOGGLE_STEPPING);
        registerEffect(kId, pManifest, m_pInstantiator);
    }

    InvertingInstantiator* instantiator() const {
        // The cast holds because the constructor puts nothing but an InvertingInstantiator into
        // this pointer.
        return static_cast<InvertingInstantiator*>(m_pInstantiator.data());
    }

  private:
    EffectInstantiatorPointer m_pInstantiator;
};
