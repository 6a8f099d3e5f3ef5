/*
 * Stores entries as heap nodes chained from a vector of buckets. Adding copies the key, hashes it
 * and puts the node at the head of its chain, after moving the table to a larger prime size if it
 * has become too full. An iterator follows one chain to its end and then looks for the next bucket
 * in use. Growing relinks the nodes, so an iterator must not be carried across an add.
 */
#include "foundation/rv_hash.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Must stay ascending: growth takes the first entry above the current count, and creation uses
// entry 0.
constexpr int32_t kPrimes[] = {67,   137,  257,  547,  1097,  2087,  3187,  4217,  5297,
                               6367, 7457, 8167, 9587, 16229, 32531, 65407, 130987};

int32_t bucket_count(const rv_hash* h)
{
    return rv_vector_size(h->buckets);
}

rv_hash_node* chain_head(const rv_vector* buckets, int32_t index)
{
    return static_cast<rv_hash_node*>(rv_vector_at(buckets, index));
}

rv_vector* _rv_hash_createtable(int32_t count)
{
    rv_vector* buckets = rv_vector_new(count);
    // Gives the vector its full size at once; its zeroed slots serve as empty chains.
    if (buckets)
        rv_vector_setlength(buckets, count);
    return buckets;
}

void _rv_hash_inserttotable(rv_vector* buckets, rv_hash_node* node)
{
    // The full hash is kept in the node, so growth need not hash the key again. Hash 140 falls in
    // bucket 6 of 67 and in bucket 3 of 137.
    auto index = static_cast<int32_t>(node->hash % static_cast<uint32_t>(rv_vector_size(buckets)));
    node->next = chain_head(buckets, index);
    rv_vector_set(buckets, index, node);
}

void _rv_hash_expand(rv_hash* h)
{
    int32_t current = bucket_count(h);
    int32_t next = current;
    for (int32_t prime : kPrimes) {
        if (prime > current) {
            next = prime;
            break;
        }
    }
    // At the largest size a rehash into the same count would only cost time.
    if (next == current)
        return;
    rv_vector* grown = _rv_hash_createtable(next);
    // Without memory for a larger table the old one stays in use, with longer chains.
    if (!grown)
        return;
    for (int32_t i = 0; i < current; ++i) {
        rv_hash_node* node = chain_head(h->buckets, i);
        while (node) {
            // Inserting overwrites node->next, so the rest of the old chain must be remembered
            // first.
            rv_hash_node* following = node->next;
            _rv_hash_inserttotable(grown, node);
            node = following;
        }
    }
    // Frees only the old slots; the nodes now hang from the grown table.
    rv_vector_delete(h->buckets);
    h->buckets = grown;
}

// Searches from the bucket after *bucket, which is why a walk starts at -1. At the end *bucket is
// the bucket count.
rv_hash_node* _rv_hash_get_next(const rv_hash* h, int32_t* bucket)
{
    for (int32_t i = *bucket + 1; i < bucket_count(h); ++i) {
        if (rv_hash_node* node = chain_head(h->buckets, i)) {
            *bucket = i;
            return node;
        }
    }
    *bucket = bucket_count(h);
    return nullptr;
}

void _rv_hash_clear_hash_node(rv_hash* h, rv_hash_node* node)
{
    while (node) {
        rv_hash_node* following = node->next;
        if (h->deletekey)
            h->deletekey(node->key);
        delete node;
        node = following;
    }
}

void _rv_hash_clear_table(rv_hash* h)
{
    if (!h->buckets)
        return;
    for (int32_t i = 0; i < bucket_count(h); ++i)
        _rv_hash_clear_hash_node(h, chain_head(h->buckets, i));
    rv_vector_clear(h->buckets);
    rv_vector_delete(h->buckets);
    h->buckets = nullptr;
}

}  // namespace

rv_hash* rv_hash_new_p_char()
{
    auto* h = new (std::nothrow) rv_hash;
    if (!h)
        return nullptr;
    h->buckets = _rv_hash_createtable(kPrimes[0]);
    if (!h->buckets) {
        delete h;
        return nullptr;
    }
    h->hashcode = rv_func_hashcode_psz;
    h->hashequal = rv_func_hashequal_psz;
    h->copykey = rv_func_hashcopykey_psz;
    h->deletekey = rv_func_hashdeletekey_psz;
    return h;
}

int32_t rv_hash_add(rv_hash* h, const void* key, void* value)
{
    // Grows once the count is at least 1% above the bucket count, in whole percent. With 67
    // buckets, 67 entries give 100 and stay; 68 give 101, so the next add grows the table first.
    if (int64_t(h->count) * 100 / bucket_count(h) > 100)
        _rv_hash_expand(h);
    auto* node = new (std::nothrow) rv_hash_node;
    if (!node)
        return h->count;
    node->key = h->copykey ? h->copykey(key) : const_cast<void*>(key);
    // A null key is allowed and has a null copy. Only a null copy of a real key means memory ran
    // out; the count is then returned unchanged.
    if (key && h->copykey && !node->key) {
        delete node;
        return h->count;
    }
    // With no hash function the low 32 bits of the key's address are used.
    node->hash = h->hashcode ? h->hashcode(key) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    node->value = value;
    _rv_hash_inserttotable(h->buckets, node);
    return ++h->count;
}

void rv_hash_begin(rv_hash* h, rv_hash_iterator* it)
{
    it->table = h;
    it->bucket = -1;
    it->node = h ? _rv_hash_get_next(h, &it->bucket) : nullptr;
}

void rv_hash_iterator_next(rv_hash_iterator* it)
{
    if (rv_hash_end(it))
        return;
    it->node = it->node->next ? it->node->next : _rv_hash_get_next(it->table, &it->bucket);
}

bool rv_hash_end(const rv_hash_iterator* it)
{
    return !it->table || !it->node;
}

const void* rv_hash_iterator_key(const rv_hash_iterator* it)
{
    return it->node->key;
}

void* rv_hash_iterator_value(const rv_hash_iterator* it)
{
    return it->node->value;
}

// Leaves buckets null, so the table must not be filled or walked afterwards, only deleted.
void rv_hash_deconstruct(rv_hash* h)
{
    _rv_hash_clear_table(h);
    h->count = 0;
}

void rv_hash_delete(rv_hash* h)
{
    if (!h)
        return;
    rv_hash_deconstruct(h);
    delete h;
}

uint32_t rv_func_hashcode_psz(const void* key)
{
    return key ? ravo_hashcode(key, std::strlen(static_cast<const char*>(key))) : 0;
}

int rv_func_hashequal_psz(const void* a, const void* b)
{
    if (!a || !b)
        return a == b ? 1 : 0;
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0 ? 1 : 0;
}

void* rv_func_hashcopykey_psz(const void* key)
{
    if (!key)
        return nullptr;
    size_t n = std::strlen(static_cast<const char*>(key)) + 1;
    void* copy = std::malloc(n);
    if (copy)
        std::memcpy(copy, key, n);
    return copy;
}

void rv_func_hashdeletekey_psz(void* key)
{
    std::free(key);
}

uint32_t ravo_hashcode(const void* bytes, size_t length)
{
    const auto* p = static_cast<const signed char*>(bytes);
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        // Sign extension matters for bytes from 0x80 up: 0xE9 adds 0xFFFFFFE9, not 0xE9. Taking
        // the bytes as unsigned would change the hash of non-ASCII keys, and with it the walk
        // order.
        h += static_cast<uint32_t>(static_cast<int32_t>(p[i]));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}
