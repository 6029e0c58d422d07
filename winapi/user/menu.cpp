// Menus: records built from menu resources, and the QMenuBar that shows a
// window's menu. A pop-up learns its item states from WM_INITMENUPOPUP just
// before it opens; a chosen item posts WM_COMMAND to the window.
#include <QMenu>
#include <QMenuBar>

#include <unordered_set>

#include "winapi/user/widgets.h"
#include "winapi/user/window_record.h"

using namespace user_internal;

namespace {

// Registry of live menu handles: Build adds each record and DestroyMenuTree takes it out.
// IsLiveMenu looks up the pointer value without following it, so a handle that was already freed
// can still be tested.
std::unordered_set<HMENU>& Menus() {
  static std::unordered_set<HMENU> menus;
  return menus;
}

// Each pop-up becomes a registered record of its own, so a handle from GetSubMenu passes
// IsLiveMenu like any other. The tree lives until DestroyMenuTree.
HMENU Build(std::span<const MenuItemTemplate> items) {
  auto* menu = new MenuRecord;
  Menus().insert(menu);
  for (const MenuItemTemplate& t : items) {
    MenuItem item;
    // A template without text is a separator; its id and pop-up are ignored.
    if (!t.text) {
      item.separator = true;
    } else {
      item.text = t.text;
      item.id = t.id;
      if (!t.popup.empty()) item.popup = Build(t.popup);
    }
    menu->items.push_back(std::move(item));
  }
  return menu;
}

// The item an id or position names; by command it searches the pop-ups too.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
  // Also tested on each recursion, so a pop-up destroyed through its own handle is passed over.
  // The pointer returned points into the items vector and holds only while that vector is
  // unchanged.
  if (!IsLiveMenu(menu)) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= menu->items.size()) return nullptr;
    return &menu->items[item];
  }
  for (MenuItem& entry : menu->items) {
    // Depth first in item order, so the first of duplicate ids wins. A pop-up's own id never
    // matches; it is reachable by position only.
    if (!entry.separator && !entry.popup && entry.id == item) return &entry;
    if (entry.popup) {
      if (MenuItem* found = FindItem(entry.popup, item, flags)) return found;
    }
  }
  return nullptr;
}

void ApplyState(const MenuItem& item) {
  // Without an action the state stays in the record until Fill or BuildMenuBar makes one. Either
  // flag alone disables the item.
  if (item.action) item.action->setEnabled((item.state & (MF_GRAYED | MF_DISABLED)) == 0);
}

void Fill(HWND window, QMenu* qmenu, HMENU menu);

void AddPopup(HWND window, QMenu* qmenu, HMENU popup, int index) {
  const WindowLink link(window);
  QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [link, qmenu, popup, index] {
    HWND target = link.get();
    if (!target || !IsLiveMenu(popup)) return;
    SendMessageA(target, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), index);
    // The handler may have changed anything: show the pop-up as it is now.
    if (IsLive(target) && IsLiveMenu(popup)) Fill(target, qmenu, popup);
  });
  // Filled at once as well, so EnableMenuItem has actions to change before the first opening.
  Fill(window, qmenu, popup);
}

void Fill(HWND window, QMenu* qmenu, HMENU menu) {
  qmenu->clear();
  const WindowLink link(window);
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& item = menu->items[i];
    if (item.separator) {
      item.action = qmenu->addSeparator();
      // The index still counts separators: in Open, separator, Recent the pop-up Recent reports
      // position 2 with WM_INITMENUPOPUP.
      continue;
    }
    if (item.popup) {
      QMenu* sub = qmenu->addMenu(FromUtf8(item.text));
      item.action = sub->menuAction();
      AddPopup(window, sub, item.popup, static_cast<int>(i));
    } else {
      QAction* action = qmenu->addAction(FromUtf8(item.text));
      // Copied, because the record may be gone when the action fires. The command is posted, not
      // sent, so a handler that rebuilds the menu runs after the signal has returned.
      const UINT id = item.id;
      QObject::connect(action, &QAction::triggered, action, [link, id] {
        if (HWND target = link.get()) PostMessageA(target, WM_COMMAND, MAKELONG(static_cast<WORD>(id), CMD_FROM_MENU), 0);
      });
      item.action = action;
    }
    ApplyState(item);
  }
}

}  // namespace

namespace user_internal {

bool IsLiveMenu(HMENU menu) { return menu && Menus().count(menu) != 0; }

void DestroyMenuTree(HMENU menu) {
  if (!IsLiveMenu(menu)) return;
  for (MenuItem& item : menu->items) {
    if (item.popup) DestroyMenuTree(item.popup);
  }
  // Unregistered before it is freed, so the registry never holds a freed record.
  Menus().erase(menu);
  delete menu;
}

void BuildMenuBar(HWND window) {
  WindowRecord* rec = Record(window);
  if (!rec || rec->kind != WindowKind::TopLevel) return;
  auto* top = static_cast<TopLevelWindow*>(rec->widget.data());
  if (!top) return;
  // With no menu, or a dead one, the window's bar is taken away.
  if (!IsLiveMenu(rec->menu)) {
    rec->menu = nullptr;
    top->SetMenuBar(nullptr);
    rec->menuBar = nullptr;
    return;
  }
  auto* bar = new QMenuBar;
  // In the window, never in a desktop-wide menu bar, so that the mnemonics
  // and the layout are the same everywhere.
  bar->setNativeMenuBar(false);
  const WindowLink link(window);
  HMENU menu = rec->menu;
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    MenuItem& item = menu->items[i];
    // Not shown on the bar, but still counted in the positions passed to AddPopup.
    if (item.separator) continue;
    if (item.popup) {
      QMenu* sub = bar->addMenu(FromUtf8(item.text));
      item.action = sub->menuAction();
      AddPopup(window, sub, item.popup, static_cast<int>(i));
    } else {
      QAction* action = bar->addAction(FromUtf8(item.text));
      const UINT id = item.id;
      QObject::connect(action, &QAction::triggered, action, [link, id] {
        if (HWND target = link.get()) PostMessageA(target, WM_COMMAND, MAKELONG(static_cast<WORD>(id), CMD_FROM_MENU), 0);
      });
      item.action = action;
    }
    ApplyState(item);
  }
  top->SetMenuBar(bar);
  rec->menuBar = bar;
}

}  // namespace user_internal

// Every call builds a separate tree, so state changed in one does not show in another.
HMENU LoadMenuA(int resourceId) {
  for (const auto& entry : ProgramResources().menus) {
    if (entry.id == resourceId && entry.resource) return Build(*entry.resource);
  }
  return nullptr;
}

BOOL DestroyMenu(HMENU menu) {
  if (!IsLiveMenu(menu)) return FALSE;
  // Frees the pop-ups too, so their handles die with it. Afterwards the handle is only a value to
  // compare.
  DestroyMenuTree(menu);
  // A window that still showed the menu loses it rather than keep a dead one.
  ForgetMenu(menu);
  return TRUE;
}

BOOL SetMenu(HWND window, HMENU menu) {
  WindowRecord* rec = Record(window);
  if (!rec || rec->kind != WindowKind::TopLevel) return FALSE;
  if (menu && !IsLiveMenu(menu)) return FALSE;
  // Must be set first, since BuildMenuBar reads the menu from the record. The menu replaced is not
  // destroyed and remains the caller's; null removes the bar.
  rec->menu = menu;
  BuildMenuBar(window);
  return TRUE;
}

HMENU GetMenu(HWND window) {
  WindowRecord* rec = Record(window);
  return rec && IsLiveMenu(rec->menu) ? rec->menu : nullptr;
}

int GetMenuItemCount(HMENU menu) { return IsLiveMenu(menu) ? static_cast<int>(menu->items.size()) : -1; }

UINT GetMenuItemID(HMENU menu, int position) {
  if (!IsLiveMenu(menu) || position < 0 || position >= static_cast<int>(menu->items.size())) return 0xFFFFFFFF;
  const MenuItem& item = menu->items[static_cast<std::size_t>(position)];
  // A pop-up gives the same result as a bad position, while a separator gives 0.
  if (item.popup) return 0xFFFFFFFF;
  return item.separator ? 0 : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!IsLiveMenu(menu) || position < 0 || position >= static_cast<int>(menu->items.size())) return nullptr;
  return menu->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  // Without a usable buffer the result is the text's length in bytes, without the terminator.
  if (!buffer || size <= 0) return static_cast<int>(entry->text.size());
  return CopyText(entry->text, buffer, size);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return 0xFFFFFFFF;
  if (entry->separator) return MF_SEPARATOR;
  // An enabled pop-up with 5 items returns MF_POPUP | 0x500.
  UINT state = entry->state & (MF_GRAYED | MF_DISABLED);
  // A pop-up reports its item count in the high byte, as the old menus do.
  if (entry->popup) state |= MF_POPUP | (static_cast<UINT>(entry->popup->items.size()) << 8);
  return state;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* entry = FindItem(menu, item, flags);
  if (!entry) return 0xFFFFFFFF;
  const UINT previous = entry->state & (MF_GRAYED | MF_DISABLED);
  // Only these two bits change; flags with neither enables the item. The same flags also told
  // FindItem how to search.
  entry->state = (entry->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  ApplyState(*entry);
  return previous;
}

BOOL DrawMenuBar(HWND window) {
  WindowRecord* rec = Record(window);
  if (!rec || !IsLiveMenu(rec->menu)) return FALSE;
  // Reapplies states to the top-level items only; the bar is not rebuilt.
  for (const MenuItem& item : rec->menu->items) ApplyState(item);
  return TRUE;
}
