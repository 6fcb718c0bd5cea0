#pragma once

// A count of the heap memory taken through operator new, for tests that bound what a call
// allocates. Linking heap_counter.cpp into a test executable replaces its global operator new
// and delete with counting ones; memory from malloc or calloc directly is not counted.

#include <cstddef>

namespace selka::gif::testing {

// Measures from its construction on: the most bytes that were allocated at one time beyond
// those allocated when it was made. Single-threaded use.
class HeapPeak {
public:
    HeapPeak();
    std::size_t bytes() const;

private:
    std::size_t m_base;
};

} // namespace selka::gif::testing
