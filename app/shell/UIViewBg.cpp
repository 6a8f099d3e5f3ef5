/*
 * Turns each touchesEnded call into one post on the default notification centre.
 */
#include "app/shell/UIViewBg.h"

#include "platform/core/NotificationCenter.h"

void UIViewBg::touchesEnded(const ui::TouchSet&, const ui::Event&)
{
    platform::NotificationCenter::defaultCenter().post(kTouchNotification);
}
