/*
 * Checks the process-wide contacts store: how it takes in personal information, tracks open
 * requests, keeps its node list and finds nodes by id. Posted notifications reach the store
 * directly, and a person in them fills its self node, makes a new department node and sends a
 * my-department request to the fixture's loopback server. The answer comes back through the
 * adapter, fills the department and closes the request flag. The tests on lists, look-up and
 * logout build small trees by hand instead. The store has to exist before anything is posted, and
 * the fixture drops it after each test.
 */
#include "app/contacts/EnterPriseGetContactsStruct.h"

#include "tests/app/contacts/DirectoryFixture.h"

namespace {

using contactstest::kMyDepartmentPath;
using platform::Array;
using platform::Dictionary;
using testserver::Response;

constexpr int kMyDepartment = EnterPriseGetContactsStruct::MyDepartmentRequest;
constexpr int kPublicResource = EnterPriseGetContactsStruct::PublicResourceRequest;

class EnterPriseGetContactsStructTest : public contactstest::DirectoryFixture {
protected:
    // Delivery is synchronous: tests read the store straight after this call, without running the
    // loop.
    static void postPersonalInformation(Dictionary info)
    {
        platform::NotificationCenter::defaultCenter().post(EnterPriseGetContactsStruct::kPersonalInformationNotification,
                                                           std::move(info));
    }

    // Only id and type are set, so a node made here has no detail and is a dead end for the
    // look-up until a test gives it one.
    static std::shared_ptr<ContactEntityData> node(const std::string& id, int type)
    {
        auto made = std::make_shared<ContactEntityData>();
        made->setContact_id(id);
        made->setType(type);
        return made;
    }
};

TEST_F(EnterPriseGetContactsStructTest, PersonalInformationFillsTheSelfNodeAndAsksForTheDepartment)
{
    // The answer is held back so the open request can be seen.
    server.route("POST", kMyDepartmentPath,
                 Response::json(contactstest::myDepartmentAnswer(0, "a")).delayedBy(std::chrono::seconds(60)));
    // Fetching the store first also creates the listener for the posts below. The pointer is kept
    // to show later that this same node is filled in place.
    const auto self = store()->selfEntityData();
    ASSERT_TRUE(self);

    // A payload without a person, and one whose person is a string, must both be ignored: no
    // request, no id, no department.
    postPersonalInformation({ { "code", "0" } });
    postPersonalInformation({ { "person", "not a dictionary" } });
    // The condition never holds, so this just runs the loop for 0.05 seconds, giving a wrongly
    // sent request time to reach the server before the hits are counted.
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(server.hits("POST", kMyDepartmentPath), 0);
    EXPECT_EQ(self->contact_id(), std::nullopt);
    EXPECT_EQ(store()->myDepartment(), nullptr);
    // True means that no request is open; the flag turns false while one is under way.
    EXPECT_TRUE(store()->getRequestStatus(kMyDepartment));

    // Holds only the expectations that differ between the two deliveries; id, name and work state
    // are the same in both.
    struct Delivery {
        Dictionary person;
        std::string mail;
        std::vector<std::string> businessPhones;
    };
    const Delivery deliveries[] = {
        { { { "person_id", "10002" }, { "id_code", "E10002" }, { "name", "张三" }, { "department", "研发部" },
            { "station", "工程师" }, { "work_state", "出差" }, { "business_phones", Array { "010-1", "010-2" } },
            { "personal_phones", Array { "139" } }, { "email", "zs@example.com" } },
          "zs@example.com", { "010-1", "010-2" } },
        // Missing keys read as empty, missing lists as empty lists.
        { { { "person_id", "10002" }, { "name", "张三" }, { "department", "研发部" }, { "work_state", "出差" } },
          "", {} },
    };
    // Holding the earlier node keeps it alive, so a new department cannot reuse its address and
    // the inequality check below stays reliable.
    std::shared_ptr<ContactEntityData> previousDepartment;
    int hits = 0;
    for (const Delivery& each : deliveries) {
        SCOPED_TRACE(each.mail.empty() ? "sparse person" : "full person");
        postPersonalInformation({ { "person", each.person } });
        // The first round waits for more than 0 hits, the second for more than 1. Without the
        // update of hits below, the second wait would end at once on the first request.
        ASSERT_TRUE(waitForHit("POST", kMyDepartmentPath, hits));
        hits = server.hits("POST", kMyDepartmentPath);

        EXPECT_EQ(store()->selfEntityData(), self);
        EXPECT_EQ(self->contact_id(), "10002");
        EXPECT_EQ(self->type(), ContactEntityData::Person);
        EXPECT_EQ(self->name(), "张三");
        EXPECT_EQ(self->work_state(), "出差");
        // The sparse second delivery must overwrite the mail left by the first with an empty
        // string, not keep the old value.
        EXPECT_EQ(self->mail(), each.mail);
        const auto card = self->detailAs<ContactPersonEntity>();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->contact_id(), "10002");
        EXPECT_EQ(card->business_phones(), each.businessPhones);
        ASSERT_TRUE(card->personal_phones());

        const auto department = store()->myDepartment();
        ASSERT_TRUE(department);
        // Unlike the self node, the department is replaced by a new node on each delivery.
        EXPECT_NE(department, previousDepartment);
        EXPECT_EQ(department->type(), ContactEntityData::Department);
        EXPECT_EQ(department->name(), "研发部");
        // Until the answer arrives the department is known by name alone, so it has neither an id
        // nor children.
        EXPECT_EQ(department->contact_id(), std::nullopt);
        const auto detail = department->detailAs<ContactDepartmentEntity>();
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->name(), "研发部");
        EXPECT_EQ(detail->type(), ContactEntityData::Department);
        EXPECT_FALSE(detail->childrenArray());
        // The first answer is still held back when the second person is posted, so an open request
        // does not stop another from being sent.
        EXPECT_FALSE(store()->getRequestStatus(kMyDepartment));
        previousDepartment = department;
    }
    // One request per delivery.
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(server.hits("POST", kMyDepartmentPath), 2);
}

TEST_F(EnterPriseGetContactsStructTest, ADepartmentAnswerFromTheCacheClosesTheRequest)
{
    server.route("POST", kMyDepartmentPath, Response::json(contactstest::myDepartmentAnswer(0, "a")).inEnvelope());
    const Dictionary person { { "person_id", "10002" }, { "department", "研发部" } };
    // Creates the store before the post; otherwise nothing would be listening.
    ASSERT_TRUE(store());
    postPersonalInformation({ { "person", person } });
    ASSERT_TRUE(waitForPosts(1));
    EXPECT_TRUE(store()->getRequestStatus(kMyDepartment));

    // The second answer comes from the cache, inside the request.
    postPersonalInformation({ { "person", person } });
    // Checked without running the loop, so the second notification must have been posted before
    // the call above returned. The token is unchanged, which lets the cache answer, and the server
    // still counts one hit.
    EXPECT_EQ(recorder.posts.size(), 2u);
    EXPECT_EQ(server.hits("POST", kMyDepartmentPath), 1);
    // Completion happens while the request is still being made. If the store marked the request as
    // open only after sending it, the flag would stay false here.
    EXPECT_TRUE(store()->getRequestStatus(kMyDepartment));
    const auto detail = store()->myDepartment()->detailAs<ContactDepartmentEntity>();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->childrenArray());
    // The second delivery made a new department node, so the one child shows that the cached
    // answer filled that node too.
    EXPECT_EQ(detail->childrenArray()->size(), 1u);
}

TEST_F(EnterPriseGetContactsStructTest, FlagsOfOtherTypesReadFalseAndChangeNothing)
{
    EXPECT_TRUE(store()->getRequestStatus(kMyDepartment));
    EXPECT_TRUE(store()->getRequestStatus(kPublicResource));
    EXPECT_FALSE(store()->getRequestStatus(2));
    EXPECT_FALSE(store()->getRequestStatus(-1));
    // An unknown type must leave both known flags alone.
    store()->completeRequestWithResultType(false, 2);
    EXPECT_TRUE(store()->getRequestStatus(kMyDepartment));
    EXPECT_TRUE(store()->getRequestStatus(kPublicResource));
    // The first argument becomes the flag's value, so false marks this one type as open and leaves
    // the other untouched.
    store()->completeRequestWithResultType(false, kPublicResource);
    EXPECT_FALSE(store()->getRequestStatus(kPublicResource));
    EXPECT_TRUE(store()->getRequestStatus(kMyDepartment));
}

TEST_F(EnterPriseGetContactsStructTest, TheAllEntitiesListHoldsOnlyTheCurrentRoot)
{
    // Both roots have the id 0 on purpose: the lists are compared by pointer, so a leftover first
    // root would not pass for the second.
    const auto first = node("0", ContactEntityData::Department);
    const auto second = node("0", ContactEntityData::Department);
    const auto registered = node("x", ContactEntityData::Person);
    // The list is returned by reference, so this push changes the store's own list.
    store()->allContactEntityDataStore().push_back(registered);

    store()->setEnterPriseContactsStruct(first);
    // The old root leaves the list and the new one goes to the end, behind the registered node.
    store()->setEnterPriseContactsStruct(second);
    EXPECT_EQ(store()->enterPriseContactsStruct(), second);
    EXPECT_EQ(store()->allContactEntityDataStore(), (ContactEntityList { registered, second }));
    // Setting the same root again must not list it twice.
    store()->setEnterPriseContactsStruct(second);
    EXPECT_EQ(store()->allContactEntityDataStore(), (ContactEntityList { registered, second }));
    // A null root takes the old one out and adds no null entry.
    store()->setEnterPriseContactsStruct(nullptr);
    EXPECT_EQ(store()->enterPriseContactsStruct(), nullptr);
    EXPECT_EQ(store()->allContactEntityDataStore(), (ContactEntityList { registered }));
}

TEST_F(EnterPriseGetContactsStructTest, LookUpByIdFollowsOnlyTheFirstChild)
{
    // root -> [A, B]; A -> [A1]; B -> [B1]; A1 is a person whose first
    // non-empty reporting line is its colleagues.
    auto root = node("0", ContactEntityData::Department);
    auto a = node("A", ContactEntityData::Department);
    auto b = node("B", ContactEntityData::Department);
    auto a1 = node("A1", ContactEntityData::Person);
    auto b1 = node("B1", ContactEntityData::Person);
    auto colleague = node("S1", ContactEntityData::Person);
    auto report = node("R1", ContactEntityData::Person);
    auto withChildren = [](const ContactEntityList& children) {
        auto detail = std::make_shared<ContactDepartmentEntity>();
        detail->setChildrenArray(children);
        return detail;
    };
    root->setDetail(withChildren({ a, b }));
    a->setDetail(withChildren({ a1 }));
    b->setDetail(withChildren({ b1 }));
    auto card = std::make_shared<ContactPersonEntity>();
    // Present but empty, so the search has to pass over this line and go on to the colleagues.
    card->setManager(ContactEntityList {});
    card->setSame_manager(ContactEntityList { colleague });
    card->setDirect_reports(ContactEntityList { report });
    a1->setDetail(card);
    // A look-up without a start node begins at this root.
    store()->setEnterPriseContactsStruct(root);

    struct Case {
        const char* id;
        std::shared_ptr<ContactEntityData> found;
    };
    // S1 is reached through 0, A and A1, then past the empty manager list to the colleagues. B is
    // the root's second child, so neither it nor B1 is visited, and R1 lies behind the colleagues,
    // which are not empty.
    const Case cases[] = {
        { "0", root }, { "A", a }, { "A1", a1 }, { "S1", colleague },
        // Second children and later reporting lines are never searched.
        { "B", nullptr }, { "B1", nullptr }, { "R1", nullptr }, { "nobody", nullptr },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.id);
        EXPECT_EQ(EnterPriseGetContactsStruct::getEntityDataByContact_id(each.id), each.found);
    }
    // With a start node the search begins there instead of at the root. An explicit null finds
    // nothing and does not fall back to the root.
    EXPECT_EQ(EnterPriseGetContactsStruct::getEntityDataByContact_id("A1", a), a1);
    EXPECT_EQ(EnterPriseGetContactsStruct::getEntityDataByContact_id("A1", nullptr), nullptr);

    // A registered node is found behind the root; the record's node is made
    // and registered only once.
    IContactsCallback::EnterpriseContactStruct record;
    record.id = "N1";
    record.type = "person";
    record.name = "新人";
    const auto made = ContactEntityData::contactEntityDataWithEnterpriseContactStruct(record);
    EXPECT_EQ(made->name(), "新人");
    EXPECT_EQ(ContactEntityData::contactEntityDataWithEnterpriseContactStruct(record), made);
    EXPECT_EQ(store()->allContactEntityDataStore(), (ContactEntityList { root, made }));
    // The id alone decides: the tree's department A comes back although the record still says
    // person and carries another name.
    record.id = "A";
    EXPECT_EQ(ContactEntityData::contactEntityDataWithEnterpriseContactStruct(record), a);
}

TEST_F(EnterPriseGetContactsStructTest, ANodeRegisteredBeforeTheRootIsStillFound)
{
    IContactsCallback::EnterpriseContactStruct record;
    record.id = "N1";
    record.type = "person";
    record.name = "新人";
    // No root yet: the node is the list's first entry.
    const auto made = ContactEntityData::contactEntityDataWithEnterpriseContactStruct(record);
    EXPECT_EQ(ContactEntityData::contactEntityDataWithEnterpriseContactStruct(record), made);
    EXPECT_EQ(store()->allContactEntityDataStore(), (ContactEntityList { made }));

    // The root is appended behind it and the node is found all the same.
    auto root = node("0", ContactEntityData::Department);
    store()->setEnterPriseContactsStruct(root);
    EXPECT_EQ(EnterPriseGetContactsStruct::getEntityDataByContact_id("N1"), made);
    EXPECT_EQ(ContactEntityData::contactEntityDataWithEnterpriseContactStruct(record), made);
    // The root is now second in the list, so neither look-up may rely on it being the first entry.
    EXPECT_EQ(store()->allContactEntityDataStore(), (ContactEntityList { made, root }));
    EXPECT_EQ(EnterPriseGetContactsStruct::getEntityDataByContact_id("0"), root);
}

TEST_F(EnterPriseGetContactsStructTest, AfterLogoutTheNextStoreIsFresh)
{
    // This reference keeps the old store alive past the release below, so it can be compared with
    // the new one and watched for late changes.
    auto old = store();
    old->setEnterPriseContactsStruct(node("0", ContactEntityData::Department));
    // Timestamp, root and flag are moved off their starting values, so that anything carried over
    // would show in the fresh store.
    old->publicResourceStruct()->setTimestamp("1700");
    old->completeRequestWithResultType(false, kPublicResource);
    EnterPriseGetContactsStruct::attemptDealloc();

    const auto fresh = store();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->publicResourceStruct()->timestamp(), "0");
    EXPECT_EQ(fresh->publicResourceStruct()->type(), PublicResourceEntity::Root);
    EXPECT_EQ(fresh->enterPriseContactsStruct(), nullptr);
    EXPECT_TRUE(fresh->allContactEntityDataStore().empty());
    EXPECT_EQ(fresh->myDepartment(), nullptr);
    EXPECT_EQ(fresh->selfEntityData()->contact_id(), std::nullopt);
    EXPECT_TRUE(fresh->getRequestStatus(kPublicResource));

    // The released store hears no personal information any more.
    postPersonalInformation({ { "person", Dictionary { { "person_id", "1" }, { "department", "D" } } } });
    // The old store has not been destroyed, as the test still holds it, so its listening must have
    // ended with the release itself and not with its destructor.
    EXPECT_EQ(old->selfEntityData()->contact_id(), std::nullopt);
    EXPECT_EQ(fresh->selfEntityData()->contact_id(), "1");
}

} // namespace
