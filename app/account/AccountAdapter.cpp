/*
 * Carries account requests from the screens to the account module and turns the answers into
 * notifications whose user info holds plain values. A send method gets a command from the module
 * and, where the request may be repeated, records it; the matching callback consults that record
 * to choose between sending again and reporting the answer. A callback deletes its command last,
 * because a repeat still needs the old command's entry. Accepted sign-ins and password changes
 * also update the stored user id, token and token lifetime, and a person's details update the
 * stored name and the profile file.
 */
#include "app/account/AccountAdapter.h"

#include "app/shell/AppDelegateHooks.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/core/Value.h"
#include "platform/security/Keychain.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"

#include <set>
#include <string>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// Made on first use without a lock, which holds because the adapter is used from the main thread
// only.
AccountAdapter* s_pAccountAdapter = nullptr;

// record hands these counts to addCommand when a request is first sent. A repeat moves the
// existing entry instead and passes no count, so a repeat does not start a fresh allowance here.
constexpr std::int32_t kCredentialsAttempts = 2;
constexpr std::int32_t kRepeatedAttempts = 3; // route, push token, policy, public key
// personDictionary compares the server's work state with this text exactly, so it is protocol data
// and not a label to translate or reword.
constexpr const char* kWorkingNormally = "正常上班";

// The base of the answers' notifications. errorCode takes the code that IsNetworkError judges,
// while result_code takes the service's own result, where 0 means success; listeners get both
// because the two are set independently.
Dictionary resultInfo(std::int32_t code, const std::string& msg, std::int32_t resultCode, const std::string& desc)
{
    Dictionary info = userInfoTexts({ { "strErrorMsg", msg }, { "desc", desc } });
    setUserInfoNumber(info, "errorCode", code);
    setUserInfoNumber(info, "result_code", resultCode);
    return info;
}

// Sets the value without forcing it out. Callers that need it written at once call synchronize
// after their last change, as storeSignIn does, so several values share one write.
void setDefault(const char* key, const std::string& value)
{
    platform::UserDefaults::standard().setObjectForKey(Value(value), key);
}

// The sign-in state read by getUserID, getToken and the token's lifetime.
// An unusable user id leaves the stored one as it is.
void storeSignIn(const std::string& userID, const std::string& token, const std::string& remainTime)
{
    if (AccountAdapter::isPlainUserID(userID))
        setDefault("kUserID", userID);
    // The token goes to the keychain while the id and the lifetime go to the user defaults, so
    // code that clears or moves a sign-in has to deal with both stores. The token is replaced even
    // when the id above was refused.
    platform::Keychain::shared().set("kToken", token);
    setDefault("kTokenTime", remainTime);
    platform::UserDefaults::standard().synchronize();
}

// Drops the time of day. Callers pass only values above 1, since 0 or 1 would otherwise appear as
// a real day around the start of 1970.
std::string dayText(std::int32_t secondsSince1970)
{
    return platform::text::formatDate(static_cast<double>(secondsSince1970), "yyyy-MM-dd");
}

Dictionary contactDictionary(const PersonDetailStruct::contactInfo& contact)
{
    return userInfoTexts({
        { "department", contact.department }, { "id", contact.id },
        { "main_phone", contact.main_phone }, { "name", contact.name },
        { "place", contact.place },           { "station", contact.station },
        { "type", contact.type },             { "user_name", contact.user_name },
        { "work_state", contact.work_state },
    });
}

// Like a user info's texts, an entry that is not valid UTF-8 is left out.
template <class Texts>
Array textArray(const Texts& texts)
{
    Array array;
    for (const auto& text : texts) {
        if (platform::text::isValidUtf8(text))
            array.push_back(text);
    }
    return array;
}

// One dictionary serves both the notification and the profile file. isDomain picks the layout:
// "calls" and "manager" for a domain person, "business_phones" and "personal_phones" otherwise. A
// phone list that is empty in the answer gets no key, so readers must expect it to be missing,
// while "manager" is set for every domain person.
Dictionary personDictionary(const PersonDetailStruct& person, bool isDomain)
{
    Dictionary dictionary = userInfoTexts({
        { "person_id", person.person_id },   { "id_code", person.id_code },
        { "email", person.email },           { "department", person.department },
        { "place", person.place },           { "station", person.station },
        { "name", person.name },             { "work_state", person.work_state },
    });
    dictionary["isDomain"] = isDomain;
    // Values of 0 and 1 count as no date. With the normal working state, start 1700000000 and end
    // 0, both keys get the start's day; with end 1700086400 the later check overwrites
    // "work_state_end" with the end's own day. In another state without an end, that key stays
    // out.
    if (person.work_state_start > 1) {
        const std::string start = dayText(person.work_state_start);
        dictionary["work_state_start"] = start;
        if (person.work_state == kWorkingNormally)
            dictionary["work_state_end"] = start;
    }
    if (person.work_state_end > 1)
        dictionary["work_state_end"] = dayText(person.work_state_end);
    setUserInfoText(dictionary, "work_state_desc", person.work_state_desc);

    if (isDomain) {
        if (!person.calls.empty()) {
            Array calls;
            std::set<std::string> numbers; // the first entry of a number wins
            for (const auto& call : person.calls) {
                // Each call becomes a dictionary of its own with the phone type as key, so two
                // numbers of one type can both be kept. For mobile 100, office 100 and office 200,
                // the second entry is dropped because 100 is already in the set, leaving mobile
                // 100 and office 200 in the server's order.
                if (numbers.insert(call.phone_number).second)
                    calls.push_back(userInfoTexts({ { call.phone_type.c_str(), call.phone_number } }));
            }
            dictionary["calls"] = std::move(calls);
        }
        dictionary["manager"] = contactDictionary(person.manager);
    } else {
        if (!person.business_phones.empty())
            dictionary["business_phones"] = textArray(person.business_phones);
        if (!person.personal_phones.empty())
            dictionary["personal_phones"] = textArray(person.personal_phones);
    }
    return dictionary;
}

} // namespace

AccountAdapter* AccountAdapter::sharedAccountAdapter()
{
    if (!s_pAccountAdapter)
        s_pAccountAdapter = new AccountAdapter();
    return s_pAccountAdapter;
}

void AccountAdapter::resetForTesting()
{
    // The next sharedAccountAdapter call runs the constructor again and so fetches the module
    // manager's current account instance. Deleting null is harmless, so this may run before an
    // adapter was ever made.
    delete s_pAccountAdapter;
    s_pAccountAdapter = nullptr;
}

// The account pointer is fetched once and kept, so an adapter must not be used after the module
// manager has released that instance.
AccountAdapter::AccountAdapter()
    : account(ManagerModule::sharedManagerModule()->getIAccountInstance())
{
}

AccountAdapter::~AccountAdapter() = default;

bool AccountAdapter::isPlainUserID(std::string_view userID)
{
    if (userID.empty())
        return false;
    for (const char c : userID) {
        // Compares against ASCII ranges instead of using the locale-dependent character tests.
        // "user_01-a" passes, while "a/b", "a.b" and text with any byte outside ASCII fail, which
        // keeps path separators out of the names built from an id.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                           || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Checks the stored id again on each call, because it may come from an earlier run. With the
// documents directory "/docs" and the id "u_1" the result is "/docs/u_1_profile.xml"; callers must
// test for the empty result before they write.
std::string AccountAdapter::profilePath()
{
    const std::string userID = Utility::getUserID();
    if (!isPlainUserID(userID))
        return {};
    return Utility::getDocumentsDirectory() + "/" + userID + "_profile.xml";
}

// Runs after the module has returned the command, which serves as the key of the entry. A null
// command leaves nothing to record. With a failed command, the request, size and attempts
// arguments are ignored, as the moved entry already has them.
void AccountAdapter::record(ICommand* command, const ICommand* failed, const void* request, std::size_t size,
                            std::int32_t attempts)
{
    if (!command)
        return;
    if (failed)
        FixedCommand(failed, command);
    else
        addCommand(command, request, size, attempts);
}

// Both conditions must hold: a code that is not a network error ends the matter at once, without
// asking ValidCommandContinue about the command's entry.
bool AccountAdapter::repeated(std::int32_t code, const ICommand* command)
{
    return IsNetworkError(code) && ValidCommandContinue(command);
}

template <class Request>
const Request* AccountAdapter::repeatable(std::int32_t code, const ICommand* command)
{
    // The module reads the copy before the entry moves to the new command,
    // so the copy itself can be handed over.
    const void* copy = getCommandParam(command);
    // A request recorded without a copy gives null here even if it could be repeated, which is why
    // policyCallback and getPublicKeyCallback call repeated directly. The cast below trusts the
    // caller to name the same Request type that the send method recorded for this command.
    if (!copy || !repeated(code, command))
        return nullptr;
    return static_cast<const Request*>(copy);
}

// Sending ----------------------------------------------------------------

ICommand* AccountAdapter::verifyCredentials(const IAccount::VerifyCredentialsRequestStruct& request,
                                            const ICommand* failed)
{
    ICommand* command = account->verifyCredentials(this, request);
    record(command, failed, &request, sizeof request, kCredentialsAttempts);
    return command;
}

// The parameter is unnamed because this request is not recorded: whatever answer arrives is final.
// The same holds for verifyToken, updateUserPsw, updateUserStatus and forgetPwd.
ICommand* AccountAdapter::getPersonDetail(const ICommand*)
{
    return account->getPersonDetail(this);
}

// There are no parameters to copy, so the entry is made with null and size 0 and serves only to
// count the attempts.
ICommand* AccountAdapter::getPolicy(const ICommand* failed)
{
    ICommand* command = account->getPolicy(this);
    record(command, failed, nullptr, 0, kRepeatedAttempts);
    return command;
}

ICommand* AccountAdapter::verifyToken(const ICommand*)
{
    return account->verifyToken(this);
}

ICommand* AccountAdapter::updateUserPsw(const IAccount::UpdateUserPswRequestStruct& request, const ICommand*)
{
    return account->updateUserPsw(this, request);
}

ICommand* AccountAdapter::updateUserStatus(const IAccount::UpdateUserStatusRequestStruct& request, const ICommand*)
{
    return account->updateUserStatus(this, request);
}

ICommand* AccountAdapter::forgetPwd(const IAccount::GetAdminInfoRequestStruct& request, const ICommand*)
{
    return account->forgetPwd(this, request);
}

ICommand* AccountAdapter::upPUSH_Token(const IAccount::UpPtRequestStruct& request, const ICommand* failed)
{
    ICommand* command = account->upPUSH_Token(this, request);
    record(command, failed, &request, sizeof request, kRepeatedAttempts);
    return command;
}

ICommand* AccountAdapter::route(const IAccount::RouteRequestStruct& request, const ICommand* failed)
{
    ICommand* command = account->route(this, request);
    record(command, failed, &request, sizeof request, kRepeatedAttempts);
    return command;
}

ICommand* AccountAdapter::getPublicKey(const ICommand* failed)
{
    ICommand* command = account->getPublicKey(this);
    record(command, failed, nullptr, 0, kRepeatedAttempts);
    return command;
}

// Answers ----------------------------------------------------------------

void AccountAdapter::verifyCredentialsCallback(const std::int32_t& code, const std::string& msg,
                                               const VerifyCredentialsResponseStruct& response,
                                               const ICommand* command)
{
    // A repeat posts nothing, so the login screen hears one notification for the whole series of
    // attempts. The copy belongs to the old command's entry and must be used before deleteCommand
    // at the end.
    if (const auto* copy = repeatable<IAccount::VerifyCredentialsRequestStruct>(code, command)) {
        verifyCredentials(*copy, command);
    } else {
        Dictionary info = resultInfo(code, msg, response.result_code, response.desc);
        if (response.result_code == 0) {
            // The id is checked before anything is stored, so a refused sign-in leaves the
            // previous service, id and token untouched.
            if (isPlainUserID(response.uid)) {
                setDefault("service", response.service);
                storeSignIn(response.uid, response.token, response.remain_time);
            } else {
                // Per-user files and tables are named after the id: a sign-in
                // without a usable one fails like an unreadable answer.
                NSLOGEX("sign-in refused: the user id is not a plain identifier");
                // Replaces the dictionary built above, whose result_code is 0 and would tell the
                // listeners that the sign-in succeeded.
                info = resultInfo(-1, "数据错误,请求失败", -2, std::string());
            }
        }
        postUserInfo("LOGIN_NOTIFICATION", std::move(info));
    }
    deleteCommand(command);
}

void AccountAdapter::getPersonDetailCallback(const std::int32_t& code, const std::string& msg,
                                             const PersonDetailResponseStruct& response, const ICommand* command)
{
    // When the hook reports an expired sign-in, no notification is posted; a screen that waits for
    // one must not depend on it to end its waiting state.
    if (!AppDelegateHooks::alertIfSignInExpired(response.result_code)) {
        Dictionary info = resultInfo(code, msg, response.result_code, response.desc);
        if (response.person) {
            Dictionary person = personDictionary(*response.person, response.isDomain);
            // The file is named after the stored user id, not after the person in the answer, and
            // is skipped if that id is unusable. It has to be written before the move below
            // empties the dictionary. Mode 0600 limits the file to its owner.
            if (const std::string path = profilePath(); !path.empty())
                platform::PropertyList::writeFile(path, Value(person), 0600);
            info["person"] = std::move(person);
            setDefault("kName", response.person->name);
            platform::UserDefaults::standard().synchronize();
        }
        postUserInfo("PERSONALINFOR_NOTIFICATION", std::move(info));
    }
    deleteCommand(command);
}

void AccountAdapter::policyCallback(const std::int32_t& code, const std::string& msg,
                                    const PolicyResponseStruct& response, const ICommand* command)
{
    // The command is passed on as the failed one so that its entry moves to the new command;
    // deleting it first would lose the attempts counted so far.
    if (repeated(code, command)) {
        getPolicy(command);
        deleteCommand(command);
        return;
    }
    // AppDelegate's loginSuccessful and buildModules read this dictionary, so the keys
    // "display_construction", "displayitems" and "assistants" must match there. A list that is
    // empty in the answer gets no key at all.
    Dictionary info = resultInfo(code, msg, response.result_code, response.desc);
    setUserInfoText(info, "userid", response.userid);
    setUserInfoNumber(info, "display_construction", response.permit_display_construction);
    if (!response.displayitems.empty()) {
        Array items;
        for (const auto& item : response.displayitems) {
            Dictionary entry = userInfoTexts({
                { "title", item.title },       { "type", item.type }, { "class_name", item.class_name },
                { "function", item.function }, { "icon", item.icon },
            });
            // The names inside "extra" come from the server and are passed on as they are, in a
            // nested dictionary so that they cannot replace keys such as "title".
            if (!item.extra.empty()) {
                Dictionary extra;
                for (const auto& [name, text] : item.extra)
                    setUserInfoText(extra, name, text);
                entry["extra"] = std::move(extra);
            }
            items.push_back(std::move(entry));
        }
        info["displayitems"] = std::move(items);
    }
    if (!response.callitems.empty()) {
        Array items;
        for (const auto& item : response.callitems) {
            Dictionary entry = userInfoTexts({ { "dbcolumn", item.dbcolumn }, { "display_name", item.display_name } });
            setUserInfoNumber(entry, "index", item.index);
            items.push_back(std::move(entry));
        }
        info["callitems"] = std::move(items);
    }
    if (!response.assistants.empty()) {
        Array assistants;
        for (const auto& assistant : response.assistants) {
            assistants.push_back(userInfoTexts({ { "ass_u_id", assistant.ass_u_id },
                                                 { "ass_name", assistant.ass_name },
                                                 { "ass_desc", assistant.ass_desc },
                                                 { "ass_icon", assistant.ass_icon } }));
        }
        info["assistants"] = std::move(assistants);
    }
    postUserInfo("GETPOLICY_NOTIFICATION", std::move(info));
    deleteCommand(command);
}

void AccountAdapter::verifyTokenCallback(const std::int32_t& code, const std::string& msg,
                                         const VerifyTokenResponseStruct& response, const ICommand* command)
{
    if (!AppDelegateHooks::alertIfSignInExpired(response.result_code))
        postUserInfo("verifyToken_notification", resultInfo(code, msg, response.result_code, response.desc));
    deleteCommand(command);
}

void AccountAdapter::updateUserPswCallback(const std::int32_t& code, const std::string& msg,
                                           const UpdateUserPwdResponseStruct& response, const ICommand* command)
{
    if (!AppDelegateHooks::alertIfSignInExpired(response.result_code)) {
        // An answer without a usable "uid" keeps the stored user id.
        if (response.result_code == 0) {
            // Stored before the notification goes out, so a listener that sends a new request at
            // once already uses the new token. The hand-off file below is written after this for
            // the same reason.
            storeSignIn(response.userid, response.token, response.remain_time);
            // The extension's requests carry the token of the hand-off file.
            if (Utility::isJailbroken())
                writeIncomingShowFile();
        }
        postUserInfo("UPDATE_PWD_NOTIFICATION", resultInfo(code, msg, response.result_code, response.desc));
    }
    deleteCommand(command);
}

void AccountAdapter::updateUserStatusCallback(const std::int32_t& code, const std::string& msg,
                                              const VerifyTokenResponseStruct& response, const ICommand* command)
{
    if (!AppDelegateHooks::alertIfSignInExpired(response.result_code))
        postUserInfo("updateUserStatus_notification", resultInfo(code, msg, response.result_code, response.desc));
    deleteCommand(command);
}

void AccountAdapter::forgetPwdCallback(const std::int32_t& code, const std::string& msg,
                                       const forgetResponseStruct& response, const ICommand* command)
{
    // This answer carries its result code as text, so the dictionary is built here and not by
    // resultInfo, which takes an integer. There is also no check for an expired sign-in, so the
    // answer is reported in each case.
    Dictionary info = userInfoTexts({
        { "result_code", response.result_code },
        { "desc", response.desc },
        { "strErrorMsg", msg },
    });
    setUserInfoNumber(info, "errorCode", code);
    postUserInfo("forgotPassword_notification", std::move(info));
    deleteCommand(command);
}

void AccountAdapter::upPtCallback(const std::int32_t& code, const std::string& msg,
                                  const UpPtResponseStruct& response, const ICommand* command)
{
    // Follows the same pattern as the credentials answer: repeat from the recorded copy, or report
    // once the answer is final.
    if (const auto* copy = repeatable<IAccount::UpPtRequestStruct>(code, command)) {
        upPUSH_Token(*copy, command);
    } else {
        postUserInfo("UPPT_NOTIFICATION", resultInfo(code, msg, response.result_code, response.desc));
    }
    deleteCommand(command);
}

void AccountAdapter::routeCallback(const std::int32_t& code, const std::string& msg,
                                   const RouteResponseStruct& response, const ICommand* command)
{
    if (const auto* copy = repeatable<IAccount::RouteRequestStruct>(code, command)) {
        route(*copy, command);
    } else {
        // The addresses and the key are only passed on to the listeners; nothing of the route is
        // stored by this adapter.
        Dictionary info = resultInfo(code, msg, response.result_code, response.desc);
        setUserInfoText(info, "address", response.address);
        setUserInfoText(info, "alive_address", response.alive_address);
        setUserInfoText(info, "public_key", response.public_key);
        setUserInfoText(info, "org_name", response.org_name);
        postUserInfo("ROUTE_NOTIFICATION", std::move(info));
    }
    deleteCommand(command);
}

void AccountAdapter::getPublicKeyCallback(const std::int32_t& code, const std::string& msg,
                                          const GetPublicKeyResponseStruct& response, const ICommand* command)
{
    if (repeated(code, command)) {
        getPublicKey(command);
    } else {
        // This user info has no "result_code" or "desc", so listeners have only errorCode, the
        // message and the key itself to judge the answer by.
        Dictionary info = userInfoTexts({ { "strErrorMsg", msg }, { "public_key", response.key_str } });
        setUserInfoNumber(info, "errorCode", code);
        postUserInfo("PUBKEY_NOTIFYCATION", std::move(info));
    }
    deleteCommand(command);
}
