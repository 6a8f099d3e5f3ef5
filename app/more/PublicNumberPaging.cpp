/*
 * Turns answer dictionaries into numbers and entries, builds page requests from entries, and puts
 * a waiting overlay on a screen or takes it off. The functions keep no state of their own: the
 * page number and the overlay pointer belong to the calling screen.
 */
#include "app/more/PublicNumberPaging.h"

#include "app/more/MoreAdapter.h"
#include "app/shell/LoadingView.h"

#include <cstdlib>

namespace publicnumbers {

int integerOf(const platform::Dictionary& info, const char* key)
{
    // Text that is not numeric gives 0 as well, so a caller cannot tell a missing value from a
    // real 0.
    const auto found = info.find(key);
    return found != info.end() && found->second.isString() ? std::atoi(found->second.string().c_str()) : 0;
}

Entries entriesOf(const platform::Dictionary& info)
{
    Entries entries;
    const auto found = info.find("dataList");
    if (found == info.end() || !found->second.isArray())
        return entries;
    // Items of another type are dropped, so the result can be shorter than the array.
    for (const platform::Value& item : found->second.array())
        if (auto entity = item.objectAs<PublicResourceEntity>())
            entries.push_back(std::move(entity));
    return entries;
}

void requestPage(int page, const Entries& conditions)
{
    IMore::OrgPublicPhoneNumberRequestStruct request;
    request.page = page;
    for (const auto& entry : conditions) {
        if (!entry)
            continue;
        IMore::OrgPublicPhoneNumberStruct condition;
        condition.groupid = entry->resourceParentId();
        condition.selectid = entry->resourceId();
        request.conditions.push_back(std::move(condition));
    }
    MoreAdapter::sharedMoreAdapter()->orgPublicPhoneNumber(request);
}

void showOverlay(ui::ViewController& screen, std::shared_ptr<LoadingView>& overlay)
{
    // Without a loaded view nothing is shown; the caller has to ask again once the view exists.
    if (!screen.isViewLoaded())
        return;
    if (!overlay)
        overlay = LoadingView::initWithFrame(screen.view()->frame());
    screen.view()->addSubview(overlay);
}

void hideOverlay(const std::shared_ptr<LoadingView>& overlay)
{
    if (overlay)
        overlay->removeFromSuperview();
}

} // namespace publicnumbers
