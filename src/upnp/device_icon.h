// The device's icon, which TVs show beside its name in their list of sources: a white play
// triangle on a blue square. It is drawn at build time by assets/make_icons (with Qt) and
// compiled into this library as the bytes of PNG files, so that the program needs neither Qt nor
// a picture file beside it. Pure; any thread.
#pragma once

#include <string>

namespace vidoria {

// The sizes the device description lists (PNG_SM and PNG_LRG in DLNA's terms), and the sizes
// make_icons draws.
inline constexpr int kIconSizes[] = {48, 120};

// "icon-48.png" and the like: the file name under the description folder.
std::string IconFileName(int size);

// The icon as the bytes of a PNG file, `size` (one of kIconSizes) pixels square, 24-bit colour;
// empty for any other size.
std::string DeviceIconPng(int size);

}  // namespace vidoria
