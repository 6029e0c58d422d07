// The renderer's pool (see band_pool.h).
#include "winapi/gdi/band_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "winapi/cpus.h"

namespace gdi_stretch {
namespace {

std::atomic<int> g_chosen{0};

class Pool {
 public:
  // One job at a time; a second caller (another thread of a test) draws its
  // bands itself rather than wait.
  bool Run(int count, int threads, const std::function<void(int)>& band) {
    std::unique_lock<std::mutex> job(jobLock_, std::try_to_lock);
    if (!job.owns_lock()) return false;
    Grow(threads - 1);
    {
      std::lock_guard<std::mutex> hold(lock_);
      band_ = &band;
      count_ = count;
      next_.store(0);
      left_ = count;
      helpers_ = std::min<int>(threads - 1, static_cast<int>(workers_.size()));
      ++generation_;
    }
    wake_.notify_all();
    Work(band, count);
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return left_ == 0 && busy_ == 0; });
    band_ = nullptr;
    return true;
  }

  ~Pool() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

 private:
  // The workers take none of the program's signals (an end request goes to
  // the program's own thread), only the faults of their own drawing: a bus
  // error from a mapped file cut short must reach its handler there.
  void Grow(int wanted) {
    sigset_t all, old;
    sigfillset(&all);
    for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    while (static_cast<int>(workers_.size()) < wanted) {
      try {
        workers_.emplace_back([this, index = static_cast<int>(workers_.size())] { Serve(index); });
      } catch (...) {
        break;  // fewer threads draw; the calling thread draws what is left
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  // Takes bands until none is left.
  void Work(const std::function<void(int)>& band, int count) {
    for (int b = next_.fetch_add(1); b < count; b = next_.fetch_add(1)) {
      band(b);
      std::lock_guard<std::mutex> hold(lock_);
      if (--left_ == 0) done_.notify_all();
    }
  }

  void Serve(int index) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || (generation_ != seen && index < helpers_); });
      if (stop_) return;
      seen = generation_;
      // Woken only after the job was done by the others.
      if (band_ == nullptr) continue;
      const std::function<void(int)>* band = band_;
      const int count = count_;
      ++busy_;
      hold.unlock();
      Work(*band, count);
      hold.lock();
      if (--busy_ == 0 && left_ == 0) done_.notify_all();
    }
  }

  std::mutex jobLock_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* band_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int left_ = 0;
  int busy_ = 0;
  int helpers_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int RenderThreads() {
  const int chosen = g_chosen.load();
  if (chosen > 0) return chosen;
  static const int cpus = pixdeck::CpusOfProcess();
  return cpus;
}

void SetRenderThreads(int threads) { g_chosen.store(std::max(0, threads)); }

void RunBands(int count, int threads, const std::function<void(int)>& band) {
  threads = std::min(threads, count);
  if (threads > 1 && ThePool().Run(count, threads, band)) return;
  for (int b = 0; b < count; ++b) band(b);
}

}  // namespace gdi_stretch
