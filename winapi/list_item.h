// An entry of a list box as the services that fill one hand it over: the
// text shown (its bytes, whatever they are; the list derives what it shows
// from them), the value that travels with it (LB_GETITEMDATA) and where in
// the text the user's typing starts to match, so that "s" reaches a
// folder's "[suite]" past its bracket.
#pragma once

#include <cstdint>
#include <string>

#include "winapi/types.h"

struct ListBoxItem {
  std::string text;
  LPARAM data = 0;
  std::uint8_t typeFrom = 0;
};
