/*
 * Keeps one shared store behind a file-local holder and backs its tree with the user defaults.
 * Construction either restores the saved tree or writes a fresh root for later stores to find. The
 * completion flags live only in memory and start as true in each new store.
 */
#include "app/more/EnterPriseGetContactsStruct.h"

#include "app/shell/SharedSingleton.h"
#include "platform/storage/UserDefaults.h"

namespace {

SharedSingleton<EnterPriseGetContactsStruct>& store()
{
    // Built on first use, so the holder does not depend on the order in which static objects are
    // initialised.
    static SharedSingleton<EnterPriseGetContactsStruct> shared;
    return shared;
}

} // namespace

std::shared_ptr<EnterPriseGetContactsStruct> EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct()
{
    return store().get();
}

void EnterPriseGetContactsStruct::attemptDealloc()
{
    // A caller that still holds the pointer it was given keeps the old store alive, apart from the
    // next one.
    store().reset();
}

EnterPriseGetContactsStruct::EnterPriseGetContactsStruct()
{
    auto& defaults = platform::UserDefaults::standard();
    m_publicResource = PublicResourceEntity::fromPropertyList(defaults.objectForKey(kPublicResourceDefaultsKey));
    if (m_publicResource)
        return;
    m_publicResource = std::make_shared<PublicResourceEntity>();
    m_publicResource->setType(PublicResourceEntity::Root);
    m_publicResource->setTimestamp("0");
    m_publicResource->setDetailArray(PublicResourceEntity::Children {});
    // Written only after type, timestamp and children are set, so that the saved root is complete.
    defaults.setObjectForKey(m_publicResource->propertyList(), kPublicResourceDefaultsKey);
}

void EnterPriseGetContactsStruct::completeRequestWithResultType(bool result, int type)
{
    if (type == PublicResourceRequest)
        m_publicResourceComplete = result;
    else if (type == MyDepartmentRequest)
        m_myDepartmentComplete = result;
}

bool EnterPriseGetContactsStruct::isRequestComplete(int type) const
{
    if (type == PublicResourceRequest)
        return m_publicResourceComplete;
    return type == MyDepartmentRequest && m_myDepartmentComplete;
}
