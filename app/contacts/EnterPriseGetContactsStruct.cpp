/*
 * Keeps one user's directory nodes in a shared store and finds a node by its id. A personal
 * information notification fills the self node, makes a department node and sends the
 * my-department request, after lowering that request's flag. A lookup by id alone tries the root,
 * the department and the self node, then the remaining entries of the list. An enterprise record
 * goes through that lookup first, and only a record without a match becomes a new node at the end
 * of the list, where later lookups start from it too.
 */
#include "app/contacts/EnterPriseGetContactsStruct.h"

#include "app/contacts/ContactsAdapter.h"
#include "app/shell/SharedSingleton.h"

#include <algorithm>
#include <set>

namespace {

// The holder is built on the first call, so code that runs while other globals are still being
// constructed finds it ready.
SharedSingleton<EnterPriseGetContactsStruct>& enterpriseStore()
{
    static SharedSingleton<EnterPriseGetContactsStruct> shared;
    return shared;
}

// Entries that are not strings are dropped and the rest keep their order: "a", 5, "b" gives "a",
// "b". The result can therefore be shorter than the list.
std::vector<std::string> textsOf(const platform::Value& list)
{
    std::vector<std::string> texts;
    for (const platform::Value& each : list.array()) {
        if (each.isString())
            texts.push_back(each.string());
    }
    return texts;
}

// The first node of a person's reporting lines, in the order managers,
// colleagues, reports; none when all are empty.
std::shared_ptr<ContactEntityData> firstRelation(const ContactPersonEntity& card)
{
    for (const auto* list : { &card.manager(), &card.same_manager(), &card.direct_reports() }) {
        if (*list && !(*list)->empty())
            return (*list)->front();
    }
    return nullptr;
}

} // namespace

std::shared_ptr<EnterPriseGetContactsStruct> EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct()
{
    return enterpriseStore().get();
}

void EnterPriseGetContactsStruct::attemptDealloc()
{
    // A holder may keep the old store a while; it hears nothing more.
    if (auto old = enterpriseStore().peek())
        old->stopObserving();
    enterpriseStore().reset();
}

EnterPriseGetContactsStruct::EnterPriseGetContactsStruct()
    : m_self(std::make_shared<ContactEntityData>())
    , m_publicResource(std::make_shared<PublicResourceEntity>())
{
    m_publicResource->setType(PublicResourceEntity::Root);
    m_publicResource->setTimestamp("0");
    m_publicResource->setDetailArray(PublicResourceEntity::Children {});
    // The callback holds a plain pointer to this store, so the observation must be removed before
    // the store goes away; the destructor does so even when attemptDealloc was not called.
    m_observation = platform::NotificationCenter::defaultCenter().addObserver(
        this, kPersonalInformationNotification, [this](const platform::Notification& n) { getSelfInfo(n); });
}

EnterPriseGetContactsStruct::~EnterPriseGetContactsStruct()
{
    stopObserving();
}

// Can be called repeatedly: a dropped store passes here once from attemptDealloc and again from
// its destructor. Zeroing the token makes the second pass do nothing.
void EnterPriseGetContactsStruct::stopObserving()
{
    if (m_observation)
        platform::NotificationCenter::defaultCenter().removeObserver(m_observation);
    m_observation = 0;
}

void EnterPriseGetContactsStruct::getSelfInfo(const platform::Notification& notification)
{
    // Without a dictionary under "person" nothing is touched, so the previous data and the request
    // flag stay as they were.
    const auto found = notification.userInfo.find("person");
    if (found == notification.userInfo.end() || !found->second.isDictionary())
        return;
    const platform::Value& person = found->second;
    auto text = [&person](const char* key) { return OptionalText(person[key].string()); };

    m_self->setContact_id(text("person_id"));
    m_self->setType(ContactEntityData::Person);
    m_self->setUser_name(text("id_code"));
    m_self->setMail(text("email"));
    m_self->setDepartment(text("department"));
    m_self->setStation(text("station"));
    m_self->setName(text("name"));
    m_self->setWork_state(text("work_state"));

    // The card is made from the self node, so the fields above have to be set first. The phone
    // lists are taken from the notification and set on the card separately.
    auto card = ContactPersonEntity::initWithContactData(*m_self);
    card->setBusiness_phones(textsOf(person["business_phones"]));
    card->setPersonal_phones(textsOf(person["personal_phones"]));
    m_self->setDetail(std::move(card));

    // A fresh node replaces the previous department, so a holder of the old one keeps the old
    // data. Node and detail both get the name and the type; no id is set here.
    auto department = std::make_shared<ContactEntityData>();
    department->setType(ContactEntityData::Department);
    department->setName(text("department"));
    auto detail = std::make_shared<ContactDepartmentEntity>();
    detail->setName(text("department"));
    detail->setType(ContactEntityData::Department);
    department->setDetail(std::move(detail));
    m_myDepartment = std::move(department);

    // Open before sending: a cached answer arrives inside the call and
    // closes it again.
    completeRequestWithResultType(false, MyDepartmentRequest);
    ContactsAdapter::sharedContactsAdapter()->contactsMyDepartment();
}

void EnterPriseGetContactsStruct::completeRequestWithResultType(bool result, int type)
{
    if (type == PublicResourceRequest)
        m_publicResourceComplete = result;
    else if (type == MyDepartmentRequest)
        m_myDepartmentComplete = result;
}

bool EnterPriseGetContactsStruct::getRequestStatus(int type) const
{
    // Both flags start out true, so true means that no request is open, not that an answer has
    // arrived.
    if (type == PublicResourceRequest)
        return m_publicResourceComplete;
    return type == MyDepartmentRequest && m_myDepartmentComplete;
}

void EnterPriseGetContactsStruct::setEnterPriseContactsStruct(std::shared_ptr<ContactEntityData> root)
{
    // The list holds the root like any other node, so the old one is taken out before the new one
    // goes in. With R as root and the list R, A, setting S gives A, S, and setting null gives just
    // A. Setting R again moves it to the end without a duplicate.
    if (m_root)
        std::erase(m_all, m_root);
    m_root = std::move(root);
    if (m_root)
        m_all.push_back(m_root);
}

void EnterPriseGetContactsStruct::cleanEnterPriseContactsData()
{
    setEnterPriseContactsStruct(nullptr);
}

std::shared_ptr<ContactEntityData> EnterPriseGetContactsStruct::getEntityDataByContact_id(
    const std::string& contactId, const std::shared_ptr<ContactEntityData>& node)
{
    // One path down the first children; the set only guards against a
    // detail that leads back to a node already passed.
    std::set<const ContactEntityData*> passed;
    std::shared_ptr<ContactEntityData> current = node;
    // Ends at a null node or at one already passed. If A leads to B and B back to A, the second
    // insert of A fails and the result is null. A null start gives null at once.
    while (current && passed.insert(current.get()).second) {
        // A node without an id never matches, not even an empty contactId, but the walk still goes
        // on through it.
        if (current->contact_id() && *current->contact_id() == contactId)
            return current;
        std::shared_ptr<ContactEntityData> next;
        if (current->type() == ContactEntityData::Department) {
            const auto department = current->detailAs<ContactDepartmentEntity>();
            if (department && department->childrenArray() && !department->childrenArray()->empty())
                next = department->childrenArray()->front();
        } else if (current->type() == ContactEntityData::Person) {
            if (const auto card = current->detailAs<ContactPersonEntity>())
                next = firstRelation(*card);
        }
        current = std::move(next);
    }
    return nullptr;
}

std::shared_ptr<ContactEntityData> EnterPriseGetContactsStruct::getEntityDataByContact_id(const std::string& contactId)
{
    const auto store = shareEnterPriseGetContactsStruct();
    // The root, department or self node may be null; such a start finds nothing and the next is
    // tried. The order decides which node wins when two carry the same id.
    for (const auto* start : { &store->m_root, &store->m_myDepartment, &store->m_self }) {
        if (auto found = getEntityDataByContact_id(contactId, *start))
            return found;
    }
    // A copy: nothing below changes the list, but a caller's node might.
    // The root was searched above; the setter appends it, so it need not be
    // the first entry, and a node registered before it must still be found.
    const ContactEntityList all = store->m_all;
    for (const auto& entry : all) {
        if (entry == store->m_root)
            continue;
        if (auto found = getEntityDataByContact_id(contactId, entry))
            return found;
    }
    return nullptr;
}

std::shared_ptr<ContactEntityData> ContactEntityData::contactEntityDataWithEnterpriseContactStruct(
    const IContactsCallback::EnterpriseContactStruct& record)
{
    // A known node is returned as it is: the record's other fields are not copied into it here.
    if (auto known = EnterPriseGetContactsStruct::getEntityDataByContact_id(record.id))
        return known;
    auto node = initWithEnterpriseContactStruct(record);
    EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct()->allContactEntityDataStore().push_back(node);
    return node;
}
