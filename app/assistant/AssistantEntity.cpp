/*
 * Builds assistants from three sources, settles their status changes and finds their portraits. A
 * change is pending while `m_status` differs from `oldStatus`; the update notification then either
 * stores the new value and copies it to `oldStatus`, or copies `oldStatus` back. Entities from the
 * server list and from the database register for that notification once their fields are filled,
 * and the destructor unregisters them. Portraits are looked up on disk first, with the skin
 * picture standing in while a stored file is decoded or a missing one is queued for download.
 */
#include "app/assistant/AssistantEntity.h"

#include "app/shell/PictureCheck.h"
#include "platform/ui/ImageView.h"
#include "app/shell/SqlDabase.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantPortraitQueue.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/core/DeviceRoot.h"
#include "platform/graphics/Image.h"
#include "platform/text/Regex.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <system_error>

namespace {

bool isKnownStatus(int status) { return status >= 0 && status <= 2; }

// Reads leading digits only; "" and text without a number give 0, which the id check and the
// status parsing rely on.
long long integerValueOf(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// 0 to 99999999 from a seeded engine.
long randomAssistantId()
{
    // Seeded once per thread, so later calls only advance the engine.
    thread_local std::mt19937_64 engine { std::random_device {}() };
    std::uniform_int_distribution<long> digits(0, 99999999);
    return digits(engine);
}

// The policy's description without its markup: the pieces around every tag,
// each without blanks, tabs and line feeds, the non-empty ones joined by ",".
std::string descriptionWithoutMarkup(const std::string& description)
{
    // Compiled once and shared by later calls. If the pattern does not compile, the description is
    // handled as a single piece. Example: "<p>Fast</p><p>Kind help</p>" splits into "", "Fast",
    // "", "Kind help" and "", which gives "Fast,Kindhelp".
    static const std::optional<platform::text::Regex> tag =
        platform::text::Regex::compile("<+[a-zA-z/]*+>", platform::text::Regex::CaseInsensitive);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    if (tag) {
        for (const auto& match : tag->findAll(description)) {
            pieces.push_back(description.substr(from, match.bytes().begin - from));
            from = match.bytes().end;
        }
    }
    // The text after the last tag, or the whole description when no tag matched.
    pieces.push_back(description.substr(from));

    std::string joined;
    for (std::string& piece : pieces) {
        std::erase_if(piece, [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
        if (piece.empty())
            continue;
        if (!joined.empty())
            joined += ',';
        joined += piece;
    }
    return joined;
}

bool fileExists(const std::string& path)
{
    // The error_code overload reports a failed lookup as false instead of throwing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// A stored portrait whose header reads as a small picture.
bool readablePortrait(const std::string& path)
{
    return picturecheck::storedSize(path, gfx::ImageKind::Small).has_value();
}

} // namespace

AssistantEntity::~AssistantEntity()
{
    // Policy assistants never registered, so there is nothing to remove for them.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void AssistantEntity::observeUpdates()
{
    // Removed again in the destructor, so no answer reaches a freed entity.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kUpdateNotification, [this](const platform::Notification& notification) { refreshStatu(notification); });
    m_observing = true;
}

std::shared_ptr<AssistantEntity> AssistantEntity::initWithAssistantResponseStruct(
    const IAssistantCallback::AssistantResponseStruct& record)
{
    std::shared_ptr<AssistantEntity> entity(new AssistantEntity());
    entity->m_ua_id = record.ua_id;
    // "", "0" and "abc" parse to 0 and are replaced, while "12" is kept as it came.
    if (integerValueOf(entity->m_ua_id) == 0)
        entity->m_ua_id = std::to_string(randomAssistantId());
    entity->m_name = record.name;
    entity->m_introduce = record.introduce;
    entity->m_head_img = record.head_img;
    entity->m_chinese_name = record.chinese_name;
    entity->m_status = static_cast<int>(integerValueOf(record.status));
    // Both statuses are set directly, so the entity starts with nothing pending. Going through
    // setM_status(2) on a fresh entity would leave `oldStatus` at 0 and make the loaded value look
    // like an unanswered change.
    entity->oldStatus = entity->m_status;
    entity->skills = record.skills;
    entity->personality = record.personality;
    entity->speciality = record.speciality;
    entity->tall = record.tall;
    entity->weight = record.weight;
    entity->blood = record.blood;
    entity->constellation = record.constellation;
    entity->hobby = record.hobby;
    entity->favorites = record.favorites;
    entity->bwh = record.bwh;
    entity->assistant_image = record.photo_img;
    entity->selfNo = Utility::getSelfPhoneNo();
    entity->observeUpdates();
    return entity;
}

std::shared_ptr<AssistantEntity> AssistantEntity::initAllWithAssistantDataValue(const std::vector<std::string>& row)
{
    // The index is a position in kFieldList, counted from 0: 1 is ua_id, 4 is status, 23 is date2.
    // A column added or moved there shifts the numbers below.
    auto value = [&row](std::size_t index) { return SqlDabase::columnText(row, index); };
    // A stored "(null)" is an empty text, except in the id.
    auto text = [&value](std::size_t index) {
        std::string found = value(index);
        return found == "(null)" ? std::string() : found;
    };

    std::shared_ptr<AssistantEntity> entity(new AssistantEntity());
    entity->m_ua_id = value(1);
    entity->m_name = text(2);
    entity->m_chinese_name = text(3);
    entity->m_introduce = text(5);
    entity->m_head_img = text(6);
    entity->skills = text(7);
    entity->personality = text(8);
    entity->speciality = text(9);
    entity->tall = text(10);
    entity->weight = text(11);
    entity->blood = text(12);
    entity->constellation = text(13);
    entity->hobby = text(14);
    entity->favorites = text(15);
    entity->bwh = text(16);
    entity->assistant_image = text(17);
    entity->selfNo = text(18);
    entity->m_num = static_cast<int>(integerValueOf(text(19)));
    entity->m_tmessage = text(20);
    entity->m_date = text(21);
    if (entity->m_tmessage.empty()) {
        // No unread message: the latest message of any state.
        entity->m_tmessage = text(22);
        // Text and date are replaced together, so the date shown belongs to the message shown.
        entity->m_date = text(23);
    }
    // A stored "(null)" needs no special case here, as it parses to 0.
    entity->m_status = static_cast<int>(integerValueOf(value(4)));
    entity->oldStatus = entity->m_status;
    entity->observeUpdates();
    return entity;
}

std::shared_ptr<AssistantEntity> AssistantEntity::initEnterPriseAssistantWithDict(const platform::Dictionary& dict)
{
    std::shared_ptr<AssistantEntity> entity(new AssistantEntity());
    // Must come before the fields are filled, because it clears all of them.
    entity->initAssistantData();
    entity->m_ua_id = userInfoText(dict, "ass_u_id");
    entity->m_name = userInfoText(dict, "ass_name");
    entity->m_head_img = userInfoText(dict, "ass_icon");
    entity->favorites = descriptionWithoutMarkup(userInfoText(dict, "ass_desc"));
    // Leaves `oldStatus` at 0. With no observer registered, no posted answer rolls this status
    // back.
    entity->setM_status(1);
    return entity;
}

// Leaves `m_observing` alone, so an entity that is registered is still unregistered by its
// destructor.
void AssistantEntity::initAssistantData()
{
    for (std::string* text : { &m_name, &m_ua_id, &m_introduce, &m_head_img, &m_chinese_name, &m_date, &m_tmessage,
                               &skills, &personality, &speciality, &tall, &weight, &blood, &constellation, &hobby,
                               &favorites, &bwh, &assistant_image, &selfNo })
        text->clear();
    m_num = 0;
    m_status = 0;
    oldStatus = 0;
}

void AssistantEntity::setM_status(int status)
{
    // Has to run before `m_status` is overwritten, as this is the value a refused update returns
    // to. Example: from 1, setM_status(2) gives `oldStatus` 1 and `m_status` 2; a refusal brings
    // back 1.
    if (isKnownStatus(m_status))
        oldStatus = m_status;
    m_status = isKnownStatus(status) ? status : 0;
}

void AssistantEntity::refreshStatu(const platform::Notification& notification)
{
    if (m_status == oldStatus)
        return;
    // Without a result object the ownership check below is skipped and the pending change is
    // rolled back. A result that names no assistant settles the change of any entity with one
    // pending.
    const auto result = userInfoObject<AssistantResponseObject>(notification.userInfo, "dataDetail");
    // Only the answer of this assistant's own update settles its change, or,
    // for a chief that was stepped down, the answer of the new chief's: the
    // server steps the former chief down itself. A change no request carries
    // (a pushed message making a chief) stays pending.
    if (result && result->ua_id) {
        const bool own = *result->ua_id == static_cast<int>(integerValueOf(m_ua_id));
        // Example: this chief went from 2 to 1 and another assistant's update to "2" is answered;
        // that answer settles the step down here too.
        const bool steppedDown = oldStatus == 2 && m_status != 2 && result->status == "2";
        if (!own && !steppedDown)
            return;
    }
    // Both codes must be 0: the one posted with the notification and the one inside the result.
    if (userInfoString(notification.userInfo, "iErrorCode") == "0" && result && result->m_iCode == 0) {
        // Stored while `m_status` already holds the new value; the rollback below changes only
        // memory.
        AssaistantDataHandle::updateWithUa_item(*this);
        oldStatus = m_status;
    } else {
        m_status = oldStatus;
    }
}

std::string AssistantEntity::portraitFolder()
{
    return platform::DeviceRoot::documentsDirectory() + "/" + kPortraitFolderName;
}

void AssistantEntity::showPortrait(ui::ImageView& view, const std::shared_ptr<AssistantEntity>& entity)
{
    // The view must already be owned by a shared_ptr, otherwise shared_from_this throws.
    const auto shared = std::static_pointer_cast<ui::ImageView>(view.shared_from_this());
    // Joins id and address, so a changed address counts as a different picture even for the same
    // assistant.
    const std::string id = entity ? entity->m_ua_id + "\n" + entity->m_head_img : std::string();
    // A kept picture, or none stored: nothing answers later, so the request
    // is settled now.
    bool answerComing = false;
    // The callback is made before the lookup starts, so the request exists even when the entity is
    // null or has no stored file; that is why it may need settling below.
    auto picture = getPrsPortraitImage(entity, picturecheck::showWhenLatest(shared, id), &answerComing);
    if (!answerComing)
        picturecheck::requestSettled(view);
    view.setImage(picture);
}

// `answerComing` is only ever set to true, never cleared, so the caller must start it at false.
std::shared_ptr<gfx::Image> AssistantEntity::getPrsPortraitImage(const std::shared_ptr<AssistantEntity>& entity,
                                                                 std::function<void(std::shared_ptr<gfx::Image>)> ready,
                                                                 bool* answerComing)
{
    if (!entity)
        return nullptr;
    const std::string folder = portraitFolder() + "/";
    // The id becomes part of a path, so one that is not a plain file name gets no file at all.
    const std::optional<std::string> idFile = platform::isPlainFileComponent(entity->m_ua_id)
        ? std::optional<std::string>(folder + entity->m_ua_id + ".png")
        : std::nullopt;
    // Without an address both candidates are the id file.
    std::optional<std::string> addressFile = idFile;
    if (!entity->m_head_img.empty()) {
        const std::string& address = entity->m_head_img;
        const std::size_t slash = address.rfind('/');
        // Example: "a/b/face.png" gives "face.png", looked up as "<documents>/portrait/face.png".
        const std::string last = slash == std::string::npos ? address : address.substr(slash + 1);
        addressFile = platform::isPlainFileComponent(last) ? std::optional<std::string>(folder + last) : std::nullopt;
    }

    std::optional<std::string> stored;
    if (addressFile && fileExists(*addressFile)) {
        // A file that exists but does not read as a picture, such as a damaged one, falls back to
        // the id file. If that fails too, the entity counts as having no portrait and may be
        // queued for download.
        if (readablePortrait(*addressFile))
            stored = addressFile;
        else if (idFile && readablePortrait(*idFile))
            stored = idFile;
    } else if (idFile && readablePortrait(*idFile)) {
        stored = idFile;
    }
    if (stored) {
        // Decoded on a worker; the skin picture stands in until then.
        if (auto picture = picturecheck::picture(*stored, gfx::ImageKind::Small, kPortraitBox, std::move(ready)))
            return picture;
        if (answerComing)
            *answerComing = true;
        return platform::isPlainFileComponent(entity->m_name) ? SkinManager::getImageWithName(entity->m_name + ".png")
                                                              : nullptr;
    }
    // Reached only without a readable stored file. `ready` is not passed on, so a finished
    // download is not reported through it and `answerComing` stays as it was.
    if (!entity->m_head_img.empty())
        AssistantPortraitQueue::insertIntoImageDownArray(entity);
    if (!platform::isPlainFileComponent(entity->m_name))
        return nullptr;
    return SkinManager::getImageWithName(entity->m_name + ".png");
}
