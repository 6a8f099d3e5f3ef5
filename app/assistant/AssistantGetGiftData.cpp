/*
 * Server answers flow into three places at once: the in-memory list, the user's table and the
 * picture queue. Requests are serialized by m_restoreUnderWay, with m_restoreAgain remembering
 * that one more is wanted; refreshGiftData clears both and may send the follow-up itself. For
 * pictures, downLoadImage fetches one at a time for the head gift, didReceiveData has the bytes
 * checked, pictureChecked stores them and advances, and nextLater resumes the queue.
 * m_pictureIndex always refers to the head gift, so it goes back to 0 with each pop. The object
 * must be owned by a shared_ptr, because these steps call shared_from_this.
 */
#include "app/assistant/AssistantGetGiftData.h"

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

std::shared_ptr<AssistantGetGiftData> gGiftData;

// The price with its cents: a whole number would turn a 0.5 yuan gift into
// a free one.
std::string storedGiftPrice(double value)
{
    return AssistantGiftItem::priceText(value);
}

// Price and number are parsed leniently: text that does not start with a number becomes 0 instead
// of rejecting the gift.
std::shared_ptr<AssistantGiftItem> giftFromAnswer(const platform::Dictionary& entry)
{
    auto item = AssistantGiftItem::init();
    item->m_giftName = userInfoText(entry, "name");
    item->m_giftCode = userInfoText(entry, "code");
    item->m_imagePath = userInfoText(entry, "path");
    item->m_price = std::strtod(userInfoText(entry, "price").c_str(), nullptr);
    item->m_number = static_cast<int>(std::strtol(userInfoText(entry, "number").c_str(), nullptr, 10));
    item->m_giftNote = userInfoText(entry, "memo");
    const auto frames = entry.find("gift_images");
    // Entries that are not strings are left out and the rest close up: "a", 5, "b" gives two
    // frames, which become pictures 1 and 2.
    if (frames != entry.end() && frames->second.isArray())
        for (const platform::Value& frame : frames->second.array())
            if (frame.isString())
                item->m_images.push_back(frame.string());
    return item;
}

// "<code><index>.png", or none when the code makes no plain file name.
std::optional<std::string> pictureName(const AssistantGiftItem& gift, std::size_t index)
{
    // Code "G1" gives "G10.png" for the main picture and "G11.png" for the first frame. The bare
    // code is tested too, so one that fails on its own is refused even if the digits and ".png"
    // would make the whole name pass.
    std::string name = gift.m_giftCode + std::to_string(index) + ".png";
    if (!platform::isPlainFileComponent(gift.m_giftCode) || !platform::isPlainFileComponent(name))
        return std::nullopt;
    return name;
}

} // namespace

// Worked out anew on each call, so the table methods follow the user id that is current at that
// moment.
std::string AssistantGetGiftData::giftTableName()
{
    return "gifts_" + Utility::getUserID();
}

void AssistantGetGiftData::createGiftTable()
{
    // The column order matters: getGiftList selects all columns and reads the price by position,
    // as value 4 after id, name, code and path. A column put in front of price would break the
    // sort.
    GlobalDB::shareDB().ExecuteOn(giftTableName(), "CREATE TABLE IF NOT EXISTS ",
                                  "(id INTEGER PRIMARY KEY, name VARCHAR(20), code VARCHAR(15), path VARCHAR(100), "
                                  "price VARCHAR(4), number VARCHAR(4),images VARCHAR(4), note VARCHAR(50), "
                                  "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))");
}

void AssistantGetGiftData::insertIntoGiftDataBase(const AssistantGiftItem& item)
{
    // The values must stay in the order of the named columns. "images" receives the number of
    // frames, not their addresses, so a gift with three frames stores "3".
    GlobalDB::shareDB().ExecuteOn(giftTableName(), "INSERT INTO ",
                                  " (name, code, path, price, number, images, note, selfNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                  { item.m_giftName, item.m_giftCode, item.m_imagePath, storedGiftPrice(item.m_price),
                                    std::to_string(item.m_number), std::to_string(item.m_images.size()),
                                    item.m_giftNote, Utility::getSelfPhoneNo() });
}

void AssistantGetGiftData::UpdateGiftDataBase(const AssistantGiftItem& item)
{
    // The code is bound last because it fills the WHERE placeholder. selfNo is left as it was, and
    // a code that is not in the table changes nothing.
    GlobalDB::shareDB().ExecuteOn(giftTableName(), "UPDATE ",
                                  " SET name = ?, path = ?, price = ?, number = ?, images = ?, note = ? WHERE code = ?",
                                  { item.m_giftName, item.m_imagePath, storedGiftPrice(item.m_price),
                                    std::to_string(item.m_number), std::to_string(item.m_images.size()),
                                    item.m_giftNote, item.m_giftCode });
}

void AssistantGetGiftData::removeAllRecords()
{
    // With no condition, each row goes but the table itself stays, so inserts can follow directly.
    GlobalDB::shareDB().ExecuteOn(giftTableName(), "DELETE FROM ", "");
}

std::vector<std::shared_ptr<AssistantGiftItem>> AssistantGetGiftData::getGiftList()
{
    auto rows = AssaistantDataHandle::rowsByFirstValue(GlobalDB::shareDB().QueryOn(giftTableName(), "SELECT * FROM ", ""));
    // A row too short to have a price counts as 0 and sorts to the front. Prices are compared as
    // numbers, since as text "10" would come before "9.5".
    auto price = [](const AssaistantDataHandle::Row& row) {
        return row.size() > 4 ? std::strtod(row[4].c_str(), nullptr) : 0.0;
    };
    // The stable sort keeps the order from rowsByFirstValue among gifts of equal price.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return price(a) < price(b); });
    std::vector<std::shared_ptr<AssistantGiftItem>> gifts;
    for (const auto& row : rows) {
        auto item = AssistantGiftItem::init();
        item->reloadItemByDataArray(row);
        gifts.push_back(std::move(item));
    }
    return gifts;
}

std::string AssistantGetGiftData::pictureFolder()
{
    return Utility::getDocumentsDirectory() + "/" + kPictureFolderName;
}

std::shared_ptr<AssistantGetGiftData> AssistantGetGiftData::shareAssistantGetGiftData()
{
    if (!gGiftData)
        gGiftData = std::make_shared<AssistantGetGiftData>();
    return gGiftData;
}

void AssistantGetGiftData::attemptDealloc()
{
    // A count of 1 is the static's own reference; any other owner keeps the shared cache in place.
    if (gGiftData && gGiftData.use_count() == 1)
        gGiftData.reset();
}

AssistantGetGiftData::AssistantGetGiftData()
{
    // The callback captures a bare `this`, so the destructor has to remove the observer before the
    // object goes.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AssistantAdapter::kGiftRestoreNotification,
        [this](const platform::Notification& notification) { refreshGiftData(notification.userInfo); });
}

AssistantGetGiftData::~AssistantGetGiftData()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void AssistantGetGiftData::requestGiftData()
{
    if (m_restoreUnderWay)
        return;
    // Only refreshGiftData lowers this flag, so a failed answer has to reach it as well before
    // another request can go out.
    m_restoreUnderWay = true;
    AssistantAdapter::sharedAssistantAdapter()->giftRestore();
}

void AssistantGetGiftData::requestGiftDataAgain()
{
    if (m_restoreUnderWay) {
        // However many calls come in during one request, they add up to a single repeat.
        m_restoreAgain = true;
        return;
    }
    requestGiftData();
}

void AssistantGetGiftData::refreshGiftData(const platform::Dictionary& userInfo)
{
    // Lowered before the repeat is sent, because requestGiftData returns at once while the flag is
    // up. The repeat raises it again, and the present answer is still applied below until the next
    // one replaces it.
    m_restoreUnderWay = false;
    if (m_restoreAgain) {
        // This answer may be older than the holdings: the next one counts.
        m_restoreAgain = false;
        requestGiftData();
    }
    auto& defaults = platform::UserDefaults::standard();
    // On an error the table and m_gifts keep their contents; only the pending mark changes.
    if (userInfoString(userInfo, "iErrorCode") != "0") {
        defaults.setObjectForKey("0", kPendingDefaultsKey);
        return;
    }
    defaults.setObjectForKey("1", kPendingDefaultsKey);

    // The holdings must be read before the table is emptied, or there would be nothing to compare
    // the server's counts with.
    const auto held = getGiftList();
    removeAllRecords();
    m_gifts.clear();
    const auto list = userInfo.find("dataList");
    // The table and the list are already empty here, so a successful answer without a "dataList"
    // leaves the user with no gifts.
    if (list == userInfo.end() || !list->second.isArray())
        return;
    for (const platform::Value& entry : list->second.array()) {
        if (!entry.isDictionary())
            continue;
        auto item = giftFromAnswer(entry.dictionary());
        // An empty code matches nothing, which keeps unrelated gifts without a code from being
        // compared.
        const auto same = std::find_if(held.begin(), held.end(), [&](const auto& gift) {
            return !item->m_giftCode.empty() && gift->m_giftCode == item->m_giftCode;
        });
        // The server's count holds; a larger one here is only noted.
        if (same != held.end() && (*same)->m_number > item->m_number)
            RAVO_LOG_WARN("gift %s: %d held here, %d on the server; the surplus of %d is dropped",
                          item->m_giftCode.c_str(), (*same)->m_number, item->m_number,
                          (*same)->m_number - item->m_number);
        // m_gifts keeps the server's order, whereas getGiftList sorts the same gifts by price.
        m_gifts.push_back(item);
        insertIntoGiftDataBase(*item);
        insertIntoImageDownArray(item);
    }
}

void AssistantGetGiftData::insertIntoImageDownArray(const std::shared_ptr<AssistantGiftItem>& gift)
{
    if (gift && m_queue.add(gift))
        downLoadImage();
}

// Goes on until a fetch starts, the head is dropped or nothing is queued. The busy test keeps it
// to one picture at a time.
void AssistantGetGiftData::downLoadImage()
{
    if (m_queue.busy())
        return;
    while (!m_queue.empty()) {
        const auto& gift = *m_queue.head();
        // The range test protects the m_images access below. With two frames the valid indexes are
        // 0, 1 and 2; an index of 3 drops the gift.
        if (!pictureName(gift, m_pictureIndex) || m_pictureIndex > gift.m_images.size()) {
            RAVO_LOG_WARN("gift %s: no usable picture name", gift.m_giftCode.c_str());
            dropHeadAndContinueLater();
            return;
        }
        const std::string url = m_pictureIndex == 0 ? gift.m_imagePath : gift.m_images[m_pictureIndex - 1];
        // An address fetched twice without being stored is skipped.
        if (m_queue.fetch(shared_from_this(), url))
            return;
        advance();
    }
}

void AssistantGetGiftData::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    // Data from a helper other than the current fetch is ignored, as it does not belong to the
    // head gift.
    if (!m_queue.fetching(helper))
        return;
    // The gift is held by its own shared_ptr and the index is copied, because the head may have
    // moved on when the check ends. The weak pointer lets the cache go away in the meantime.
    const auto gift = m_queue.head();
    const std::size_t index = m_pictureIndex;
    std::weak_ptr<AssistantGetGiftData> weak = weak_from_this();
    m_queue.check(data, "picture " + std::to_string(index) + " of gift " + gift->m_giftCode,
                  [weak, gift, index](const picturecheck::Checked& checked, const platform::Data& bytes) {
                      if (auto self = weak.lock())
                          self->pictureChecked(gift, index, bytes, checked.decodes());
                  },
                  gfx::ImageKind::Small);
}

void AssistantGetGiftData::pictureChecked(const std::shared_ptr<AssistantGiftItem>& gift, std::size_t index,
                                          const platform::Data& data, bool decodes)
{
    // If the head or the index has changed, the bytes are discarded and the position is left
    // alone.
    if (m_queue.endCheck(gift) && m_pictureIndex == index) {
        const auto name = pictureName(*gift, index);
        if (decodes && name) {
            if (!picturecheck::store(pictureFolder() + "/" + *name, data,
                                     index == 0 ? gift->m_imagePath : gift->m_images[index - 1]))
                RAVO_LOG_ERROR("gift picture not written: %s", name->c_str());
        }
        // Also reached when the picture did not decode or was not written, so one bad frame does
        // not stop the frames after it.
        advance();
    }
    // Called in both cases, since the queue would otherwise wait for the next insert.
    m_queue.nextLater(shared_from_this());
}

void AssistantGetGiftData::advance()
{
    if (m_queue.empty())
        return;
    // A gift with two frames goes through 0, 1 and 2 and is then popped, so the main picture plus
    // each frame gets its turn. A gift without frames is popped after picture 0.
    if (m_pictureIndex < m_queue.head()->m_images.size()) {
        ++m_pictureIndex;
    } else {
        m_queue.pop();
        m_pictureIndex = 0;
    }
}

void AssistantGetGiftData::dataDownloadFailed(DownloadHelper& helper, const std::string& reason)
{
    if (!m_queue.fetching(helper))
        return;
    RAVO_LOG_WARN("gift picture %s not fetched: %s", helper.urlString().c_str(), reason.c_str());
    m_queue.fetchFailed(helper);
    // Unlike a picture that does not decode, a failed transfer gives up the gift's remaining
    // frames too.
    dropHeadAndContinueLater();
}

void AssistantGetGiftData::dropHeadAndContinueLater()
{
    // The pop and the reset belong together: a leftover index would make the next gift start at
    // one of its frames and skip its main picture.
    m_queue.pop();
    m_pictureIndex = 0;
    m_queue.nextLater(shared_from_this());
}
