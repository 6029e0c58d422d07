// The string table: the program's own entries, the framework's texts that
// can reach the user, and the command prompts (a status-bar text, then after
// a newline a tool-tip text). With no status bar and no tool bar the prompts
// are never shown; they are kept so that every command says what it does.
#include "framework/FrameworkIds.h"
#include "res/resource.h"
#include "res/tables.h"

namespace {

const StringTemplate kStrings[] = {
    // The program's own
    {.id = IDR_MAINFRAME, .text = "PixDeck\n\n\ne\n\n\n\nt\n\n"},
    {.id = AFX_IDS_APP_TITLE, .text = "PixDeck"},
    {.id = AFX_IDS_IDLEMESSAGE, .text = "Ready"},

    // File command prompts
    {.id = ID_FILE_NEW, .text = "Create a new document\nNew"},
    {.id = ID_FILE_OPEN, .text = "Open a file as the document\nOpen"},
    {.id = ID_FILE_CLOSE, .text = "Close the document\nClose"},
    {.id = ID_FILE_SAVE, .text = "Save the document\nSave"},
    {.id = ID_FILE_SAVE_AS, .text = "Save the document under another name\nSave As"},
    {.id = ID_FILE_MRU_FILE1 + 0, .text = "Open this recently used file"},
    {.id = ID_FILE_MRU_FILE1 + 1, .text = "Open this recently used file"},
    {.id = ID_FILE_MRU_FILE1 + 2, .text = "Open this recently used file"},
    {.id = ID_FILE_MRU_FILE1 + 3, .text = "Open this recently used file"},

    // Edit command prompts; the framework names only the four that keys carry
    {.id = 57632, .text = "Delete the selection\nDelete"},
    {.id = 57633, .text = "Delete everything\nDelete All"},
    {.id = ID_EDIT_COPY, .text = "Copy the selection to the clipboard\nCopy"},
    {.id = ID_EDIT_CUT, .text = "Move the selection to the clipboard\nCut"},
    {.id = 57636, .text = "Look for a text\nFind"},
    {.id = ID_EDIT_PASTE, .text = "Insert what the clipboard holds\nPaste"},
    {.id = 57640, .text = "Do the last action once more\nRepeat"},
    {.id = 57641, .text = "Replace a text with another\nReplace"},
    {.id = 57642, .text = "Select the whole document\nSelect All"},
    {.id = ID_EDIT_UNDO, .text = "Take back the last action\nUndo"},
    {.id = 57644, .text = "Do again what was taken back\nRedo"},

    // Window, application and pane command prompts
    {.id = 57653, .text = "Split the window into panes\nSplit"},
    {.id = ID_APP_ABOUT, .text = "Show the program's version and notices\nAbout"},
    {.id = ID_APP_EXIT, .text = "Close the program\nExit"},
    {.id = ID_NEXT_PANE, .text = "Move to the next pane\nNext Pane"},
    {.id = ID_PREV_PANE, .text = "Move to the previous pane\nPrevious Pane"},

    // The open-file dialog and new documents
    {.id = AFX_IDS_OPENFILE, .text = "Open"},
    {.id = AFX_IDS_ALLFILTER, .text = "All Files (*.*)"},
    {.id = AFX_IDS_UNTITLED, .text = "Untitled"},

    // The framework's messages
    {.id = AFX_IDP_FAILED_TO_OPEN_DOC, .text = "Failed to open document."},
    {.id = AFX_IDP_FAILED_TO_CREATE_DOC, .text = "Failed to create empty document."},
    {.id = AFX_IDP_INTERNAL_FAILURE, .text = "Internal application error."},
    {.id = AFX_IDP_COMMAND_FAILURE, .text = "Command failed."},
    {.id = AFX_IDP_FAILED_MEMORY_ALLOC, .text = "Insufficient memory to perform operation."},

    // File errors, %1 being the file's path
    {.id = AFX_IDP_FILE_NOT_FOUND, .text = "Unable to open %1: no such file or folder."},
    {.id = AFX_IDP_FILE_ACCESS_DENIED, .text = "Unable to open %1: access denied."},
    {.id = AFX_IDP_FILE_SHARING, .text = "Unable to read from %1, it is opened by someone else."},
    {.id = AFX_IDP_FILE_GENERIC, .text = "An error occurred while reading from %1."},
};

}  // namespace

const std::span<const StringTemplate> kStringTable = kStrings;
