// Replacing a loaded image's pixels from its file while the game runs (the
// executable's --watch): the texture keeps its GL name, so every sprite
// that draws with it shows the new picture from the next frame on.
#pragma once

#include <cstddef>

struct ImageResource_;

// Decodes `path` and uploads it into the image's texture. Refused (false,
// the reason in `error`) when the file cannot be decoded or its size
// differs from the image's: texture windows measured on the old picture
// would cut the new one wrongly. Render side only.
bool image_replace_pixels(ImageResource_* image, const char* path, char* error, size_t error_size);
