#pragma once
// The card laid over the incoming-call screen when a colleague calls: the
// extension's icon and the caller's name, station and department from the
// employee record. Main thread only (it makes views).

#include <memory>
#include <string_view>

namespace gfx {
class Image;
}
namespace ui {
class View;
}

namespace ringward {

// The card, framed for the incoming-call screen's background view; null when
// the record is not one JSON object. Members are found whatever their case;
// one that is missing or not a text leaves its label empty.
std::shared_ptr<ui::View> makeIncomingCallCard(std::string_view record);

// The icon carried inside the library, decoded; null if it does not decode.
std::shared_ptr<gfx::Image> ringwardIcon();

} // namespace ringward
