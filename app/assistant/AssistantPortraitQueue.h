#pragma once
// Where a portrait look-up sends an assistant whose portrait is not on disk:
// the assistant list cache's download queue, which the cache registers while
// it lives. Until one is registered nothing is queued. Main thread only.

#include <functional>
#include <memory>

class AssistantEntity;

class AssistantPortraitQueue {
public:
    using Queue = std::function<void(const std::shared_ptr<AssistantEntity>&)>;

    AssistantPortraitQueue() = delete;

    // An empty function unregisters.
    static void setQueue(Queue queue);
    static void insertIntoImageDownArray(const std::shared_ptr<AssistantEntity>& entity);
};
