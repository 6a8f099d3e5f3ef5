/*
 * Passes calls on to IMore and turns its answers into notifications. Each request method hands
 * over this adapter as callback; the matching callback packs code and message with errorUserInfo,
 * adds the answer's own fields and posts the dictionary. Failures are posted as well as successes,
 * so an observer has to look at the error fields before it uses the rest. Where an answer also
 * changes stored data, that happens before the post, so observers can read the new state.
 */
#include "app/more/MoreAdapter.h"

#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/PublicResourceEntity.h"
#include "app/shell/UserInfo.h"
#include "app/shell/AppUtility.h"
#include "app/shell/NSLogEx.h"
#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"

MoreAdapter* MoreAdapter::s_pMoreAdapter = nullptr;

MoreAdapter* MoreAdapter::sharedMoreAdapter()
{
    // No lock is taken, which is enough only while all callers stay on the main thread. The IMore
    // pointer is fetched once and kept, so this object must not outlive the module manager's
    // instance.
    if (!s_pMoreAdapter)
        s_pMoreAdapter = new MoreAdapter(ManagerModule::sharedManagerModule()->getIMoreInstance());
    return s_pMoreAdapter;
}

void MoreAdapter::resetForTesting()
{
    // Deleting null does nothing, so this works before the first use too. Pointers handed out
    // earlier are invalid afterwards.
    delete s_pMoreAdapter;
    s_pMoreAdapter = nullptr;
}

MoreAdapter::MoreAdapter(IMore* more)
    : more(more)
{
}

void MoreAdapter::getVersion()
{
    more->getVersion(this);
}

void MoreAdapter::feedback(const IMore::FeedbackRequestStruct& request)
{
    more->feedback(this, request);
}

void MoreAdapter::getHelp()
{
    more->getHelp(this);
}

void MoreAdapter::orgPublicResCategory(const std::string& timestamp)
{
    more->orgPublicResCategory(this, timestamp);
}

void MoreAdapter::orgPublicPhoneNumber(const IMore::OrgPublicPhoneNumberRequestStruct& request)
{
    more->orgPublicPhoneNumber(this, request);
}

void MoreAdapter::getVersionCallback(const int& code, const std::string& msg, const VersionResponseStruct& response)
{
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoText(info, "version_name", response.version_name);
    setUserInfoText(info, "desc", response.version_desc);
    postUserInfo(kVersionNotification, std::move(info));
}

void MoreAdapter::feedbackCallback(const int& code, const std::string& msg, const FeedbackResponseStruct& response)
{
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    setUserInfoText(info, "desc", response.desc);
    // The text for the log is made first because the post moves the dictionary away.
    const std::string logged = platform::describe(info);
    postUserInfo(kFeedbackNotification, std::move(info));
    NSLOGEX("feedback:%s", logged.c_str());
}

// The address is stored only when code and result_code are both 0. The notification does not carry
// it; readers get it from AppUtility::getHelpUrl.
void MoreAdapter::helpCallback(const int& code, const std::string& msg, const HelpResponseStruct& response)
{
    // An answer without an address keeps the one stored.
    if (code == 0 && response.result_code == 0 && !response.href.empty()) {
        RAVO_LOG_DETRC("Help url get Successful");
        AppUtility::setHelpUrl(response.href);
    }
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    setUserInfoText(info, "desc", response.desc);
    postUserInfo(kHelpNotification, std::move(info));
}

void MoreAdapter::orgPublicResCategorypCallback(const int& code, const std::string& msg,
                                                const OrgPublicResCategoryResponseStruct& response)
{
    auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    // Whatever the outcome, the request is over.
    store->completeRequestWithResultType(true, EnterPriseGetContactsStruct::PublicResourceRequest);
    // An answer without groups keeps the tree and its stamp: taking the stamp
    // alone would make the next request ask only for what changed since.
    if (code == 0 && response.result_code == 0 && response.groups_given) {
        // Without a tree the answer is only announced. Groups that were given but are empty do
        // replace the old ones, leaving an empty tree; groups_given is what tells that case from
        // an answer without groups.
        if (auto tree = store->publicResourceStruct()) {
            tree->setTimestamp(response.timestamp);
            PublicResourceEntity::Children groups;
            for (const auto& group : response.groups)
                groups.push_back(PublicResourceEntity::initWithGroup(group));
            tree->setDetailArray(std::move(groups));
        }
    }
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "RequstResultCode", response.result_code);
    setUserInfoText(info, "RequstResultDesc", response.desc);
    postUserInfo(kCategoryNotification, std::move(info));
}

void MoreAdapter::orgPublicPhoneNumberpCallback(const int& code, const std::string& msg,
                                                const OrgPublicPhoneNumberResponseStruct& response)
{
    platform::Array entities;
    // After a failure the list stays empty but is still posted, so observers find dataList in
    // every answer. It holds this response's contacts only; joining pages is left to the observer.
    if (code == 0 && response.result_code == 0) {
        for (const auto& contact : response.contacts)
            entities.push_back(PublicResourceEntity::initWithContact(contact));
    }
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "RequstResultCode", response.result_code);
    setUserInfoText(info, "RequstResultDesc", response.desc);
    setUserInfoNumber(info, "cur_page", response.cur_page);
    setUserInfoNumber(info, "total_count", response.total_count);
    setUserInfoNumber(info, "total_pages", response.total_pages);
    info["dataList"] = std::move(entities);
    postUserInfo(kPhoneNumberNotification, std::move(info));
}
