// The preview's own messages, as the user reads them; bmprender prints the
// same texts.
#pragma once

inline constexpr const char* kFailedToLoadImage = "Failed to load Image";
inline constexpr const char* kTooManyColours = "Image contains more then 256 colours.\n";
