/*
 * Translates application-level events into requests on the shared account, assistant, announcement
 * and more adapters, or into a logout on the manager module. The two incremental fetches first
 * read a timestamp from local data and send it along. Only the category fetch also updates a local
 * store, after its request has gone out.
 */
#include "app/login/AppDelegateAdapter.h"

#include "app/account/AccountAdapter.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/more/MoreAdapter.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/FixedText.h"

#include <string>

void AppDelegateAdapter::sendToken(std::string_view token)
{
    IAccount::UpPtRequestStruct request {};
    IAccount::fillText(request.pt, token);
    // The adapter keeps its own copy for a repeat.
    AccountAdapter::sharedAccountAdapter()->upPUSH_Token(request, nullptr);
}

void AppDelegateAdapter::sendUsrPosition(std::string_view)
{
}

void AppDelegateAdapter::imSureRead(std::string_view msgId)
{
    IAssistant::ImSureReadRequestStruct record;
    // The view is copied into a string, so the record doesn't depend on the caller's buffer.
    record.msg_id = std::string(msgId);
    AssistantAdapter::sharedAssistantAdapter()->imSureRead(record);
}

void AppDelegateAdapter::getBroadcast()
{
    INotify::GetBroadcastRequestStruct request {};
    logic::setFixedText(request.timestamp, AnnouncementsDataHandle::getTimespn());
    AnnouncementAdapter::sharedAnnouncementAdapter()->getBroadcast(request, nullptr);
}

void AppDelegateAdapter::getPersonDetail()
{
    AccountAdapter::sharedAccountAdapter()->getPersonDetail(nullptr);
}

void AppDelegateAdapter::getPublicResCategory()
{
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    // A missing store and a missing tree both end as null here. The early return then leaves the
    // store's request state untouched, so nothing is marked open without a request having been
    // sent.
    const auto tree = store ? store->publicResourceStruct() : nullptr;
    if (!tree)
        return;
    // A tree without a timestamp sends an empty string.
    MoreAdapter::sharedMoreAdapter()->orgPublicResCategory(tree->timestamp().value_or(std::string()));
    // Open until the category answer arrives.
    store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::PublicResourceRequest);
}

void AppDelegateAdapter::logicLogout()
{
    ManagerModule::sharedManagerModule()->doLogout();
}
