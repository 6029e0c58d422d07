// The renderer's threads: a small pool of its own, made at the first draw
// that is worth sharing out and blocked while nothing is drawn. A draw hands
// it bands of destination rows and returns once every band is done, so the
// callers of the drawing service never see a thread.
#pragma once

#include <functional>

namespace gdi_stretch {

// How many threads draw one picture: the CPUs this process may run on
// (its affinity mask), or what SetRenderThreads chose.
int RenderThreads();
// Draws with `threads` threads from now on; 0 goes back to the CPUs. For
// tests and benchmarks that compare thread counts.
void SetRenderThreads(int threads);

// Runs band(0) .. band(count - 1) on at most `threads` threads, the calling
// thread among them, and returns when all have returned. A band must not
// throw.
void RunBands(int count, int threads, const std::function<void(int)>& band);

}  // namespace gdi_stretch
