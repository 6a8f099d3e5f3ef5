#pragma once
// A recursive mutex: the owning thread may lock it again and it is free
// after as many unlocks as locks. Any thread may use it.

#include <pthread.h>

struct ravo_Mutex {
    pthread_mutex_t handle = PTHREAD_MUTEX_INITIALIZER;
};

int ravo_MutexCreate(ravo_Mutex* mutex);  // returns 0
int ravo_MutexDelete(ravo_Mutex* mutex);  // the platform's result
int ravo_MutexLock(ravo_Mutex* mutex);    // returns 0
int ravo_MutexUnlock(ravo_Mutex* mutex);  // returns 0
