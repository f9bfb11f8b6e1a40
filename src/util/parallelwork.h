#pragma once

#include <cstddef>
#include <functional>

namespace tarvo {

// Calls work(i) once for every i in [0, count): on the calling thread and
// on up to maxHelpers idle threads of Qt's global pool, which take indices
// from a shared counter as the calling thread does. Returns when every
// call has returned. Never waits for a pool thread to become free: with
// the pool busy the calling thread does all of it. The calls for
// different indices run concurrently.
void forEachInParallel(
        std::size_t count, int maxHelpers, const std::function<void(std::size_t)>& work);

} // namespace tarvo
