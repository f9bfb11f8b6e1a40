#pragma once

// Heap allocations (operator new in all its forms) made by the calling
// thread while t_countAllocations is set are counted in t_allocations.
// Every other allocation of the program passes through unchanged.
extern thread_local bool t_countAllocations;
extern thread_local long t_allocations;
