/*
 * Tests the engine end of the effects message pipe without the GUI-side manager. Each test fills
 * request objects, writes pointers to them with send(), runs one engine callback with callback()
 * and compares the answers and the chain's state with what it expects. Audio runs only when
 * processBuffer() is called, so a test decides when an enable or disable ramp moves on. The
 * fixture owns the requests, the rack, the chain and the effect, because the pipe carries only
 * addresses. buildChainWithEffect() has to come before any request that names the chain or the
 * effect.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/effects/effectmanifest.h"
#include "engine/effects/engineeffect.h"
#include "engine/effects/engineeffectchain.h"
#include "engine/effects/engineeffectrack.h"
#include "engine/effects/engineeffectsmanager.h"
#include "engine/effects/message.h"
#include "test/unit/effectstesthelpers.h"

namespace {

constexpr int kSamples = 64;

// Drives the engine end by hand: the test thread writes requests on the
// GUI end and plays the engine callback.
class EffectsPipeTest : public testing::Test {
  protected:
    // The pipe comes as two raw ends. The test owns the first and writes requests there, and the
    // second is handed to the engine manager, which answers on it.
    EffectsPipeTest() {
        auto pipes = EffectsTwoWayPipe::makeTwoWayMessagePipe(64, 64, false, false);
        m_pGuiEnd.reset(pipes.first);
        m_pEngine.reset(new EngineEffectsManager(pipes.second));
        m_input = ChannelHandleAndGroup(m_factory.getOrCreateHandle("[Channel1]"), "[Channel1]");
        m_output = ChannelHandleAndGroup(m_factory.getOrCreateHandle("[Master]"), "[Master]");
        m_inputs.insert(m_input);
        m_outputs.insert(m_output);
    }

    // The engine goes first, so that it never holds addresses of deleted objects. Tests that build
    // no chain leave the three pointers null, and deleting null does nothing.
    ~EffectsPipeTest() override {
        m_pEngine.reset();
        delete m_pEffect;
        delete m_pChain;
        delete m_pRack;
    }

    // The request stays owned by the fixture until the test ends. Growth of the vector moves the
    // owning pointers and not the requests, so an address already written to the pipe stays valid.
    EffectsRequest* request(EffectsRequest::MessageType type) {
        m_requests.emplace_back(new EffectsRequest());
        EffectsRequest* pRequest = m_requests.back().get();
        pRequest->type = type;
        return pRequest;
    }

    // Ids count up from 0 in the order of sending, not of creation. Only the pointer is written,
    // so all fields must be filled in before this call. A failed ASSERT leaves just this method,
    // and the test itself goes on.
    void send(EffectsRequest* pRequest) {
        pRequest->request_id = m_nextId++;
        ASSERT_EQ(1, m_pGuiEnd->writeMessages(&pRequest, 1));
    }

    // Reads until the pipe is empty, so the answers returned by one call never mix with those of
    // the next. A request whose answer the engine holds back is simply absent here and turns up in
    // the result of a later call.
    std::vector<EffectsResponse> callback() {
        m_pEngine->onCallbackStart();
        std::vector<EffectsResponse> responses;
        EffectsResponse response;
        while (m_pGuiEnd->readMessages(&response, 1) == 1) {
            responses.push_back(response);
        }
        return responses;
    }

    // A rack with a chain that holds the inverting effect at position 0.
    void buildChainWithEffect() {
        m_pRack = new EngineEffectRack(0);
        m_pChain = new EngineEffectChain("chain", m_inputs, m_outputs);
        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId("invert");
        m_pEffect = new EngineEffect(pManifest, m_inputs, m_inputs, m_outputs, nullptr,
                EffectInstantiatorPointer(new InvertingInstantiator()));
        // The three additions share one callback and depend on their order: the chain names the
        // rack as its target and the effect names the chain, and a target the engine does not know
        // yet is refused.
        EffectsRequest* pAddRack = request(EffectsRequest::ADD_EFFECT_RACK);
        pAddRack->AddEffectRack.pRack = m_pRack;
        pAddRack->AddEffectRack.signalProcessingStage = 1;
        send(pAddRack);
        EffectsRequest* pAddChain = request(EffectsRequest::ADD_CHAIN_TO_RACK);
        pAddChain->pTargetRack = m_pRack;
        pAddChain->AddChainToRack.pChain = m_pChain;
        pAddChain->AddChainToRack.iIndex = 0;
        send(pAddChain);
        EffectsRequest* pAddEffect = request(EffectsRequest::ADD_EFFECT_TO_CHAIN);
        pAddEffect->pTargetChain = m_pChain;
        pAddEffect->AddEffectToChain.pEffect = m_pEffect;
        pAddEffect->AddEffectToChain.iIndex = 0;
        send(pAddEffect);
        for (const EffectsResponse& response : callback()) {
            EXPECT_TRUE(response.success);
        }
    }

    // The request keeps the addresses of pStates and m_inputHandle, so both must be valid and
    // filled when the engine runs. The one state belongs to position 0 and the output channel.
    // After a successful enable the processor owns it; after a refusal the caller still does.
    EffectsRequest* enableRequest(EffectStatesArray* pStates) {
        EffectsRequest* pEnable = request(EffectsRequest::ENABLE_CHAIN_FOR_INPUT);
        pEnable->pTargetChain = m_pChain;
        pEnable->EnableInputChannelForChain.pEffectStatesMapArray = pStates;
        pEnable->EnableInputChannelForChain.pChannelHandle = &m_inputHandle;
        (*pStates)[0][m_output.handle()] = new CountedEffectState();
        return pEnable;
    }

    // The output is dropped, since the call serves to move the chain's enable state on: one buffer
    // completes the ramp in after an enable, or the ramp out after a disable.
    void processBuffer() {
        CSAMPLE buffer[kSamples];
        std::fill(buffer, buffer + kSamples, 1.0f);
        m_pEngine->processPostFaderInPlace(m_input.handle(), m_output.handle(), buffer,
                kSamples, 44100, GroupFeatureState());
    }

    ChannelHandleFactory m_factory;
    ChannelHandleAndGroup m_input{ChannelHandle(), QString()};
    ChannelHandleAndGroup m_output{ChannelHandle(), QString()};
    // Requests carry the address of this member, so it must outlive them. It starts as a default
    // handle, and a test sets it to the input's handle before it enables or disables the chain.
    ChannelHandle m_inputHandle;
    QSet<ChannelHandleAndGroup> m_inputs;
    QSet<ChannelHandleAndGroup> m_outputs;
    std::unique_ptr<EffectsRequestPipe> m_pGuiEnd;
    std::unique_ptr<EngineEffectsManager> m_pEngine;
    std::vector<std::unique_ptr<EffectsRequest>> m_requests;
    qint64 m_nextId = 0;
    EngineEffectRack* m_pRack = nullptr;
    EngineEffectChain* m_pChain = nullptr;
    EngineEffect* m_pEffect = nullptr;
};

TEST_F(EffectsPipeTest, AnswersEveryRequestInOrderWithItsStatus) {
    // The rack lives on the stack. The successful removal in the table takes it out of the engine
    // before it goes out of scope, which happens earlier than the fixture's teardown.
    EngineEffectRack rack(0);
    // The address of an int serves as a target the engine was never given. It must be refused by
    // comparing addresses, as it cannot be read as a chain or an effect.
    int unknown = 0;
    struct Case {
        EffectsRequest::MessageType type;
        void* pTarget;
        bool success;
        EffectsResponse::StatusCode status;
    };
    // The order of the rows matters, since each rack request depends on what the ones before it
    // left in the engine. A repeated add or remove fails with NO_STATUS, so the status alone does
    // not reveal a refusal and both fields are compared.
    const Case cases[] = {
            {static_cast<EffectsRequest::MessageType>(12), nullptr, false,
                    EffectsResponse::UNHANDLED_TYPE},
            {EffectsRequest::ADD_CHAIN_TO_RACK, nullptr, false, EffectsResponse::NO_SUCH_RACK},
            {EffectsRequest::SET_CHAIN_PARAMETERS, &unknown, false, EffectsResponse::NO_SUCH_CHAIN},
            {EffectsRequest::SET_EFFECT_PARAMETERS, &unknown, false,
                    EffectsResponse::NO_SUCH_EFFECT},
            {EffectsRequest::ADD_EFFECT_RACK, nullptr, true, EffectsResponse::NO_STATUS},
            // The same rack again is refused.
            {EffectsRequest::ADD_EFFECT_RACK, nullptr, false, EffectsResponse::NO_STATUS},
            {EffectsRequest::REMOVE_EFFECT_RACK, nullptr, true, EffectsResponse::NO_STATUS},
            {EffectsRequest::REMOVE_EFFECT_RACK, nullptr, false, EffectsResponse::NO_STATUS},
    };
    for (const Case& c : cases) {
        EffectsRequest* pRequest = request(c.type);
        pRequest->pTargetChain = static_cast<EngineEffectChain*>(c.pTarget);
        // The rack is filled in for every row. The remove rows rely on it too, as no other field
        // names the rack.
        pRequest->AddEffectRack.pRack = &rack;
        pRequest->AddEffectRack.signalProcessingStage = 1;
        send(pRequest);
    }
    const std::vector<EffectsResponse> responses = callback();
    // Stops the test on a missing or surplus answer, so that the loop below cannot index past the
    // table.
    ASSERT_EQ(std::size(cases), responses.size());
    for (std::size_t i = 0; i < responses.size(); ++i) {
        SCOPED_TRACE(i);
        // Each test gets a new fixture whose ids start at 0, so the id of an answer equals its
        // row.
        EXPECT_EQ(static_cast<qint64>(i), responses[i].request_id);
        EXPECT_EQ(cases[i].success, responses[i].success);
        EXPECT_EQ(cases[i].status, responses[i].status);
    }
}

// All four requests are handled in one callback, so a removal has to take effect for the requests
// right behind it. The chain and the effect are still alive in the fixture; they are refused
// because the engine no longer lists them.
TEST_F(EffectsPipeTest, RemovedChainGetsNoFurtherRequests) {
    buildChainWithEffect();
    EffectsRequest* pRemoveEffect = request(EffectsRequest::REMOVE_EFFECT_FROM_CHAIN);
    pRemoveEffect->pTargetChain = m_pChain;
    pRemoveEffect->RemoveEffectFromChain.pEffect = m_pEffect;
    pRemoveEffect->RemoveEffectFromChain.iIndex = 0;
    send(pRemoveEffect);
    EffectsRequest* pRemoveChain = request(EffectsRequest::REMOVE_CHAIN_FROM_RACK);
    pRemoveChain->pTargetRack = m_pRack;
    pRemoveChain->RemoveChainFromRack.pChain = m_pChain;
    pRemoveChain->RemoveChainFromRack.iIndex = 0;
    send(pRemoveChain);
    EffectsRequest* pParameters = request(EffectsRequest::SET_CHAIN_PARAMETERS);
    pParameters->pTargetChain = m_pChain;
    send(pParameters);
    EffectsRequest* pEffectParameters = request(EffectsRequest::SET_EFFECT_PARAMETERS);
    pEffectParameters->pTargetEffect = m_pEffect;
    send(pEffectParameters);

    const std::vector<EffectsResponse> responses = callback();
    ASSERT_EQ(4u, responses.size());
    EXPECT_TRUE(responses[0].success);
    EXPECT_TRUE(responses[1].success);
    EXPECT_EQ(EffectsResponse::NO_SUCH_CHAIN, responses[2].status);
    EXPECT_EQ(EffectsResponse::NO_SUCH_EFFECT, responses[3].status);
}

// A removal has to match both position and chain. Going by index 0 alone would take out m_pChain,
// and the parameter request after it would then fail.
TEST_F(EffectsPipeTest, RemovingAnotherChainAtThePositionIsRefused) {
    buildChainWithEffect();
    EngineEffectChain other("other", m_inputs, m_outputs);
    EffectsRequest* pRemove = request(EffectsRequest::REMOVE_CHAIN_FROM_RACK);
    pRemove->pTargetRack = m_pRack;
    pRemove->RemoveChainFromRack.pChain = &other;
    pRemove->RemoveChainFromRack.iIndex = 0;
    send(pRemove);
    // The chain that is there still takes requests.
    EffectsRequest* pParameters = request(EffectsRequest::SET_CHAIN_PARAMETERS);
    pParameters->pTargetChain = m_pChain;
    send(pParameters);
    const std::vector<EffectsResponse> responses = callback();
    ASSERT_EQ(2u, responses.size());
    EXPECT_FALSE(responses[0].success);
    EXPECT_TRUE(responses[1].success);
    EXPECT_TRUE(m_pRack->holdsChain(m_pChain));
}

TEST_F(EffectsPipeTest, ChainRefusesAnEffectBeyondItsLastPosition) {
    buildChainWithEffect();
    EffectManifestPointer pManifest(new EffectManifest());
    EngineEffect extra(pManifest, m_inputs, m_inputs, m_outputs, nullptr,
            EffectInstantiatorPointer());
    // Valid positions run from 0 to kMaxEffectsPerChain - 1, so these are the first one above and
    // the first one below. Each is answered on its own, which shows that the count stays at 1
    // after either.
    for (int position : {kMaxEffectsPerChain, -1}) {
        SCOPED_TRACE(position);
        EffectsRequest* pAdd = request(EffectsRequest::ADD_EFFECT_TO_CHAIN);
        pAdd->pTargetChain = m_pChain;
        pAdd->AddEffectToChain.pEffect = &extra;
        pAdd->AddEffectToChain.iIndex = position;
        send(pAdd);
        const std::vector<EffectsResponse> responses = callback();
        ASSERT_EQ(1u, responses.size());
        EXPECT_FALSE(responses[0].success);
        EXPECT_FALSE(m_pChain->holdsEffect(&extra));
        EXPECT_EQ(1, m_pChain->numEffects());
    }
}

TEST_F(EffectsPipeTest, RefusedEnableChangesNothingAndFreesNothing) {
    buildChainWithEffect();
    m_inputHandle = m_input.handle();
    // The counter is shared by the whole test program, so only differences from this value mean
    // anything.
    const int aliveBefore = CountedEffectState::s_alive;
    EffectStatesArray first;
    send(enableRequest(&first));
    std::vector<EffectsResponse> responses = callback();
    ASSERT_EQ(1u, responses.size());
    EXPECT_TRUE(responses[0].success);
    processBuffer();
    EXPECT_EQ(EffectEnableState::Enabled, m_pChain->enableState(m_input.handle(), m_output.handle()));

    // Again for the same input: refused, and the offered state is back with
    // the sender, alive.
    EffectStatesArray second;
    send(enableRequest(&second));
    responses = callback();
    ASSERT_EQ(1u, responses.size());
    EXPECT_FALSE(responses[0].success);
    EXPECT_EQ(EffectEnableState::Enabled, m_pChain->enableState(m_input.handle(), m_output.handle()));
    InvertingProcessor* pProcessor = static_cast<InvertingProcessor*>(m_pEffect->getProcessor());
    // One load shows that the second set of states never reached the processor. Two states are
    // alive: the first in the processor, the second still in the local array.
    EXPECT_EQ(1, pProcessor->m_loads);
    EXPECT_EQ(aliveBefore + 2, CountedEffectState::s_alive);
    // Only the refused array is freed here. The first array still holds a copy of its pointer, but
    // that state belongs to the processor, and freeing it here would delete it twice.
    deleteEffectStates(&second, m_outputs);
    EXPECT_EQ(aliveBefore + 1, CountedEffectState::s_alive);
}

// The processor may need its states for the ramp out, so the answer that lets them go has to wait.
// The first callback takes the request and answers nothing, the buffer then ramps the input out,
// and the second callback answers.
TEST_F(EffectsPipeTest, DisableIsAnsweredOnlyAfterTheRampOut) {
    buildChainWithEffect();
    m_inputHandle = m_input.handle();
    EffectStatesArray states;
    send(enableRequest(&states));
    callback();
    processBuffer();

    EffectsRequest* pDisable = request(EffectsRequest::DISABLE_CHAIN_FOR_INPUT);
    pDisable->pTargetChain = m_pChain;
    pDisable->DisableInputChannelForChain.pChannelHandle = &m_inputHandle;
    send(pDisable);
    EXPECT_TRUE(callback().empty());
    EXPECT_EQ(EffectEnableState::Disabling,
            m_pChain->enableState(m_input.handle(), m_output.handle()));
    processBuffer();

    const std::vector<EffectsResponse> responses = callback();
    ASSERT_EQ(1u, responses.size());
    EXPECT_TRUE(responses[0].success);
    EXPECT_EQ(pDisable->request_id, responses[0].request_id);
    // The answer names the effect whose states of the input may go.
    EXPECT_EQ(m_pEffect, pDisable->DisableInputChannelForChain.pEffectsHoldingStates[0]);
    EXPECT_EQ(EffectEnableState::Disabled,
            m_pChain->enableState(m_input.handle(), m_output.handle()));
}

} // namespace
