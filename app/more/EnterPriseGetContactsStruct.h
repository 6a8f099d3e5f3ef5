#pragma once
// The directory store, as far as the "more" services use it: the
// public-resource tree (its root, type 4) and the completion flags of the
// my-department request (type 0) and the public-resource request (type 1).
// One per sign-in: made on first use, dropped by attemptDealloc. Main thread.

#include "app/contacts/PublicResourceEntity.h"

#include <memory>

class EnterPriseGetContactsStruct {
public:
    static constexpr const char* kPublicResourceDefaultsKey = "UserDefaultsPublicResourceData";
    enum RequestType { MyDepartmentRequest = 0, PublicResourceRequest = 1 };

    // Made on the first call. A new store takes its tree from the user
    // default kPublicResourceDefaultsKey; without one it makes an empty root
    // with the timestamp "0" and stores that there.
    static std::shared_ptr<EnterPriseGetContactsStruct> shareEnterPriseGetContactsStruct();
    // Drops the store; the next call makes a new one.
    static void attemptDealloc();

    EnterPriseGetContactsStruct();

    // Type 1 sets the public-resource flag, type 0 the my-department flag;
    // other types change nothing.
    void completeRequestWithResultType(bool result, int type);
    // The flag of type 0 or 1; false for other types.
    bool isRequestComplete(int type) const;

    // The store's own tree, not a copy: changes through it act on the store.
    std::shared_ptr<PublicResourceEntity> publicResourceStruct() const { return m_publicResource; }

private:
    std::shared_ptr<PublicResourceEntity> m_publicResource;
    bool m_myDepartmentComplete { true };
    bool m_publicResourceComplete { true };
};
