#pragma once
// The process-wide adapter of the "more" service: screens and the
// application-delegate facade call it, it sends through IMore, and every
// result comes back as one notification on the default centre. A successful
// help answer also stores the help page's address, a successful category
// answer replaces the directory store's public-resource tree. No request is
// repeated. Main thread only.
//
// Notifications (user-info values are texts, integers in decimal):
//   "getVersion_Notification"  iErrorCode, strErrorMsg, version_name, desc
//   "feedback_Notification"    iErrorCode, strErrorMsg, result_code, desc
//   "HELP_NOTIFICATION"        iErrorCode, strErrorMsg, result_code, desc
//   "OrgPublicResCategory_NOTIFICATION"
//                              iErrorCode, strErrorMsg, RequstResultCode, RequstResultDesc
//   "OrgPublicPhoneNumber_NOTIFICATION"
//                              as above, and cur_page, total_count, total_pages,
//                              dataList (array of PublicResourceEntity)

#include "logic/more/IMore.h"
#include "logic/more/IMoreCallback.h"

#include <string>

class MoreAdapter : public IMoreCallback {
public:
    static constexpr const char* kVersionNotification = "getVersion_Notification";
    static constexpr const char* kFeedbackNotification = "feedback_Notification";
    static constexpr const char* kHelpNotification = "HELP_NOTIFICATION";
    static constexpr const char* kCategoryNotification = "OrgPublicResCategory_NOTIFICATION";
    static constexpr const char* kPhoneNumberNotification = "OrgPublicPhoneNumber_NOTIFICATION";

    // Made on the first call with the module manager's IMore; never freed.
    static MoreAdapter* sharedMoreAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();

    explicit MoreAdapter(IMore* more);

    // Each sends the request with this adapter as callback; the record may
    // be dropped on return.
    void getVersion();
    void feedback(const IMore::FeedbackRequestStruct& request);
    void getHelp();
    void orgPublicResCategory(const std::string& timestamp);
    void orgPublicPhoneNumber(const IMore::OrgPublicPhoneNumberRequestStruct& request);

    void getVersionCallback(const int& code, const std::string& msg, const VersionResponseStruct& response) override;
    void feedbackCallback(const int& code, const std::string& msg, const FeedbackResponseStruct& response) override;
    void helpCallback(const int& code, const std::string& msg, const HelpResponseStruct& response) override;
    void orgPublicResCategorypCallback(const int& code, const std::string& msg,
                                       const OrgPublicResCategoryResponseStruct& response) override;
    void orgPublicPhoneNumberpCallback(const int& code, const std::string& msg,
                                       const OrgPublicPhoneNumberResponseStruct& response) override;

private:
    static MoreAdapter* s_pMoreAdapter;

    IMore* more { nullptr }; // the module manager's; not owned
};
