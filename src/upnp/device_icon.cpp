#include "upnp/device_icon.h"

namespace vidoria {

std::string IconFileName(int size) {
  return "icon-" + std::to_string(size) + ".png";
}

// DeviceIconPng is in device_icon_png.cpp, which assets/make_icons writes into the build folder.

}  // namespace vidoria
