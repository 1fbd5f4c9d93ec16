#pragma once

// What the share menu of a price does with its caption and picture: copy
// either to the clipboard, save the picture where the user chose, or hand it
// to the default program from the private share folder.

#include "TirakCore/tools/MarketShareContent.h"

#include <filesystem>
#include <optional>

namespace tirak::MarketShareActions {

// True when the clipboard holds the caption afterwards.
bool copyCaption(const MarketShareContent& content);
void copyPicture(const MarketShareContent& content, MarketShareFormat format);

// Writes the PNG to `path` (replaced whole); false when it cannot be written.
bool savePicture(const MarketShareContent& content, MarketShareFormat format, const std::filesystem::path& path);

// Writes the PNG to the private share folder and opens it with the default
// program; the file, or none when it could not be written or opened.
std::optional<std::filesystem::path> openPicture(const MarketShareContent& content, MarketShareFormat format);

} // namespace tirak::MarketShareActions
