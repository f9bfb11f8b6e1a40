#pragma once

// Heap allocations made by a thread while its flag is set are counted: the
// program replaces the global operator new, which forwards to malloc for
// everyone else, so the other tests see no difference.
extern thread_local bool t_countAllocations;
extern thread_local long t_allocations;
