/*
 * Checks a growable array of untyped pointers and the quicksort behind it. The tests store small
 * integers directly as pointer values, so no element is ever dereferenced or owned. They look at
 * the public fields as well as the functions, mainly to confirm that slots past the size are zero.
 * The comparison function counts its calls in a global, which lets the sort tests limit the work
 * done as well as check the order. Tests that read the counter reset it first.
 */
#include "foundation/rv_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

struct VectorDeleter {
    void operator()(rv_vector* v) const { rv_vector_delete(v); }
};
using Vector = std::unique_ptr<rv_vector, VectorDeleter>;

// The integer becomes the pointer itself. item(0) equals null, so tests that look for zeroed slots
// store values from 1 up, where a leftover element cannot pass for an empty slot.
void* item(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

intptr_t value_of(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

uint64_t g_comparisons = 0;

int compare_values(const void* a, const void* b)
{
    ++g_comparisons;
    intptr_t x = value_of(a);
    intptr_t y = value_of(b);
    // Compares instead of subtracting, since the difference of two intptr_t values may not fit in
    // an int.
    return x < y ? -1 : x > y ? 1 : 0;
}

std::vector<intptr_t> contents(const rv_vector* v)
{
    std::vector<intptr_t> out;
    for (int32_t i = 0; i < rv_vector_size(v); ++i)
        out.push_back(value_of(rv_vector_at(v, i)));
    return out;
}

bool unused_slots_are_zero(const rv_vector* v)
{
    // With capacity 0 the loop does not run, so a null items pointer is not read.
    for (int32_t i = v->size; i < v->capacity; ++i) {
        if (v->items[i] != nullptr)
            return false;
    }
    return true;
}

TEST(RvVector, DefaultCapacityIsSixteen)
{
    Vector v(rv_vector_new_default());
    EXPECT_EQ(v->capacity, 16);
    EXPECT_EQ(rv_vector_size(v.get()), 0);
    EXPECT_TRUE(unused_slots_are_zero(v.get()));
}

TEST(RvVector, GrowsFromZeroToFourThenDoubles)
{
    Vector v(rv_vector_new(0));
    EXPECT_EQ(v->capacity, 0);
    EXPECT_EQ(v->items, nullptr);
    std::vector<int32_t> capacities;
    for (intptr_t i = 1; i <= 17; ++i) {
        EXPECT_EQ(rv_vector_push_back(v.get(), item(i)), i);
        capacities.push_back(v->capacity);
        EXPECT_TRUE(unused_slots_are_zero(v.get()));
    }
    // Index i holds the capacity after push i + 1: the first push allocates 4 slots, and the 5th,
    // 9th and 17th each find the array full and double it.
    EXPECT_EQ(capacities[0], 4);
    EXPECT_EQ(capacities[4], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_EQ(contents(v.get()).back(), 17);
}

TEST(RvVector, ReserveZeroMeansFourAndNeverShrinks)
{
    Vector v(rv_vector_new(0));
    EXPECT_EQ(rv_vector_reserve(v.get(), 0), 0);
    EXPECT_EQ(v->capacity, 4);
    // A request below the current capacity succeeds without shrinking the array.
    EXPECT_EQ(rv_vector_reserve(v.get(), 2), 0);
    EXPECT_EQ(v->capacity, 4);
}

TEST(RvVector, EraseOutsideTheSizeChangesNothing)
{
    Vector v(rv_vector_new(4));
    for (intptr_t i = 1; i <= 3; ++i)
        rv_vector_push_back(v.get(), item(i));
    // Covers both sides of the range. Index 3 equals the size and is already outside, although a
    // fourth slot exists in the capacity.
    for (int32_t index : {-1, 3, 4, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(rv_vector_erase(v.get(), index), 1) << index;
        EXPECT_EQ(contents(v.get()), (std::vector<intptr_t>{1, 2, 3})) << index;
    }
}

TEST(RvVector, EraseShiftsDownAndZeroesTheFreedSlot)
{
    Vector v(rv_vector_new(4));
    for (intptr_t i = 1; i <= 4; ++i)
        rv_vector_push_back(v.get(), item(i));
    EXPECT_EQ(rv_vector_erase(v.get(), 1), 0);
    EXPECT_EQ(contents(v.get()), (std::vector<intptr_t>{1, 3, 4}));
    EXPECT_TRUE(unused_slots_are_zero(v.get()));
    // Index 2 is now the last element, so nothing has to move down.
    EXPECT_EQ(rv_vector_erase(v.get(), 2), 0);
    EXPECT_EQ(contents(v.get()), (std::vector<intptr_t>{1, 3}));
}

// The release function captures nothing, so it records what it receives in a global.
std::vector<intptr_t> g_released;

TEST(RvVector, EraseDeleteHandsTheElementToTheReleaseFunction)
{
    g_released.clear();
    Vector v(rv_vector_new(4));
    for (intptr_t i = 1; i <= 3; ++i)
        rv_vector_push_back(v.get(), item(i));
    auto release = [](void* element) { g_released.push_back(value_of(element)); };
    EXPECT_EQ(rv_vector_erase_delete(v.get(), 0, release), 0);
    // An index outside the size returns 1 and must not call the release function, so g_released
    // keeps its single entry.
    EXPECT_EQ(rv_vector_erase_delete(v.get(), 5, release), 1);
    EXPECT_EQ(g_released, std::vector<intptr_t>{1});
    EXPECT_EQ(contents(v.get()), (std::vector<intptr_t>{2, 3}));
}

TEST(RvVector, SetLengthClearAndFillZero)
{
    Vector v(rv_vector_new(8));
    rv_vector_setlength(v.get(), 20);
    EXPECT_EQ(rv_vector_size(v.get()), 8);  // never beyond the capacity
    rv_vector_set(v.get(), 3, item(7));
    // Zeroes the elements but keeps the size at 8, whereas rv_vector_clear below also sets the
    // size to 0. Both leave the capacity alone.
    rv_vector_fillzero(v.get());
    EXPECT_EQ(rv_vector_size(v.get()), 8);
    EXPECT_EQ(rv_vector_at(v.get(), 3), nullptr);
    rv_vector_set(v.get(), 3, item(7));
    rv_vector_clear(v.get());
    EXPECT_EQ(rv_vector_size(v.get()), 0);
    EXPECT_EQ(v->capacity, 8);
    EXPECT_TRUE(unused_slots_are_zero(v.get()));
}

TEST(RvVector, SortOfNoneOrOneElementDoesNothing)
{
    Vector v(rv_vector_new(0));
    g_comparisons = 0;
    rv_vector_sort(v.get(), compare_values);
    rv_vector_push_back(v.get(), item(5));
    rv_vector_sort(v.get(), compare_values);
    EXPECT_EQ(g_comparisons, 0u);
    EXPECT_EQ(contents(v.get()), std::vector<intptr_t>{5});
}

TEST(RvVector, PartitionPlacesTheFirstElementBetweenSmallerAndLarger)
{
    std::vector<intptr_t> values = {5, 9, 1, 5, 7, 3, 8, 2, 5};
    std::vector<void*> items;
    for (intptr_t x : values)
        items.push_back(item(x));
    // Both bounds are inclusive, hence the size minus 1. The result is the final index of the
    // pivot, here the first value, 5.
    int32_t p = ravo_qsort_partition(items.data(), 0, static_cast<int32_t>(items.size()) - 1, compare_values);
    ASSERT_EQ(value_of(items[p]), 5);
    // Elements equal to the pivot may land on either side, so both loops accept 5.
    for (int32_t i = 0; i < p; ++i)
        EXPECT_LE(value_of(items[i]), 5);
    for (size_t i = p + 1; i < items.size(); ++i)
        EXPECT_GE(value_of(items[i]), 5);
}

// Input shapes that defeat a plain first-element quicksort.
struct SortCase {
    const char* name;
    int32_t count;
    // Makes the element for a given index; the generator is passed in so that random shapes draw
    // from the test's fixed seed.
    std::function<intptr_t(int32_t, std::mt19937&)> value;
};

// GoogleTest finds this overload by argument type and shows the case name instead of raw bytes.
void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class RvVectorSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(RvVectorSort, SortsAscendingInNLogNComparisons)
{
    const SortCase& c = GetParam();
    std::mt19937 random(12345);
    Vector v(rv_vector_new(c.count));
    std::vector<intptr_t> expected;
    for (int32_t i = 0; i < c.count; ++i) {
        intptr_t x = c.value(i, random);
        expected.push_back(x);
        rv_vector_push_back(v.get(), item(x));
    }
    std::sort(expected.begin(), expected.end());

    // Reset just before the sort so that only its own calls count; std::sort above does not use
    // compare_values.
    g_comparisons = 0;
    rv_vector_sort(v.get(), compare_values);
    EXPECT_EQ(contents(v.get()), expected);
    double n = c.count;
    // For 2^20 elements the limit is 8 * 2^20 * 20, about 168 million, while a quadratic sort
    // would need about 550 billion. A case needs at least 2 elements, because log2(1) is 0 and no
    // count is below a limit of 0.
    EXPECT_LT(static_cast<double>(g_comparisons), 8 * n * std::log2(n)) << c.name;
}

// The last argument turns each case name into part of the test name, so names must be unique and
// use only letters, digits and underscores. The organ pipe shape rises to 2^19 in the middle and
// falls back to 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RvVectorSort,
    ::testing::Values(
        SortCase{"random_131071", 131071, [](int32_t, std::mt19937& r) { return intptr_t(r() % 1000000); }},
        SortCase{"random_1M", 1 << 20, [](int32_t, std::mt19937& r) { return intptr_t(r()); }},
        SortCase{"equal_131071", 131071, [](int32_t, std::mt19937&) { return intptr_t(7); }},
        SortCase{"equal_1M", 1 << 20, [](int32_t, std::mt19937&) { return intptr_t(7); }},
        SortCase{"three_values_1M", 1 << 20, [](int32_t, std::mt19937& r) { return intptr_t(r() % 3); }},
        SortCase{"ascending_1M", 1 << 20, [](int32_t i, std::mt19937&) { return intptr_t(i); }},
        SortCase{"descending_1M", 1 << 20, [](int32_t i, std::mt19937&) { return intptr_t(-i); }},
        SortCase{"organ_pipe_1M", 1 << 20,
                 [](int32_t i, std::mt19937&) { return intptr_t(i < (1 << 19) ? i : (1 << 20) - i); }}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST(RvVector, QsortSortsOnlyTheGivenRange)
{
    std::vector<void*> items = {item(9), item(3), item(2), item(1), item(0)};
    // Both bounds are inclusive: 3, 2, 1 at indexes 1 to 3 become 1, 2, 3. The outer 9 and 0 are
    // out of order on purpose, so a sort that strayed past the range would move them.
    ravo_qsort(items.data(), 1, 3, compare_values);
    std::vector<intptr_t> values;
    for (void* p : items)
        values.push_back(value_of(p));
    EXPECT_EQ(values, (std::vector<intptr_t>{9, 1, 2, 3, 0}));
}

}  // namespace
