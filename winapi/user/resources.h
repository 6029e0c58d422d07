// The forms of the resources a program carries: dialog templates, menus,
// accelerator tables, strings, icons and the version block. A program
// defines ProgramResources(), as an executable carries its resource section;
// LoadMenuA, LoadAcceleratorsA, LoadIconA, LoadStringA and the dialog
// functions look resources up there by id.
#pragma once

#include <cstddef>
#include <span>

#include "winapi/types.h"

struct DialogItemTemplate {
  const char* windowClass;  // WC_STATIC, WC_LISTBOX, WC_EDIT, WC_BUTTON
  const char* text;         // for an SS_ICON static: "#<icon id>"
  int id;                   // -1 for controls the program never addresses
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;  // dialog units
  const char* caption;
  const char* fontName;
  WORD pointSize;
  std::span<const DialogItemTemplate> items;
};

struct MenuItemTemplate {
  const char* text;  // null for a separator
  UINT id;           // 0 for a pop-up or a separator
  std::span<const MenuItemTemplate> popup;  // the items of a pop-up
};

struct AcceleratorTemplate {
  BYTE fVirt;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
  WORD key;    // virtual key
  WORD cmd;
};

struct StringTemplate {
  UINT id;
  const char* text;
};

struct VersionString {
  const char* key;
  const char* value;
};

struct VersionBlock {
  WORD fileVersion[4];
  WORD productVersion[4];
  DWORD flagsMask;
  DWORD flags;
  DWORD os;
  DWORD fileType;
  DWORD fileSubtype;
  const char* blockName;  // "040904B0": language and code page of the strings
  WORD language;
  WORD codePage;
  std::span<const VersionString> strings;
};

template <typename T>
struct ResourceEntry {
  int id;
  const T* resource;
};

struct IconResource {
  int id;
  std::span<const unsigned char> ico;  // the bytes of an .ico file
};

struct ResourceModule {
  std::span<const ResourceEntry<DialogTemplate>> dialogs;
  std::span<const ResourceEntry<std::span<const MenuItemTemplate>>> menus;
  std::span<const ResourceEntry<std::span<const AcceleratorTemplate>>> accelerators;
  std::span<const StringTemplate> strings;
  std::span<const IconResource> icons;
  const VersionBlock* version;
};

// Defined by the program.
const ResourceModule& ProgramResources();

const DialogTemplate* FindDialogTemplate(int id);
// Copies string `id` (at most size-1 bytes); returns its length, 0 when absent.
int LoadStringA(UINT id, LPSTR buffer, int size);
