// What the answers of the assistant list, status update, introduction, gift
// purchase, gift use, gift list and emoticon requests give.

#include "logic/assistant/IAssistant.h"
#include "tests/logic/assistant/AssistantTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace assistanttest {
namespace {

using testserver::Response;
using Assistant = IAssistantCallback::AssistantResponseStruct;
using Gift = IAssistantCallback::GiftRestoreResponseStruct;
using Frames = std::list<std::string>;

constexpr const char* kListPath = "/account/get_assistant.json";
constexpr const char* kRestorePath = "/gift/restore.json";
constexpr const char* kPhizPath = "/phiz/read.json";

// The order here must be the order of kFieldNames, because fields() builds the expected vector by
// walking that array and the two vectors are compared index by index. A member added to only one
// of them makes the sizes differ; one put in a different place shifts the comparison.
std::vector<std::string> fieldsOf(const Assistant& a)
{
    return { a.ua_id, a.name, a.status, a.chinese_name, a.head_img, a.introduce, a.skills, a.personality, a.speciality,
             a.tall, a.weight, a.blood, a.constellation, a.hobby, a.favorites, a.bwh, a.photo_img };
}

// Drives both the JSON that element() writes and the values that fields() expects. The position
// counts too: ua_id has to stay at index 0, where the list test overwrites it.
const char* const kFieldNames[] = { "ua_id", "name", "status", "chinese_name", "head_img", "introduce",
                                    "skills", "personality", "speciality", "tall", "weight", "blood",
                                    "constellation", "hobby", "favorites", "bwh", "photo_img" };

// An element with every member set to "<prefix>-<member>", without `skip`.
std::string element(const std::string& prefix, const std::string& skip = "")
{
    // A skipped member is absent from the object, not present with an empty text. The default skip
    // of "" matches no name, so nothing is left out then.
    std::string text = "{";
    for (const char* name : kFieldNames) {
        if (name == skip)
            continue;
        // A size above 1 means that something already follows the opening brace. Testing the text
        // and not the loop index keeps the commas right when the first name is the skipped one:
        // element("n", "ua_id") starts with {"name":"n-name" and has no stray comma.
        if (text.size() > 1)
            text += ",";
        text += "\"" + std::string(name) + "\":\"" + prefix + "-" + name + "\"";
    }
    return text + "}";
}

// The expected counterpart of element(): a skipped member keeps its slot as an empty text, so the
// vector still has 17 entries and lines up with fieldsOf().
std::vector<std::string> fields(const std::string& prefix, const std::string& skip = "")
{
    std::vector<std::string> out;
    for (const char* name : kFieldNames)
        out.push_back(name == skip ? "" : prefix + "-" + name);
    return out;
}

// The tests here are tables of bodies. For a row, answerOf() makes the server reply with the body,
// sends one command through assistant() and hands back what the callback recorded; the test then
// compares that record with the row. The requests themselves hardly matter, so they stay the same
// from row to row.
class ProfileAndGiftAnswersTest : public AssistantCommandTest {
protected:
    Answer answerOf(const char* method, const char* path, const std::string& body, const std::function<void()>& send)
    {
        // The callback lives as long as the test and gathers answers over all its rows, so the one
        // from the row before has to go before onlyAnswer() looks for a single answer.
        callback.answers.clear();
        // The route must be in place before send() runs, or the request would meet the body of the
        // row before.
        server.route(method, path, Response::json(body));
        send();
        const auto a = onlyAnswer();
        // Without an answer the caller gets a default Answer. Its checks then compare against
        // blank fields, and no empty optional is dereferenced.
        return a.value_or(Answer {});
    }

    // Shared by purchase and use. The uuid "U-1" is also what one use answer returns; the row that
    // expects "G" shows that the value comes from the body and not from this request.
    static IAssistant::GiftRequestStruct someGift()
    {
        IAssistant::GiftRequestStruct request;
        request.gift = "flower";
        request.num = 1;
        request.ua_id = "101";
        request.uuid = "U-1";
        return request;
    }
};

TEST_F(ProfileAndGiftAnswersTest, AssistantListGivesOneRecordPerElement)
{
    struct Case {
        const char* name;
        std::string body;
        int code;
        std::vector<std::vector<std::string>> records;
    };
    // A ua_id sent as the number 7 is expected to read as an empty text, while "7" sent as a text
    // is kept. Index 0 is ua_id in kFieldNames; the other sixteen values stay as they are.
    std::vector<std::string> numericId = fields("n");
    numericId[0] = "";
    std::vector<std::string> textId = fields("t");
    textId[0] = "7";
    // One empty text per entry of kFieldNames. The 17 is written out, so it has to change along
    // with that array.
    const std::vector<std::string> empty(17, "");
    // insert(1, ...) puts the id right after the opening brace: {"name":... becomes
    // {"ua_id":7,"name":.... In the object row the text has "b" before "a", yet "a" is expected
    // first, and the plain text under "c" still counts as a record, with empty fields. The refused
    // row has the code as the text "2", which reads as 2, and its one assistant must not come
    // through.
    const std::vector<Case> cases = {
        { "two in array order", R"({"code":0,"msg":"ok","assistants":{"assistant":[)" + element("a") + "," + element("b") + "]}}",
          0, { fields("a"), fields("b") } },
        { "numeric and text ids",
          R"({"code":0,"assistants":{"assistant":[)" + element("n", "ua_id").insert(1, "\"ua_id\":7,") + ","
              + element("t", "ua_id").insert(1, "\"ua_id\":\"7\",") + "]}}",
          0, { numericId, textId } },
        { "no large picture", R"({"code":0,"assistants":{"assistant":[)" + element("p", "photo_img") + "]}}", 0,
          { fields("p", "photo_img") } },
        { "object walked in key order",
          R"({"code":0,"assistants":{"assistant":{"b":)" + element("second") + R"(,"a":)" + element("first")
              + R"(,"c":"text"}}})",
          0, { fields("first"), fields("second"), empty } },
        { "refused whatever the payload", R"({"code":"2","msg":"无权限","assistants":{"assistant":[)" + element("a") + "]}}",
          2, {} },
        { "no assistants", R"({"code":0,"msg":"ok"})", 0, {} },
        { "assistants without assistant", R"({"code":0,"assistants":{}})", 0, {} },
        { "empty list", R"({"code":0,"assistants":{"assistant":[]}})", 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = answerOf("POST", kListPath, c.body, [&] { assistant().getAssistant(&callback); });
        EXPECT_EQ(a.operation, "getAssistant");
        EXPECT_EQ(a.code, c.code);
        // Has to be fatal: the loop below advances `got` once per expected record and would run
        // past the end of a shorter list.
        ASSERT_EQ(a.assistants.size(), c.records.size());
        auto got = a.assistants.begin();
        for (const auto& want : c.records)
            EXPECT_EQ(fieldsOf(*got++), want);
    }
}

TEST_F(ProfileAndGiftAnswersTest, UpdateAndIntroductionReadTheirPayload)
{
    // resultCode and desc come from inside zumet. They are separate from the outer code, which is
    // 0 in these rows even when the update itself was turned down with 4.
    struct UpdateCase {
        const char* body;
        int resultCode;
        const char* desc;
    };
    // result_code may be a text or a number. Of a text the leading digits count, so "12abc" gives
    // 12. With no zumet at all the result stays -1, so that silence is not taken for success.
    const UpdateCase updates[] = {
        { R"({"code":0,"zumet":{"result_code":"0","desc":"已设为首席助理"}})", 0, "已设为首席助理" },
        { R"({"code":0,"zumet":{"result_code":4,"desc":"助理不存在"}})", 4, "助理不存在" },
        { R"({"code":0,"zumet":{"result_code":"12abc"}})", 12, "" },
        { R"({"code":0})", -1, "" }, // no payload: no success
    };
    for (const UpdateCase& c : updates) {
        SCOPED_TRACE(c.body);
        const Answer a = answerOf("POST", "/account/update_assistant.json", c.body,
                                  [&] { assistant().updateAssistant(&callback, { 101, "2" }); });
        EXPECT_EQ(a.operation, "updateAssistant");
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.update.result_code, c.resultCode);
        EXPECT_EQ(a.update.desc, c.desc);
    }

    struct IntroductionCase {
        const char* body;
        const char* uaId;
        const char* introduce;
    };
    // Here a number is not turned into text: ua_id 5 gives an empty id, while introduce beside it
    // is still read. One member of the wrong type does not cost the others.
    const IntroductionCase introductions[] = {
        { R"({"code":0,"zumet":{"ua_id":"5","introduce":"擅长安排日程"}})", "5", "擅长安排日程" },
        { R"({"code":0,"zumet":{"ua_id":5,"introduce":"擅长安排日程"}})", "", "擅长安排日程" },
        { R"({"code":0,"zumet":{}})", "", "" },
    };
    for (const IntroductionCase& c : introductions) {
        SCOPED_TRACE(c.body);
        const Answer a = answerOf("POST", "/account/assistant_introduce.json", c.body,
                                  [&] { assistant().assistantIntroduce(&callback, { 5 }); });
        EXPECT_EQ(a.operation, "assistantIntroduce");
        EXPECT_EQ(a.code, 0);
        // The request asks for assistant 5 in all rows, yet two of them expect an empty id, so the
        // id must come from the answer and never be filled in from the request.
        EXPECT_EQ(a.introduction.ua_id, c.uaId);
        EXPECT_EQ(a.introduction.introduce, c.introduce);
    }
}

TEST_F(ProfileAndGiftAnswersTest, PurchaseAndUseEachReadTheirOwnNames)
{
    // The two operations name the same things differently: a purchase answers with return_code and
    // mess, a use with result_code and desc. Both bodies go to both operations below, so a reader
    // that accepted either pair of names would fail.
    const std::string purchaseNames = R"({"code":0,"gift":{"return_code":"3","mess":"余额不足","gift_uuid":"G"}})";
    const std::string useNames = R"({"code":0,"gift":{"result_code":4,"desc":"礼物已用完","gift_uuid":"U-1"}})";
    struct Case {
        const char* name;
        bool purchase;
        std::string body;
        int resultCode;
        std::string desc;
        std::string giftUuid;
    };
    // A crossed body leaves the result at -1 and the text empty. gift_uuid is in both bodies, but
    // only the use reads it: the purchase body gives "G" to a use and nothing to a purchase. A
    // null gift counts like a missing one.
    const Case cases[] = {
        { "purchase", true, purchaseNames, 3, "余额不足", "" },
        { "purchase given the use's names", true, useNames, -1, "", "" },
        { "use", false, useNames, 4, "礼物已用完", "U-1" },
        { "use given the purchase's names", false, purchaseNames, -1, "", "G" },
        { "purchase without gift", true, R"({"code":0,"zumet":{"return_code":3}})", -1, "", "" },
        { "use with a null gift", false, R"({"code":0,"gift":null})", -1, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag picks method, path and call together, since a purchase is a POST and a use is a
        // GET.
        const Answer a = c.purchase
            ? answerOf("POST", "/gift/buy.json", c.body, [&] { assistant().giftBuy(&callback, someGift()); })
            : answerOf("GET", "/gift/use.json", c.body, [&] { assistant().giftUse(&callback, someGift()); });
        EXPECT_EQ(a.operation, c.purchase ? "giftBuy" : "giftUse");
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.gift.result_code, c.resultCode);
        EXPECT_EQ(a.gift.desc, c.desc);
        EXPECT_EQ(a.gift.gift_uuid, c.giftUuid);
    }
}

// Sets only the three members that vary between the rows. The alias, price, file_url and memo stay
// empty, which is also what the rows expect when the body lacks them.
Gift gift(std::string name, std::string num, Frames frames)
{
    Gift g;
    g.name = std::move(name);
    g.num = std::move(num);
    g.gif_images = std::move(frames);
    return g;
}

TEST_F(ProfileAndGiftAnswersTest, GiftListGivesOneGiftPerElementWithItsFrames)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<Gift> gifts;
    };
    Gift whole = gift("鲜花", "3", { "http://x/f1.png", "http://x/f2.png", "http://x/f3.png" });
    whole.alias = "flower";
    whole.price = "1";
    whole.file_url = "http://x/f.png";
    whole.memo = "一束鲜花";
    // num is read only as a text, so the number 3 gives an empty count. Frames sit one level
    // deeper, in gif_image inside gif_images. Of the seven mixed entries four remain: "u", null as
    // an empty text, and the two booleans as "true" and "false"; the number, object and array
    // leave no frame. A list element that is no object still gives a blank gift, while a gift
    // member that is a text gives none.
    const std::vector<Case> cases = {
        { "whole", R"({"code":0,"gifts":{"gift":[{"name":"鲜花","alias":"flower","num":"3","price":"1",
              "file_url":"http://x/f.png","memo":"一束鲜花","gif_images":{"gif_image":["http://x/f1.png",
              "http://x/f2.png","http://x/f3.png"]}}]}})",
          { whole } },
        { "numeric count", R"({"code":0,"gifts":{"gift":[{"name":"a","num":3}]}})", { gift("a", "", {}) } },
        { "frame entries of every type",
          R"({"code":0,"gifts":{"gift":[{"name":"a","gif_images":{"gif_image":["u",null,true,false,7,{"x":"y"},["z"]]}}]}})",
          { gift("a", "", { "u", "", "true", "false" }) } },
        { "frames without their inner key", R"({"code":0,"gifts":{"gift":[{"name":"a","gif_images":["u1","u2"]}]}})",
          { gift("a", "", {}) } },
        { "frames as a text", R"({"code":0,"gifts":{"gift":[{"name":"a","gif_images":"u1"}]}})", { gift("a", "", {}) } },
        { "two gifts, one bare", R"({"code":0,"gifts":{"gift":[{"name":"a"},"text"]}})",
          { gift("a", "", {}), gift("", "", {}) } },
        { "gift as a text", R"({"code":0,"gifts":{"gift":"flower"}})", {} },
        { "null gifts", R"({"code":0,"gifts":null})", {} },
        { "no gifts", R"({"code":0})", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = answerOf("GET", kRestorePath, c.body, [&] { assistant().giftRestore(&callback); });
        EXPECT_EQ(a.operation, "giftRestore");
        EXPECT_EQ(a.code, 0);
        // Fatal for the sake of the iterator below, which moves in step with the expected gifts.
        ASSERT_EQ(a.gifts.size(), c.gifts.size());
        auto got = a.gifts.begin();
        for (const Gift& want : c.gifts) {
            EXPECT_EQ(got->name, want.name);
            EXPECT_EQ(got->alias, want.alias);
            EXPECT_EQ(got->num, want.num);
            EXPECT_EQ(got->price, want.price);
            EXPECT_EQ(got->file_url, want.file_url);
            EXPECT_EQ(got->memo, want.memo);
            EXPECT_EQ(got->gif_images, want.gif_images);
            ++got;
        }
    }
}

TEST_F(ProfileAndGiftAnswersTest, EmoticonGivesItsTextsAndFrames)
{
    // `code` is the phiz_code text of the emoticon, not the outer status code, which is checked
    // against 0 for all rows.
    struct Case {
        const char* name;
        std::string body;
        int resultCode;
        std::string desc;
        std::string code;
        std::string url;
        Frames frames;
    };
    // Unlike the gift list, gif_images holds the frames directly, with no inner key. As an object
    // it is walked by key, so "b":"u2","a":"u1" gives u1 and then u2. Of the six mixed entries
    // null, the text and false remain. A missing result_code gives -1 although the emoticon itself
    // is read, and a result without an emoticon still gives its code 5 and its text.
    const std::vector<Case> cases = {
        { "two frames", R"({"code":0,"phizs":{"result_code":0,"desc":"ok","phiz":{"phiz_code":"[zhayan]",
              "phiz_desc":"眨眼","phiz_url":"http://x/z.png","gif_images":["http://x/z1.png","http://x/z2.png"]}}})",
          0, "ok", "[zhayan]", "http://x/z.png", { "http://x/z1.png", "http://x/z2.png" } },
        { "no frames", R"({"code":0,"phizs":{"result_code":0,"phiz":{"phiz_code":"[xin]","gif_images":[]}}})", 0, "",
          "[xin]", "", {} },
        { "frames as an object, walked in key order",
          R"({"code":0,"phizs":{"phiz":{"phiz_code":"[xin]","gif_images":{"b":"u2","a":"u1"}}}})", -1, "", "[xin]", "",
          { "u1", "u2" } },
        { "frame entries of every type",
          R"({"code":0,"phizs":{"phiz":{"gif_images":[null,"u",false,1.5,{},[]]}}})", -1, "", "", "",
          { "", "u", "false" } },
        { "no emoticon", R"({"code":0,"phizs":{"result_code":"5","desc":"表情不存在"}})", 5, "表情不存在", "", "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request names the same emoticon in all rows, so the rows that expect "[xin]" or an
        // empty code show that phiz_code is taken from the body.
        const Answer a = answerOf("POST", kPhizPath, c.body, [&] { assistant().getPhiz(&callback, "[zhayan]"); });
        EXPECT_EQ(a.operation, "getPhiz");
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.phiz.result_code, c.resultCode);
        EXPECT_EQ(a.phiz.desc, c.desc);
        EXPECT_EQ(a.phiz.phiz_code, c.code);
        EXPECT_EQ(a.phiz.phiz_url, c.url);
        EXPECT_EQ(a.phiz.gif_images, c.frames);
    }
    // phiz_desc has no column in the table, so the first body is sent once more for it. That row
    // has to stay first, being the one whose body holds a phiz_desc.
    const Answer described = answerOf("POST", kPhizPath, cases[0].body, [&] { assistant().getPhiz(&callback, "[zhayan]"); });
    EXPECT_EQ(described.phiz.phiz_desc, "眨眼");
}

} // namespace
} // namespace assistanttest
