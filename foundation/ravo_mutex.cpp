/*
 * Wraps pthread mutex calls, which act on the handle inside the caller's ravo_Mutex.
 */
#include "foundation/ravo_mutex.h"

int ravo_MutexCreate(ravo_Mutex* mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Without this attribute the handle would have the platform's default type, and an owner
    // locking again could deadlock.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->handle, &attr);
    pthread_mutexattr_destroy(&attr);
    return 0;
}

int ravo_MutexDelete(ravo_Mutex* mutex)
{
    return pthread_mutex_destroy(&mutex->handle);
}

int ravo_MutexLock(ravo_Mutex* mutex)
{
    pthread_mutex_lock(&mutex->handle);
    return 0;
}

int ravo_MutexUnlock(ravo_Mutex* mutex)
{
    pthread_mutex_unlock(&mutex->handle);
    return 0;
}
