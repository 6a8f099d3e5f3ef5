/*
 * Pins down the text hash and the chained hash table built on it. The hash tests fix exact values,
 * since a key's bucket, and with it the iteration order, follows from them. The table tests cover
 * growth, order, duplicate keys and ownership: the table copies and frees its keys but leaves
 * values to the caller. Most tables are held by a smart pointer that deletes them when the test
 * ends.
 */
#include "foundation/rv_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HashDeleter {
    void operator()(rv_hash* h) const { rv_hash_delete(h); }
};
using Hash = std::unique_ptr<rv_hash, HashDeleter>;

int32_t buckets(const rv_hash* h)
{
    return rv_vector_size(h->buckets);
}

std::vector<std::string> keys_in_order(rv_hash* h)
{
    std::vector<std::string> keys;
    rv_hash_iterator it;
    for (rv_hash_begin(h, &it); !rv_hash_end(&it); rv_hash_iterator_next(&it))
        keys.emplace_back(static_cast<const char*>(rv_hash_iterator_key(&it)));
    return keys;
}

// The same hash with the bytes taken as unsigned.
uint32_t unsigned_one_at_a_time(const std::string& bytes)
{
    uint32_t h = 0;
    for (unsigned char c : bytes) {
        h += c;
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

TEST(RavoHashcode, KnownValues)
{
    EXPECT_EQ(ravo_hashcode("abc", 3), 0xED131F5Bu);
    EXPECT_EQ(ravo_hashcode("\xE9", 1), 0x409848FFu);
    EXPECT_EQ(ravo_hashcode("", 0), 0u);
    EXPECT_EQ(rv_func_hashcode_psz("abc"), 0xED131F5Bu);
}

// Taken as signed, 0xE9 is -23 and adds 0xFFFFFFE9 to the hash instead of 0xE9. Switching to
// unsigned bytes would change the hash of non-ASCII keys.
TEST(RavoHashcode, HighBytesCountAsSigned)
{
    EXPECT_EQ(unsigned_one_at_a_time("\xE9"), 0x7D4B7A55u);
    for (std::string text : {"\xE9", "\xE4\xB8\xAD\xE6\x96\x87", "caf\xC3\xA9"})
        EXPECT_NE(ravo_hashcode(text.data(), text.size()), unsigned_one_at_a_time(text)) << text;
    EXPECT_EQ(ravo_hashcode("plain", 5), unsigned_one_at_a_time("plain"));
}

TEST(RvHash, EmptyTableIterationEndsAtOnce)
{
    Hash h(rv_hash_new_p_char());
    EXPECT_EQ(buckets(h.get()), 67);
    EXPECT_EQ(h->count, 0);
    rv_hash_iterator it;
    rv_hash_begin(h.get(), &it);
    EXPECT_TRUE(rv_hash_end(&it));
}

TEST(RvHash, GrowsOnTheSixtyNinthEntryAndThroughThePrimes)
{
    Hash h(rv_hash_new_p_char());
    std::map<int32_t, int32_t> first_count_at;  // bucket count -> entries when first seen
    for (int i = 1; i <= 300; ++i) {
        std::string key = "key" + std::to_string(i);
        EXPECT_EQ(rv_hash_add(h.get(), key.c_str(), nullptr), i);
        // emplace leaves an existing entry alone, so the map keeps the first i at which a bucket
        // count was seen.
        first_count_at.emplace(buckets(h.get()), i);
    }
    EXPECT_EQ(first_count_at.at(67), 1);
    // The load is tested before the new entry goes in, in whole percent: 67 * 100 / 67 is 100 and
    // does not grow, 68 * 100 / 67 is 101 and does, so the 69th add moves to 137 buckets.
    EXPECT_EQ(first_count_at.at(137), 69);
    EXPECT_EQ(first_count_at.at(257), 140);  // 139 * 100 / 137 is the first above 100
    EXPECT_EQ(first_count_at.at(547), 261);
    EXPECT_EQ(keys_in_order(h.get()).size(), 300u);
}

TEST(RvHash, IteratesByBucketNewestFirst)
{
    Hash h(rv_hash_new_p_char());
    std::vector<std::string> added;
    // Sixty keys stay below the growth point at the 69th, so the table keeps 67 buckets and the
    // modulus used below matches.
    for (int i = 0; i < 60; ++i)
        added.push_back("k" + std::to_string(i));
    for (const std::string& key : added)
        rv_hash_add(h.get(), key.c_str(), nullptr);

    // Negating the index makes an ascending sort put the latest insertion first within a bucket.
    std::vector<std::pair<uint32_t, int>> order;  // (bucket, -insertion index)
    for (int i = 0; i < static_cast<int>(added.size()); ++i)
        order.emplace_back(ravo_hashcode(added[i].data(), added[i].size()) % 67, -i);
    std::sort(order.begin(), order.end());
    std::vector<std::string> expected;
    for (auto& [bucket, negative_index] : order)
        expected.push_back(added[-negative_index]);

    std::vector<std::string> actual = keys_in_order(h.get());
    EXPECT_EQ(actual, expected);
    // The case is only telling if some bucket holds a chain.
    EXPECT_LT(std::unique(order.begin(), order.end(), [](auto& a, auto& b) { return a.first == b.first; }) -
                  order.begin(),
              60);
}

TEST(RvHash, KeysAreCopiedAndDuplicatesKept)
{
    Hash h(rv_hash_new_p_char());
    char key[] = "header";
    int first = 1, second = 2;
    rv_hash_add(h.get(), key, &first);
    rv_hash_add(h.get(), key, &second);
    // Overwrites the caller's buffer with text of the same length; the stored keys must keep the
    // old spelling.
    std::strcpy(key, "HEADER");
    std::vector<int*> values;
    rv_hash_iterator it;
    for (rv_hash_begin(h.get(), &it); !rv_hash_end(&it); rv_hash_iterator_next(&it)) {
        EXPECT_STREQ(static_cast<const char*>(rv_hash_iterator_key(&it)), "header");
        EXPECT_NE(rv_hash_iterator_key(&it), static_cast<const void*>(key));
        values.push_back(static_cast<int*>(rv_hash_iterator_value(&it)));
    }
    // Adding an equal key does not replace the earlier entry: both remain, newest first.
    EXPECT_EQ(values, (std::vector<int*>{&second, &first}));
}

TEST(RvHash, DeconstructFreesKeysButNotValues)
{
    // Values live on the stack: freeing one would be caught by the sanitizer.
    int values[100] = {};
    rv_hash* h = rv_hash_new_p_char();
    for (int i = 0; i < 100; ++i)
        rv_hash_add(h, ("v" + std::to_string(i)).c_str(), &values[i]);
    // Empties the table but leaves the rv_hash itself allocated, so its fields can still be read
    // and rv_hash_delete is still due. Deleting accepts a deconstructed table as well as null.
    rv_hash_deconstruct(h);
    EXPECT_EQ(h->count, 0);
    EXPECT_EQ(h->buckets, nullptr);
    rv_hash_delete(h);
    rv_hash_delete(nullptr);
}

TEST(RvHash, KeyFunctionsForText)
{
    EXPECT_EQ(rv_func_hashequal_psz("a", "a"), 1);
    EXPECT_EQ(rv_func_hashequal_psz("a", "b"), 0);
    void* copy = rv_func_hashcopykey_psz("text");
    EXPECT_STREQ(static_cast<char*>(copy), "text");
    rv_func_hashdeletekey_psz(copy);
    rv_func_hashdeletekey_psz(nullptr);
}

}  // namespace
