// The command line shared by bmprender's benchmark peers:
// PEER IN OUT [--frame WxH], with bmprender's default frame.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct PeerArgs {
  const char* input = nullptr;
  const char* output = nullptr;
  int frameWidth = 396;
  int frameHeight = 193;
};

inline bool ParsePeerArgs(int argc, char** argv, PeerArgs& args) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frame") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &args.frameWidth, &args.frameHeight) != 2) return false;
      if (args.frameWidth < 1 || args.frameHeight < 1) return false;
    } else if (positional == 0) {
      args.input = argv[i];
      ++positional;
    } else if (positional == 1) {
      args.output = argv[i];
      ++positional;
    } else {
      return false;
    }
  }
  return positional == 2;
}

// The preview's rule: stretched over the frame when wider or taller than it,
// otherwise at its own size and centred.
inline bool MustStretch(int width, int height, const PeerArgs& a) {
  return width > a.frameWidth || height > a.frameHeight;
}
