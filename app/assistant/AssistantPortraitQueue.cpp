/*
 * Keeps one process-wide callback and hands assistants to it; a later setQueue replaces the
 * earlier callback.
 */
#include "app/assistant/AssistantPortraitQueue.h"

#include <utility>

namespace {

AssistantPortraitQueue::Queue& registeredPortraitQueue()
{
    // Created on first use, whichever method comes first.
    static AssistantPortraitQueue::Queue queue;
    return queue;
}

} // namespace

void AssistantPortraitQueue::setQueue(Queue queue)
{
    registeredPortraitQueue() = std::move(queue);
}

void AssistantPortraitQueue::insertIntoImageDownArray(const std::shared_ptr<AssistantEntity>& entity)
{
    // Calling an empty std::function would throw, so the assistant is dropped instead.
    if (entity && registeredPortraitQueue())
        registeredPortraitQueue()(entity);
}
