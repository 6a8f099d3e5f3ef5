#pragma once
// The bar of sources over the contacts area's lists, shared by the
// address-book tab and the contact picker: the bar's picture, grey titles
// centred in equal slots, and a blue marker under the chosen title that
// slides to the next one. Also the picture shown instead of the enterprise
// tree when colleagues are only found through the search. Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace contact_source_bar {

inline constexpr const char* kImage = "contact_navigation_bg.png";
inline constexpr const char* kTipImage = "contact_addr_tip.png";
inline constexpr double kMarkerHeight = 3;
inline constexpr double kMarkerDuration = 0.2;

// The bar at `frame`, taking touches for its titles.
std::shared_ptr<ui::ImageView> makeBar(const ui::Rect& frame, const ui::Color& background);
// A title centred in slot `slot` of `slots` equal ones across the bar, grey,
// black while pressed; the caller wires its action.
std::shared_ptr<ui::Button> addItem(ui::ImageView& bar, const std::string& title, int slot, int slots);
// The marker under `item`, added to the bar.
std::shared_ptr<ui::View> addMarker(ui::ImageView& bar, const ui::Button& item);
// Slides the marker under `item`.
void slideMarker(const std::shared_ptr<ui::View>& marker, const ui::Button& item);
// The search tip centred in `container`.
void addSearchTip(ui::View& container);

} // namespace contact_source_bar
