#pragma once
// A growable array of untyped pointers and an in-place sort. The vector does
// not own its elements. Not thread-safe: confine an instance to one thread or
// guard it.

#include <cstdint>

struct rv_vector {
    int32_t size = 0;
    int32_t capacity = 0;
    void** items = nullptr;
};

// Compares two elements (the stored pointers themselves); negative, zero or
// positive as strcmp.
using rv_compare_fun = int (*)(const void* a, const void* b);
using rv_release_fun = void (*)(void* element);

rv_vector* rv_vector_new_default();  // capacity 16
rv_vector* rv_vector_new(int32_t capacity);
void rv_vector_delete(rv_vector* v);  // frees the slots, not the elements; null is ignored

// In-place record: construct, then destruct to free the slots.
void rv_vector_construct(rv_vector* v, int32_t capacity);
void rv_vector_destruct(rv_vector* v);

int32_t rv_vector_size(const rv_vector* v);
// Grows to at least `capacity` slots (0 is taken as 4); new slots are zero.
// Returns 0, or 1 when the slots could not be allocated.
int rv_vector_reserve(rv_vector* v, int32_t capacity);
void rv_vector_setlength(rv_vector* v, int32_t size);  // size = min(size, capacity)
void rv_vector_clear(rv_vector* v);                    // size 0, capacity kept
void rv_vector_fillzero(rv_vector* v);                 // zeroes the used slots

// REQUIRES: 0 <= index < size (below capacity for rv_vector_set).
void* rv_vector_at(const rv_vector* v, int32_t index);
void rv_vector_set(rv_vector* v, int32_t index, void* element);

// Returns the new size (the old size when the vector could not grow).
int32_t rv_vector_push_back(rv_vector* v, void* element);
// An index outside [0, size) leaves the vector unchanged and returns 1.
int rv_vector_erase(rv_vector* v, int32_t index);
int rv_vector_erase_delete(rv_vector* v, int32_t index, rv_release_fun release);

void rv_vector_sort(rv_vector* v, rv_compare_fun cmp);
// Sorts items[first..last] (inclusive) in place; not stable. Works without
// recursion and in O(n log n) for any input, equal values included.
void ravo_qsort(void** items, int32_t first, int32_t last, rv_compare_fun cmp);
// One partition step with items[first] as the pivot; returns the pivot's index.
int32_t ravo_qsort_partition(void** items, int32_t first, int32_t last, rv_compare_fun cmp);
