#pragma once
// Writes a picture into the phone's saved photos (as a JPEG, turned
// upright) and reports on a later pass of the main loop whether that
// failed. Main thread only.

#include "platform/ui/Types.h"

#include <functional>
#include <memory>

namespace ui {

// A missing or empty picture fails.
void imageWriteToSavedPhotosAlbum(const std::shared_ptr<Image>& picture, std::function<void(bool failed)> completion);

} // namespace ui
