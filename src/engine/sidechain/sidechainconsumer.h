#pragma once

// A receiver of the side chain's blocks (the recorder, a stream). Runs on
// the side chain's thread; owned by the side chain.
class SideChainConsumer {
  public:
    virtual ~SideChainConsumer() = default;
    // A block of count interleaved stereo samples.
    virtual void process(const float* pSamples, int count) = 0;
    // Asked to stop before it is deleted.
    virtual void shutdown() = 0;
};
