// The program's resource tables, one kind per file; resources.cpp gathers
// them into the module that the window system looks resources up in.
#pragma once

#include <span>

#include "winapi/user/resources.h"

extern const DialogTemplate kAboutBoxTemplate;       // dialogs.cpp
extern const DialogTemplate kBrowserFormTemplate;    // dialogs.cpp
extern const DialogTemplate kPreferencesTemplate;    // dialogs.cpp
extern const std::span<const MenuItemTemplate> kMainFrameMenu;             // menus.cpp
extern const std::span<const AcceleratorTemplate> kMainFrameAccelerators;  // accelerators.cpp
extern const std::span<const StringTemplate> kStringTable;                 // strings.cpp
extern const VersionBlock kVersionBlock;                                   // version.cpp
extern const std::span<const unsigned char> kMainFrameIcon;                // pixdeck_icon.cpp, made by the build
