#include "app/assistant/AssistantStores.h"

namespace {

std::shared_ptr<AlixPayHandle> gAlixPay;

} // namespace

std::shared_ptr<AlixPayHandle> AlixPayHandle::shareAlixPayHandle()
{
    if (!gAlixPay)
        gAlixPay = std::make_shared<AlixPayHandle>();
    return gAlixPay;
}

void AlixPayHandle::attemptDealloc()
{
    gAlixPay.reset();
}
