#pragma once
// The enterprise directory store of one sign-in: the root of the directory
// tree, the signed-in user's own node (with the person card as its detail)
// and department, a list of every node it knows, the public-number root and
// the completion flags of the my-department request (type 0) and the
// public-number category request (type 1). Made at sign-in, before the
// personal information can arrive, and dropped at logout; nothing of it is
// kept on disk, so a new store starts with an empty public-number root
// stamped "0". Main thread only.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/PublicResourceEntity.h"
#include "platform/core/NotificationCenter.h"

#include <memory>
#include <string>

class EnterPriseGetContactsStruct : public platform::Object {
public:
    static constexpr const char* kPersonalInformationNotification = "PERSONALINFOR_NOTIFICATION";
    enum RequestType { MyDepartmentRequest = 0, PublicResourceRequest = 1 };

    // Made on the first call.
    static std::shared_ptr<EnterPriseGetContactsStruct> shareEnterPriseGetContactsStruct();
    // Drops the store and ends its observation; the next call makes a new one.
    static void attemptDealloc();

    // Observes the personal information from the start.
    EnterPriseGetContactsStruct();
    ~EnterPriseGetContactsStruct() override;
    EnterPriseGetContactsStruct(const EnterPriseGetContactsStruct&) = delete;
    EnterPriseGetContactsStruct& operator=(const EnterPriseGetContactsStruct&) = delete;

    // The personal information under "person": fills the self node in place,
    // gives it a new card, makes a new department node and asks for the
    // user's department (each delivery asks again). Nothing without "person".
    void getSelfInfo(const platform::Notification& notification);

    // Type 1 sets the public-number flag, type 0 the my-department flag;
    // other types change nothing.
    void completeRequestWithResultType(bool result, int type);
    // The flag of type 0 or 1; false for other types.
    bool getRequestStatus(int type) const;

    // Replaces the root; the old one leaves the all-entities list and the new
    // one, when there is one, joins it.
    void setEnterPriseContactsStruct(std::shared_ptr<ContactEntityData> root);
    void cleanEnterPriseContactsData();

    // The node with `contactId`, searched from the root, the department, the
    // self node and then the other registered nodes; each search follows
    // only the first child of a department or the first of a person's
    // reporting lines.
    static std::shared_ptr<ContactEntityData> getEntityDataByContact_id(const std::string& contactId);
    static std::shared_ptr<ContactEntityData> getEntityDataByContact_id(const std::string& contactId,
                                                                        const std::shared_ptr<ContactEntityData>& node);

    const std::shared_ptr<ContactEntityData>& enterPriseContactsStruct() const { return m_root; }
    const std::shared_ptr<ContactEntityData>& selfEntityData() const { return m_self; }
    void setSelfEntityData(std::shared_ptr<ContactEntityData> node) { m_self = std::move(node); }
    const std::shared_ptr<ContactEntityData>& myDepartment() const { return m_myDepartment; }
    void setMyDepartment(std::shared_ptr<ContactEntityData> node) { m_myDepartment = std::move(node); }
    // The store's own list, not a copy.
    ContactEntityList& allContactEntityDataStore() { return m_all; }
    void setAllContactEntityDataStore(ContactEntityList nodes) { m_all = std::move(nodes); }
    // The store's own tree, not a copy: changes through it act on the store.
    const std::shared_ptr<PublicResourceEntity>& publicResourceStruct() const { return m_publicResource; }
    void setPublicResourceStruct(std::shared_ptr<PublicResourceEntity> root) { m_publicResource = std::move(root); }

private:
    void stopObserving();

    std::shared_ptr<ContactEntityData> m_root;
    std::shared_ptr<ContactEntityData> m_self;
    bool m_myDepartmentComplete { true };
    bool m_publicResourceComplete { true };
    std::shared_ptr<ContactEntityData> m_myDepartment;
    ContactEntityList m_all;
    std::shared_ptr<PublicResourceEntity> m_publicResource;
    platform::ObserverToken m_observation { 0 };
};
