#pragma once
// The gift payment handle, which the payment screens build on; the assistant
// caches live in files of their own. Main thread.

#include <memory>

class AlixPayHandle {
public:
    static std::shared_ptr<AlixPayHandle> shareAlixPayHandle();
    static void attemptDealloc();
};
