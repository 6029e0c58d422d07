// The program's resource module: every table by its id, as an executable's
// resource section would carry them.
#include "res/resource.h"
#include "res/tables.h"

namespace {

const ResourceEntry<DialogTemplate> kDialogs[] = {
    {.id = IDD_ABOUTBOX, .resource = &kAboutBoxTemplate},
    {.id = IDD_BROWSER_FORM, .resource = &kBrowserFormTemplate},
    {.id = IDD_PREFERENCES, .resource = &kPreferencesTemplate},
};

const ResourceEntry<std::span<const MenuItemTemplate>> kMenus[] = {
    {.id = IDR_MAINFRAME, .resource = &kMainFrameMenu},
};

const ResourceEntry<std::span<const AcceleratorTemplate>> kAccelerators[] = {
    {.id = IDR_MAINFRAME, .resource = &kMainFrameAccelerators},
};

}  // namespace

const ResourceModule& ProgramResources() {
  // Built on first use: the icon's bytes and the tables live in other
  // translation units, whose static spans may not be set up yet while
  // static construction runs.
  static const IconResource icons[] = {
      {.id = IDR_MAINFRAME, .ico = kMainFrameIcon},
  };
  static const ResourceModule module = {
      .dialogs = kDialogs,
      .menus = kMenus,
      .accelerators = kAccelerators,
      .strings = kStringTable,
      .icons = icons,
      .version = &kVersionBlock,
  };
  return module;
}
