// The renderer's threads: a small pool of its own, made at the first draw
// that is worth sharing out and blocked while nothing is drawn. A draw hands
// it bands of destination rows and returns once every band is done, so the
// callers of the drawing service never see a thread.
#pragma once

#include <functional>

namespace gdi_stretch {

// How many threads draw one picture at most: the CPUs this process may run
// on (its affinity mask and its control groups' CPU quota, whichever grants
// fewer), or what SetRenderThreads chose. A draw may use fewer, as its work
// and memory allow.
int RenderThreads();
// Draws with at most `threads` threads from now on; 0 goes back to the
// CPUs.
void SetRenderThreads(int threads);

// Runs band(0) .. band(count - 1) on at most `threads` threads, the calling
// thread among them, and returns when all have returned. A band must not
// throw.
void RunBands(int count, int threads, const std::function<void(int)>& band);

}  // namespace gdi_stretch
