#pragma once
// The waiting cover the invitation screens put over everything below their
// bar while a request runs. Main thread only.

#include "platform/ui/View.h"

#include <memory>

class LoadingView;

namespace invite {

// Adds a cover to `parent` sized to `screen` less the bar; nothing when
// `cover` already holds one.
void showWaitingCover(std::shared_ptr<LoadingView>& cover, ui::View& parent, const ui::Size& screen);
// The same, sized to the main screen.
void showWaitingCover(std::shared_ptr<LoadingView>& cover, ui::View& parent);
// Takes the cover away, if there is one.
void removeWaitingCover(std::shared_ptr<LoadingView>& cover);

} // namespace invite
