// Menu 128, the main frame's menu bar. Help stands right after File.
#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "res/tables.h"

namespace {

// File menu
const MenuItemTemplate kFileMenu[] = {
    {.text = "&Preferences...", .id = ID_FILE_PREFERENCES, .popup = {}},
    {.text = nullptr, .id = 0, .popup = {}},
    {.text = "E&xit", .id = ID_APP_EXIT, .popup = {}},
};

// Help menu
const MenuItemTemplate kHelpMenu[] = {
    {.text = "&About PixDeck...", .id = ID_APP_ABOUT, .popup = {}},
};

const MenuItemTemplate kMenuBar[] = {
    {.text = "&File", .id = 0, .popup = kFileMenu},
    {.text = "&Help", .id = 0, .popup = kHelpMenu},
};

}  // namespace

const std::span<const MenuItemTemplate> kMainFrameMenu = kMenuBar;
