#pragma once
// What the two public-number lists share: reading an answer's user info,
// sending one page request, the waiting overlay, and asking for the next
// page on a later pass of the main loop. Main thread only.

#include "app/contacts/PublicResourceEntity.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class LoadingView;

namespace publicnumbers {

using Entries = std::vector<std::shared_ptr<PublicResourceEntity>>;

// A text value read as a number; 0 when absent or of another type.
int integerOf(const platform::Dictionary& info, const char* key);
// The entries of an answer's "dataList".
Entries entriesOf(const platform::Dictionary& info);

// Asks for `page` with one condition per entry (none are skipped but nulls).
void requestPage(int page, const Entries& conditions);

// The overlay over the whole view of a loaded screen, made once and kept.
void showOverlay(ui::ViewController& screen, std::shared_ptr<LoadingView>& overlay);
void hideOverlay(const std::shared_ptr<LoadingView>& overlay);

// Calls `ask` on the next pass of the main loop if the screen lives then:
// never while a cell is being made.
template <class Screen>
void onNextPass(Screen& screen, void (Screen::*ask)())
{
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    platform::RunLoop::main().post([weak, ask] {
        if (auto self = std::static_pointer_cast<Screen>(weak.lock()))
            ((*self).*ask)();
    });
}

} // namespace publicnumbers
