// The assistant caches' picture queues (portraits, gift pictures, emoticons)
// against bodies that are no picture: nothing is stored and an address is
// fetched twice at most, however often it is asked for.

#include "tests/app/assistant/CacheFixture.h"

#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantPhizItem.h"

#include <functional>

namespace conversation_test {
namespace {

// Puts three differently driven caches behind the same calls, so that each test body is written
// once and loops over them.
struct Site {
    const char* name;
    // Asks the cache for the picture at the address, the n-th time.
    std::function<void(const std::string& address, int n)> ask;
    // True once the cache's download list is empty, whether the picture was stored or refused.
    std::function<bool()> drained;
    // Where the picture of the address would be stored.
    std::function<std::string(const std::string& address)> file;
};

class HostileCachePicturesTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        // The base fixture creates the assistant table and view but not this one.
        AssistantGetGiftData::createGiftTable();
    }

    static std::vector<Site> sites()
    {
        // The lambdas capture nothing and look up the shared caches at each call, so the list can
        // outlive this function.
        return {
            { "assistant portrait",
              [](const std::string& address, int) {
                  IAssistantCallback::AssistantResponseStruct record;
                  record.ua_id = "7";
                  record.name = "助理7";
                  record.status = "1";
                  record.head_img = address;
                  AssistantGetAssistantData::shareAssistantGetSessionData()->insertIntoImageDownArray(
                      AssistantEntity::initWithAssistantResponseStruct(record));
              },
              [] { return AssistantGetAssistantData::shareAssistantGetSessionData()->downLoadingArray().empty(); },
              [](const std::string& address) {
                  // Keeps what follows the last slash: ".../pictures/bad3.png" is stored as
                  // "bad3.png" in the portrait folder.
                  return AssistantEntity::portraitFolder() + "/" + address.substr(address.rfind('/') + 1);
              } },
            { "gift picture",
              [](const std::string& address, int) {
                  auto gift = AssistantGiftItem::init();
                  // The code is fixed, so the file is "rose0.png" whatever the address, and one
                  // wrongly stored body would show up in the later rounds too.
                  gift->m_giftCode = "rose";
                  gift->m_imagePath = address;
                  AssistantGetGiftData::shareAssistantGetGiftData()->insertIntoImageDownArray(gift);
              },
              [] { return AssistantGetGiftData::shareAssistantGetGiftData()->m_downloadingList().empty(); },
              [](const std::string&) { return AssistantGetGiftData::pictureFolder() + "/rose0.png"; } },
            { "emoticon",
              [](const std::string& address, int n) {
                  // A new code each time: an unchanged one is not fetched again anyway.
                  IAssistantCallback::GetPhizResponseStruct record;
                  // The four asks of one round use "[e0]" to "[e3]" with the same address.
                  record.phiz_code = "[e" + std::to_string(n) + "]";
                  record.phiz_url = address;
                  // Called for its effect: the cache must exist before the post, because a
                  // notification reaches only observers already registered.
                  AssistantGetPhizData::shareAssistantGetPhizData();
                  platform::NotificationCenter::defaultCenter().post(
                      AssistantAdapter::kGetPhizNotification,
                      { { "iErrorCode", "0" },
                        { "dataDetail", platform::Value(AssistantPhizItem::initWithPhizResponseStruct(record)) } });
              },
              [] { return AssistantGetPhizData::shareAssistantGetPhizData()->downLoadingArray().empty(); },
              [](const std::string& address) {
                  return AssistantGetPhizData::pictureFolder() + "/" + AssistantGetPhizData::flattenedName(address);
              } },
        };
    }
};

// Each of the four asks waits for the queue to empty before the next, so the asks are separate
// attempts and not one merged download.
TEST_F(HostileCachePicturesTest, WhatDoesNotDecodeIsNotStoredAndItsAddressIsFetchedTwiceAtMost)
{
    // Runs on across sites and bodies, so no two cases share an address; fetches are limited per
    // address, and a shared one would arrive with its allowance already used.
    int round = 0;
    for (const Site& site : sites()) {
        for (const auto& body : hostile::badBodies()) {
            SCOPED_TRACE(std::string(site.name) + ", " + body.name);
            const std::string name = "bad" + std::to_string(++round) + ".png";
            const std::string address = picture(name, body.body);
            for (int n = 0; n < 4; ++n) {
                site.ask(address, n);
                // An empty queue alone could also mean that nothing has been sent yet, so at least
                // one fetch is required as well.
                ASSERT_TRUE(test::pumpUntil([&] { return site.drained() && fetches(name) > 0; }));
            }
            settle();
            // Exact on purpose: a cache that gave up after a single fetch would fail here just as
            // one that kept asking would.
            EXPECT_EQ(fetches(name), picturecheck::kMaxFetchesPerAddress);
            EXPECT_FALSE(contents(site.file(address)));
        }
    }
}

// The counterpart to the refusal test: without it, a cache that never stored anything would pass.
TEST_F(HostileCachePicturesTest, AGoodPictureIsStored)
{
    int round = 0;
    for (const Site& site : sites()) {
        SCOPED_TRACE(site.name);
        const std::string name = "good" + std::to_string(++round) + ".png";
        // The name is also the tag inside the picture, so each site gets its own bytes and a file
        // left by another cannot match.
        const std::string address = picture(name, png(name));
        site.ask(address, 0);
        // Waits for the file itself, not for the queue, as the file is what is compared next.
        ASSERT_TRUE(test::pumpUntil([&] { return contents(site.file(address)).has_value(); }));
        // Compares whole contents, so the bytes must be stored as they were served, not encoded
        // anew.
        EXPECT_EQ(contents(site.file(address)), png(name));
        EXPECT_EQ(fetches(name), 1);
    }
}

} // namespace
} // namespace conversation_test
