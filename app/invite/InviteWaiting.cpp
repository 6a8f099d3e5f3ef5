/*
 * Lays a loading view over the parent from 44 points down and takes it away; the caller's pointer
 * doubles as the record that a cover is up, so repeating either call does nothing.
 */
#include "app/invite/InviteWaiting.h"

#include "app/shell/LoadingView.h"
#include "platform/ui/Screen.h"

namespace invite {

void showWaitingCover(std::shared_ptr<LoadingView>& cover, ui::View& parent, const ui::Size& screen)
{
    if (cover)
        return;
    cover = LoadingView::initWithFrame({ 0, 44, screen.width, screen.height - 44 });
    parent.addSubview(cover);
}

void showWaitingCover(std::shared_ptr<LoadingView>& cover, ui::View& parent)
{
    showWaitingCover(cover, parent, ui::Screen::main().bounds().size);
}

void removeWaitingCover(std::shared_ptr<LoadingView>& cover)
{
    if (!cover)
        return;
    cover->removeFromSuperview();
    // Emptying the pointer lets the next show build a new cover.
    cover.reset();
}

} // namespace invite
