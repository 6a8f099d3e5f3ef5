/*
 * Checks that the mutex is recursive and stays closed to other threads until its owner has
 * unlocked as often as it locked. One test probes with a non-blocking attempt from a second
 * thread. The other lets a thread block, then checks that it gets its turn.
 */
#include "foundation/ravo_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

// The probe needs its own thread, because a recursive mutex would let its owner lock again. A lock
// it wins is released in that same thread.
int try_lock_from_another_thread(ravo_Mutex* mutex)
{
    int result = -1;
    std::thread([&] {
        result = pthread_mutex_trylock(&mutex->handle);
        if (result == 0)
            ravo_MutexUnlock(mutex);
    }).join();
    return result;
}

TEST(RavoMutex, OwnerMayLockAgainAndOthersWaitForEveryUnlock)
{
    ravo_Mutex mutex;
    ASSERT_EQ(ravo_MutexCreate(&mutex), 0);
    EXPECT_EQ(ravo_MutexLock(&mutex), 0);
    EXPECT_EQ(ravo_MutexLock(&mutex), 0);  // would deadlock if not recursive
    EXPECT_EQ(try_lock_from_another_thread(&mutex), EBUSY);
    EXPECT_EQ(ravo_MutexUnlock(&mutex), 0);
    EXPECT_EQ(try_lock_from_another_thread(&mutex), EBUSY);
    EXPECT_EQ(ravo_MutexUnlock(&mutex), 0);
    EXPECT_EQ(try_lock_from_another_thread(&mutex), 0);
    EXPECT_EQ(ravo_MutexDelete(&mutex), 0);
}

TEST(RavoMutex, ABlockedThreadGetsTheLockAfterTheLastUnlock)
{
    ravo_Mutex mutex;
    ravo_MutexCreate(&mutex);
    ravo_MutexLock(&mutex);
    ravo_MutexLock(&mutex);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        ravo_MutexLock(&mutex);
        acquired = true;
        ravo_MutexUnlock(&mutex);
    });
    ravo_MutexUnlock(&mutex);
    // Holds whether or not waiter has reached its lock call yet.
    EXPECT_FALSE(acquired.load());  // still held once
    ravo_MutexUnlock(&mutex);
    waiter.join();
    EXPECT_TRUE(acquired.load());
    ravo_MutexDelete(&mutex);
}

}  // namespace
