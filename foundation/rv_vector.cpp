/*
 * Keeps a growable array of untyped pointers and sorts such arrays through a comparison function.
 * Adding doubles the storage when it is full, while changing the length only moves the size within
 * the existing capacity. The elements belong to the caller; destroying a vector frees just the
 * array. Sorting partitions large ranges around a median, switches to heap sort when the splits go
 * badly and finishes small ranges by insertion.
 */
#include "foundation/rv_vector.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kDefaultCapacity = 16;
constexpr int32_t kFirstGrowth = 4;

// Below this many elements a range is finished by insertion sort.
constexpr int32_t kSmallRange = 16;

void insertion_sort(void** items, int32_t first, int32_t last, rv_compare_fun cmp)
{
    for (int32_t i = first + 1; i <= last; ++i) {
        void* item = items[i];
        int32_t j = i;
        // Stopping at equal items keeps their order within the range; the partitioning before it
        // does not promise that.
        while (j > first && cmp(items[j - 1], item) > 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// Restores a max-heap whose only misplaced item is at root. The item is held aside while larger
// children move up, and is written once where it fits.
void sift_down(void** base, int32_t root, int32_t count, rv_compare_fun cmp)
{
    void* item = base[root];
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= count)
            break;
        if (child + 1 < count && cmp(base[child], base[child + 1]) < 0)
            ++child;
        if (cmp(item, base[child]) >= 0)
            break;
        base[root] = base[child];
        root = child;
    }
    base[root] = item;
}

// The fallback when partitions keep coming out lopsided (many equal values
// or a hostile order): O(n log n) whatever the input.
void heap_sort(void** items, int32_t first, int32_t last, rv_compare_fun cmp)
{
    void** base = items + first;
    int32_t count = last - first + 1;
    // Starts at the last item that has a child: with 10 items that is 4, whose child is 9.
    for (int32_t i = count / 2 - 1; i >= 0; --i)
        sift_down(base, i, count, cmp);
    // Moves the largest remaining item behind the shrinking heap, which leaves the range
    // ascending.
    for (int32_t end = count - 1; end > 0; --end) {
        void* top = base[0];
        base[0] = base[end];
        base[end] = top;
        sift_down(base, 0, end, cmp);
    }
}

void swap_items(void** items, int32_t a, int32_t b)
{
    void* t = items[a];
    items[a] = items[b];
    items[b] = t;
}

// Puts the median of first, middle and last at `first`, where the partition
// takes its pivot; keeps sorted input from degrading.
void median_to_first(void** items, int32_t first, int32_t last, rv_compare_fun cmp)
{
    // First, middle and last are put in order, then the middle one goes to the front. The values
    // 9, 5, 1 become 1, 5, 9 and then 5, 1, 9.
    int32_t mid = first + (last - first) / 2;
    if (cmp(items[mid], items[first]) < 0)
        swap_items(items, mid, first);
    if (cmp(items[last], items[mid]) < 0) {
        swap_items(items, last, mid);
        if (cmp(items[mid], items[first]) < 0)
            swap_items(items, mid, first);
    }
    swap_items(items, first, mid);
}

// Allows twice the number of halvings that bring count to 1: 100 takes 6, so the budget is 12
// partitions deep.
int32_t depth_budget(int32_t count)
{
    int32_t depth = 0;
    while (count > 1) {
        count >>= 1;
        ++depth;
    }
    return 2 * depth;
}

}  // namespace

rv_vector* rv_vector_new_default()
{
    return rv_vector_new(kDefaultCapacity);
}

rv_vector* rv_vector_new(int32_t capacity)
{
    auto* v = new (std::nothrow) rv_vector;
    if (v)
        rv_vector_construct(v, capacity);
    return v;
}

void rv_vector_delete(rv_vector* v)
{
    if (!v)
        return;
    rv_vector_destruct(v);
    delete v;
}

void rv_vector_construct(rv_vector* v, int32_t capacity)
{
    v->size = 0;
    v->capacity = 0;
    v->items = nullptr;
    if (capacity <= 0)
        return;
    v->items = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
    // If the allocation fails the vector is still valid, with capacity 0.
    if (v->items)
        v->capacity = capacity;
}

void rv_vector_destruct(rv_vector* v)
{
    std::free(v->items);
    v->items = nullptr;
    v->size = 0;
    v->capacity = 0;
}

int32_t rv_vector_size(const rv_vector* v)
{
    return v->size;
}

int rv_vector_reserve(rv_vector* v, int32_t capacity)
{
    if (capacity <= 0)
        capacity = kFirstGrowth;
    if (v->capacity >= capacity)
        return 0;
    auto* grown = static_cast<void**>(std::realloc(v->items, static_cast<size_t>(capacity) * sizeof(void*)));
    // On failure realloc leaves the old array alone, so the vector keeps its contents.
    if (!grown)
        return 1;
    // New slots are zeroed, as they are after construction, so raising the size with
    // rv_vector_setlength exposes null pointers there.
    std::memset(grown + v->capacity, 0, static_cast<size_t>(capacity - v->capacity) * sizeof(void*));
    v->items = grown;
    v->capacity = capacity;
    return 0;
}

void rv_vector_setlength(rv_vector* v, int32_t size)
{
    if (size < 0)
        size = 0;
    // Never allocates: a size above the capacity is cut to it, so reserve first and check
    // rv_vector_size when it matters.
    v->size = size < v->capacity ? size : v->capacity;
}

void rv_vector_clear(rv_vector* v)
{
    // Zeroing must come first, since it covers only the slots within the current size.
    rv_vector_fillzero(v);
    v->size = 0;
}

void rv_vector_fillzero(rv_vector* v)
{
    if (v->size > 0)
        std::memset(v->items, 0, static_cast<size_t>(v->size) * sizeof(void*));
}

// The index is not checked; it must lie within the allocated slots.
void* rv_vector_at(const rv_vector* v, int32_t index)
{
    return v->items[index];
}

void rv_vector_set(rv_vector* v, int32_t index, void* element)
{
    v->items[index] = element;
}

int32_t rv_vector_push_back(rv_vector* v, void* element)
{
    if (v->size == v->capacity) {
        // Doubling beyond this point would overflow. An unchanged size as the result tells the
        // caller that nothing was added.
        if (v->size > INT32_MAX / 2)
            return v->size;
        // An empty vector asks for 0, which rv_vector_reserve turns into 4; the capacity then goes
        // 8, 16 and so on.
        if (rv_vector_reserve(v, v->size * 2) != 0)
            return v->size;
    }
    v->items[v->size] = element;
    return ++v->size;
}

int rv_vector_erase(rv_vector* v, int32_t index)
{
    if (index < 0 || index >= v->size)
        return 1;
    std::memmove(v->items + index, v->items + index + 1,
                 static_cast<size_t>(v->size - index - 1) * sizeof(void*));
    v->items[v->size - 1] = nullptr;
    --v->size;
    return 0;
}

int rv_vector_erase_delete(rv_vector* v, int32_t index, rv_release_fun release)
{
    if (index < 0 || index >= v->size)
        return 1;
    void* element = v->items[index];
    // The element leaves the vector before it is released, so the release function does not find
    // it there.
    rv_vector_erase(v, index);
    if (release)
        release(element);
    return 0;
}

void rv_vector_sort(rv_vector* v, rv_compare_fun cmp)
{
    if (v->size > 0)
        ravo_qsort(v->items, 0, v->size - 1, cmp);
}

int32_t ravo_qsort_partition(void** items, int32_t first, int32_t last, rv_compare_fun cmp)
{
    // Taking the pivot out leaves a hole at first, which items from the two ends fill in turn.
    // With 5, 8, 3, 9, 1 the result is 1, 3, 5, 9, 8 and the pivot's index 2.
    void* pivot = items[first];
    int32_t i = first;
    int32_t j = last;
    while (i < j) {
        // Equal items stay on their side. In a range of equal values j runs down to first, so one
        // partition settles only the pivot.
        while (i < j && cmp(items[j], pivot) >= 0)
            --j;
        items[i] = items[j];
        while (i < j && cmp(items[i], pivot) <= 0)
            ++i;
        items[j] = items[i];
    }
    items[i] = pivot;
    return i;
}

void ravo_qsort(void** items, int32_t first, int32_t last, rv_compare_fun cmp)
{
    if (!items || !cmp || first < 0 || first >= last)
        return;

    struct Range {
        int32_t first;
        int32_t last;
        int32_t depth;
    };
    // The larger part is always the one pushed, so at most log2(n) < 32
    // ranges are ever pending.
    Range pending[32];
    int top = 0;
    Range cur{first, last, depth_budget(last - first + 1)};

    for (;;) {
        while (cur.last - cur.first + 1 > kSmallRange) {
            if (cur.depth == 0) {
                heap_sort(items, cur.first, cur.last, cmp);
                // Makes the range a single item, so the insertion sort below is skipped.
                cur.last = cur.first;
                break;
            }
            --cur.depth;
            median_to_first(items, cur.first, cur.last, cmp);
            int32_t p = ravo_qsort_partition(items, cur.first, cur.last, cmp);
            // Either part may be empty when the pivot ends up at an edge; both size tests then
            // skip it.
            Range left{cur.first, p - 1, cur.depth};
            Range right{p + 1, cur.last, cur.depth};
            if (p - cur.first < cur.last - p) {
                pending[top++] = right;
                cur = left;
            } else {
                pending[top++] = left;
                cur = right;
            }
        }
        if (cur.first < cur.last)
            insertion_sort(items, cur.first, cur.last, cmp);
        if (top == 0)
            break;
        cur = pending[--top];
    }
}
