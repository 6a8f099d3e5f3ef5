#pragma once
// A chained hash table that is filled and then walked (no look-up or
// removal), and the one-at-a-time hash code behind it. The table owns copies
// of its keys, never its values. Not thread-safe: confine an instance to one
// thread or guard it.

#include <cstddef>
#include <cstdint>

#include "foundation/rv_vector.h"

using rv_hashcode_fun = uint32_t (*)(const void* key);
using rv_hashequal_fun = int (*)(const void* a, const void* b);
using rv_hashcopykey_fun = void* (*)(const void* key);
using rv_hashdeletekey_fun = void (*)(void* key);

struct rv_hash_node {
    uint32_t hash = 0;
    void* key = nullptr;
    void* value = nullptr;
    rv_hash_node* next = nullptr;
};

struct rv_hash {
    rv_vector* buckets = nullptr;  // size = bucket count; each slot a chain head
    int32_t count = 0;
    rv_hashcode_fun hashcode = nullptr;
    rv_hashequal_fun hashequal = nullptr;
    rv_hashcopykey_fun copykey = nullptr;
    rv_hashdeletekey_fun deletekey = nullptr;
};

struct rv_hash_iterator {
    rv_hash* table = nullptr;
    int32_t bucket = -1;
    rv_hash_node* node = nullptr;
};

// A table for NUL-terminated text keys with 67 buckets.
rv_hash* rv_hash_new_p_char();
// Adds an entry (an equal key added twice is stored twice); returns the count.
int32_t rv_hash_add(rv_hash* h, const void* key, void* value);

// Walks by ascending bucket, newest first within a bucket.
void rv_hash_begin(rv_hash* h, rv_hash_iterator* it);
void rv_hash_iterator_next(rv_hash_iterator* it);
bool rv_hash_end(const rv_hash_iterator* it);
const void* rv_hash_iterator_key(const rv_hash_iterator* it);
void* rv_hash_iterator_value(const rv_hash_iterator* it);

// Frees the nodes, keys and buckets (not the values); delete also frees the table.
void rv_hash_deconstruct(rv_hash* h);
void rv_hash_delete(rv_hash* h);  // null is ignored

// Key functions for NUL-terminated text keys.
uint32_t rv_func_hashcode_psz(const void* key);
int rv_func_hashequal_psz(const void* a, const void* b);
void* rv_func_hashcopykey_psz(const void* key);
void rv_func_hashdeletekey_psz(void* key);

// Jenkins' one-at-a-time hash over the bytes taken as signed characters.
uint32_t ravo_hashcode(const void* bytes, size_t length);
