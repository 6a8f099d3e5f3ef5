/*
 * Checks how directory answers, member dictionaries and person details are turned into contact
 * nodes, departments and cards. Records from fullRecord carry texts derived from their id, and
 * structureOf joins them into an answer, so expected lists can be written as plain ids. Much of
 * the checking turns on the difference between an absent text or list and an empty one. Later
 * cases cover refreshing a node from a card, the pinyin kept for a name, and one node shared by
 * several holders.
 */
#include "app/contacts/ContactEntityData.h"

#include "tests/app/contacts/DirectoryFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using contactstest::idsOf;
using Record = IContactsCallback::EnterpriseContactStruct;
using Structure = IContactsCallback::ContactsStructureResponseStruct;
using platform::Dictionary;
using platform::Value;

// Holds no text at all and compares unequal to "", so it tells a field that was left alone from
// one filled with an empty text.
const OptionalText kAbsent;

// A record with every field set, so that a field taken from the wrong place
// shows.
Record fullRecord(const std::string& id, const std::string& type)
{
    // The three counts differ and the texts follow the id, so a mix-up changes a compared value:
    // id "7" gives the name "名7" and the main number "010-7".
    Record record;
    record.id = id;
    record.type = type;
    record.name = "名" + id;
    record.station = "工程师";
    record.department = "研发部";
    record.place = "北京";
    record.mail = id + "@example.com";
    record.main_phone = "010-" + id;
    record.work_state = "在职";
    record.user_name = "user_" + id;
    record.sub_depart_number = 3;
    record.sub_children_self = 4;
    record.sub_children_all = 5;
    return record;
}


Structure structureOf(std::initializer_list<Record> contacts, std::initializer_list<Record> parents)
{
    Structure reply;
    reply.contacts.assign(contacts);
    reply.parents.assign(parents);
    return reply;
}

// The type word is matched with its case: "person" gives 1, "depart" 2 and "public_res" 4, while
// "Person", "DEPART" and "" give 0. Id and name are taken whatever the word.
TEST(ContactEntityDataTest, NodeFromARecordTakesFieldsByItsExactTypeWord)
{
    struct Case {
        const char* type;
        std::int32_t expectedType;
        // Station, department, main number, mail, work state, user name.
        OptionalText station, department, main_number, mail, work_state, user_name;
        // In the order sub_depart_number, sub_children_self, sub_children_all.
        std::int32_t counts[3];
    };
    // A department fills its person texts with "" but leaves the user name absent, and of these
    // kinds it alone takes the counts. An unknown word leaves the person texts absent instead of
    // empty.
    const Case cases[] = {
        { "person", 1, "工程师", "研发部", "010-7", "7@example.com", "在职", "user_7", { 0, 0, 0 } },
        { "depart", 2, "", "", "", "", "", kAbsent, { 3, 4, 5 } },
        { "public_res", 4, "工程师", "研发部", "010-7", "7@example.com", "在职", "user_7", { 0, 0, 0 } },
        { "Person", 0, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, { 0, 0, 0 } },
        { "DEPART", 0, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, { 0, 0, 0 } },
        { "", 0, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, { 0, 0, 0 } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("type word \"") + each.type + "\"");
        const auto node = ContactEntityData::initWithEnterpriseContactStruct(fullRecord("7", each.type));
        EXPECT_EQ(node->contact_id(), "7");
        EXPECT_EQ(node->name(), "名7");
        EXPECT_EQ(node->type(), each.expectedType);
        EXPECT_EQ(node->station(), each.station);
        EXPECT_EQ(node->department(), each.department);
        EXPECT_EQ(node->main_number(), each.main_number);
        EXPECT_EQ(node->mail(), each.mail);
        EXPECT_EQ(node->work_state(), each.work_state);
        EXPECT_EQ(node->user_name(), each.user_name);
        EXPECT_EQ(node->sub_depart_number(), each.counts[0]);
        EXPECT_EQ(node->sub_children_self(), each.counts[1]);
        EXPECT_EQ(node->sub_children_all(), each.counts[2]);
        EXPECT_EQ(node->detail(), nullptr);
    }
}

// Departments go in front, the latest first, while persons and public numbers keep their order
// behind them. An id of "null" or "" or an unknown kind drops the record.
TEST(ContactEntityDataTest, DepartmentKeepsSubDepartmentsReversedBeforePersonsAndPublicNumbersAndDropsOtherRecords)
{
    Record blankId = fullRecord("", "person");
    const auto department = ContactDepartmentEntity::initWithContactsStructureResponseStruct(structureOf(
        { fullRecord("D1", "depart"), fullRecord("P1", "person"), fullRecord("null", "depart"),
          fullRecord("D2", "depart"), fullRecord("R1", "public_res"), blankId, fullRecord("X1", "group"),
          fullRecord("D3", "depart"), fullRecord("null", "person"), fullRecord("P2", "person") },
        { fullRecord("A", "depart") }));

    // D1, D2 and D3 come out as D3, D2, D1, followed by P1, R1 and P2. Two "null" ids, the blank
    // id and X1 of kind "group" are gone, which takes ten records down to six.
    EXPECT_EQ(idsOf(department->childrenArray()), (std::vector<std::string> { "D3", "D2", "D1", "P1", "R1", "P2" }));
    EXPECT_EQ(department->childrenArray()->at(4)->type(), ContactEntityData::PublicNumber);
    EXPECT_EQ(department->childrenArray()->at(4)->main_number(), "010-R1");
    // Nodes are made afresh from the records.
    EXPECT_EQ(department->childrenArray()->front()->sub_children_all(), 5);
    EXPECT_EQ(department->childrenArray()->back()->user_name(), "user_P2");
    // Neither the kind nor the counts of the department itself are set.
    EXPECT_EQ(department->type(), 0);
    // Parent A's record holds 3, 4 and 5, which would show here if its counts were copied.
    EXPECT_EQ(department->sub_depart_number(), 0);
    EXPECT_EQ(department->sub_children_self(), 0);
    EXPECT_EQ(department->sub_children_all(), 0);
}

// The parents come out reversed, so the last one in the answer stands at the front of parentsArray
// and gives the department its id and name: A, B, C becomes C, B, A with the id "C".
TEST(ContactEntityDataTest, DepartmentTakesItsIdentityFromTheLastParentOfTheAnswer)
{
    struct Case {
        const char* label;
        Structure reply;
        std::vector<std::string> parents;
        std::string id;
        std::string name;
    };
    // Without parents the id falls back to "0" and the name to "". A last parent with an empty id
    // still counts, so there the id is "" and not "0".
    const Case cases[] = {
        { "three parents",
          structureOf({}, { fullRecord("A", "depart"), fullRecord("B", "depart"), fullRecord("C", "depart") }),
          { "C", "B", "A" }, "C", "名C" },
        // Parents are not filtered by id or kind.
        { "unfiltered parents", structureOf({}, { fullRecord("null", "person"), fullRecord("", "other") }),
          { "", "null" }, "", "名" },
        { "no parents", structureOf({ fullRecord("P1", "person") }, {}), {}, "0", "" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        const auto department = ContactDepartmentEntity::initWithContactsStructureResponseStruct(each.reply);
        ASSERT_TRUE(department->parentsArray());
        EXPECT_EQ(idsOf(department->parentsArray()), each.parents);
        EXPECT_EQ(department->contact_id(), each.id);
        EXPECT_EQ(department->name(), each.name);
        ASSERT_TRUE(department->childrenArray());
    }
}

// A single record sets the kind and counts and leaves both lists absent; a later reload fills the
// lists and keeps the identity.
TEST(ContactEntityDataTest, DepartmentReloadReplacesBothListsWithoutTheIdFilter)
{
    Record record = fullRecord("D0", "depart");
    const auto department = ContactDepartmentEntity::initWithEnterpriseContactStruct(record);
    EXPECT_EQ(department->contact_id(), "D0");
    EXPECT_EQ(department->name(), "名D0");
    EXPECT_EQ(department->type(), 2);
    EXPECT_EQ(department->sub_children_all(), 5);
    EXPECT_FALSE(department->childrenArray());
    EXPECT_FALSE(department->parentsArray());

    // The reload sorts both lists by kind, departments reversed in front, and drops an unknown
    // kind such as "zone". An id of "null" passes here, so the children become D1, null, P1, R1,
    // and the parents A, M, B, Z become B, A, M.
    department->reloadDepartmentWithContactsStructureResponseStruct(
        structureOf({ fullRecord("P1", "person"), fullRecord("null", "depart"), fullRecord("R1", "public_res"),
                      fullRecord("D1", "depart") },
                    { fullRecord("A", "depart"), fullRecord("M", "person"), fullRecord("B", "depart"),
                      fullRecord("Z", "zone") }));
    EXPECT_EQ(idsOf(department->childrenArray()), (std::vector<std::string> { "D1", "null", "P1", "R1" }));
    EXPECT_EQ(idsOf(department->parentsArray()), (std::vector<std::string> { "B", "A", "M" }));
    EXPECT_EQ(department->contact_id(), "D0");
    EXPECT_EQ(department->name(), "名D0");
    EXPECT_EQ(department->sub_depart_number(), 3);
}

// A member dictionary gives two linked objects, a node of type 1 and a ContactPersonEntity as its
// detail, filled from the same keys. A missing key is read as "".
TEST(ContactEntityDataTest, MemberDictionaryBecomesAPersonWithACard)
{
    // The work state is read from the key "wrok_state"; that spelling is part of the input, so the
    // reading side has to change along with it.
    const Dictionary member {
        { "member_id", "m9" }, { "member_name", "李四" }, { "station", "经理" }, { "department", "市场部" },
        { "main_phone", "13800000009" }, { "wrok_state", "出差" }, { "user_name", "lisi" },
    };
    const auto node = ContactEntityData::initWithDict(member);
    EXPECT_EQ(node->type(), 1);
    EXPECT_EQ(node->contact_id(), "m9");
    EXPECT_EQ(node->name(), "李四");
    EXPECT_EQ(node->station(), "经理");
    EXPECT_EQ(node->department(), "市场部");
    EXPECT_EQ(node->main_number(), "13800000009");
    EXPECT_EQ(node->work_state(), "出差");
    EXPECT_EQ(node->user_name(), "lisi");
    // No "email" in the member: empty, not absent.
    EXPECT_EQ(node->mail(), "");

    const auto card = node->detailAs<ContactPersonEntity>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id_code(), "lisi");
    EXPECT_EQ(card->contact_id(), "m9");
    EXPECT_EQ(card->name(), "李四");
    EXPECT_EQ(card->station(), "经理");
    EXPECT_EQ(card->department(), "市场部");
    EXPECT_EQ(card->mail(), "");
    EXPECT_EQ(card->work_state(), "出差");
    EXPECT_EQ(card->place(), "");
    // The node is of type 1 but its card keeps type 0, and the main number does not reach the
    // card's phone lists, which stay absent.
    EXPECT_EQ(card->type(), 0);
    EXPECT_FALSE(card->personal_phones());
    EXPECT_FALSE(card->business_phones());
    EXPECT_FALSE(card->matched_phones());
    EXPECT_FALSE(card->manager());
    EXPECT_FALSE(card->same_manager());
    EXPECT_FALSE(card->direct_reports());

    const auto emptyMember = ContactEntityData::initWithDict(Dictionary {});
    EXPECT_EQ(emptyMember->type(), 1);
    EXPECT_EQ(emptyMember->contact_id(), "");
    EXPECT_EQ(emptyMember->name(), "");
    ASSERT_TRUE(emptyMember->detailAs<ContactPersonEntity>());
    EXPECT_EQ(emptyMember->detailAs<ContactPersonEntity>()->id_code(), "");
}

// The kind of the outer value decides, so even an array holding a proper member dictionary is
// refused. The result is a node of type 0 with absent texts, not null.
TEST(ContactEntityDataTest, AnythingButADictionaryGivesABlankNode)
{
    for (const Value& notMember : { Value(), Value("m9"), Value(platform::Array { Dictionary { { "member_id", "m9" } } }),
                                    Value(7) }) {
        SCOPED_TRACE(platform::describe(notMember));
        const auto node = ContactEntityData::initWithDict(notMember);
        EXPECT_EQ(node->type(), 0);
        EXPECT_EQ(node->contact_id(), kAbsent);
        EXPECT_EQ(node->name(), kAbsent);
        EXPECT_EQ(node->mail(), kAbsent);
        EXPECT_EQ(node->user_name(), kAbsent);
        EXPECT_EQ(node->detail(), nullptr);
    }
}

// The phone lists lose their empty entries but stay present. The card takes type 1 here, where one
// made from a member dictionary has type 0.
TEST(ContactEntityDataTest, CardFromAPersonDetailAnswerSkipsEmptyPhones)
{
    IContactsCallback::ContactsPersonDetailResponseStruct reply;
    reply.person_id = "p5";
    reply.id_code = "wangwu";
    reply.email = "ww@example.com";
    reply.department = "财务部";
    reply.place = "上海";
    reply.station = "会计";
    reply.name = "王五";
    reply.work_state = "在职";
    reply.business_phones = { "", "010-5555" };
    reply.personal_phones = { "" };
    reply.matched_phones = { "8001", "", "8002" };
    // A manager is supplied so that the later check means something: the conversion has one at
    // hand and still leaves the reporting lines absent.
    reply.manager = { fullRecord("m1", "person") };

    const auto card = ContactPersonEntity::initWithEnterpriseContactStruct(reply);
    EXPECT_EQ(card->contact_id(), "p5");
    EXPECT_EQ(card->id_code(), "wangwu");
    EXPECT_EQ(card->mail(), "ww@example.com");
    EXPECT_EQ(card->department(), "财务部");
    EXPECT_EQ(card->place(), "上海");
    EXPECT_EQ(card->station(), "会计");
    EXPECT_EQ(card->name(), "王五");
    EXPECT_EQ(card->work_state(), "在职");
    EXPECT_EQ(card->type(), 1);
    EXPECT_EQ(card->business_phones(), (std::vector<std::string> { "010-5555" }));
    // The single entry was empty, which leaves a present but empty list; an absent one would not
    // compare equal.
    EXPECT_EQ(card->personal_phones(), std::vector<std::string> {});
    EXPECT_EQ(card->matched_phones(), (std::vector<std::string> { "8001", "8002" }));
    // The reporting lines are the caller's to fill.
    EXPECT_FALSE(card->manager());
    EXPECT_FALSE(card->same_manager());
    EXPECT_FALSE(card->direct_reports());
}

// A text is copied when the card's contact_id equals the node's and the text is neither absent nor
// empty. Name, department, station and work state follow this rule; mail and detail stay out of
// the refresh.
TEST(ContactEntityDataTest, RefreshFromACardTakesOnlyFilledTextsOfTheSamePerson)
{
    struct Case {
        const char* label;
        OptionalText cardId, name, department, station, workState;
        // Name, department, station and work state afterwards.
        std::string expected[4];
    };
    // In the second case the ids match, but the name "", the absent department and the work state
    // "" are passed over, so just the station changes.
    const Case cases[] = {
        { "another person", "p2", "新名", "新部", "新职", "休假", { "旧名", "旧部", "旧职", "在职" } },
        { "empty name kept, station copied", "p1", "", kAbsent, "新职", "", { "旧名", "旧部", "新职", "在职" } },
        { "everything new", "p1", "新名", "新部", "新职", "休假", { "新名", "新部", "新职", "休假" } },
        { "card without id", kAbsent, "新名", "新部", "新职", "休假", { "旧名", "旧部", "旧职", "在职" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        const auto node = ContactEntityData::initWithEnterpriseContactStruct(fullRecord("p1", "person"));
        node->setName("旧名");
        node->setDepartment("旧部");
        node->setStation("旧职");
        node->setWork_state("在职");
        const auto oldDetail = std::make_shared<ContactPersonEntity>();
        node->setDetail(oldDetail);

        ContactPersonEntity card;
        card.setContact_id(each.cardId);
        card.setName(each.name);
        card.setDepartment(each.department);
        card.setStation(each.station);
        card.setWork_state(each.workState);
        card.setMail("new@example.com");
        node->reloadByContactPersonEntity(card);

        EXPECT_EQ(node->name(), each.expected[0]);
        EXPECT_EQ(node->department(), each.expected[1]);
        EXPECT_EQ(node->station(), each.expected[2]);
        EXPECT_EQ(node->work_state(), each.expected[3]);
        EXPECT_EQ(node->mail(), "p1@example.com");
        EXPECT_EQ(node->detail(), oldDetail);
    }
}

// After a rename hasKeptNamePinyin still answers true while keptNamePinyin gives null, so a caller
// has to look at the pointer before using the forms.
TEST(ContactEntityDataTest, KeptPinyinBelongsToTheNameItWasMadeFrom)
{
    struct Case {
        OptionalText name;
        std::string full;
        std::string initials;
    };
    // A Chinese character adds a syllable to the full form and one letter to the initials. Latin
    // text goes into both forms whole, so "Ann Lee" is "ANN LEE" twice.
    const Case cases[] = {
        { "张三", "ZHANGSAN", "ZS" },
        { "欧阳小明", "OUYANGXIAOMING", "OYXM" },
        { "Ann Lee", "ANN LEE", "ANN LEE" },
        { "", "", "" },
        { kAbsent, "", "" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name.value_or("<absent>"));
        ContactEntityData node;
        node.setName(each.name);
        EXPECT_FALSE(node.hasKeptNamePinyin());
        EXPECT_EQ(node.keptNamePinyin(), nullptr);
        node.keepNamePinyin();
        ASSERT_NE(node.keptNamePinyin(), nullptr);
        EXPECT_EQ(node.keptNamePinyin()->full, each.full);
        EXPECT_EQ(node.keptNamePinyin()->initials, each.initials);
        // A new name leaves the forms behind.
        node.setName(each.name.value_or("") + "四");
        EXPECT_TRUE(node.hasKeptNamePinyin());
        EXPECT_EQ(node.keptNamePinyin(), nullptr);
    }
}

// Nodes are held through shared pointers, so the comparisons here are of identity: a Value and two
// lists refer to one object, not to equal copies.
TEST(ContactEntityDataTest, NodesTravelInValuesAndMayBeSharedByLists)
{
    const auto node = ContactEntityData::initWithEnterpriseContactStruct(fullRecord("P1", "person"));
    const Value carried(node);
    EXPECT_EQ(carried.objectAs<ContactEntityData>(), node);
    EXPECT_EQ(carried.objectAs<ContactPersonEntity>(), nullptr);

    ContactPersonEntity card;
    card.setManager(ContactEntityList { node });
    card.setDirect_reports(ContactEntityList { node });
    EXPECT_EQ(card.manager()->front(), card.direct_reports()->front());
}

} // namespace
