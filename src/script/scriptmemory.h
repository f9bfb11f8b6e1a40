#pragma once

#include <QtGlobal>

// The memory that the script library (the engine's heap, its strings,
// arrays and the program's script values) takes on the calling thread:
// its calls of malloc, calloc, realloc, operator new and mmap, less what
// it gives back on this thread by free, operator delete and munmap. The
// library's calls are routed through counters of the program's own, by
// its table of imported functions, from the start of the program; the
// other threads' allocations, and what the program allocates itself,
// count for nobody here.
//
// The library's own allocator (its strings and arrays) takes memory from
// the system by mmap and keeps what the engines free in a pool of the
// process, handing it out again unseen: the count sees what the pool
// takes from the system, not what is taken from the pool.
//
// What it misses: memory taken from that pool (what earlier engines left
// there), memory that the program's own code or Qt allocates on a
// script's behalf (the texts of its messages, the program's records of
// its connections), and memory that the library allocates through another
// library.
namespace scriptmemory {

// Net bytes on this thread since it started; may be negative where the
// thread gave back what another took.
qint64 threadBytes();

// Whether the library's calls are counted (its table was found).
bool isCounting();

} // namespace scriptmemory
