// Accelerator table 128. None of these commands is on a menu; the frame
// translates the keys before any control of the form sees them.
#include "framework/FrameworkIds.h"
#include "res/tables.h"
#include "winapi/user/user.h"

namespace {

const AcceleratorTemplate kAccelerators[] = {
    // File
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'N', .cmd = ID_FILE_NEW},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'O', .cmd = ID_FILE_OPEN},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'S', .cmd = ID_FILE_SAVE},
    // Edit
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'Z', .cmd = ID_EDIT_UNDO},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'X', .cmd = ID_EDIT_CUT},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'C', .cmd = ID_EDIT_COPY},
    {.fVirt = FVIRTKEY | FCONTROL, .key = 'V', .cmd = ID_EDIT_PASTE},
    {.fVirt = FVIRTKEY | FALT, .key = VK_BACK, .cmd = ID_EDIT_UNDO},
    {.fVirt = FVIRTKEY | FSHIFT, .key = VK_DELETE, .cmd = ID_EDIT_CUT},
    {.fVirt = FVIRTKEY | FCONTROL, .key = VK_INSERT, .cmd = ID_EDIT_COPY},
    {.fVirt = FVIRTKEY | FSHIFT, .key = VK_INSERT, .cmd = ID_EDIT_PASTE},
    // Panes
    {.fVirt = FVIRTKEY, .key = VK_F6, .cmd = ID_NEXT_PANE},
    {.fVirt = FVIRTKEY | FSHIFT, .key = VK_F6, .cmd = ID_PREV_PANE},
};

}  // namespace

const std::span<const AcceleratorTemplate> kMainFrameAccelerators = kAccelerators;
