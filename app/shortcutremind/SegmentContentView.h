#pragma once
// The view of either segment of the quick-reminder tab: the content area
// between the bar and the segment row, over the skin's background picture.
// Main thread only.

#include "platform/ui/View.h"

#include <memory>

std::shared_ptr<ui::View> makeSegmentContentView();
