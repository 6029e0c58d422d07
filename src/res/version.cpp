// The version block (version resource 1): numbers and the English strings.
#include "res/tables.h"
#include "res/version_number.h"

namespace {

// Builds the version data that the resource module serves: a file-local table of name and text
// pairs, and the block that refers to it beside the binary numbers. Text and numbers both come
// from the PIXDECK_VERSION macros, so a new version is set there and not here.
const VersionString kVersionStrings[] = {
    {.key = "CompanyName", .value = ""},
    {.key = "FileDescription", .value = "PIXDECK MFC Application"},
    {.key = "FileVersion", .value = PIXDECK_VERSION_TEXT},
    {.key = "InternalName", .value = "PIXDECK"},
    {.key = "LegalCopyright", .value = "Copyright \u00A9 1995 The PixDeck Authors"},
    {.key = "LegalTrademarks", .value = ""},
    {.key = "OriginalFilename", .value = "PIXDECK.EXE"},
    {.key = "ProductName", .value = "PIXDECK Application"},
    {.key = "ProductVersion", .value = PIXDECK_VERSION_TEXT},
};

}  // namespace

// blockName spells language and codePage in hex, 0409 then 04B0, so the three change together.
const VersionBlock kVersionBlock = {
    .fileVersion = {PIXDECK_VERSION_MAJOR, PIXDECK_VERSION_MINOR, PIXDECK_VERSION_PATCH, PIXDECK_VERSION_TWEAK},
    .productVersion = {PIXDECK_VERSION_MAJOR, PIXDECK_VERSION_MINOR, PIXDECK_VERSION_PATCH, PIXDECK_VERSION_TWEAK},
    .flagsMask = 0x3F,
    .flags = 0,
    .os = 4,        // 32-bit Windows
    .fileType = 1,  // application
    .fileSubtype = 0,
    .blockName = "040904B0",
    .language = 0x0409,
    .codePage = 0x04B0,
    .strings = kVersionStrings,
};
