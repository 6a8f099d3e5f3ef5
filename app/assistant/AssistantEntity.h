#pragma once
// One assistant as the screens show it: its profile, its status, the last
// message of its conversation and its unread count. Built from the server's
// assistant list, from a row of the per-user assistant view, or from an
// assistant of the sign-in policy. The status has a shown value and a
// confirmed one: a change made through setM_status stays pending until an
// "UPDATE_ASSISTANT_NOTIFICATION" confirms (stores) or refuses (rolls back)
// it. Main thread only.

#include "logic/assistant/IAssistant.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
}

namespace gfx {
class Image;
}

class AssistantEntity : public platform::Object {
public:
    static constexpr const char* kUpdateNotification = "UPDATE_ASSISTANT_NOTIFICATION";
    // The folder of downloaded portraits inside the documents folder.
    static constexpr const char* kPortraitFolderName = "portrait";
    // The column list every read of the assistant view uses; the row
    // constructor reads its values by these positions.
    static constexpr const char* kFieldList =
        "id, ua_id, name, chinese_name, status , introduce, head_img, skills, personality, speciality, tall, "
        "weight, blood, constellation, hobby, favorites, bwh, assistant_image, selfNo, num , tmessage, date, "
        "tmessage2, date2";

    // One assistant of the server's list; it follows update answers. An id
    // that is not a number other than 0 is replaced by a random one of at
    // most eight digits.
    static std::shared_ptr<AssistantEntity> initWithAssistantResponseStruct(
        const IAssistantCallback::AssistantResponseStruct& record);
    // One row of the assistant view, read with kFieldList; missing values
    // read as "". It follows update answers.
    static std::shared_ptr<AssistantEntity> initAllWithAssistantDataValue(const std::vector<std::string>& row);
    // An assistant of the sign-in policy ("ass_u_id", "ass_name", "ass_icon",
    // "ass_desc"), switched on; it follows nothing.
    static std::shared_ptr<AssistantEntity> initEnterPriseAssistantWithDict(const platform::Dictionary& dict);

    ~AssistantEntity() override;
    AssistantEntity(const AssistantEntity&) = delete;
    AssistantEntity& operator=(const AssistantEntity&) = delete;

    // Every text "", the counts and both statuses 0.
    void initAssistantData();

    int status() const { return m_status; }
    // Keeps the current status as the confirmed one when it is 0 to 2, then
    // takes `status` when it is 0 to 2 and 0 otherwise.
    void setM_status(int status);

    // The answer of an assistant update: a pending status is stored and
    // confirmed when the answer is "iErrorCode" "0" with a result code 0, and
    // rolled back otherwise. Without a pending change nothing happens.
    void refreshStatu(const platform::Notification& notification);

    // The portrait: the downloaded file named after the address's last
    // component, else the file "<id>.png"; without either the skin picture
    // "<name>.png", and an entity with an address is queued for download.
    // Names that are not one plain file name count as missing. A stored
    // portrait is decoded on a worker, at most kPortraitBox large: until it
    // is ready the skin picture stands in and `ready` hears it later, and
    // `answerComing` (when given) is set to say so.
    static std::shared_ptr<gfx::Image> getPrsPortraitImage(
        const std::shared_ptr<AssistantEntity>& entity, std::function<void(std::shared_ptr<gfx::Image>)> ready = {},
        bool* answerComing = nullptr);
    // Sets `view` to the portrait now and again once it is decoded.
    static void showPortrait(ui::ImageView& view, const std::shared_ptr<AssistantEntity>& entity);
    static constexpr gfx::Size kPortraitBox { 60, 60 };
    // "<documents>/portrait".
    static std::string portraitFolder();

    std::string m_name;
    std::string m_ua_id;
    std::string m_introduce;
    std::string m_head_img;
    std::string m_chinese_name;
    platform::Value m_additionalObject; // the list row that shows it, set by the list screen
    int m_num { 0 };
    std::string m_date;
    std::string m_tmessage;
    std::string skills;
    std::string personality;
    std::string speciality;
    std::string tall;
    std::string weight;
    std::string blood;
    std::string constellation;
    std::string hobby;
    std::string favorites;
    std::string bwh;
    std::string assistant_image;
    std::string selfNo;

private:
    AssistantEntity() = default;
    void observeUpdates();

    int oldStatus { 0 };
    int m_status { 0 };
    bool m_observing { false };
};
