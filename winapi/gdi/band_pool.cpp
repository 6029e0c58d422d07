// The renderer's pool (see band_pool.h).
#include "winapi/gdi/band_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "winapi/cpus.h"

namespace gdi_stretch {
namespace {

std::atomic<int> g_chosen{0};

class Pool {
 public:
  // One job at a time; a second caller draws its bands itself rather than
  // wait.
  bool Run(int count, int threads, const std::function<void(int)>& band) {
    std::unique_lock<std::mutex> job(jobLock_, std::try_to_lock);
    if (!job.owns_lock()) return false;
    Grow(threads - 1);
    // Only as many helpers as there are bands beside the caller's first are
    // woken, each on its own: a thread that would find nothing left to draw
    // is not disturbed.
    int helpers = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      band_ = &band;
      count_ = count;
      next_.store(0);
      left_ = count;
      helpers = std::min({threads - 1, count - 1, static_cast<int>(workers_.size())});
      ++generation_;
      for (int i = 0; i < helpers; ++i) workers_[i]->wanted = generation_;
    }
    for (int i = 0; i < helpers; ++i) workers_[i]->wake.notify_one();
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
    for (auto& w : workers_) w->wake.notify_one();
    for (auto& w : workers_) w->thread.join();
  }

 private:
  struct Worker {
    std::condition_variable wake;
    unsigned wanted = 0;  // the job it is asked to help with
    std::thread thread;
  };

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
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        workers_.push_back(std::move(worker));
        try {
          w->thread = std::thread([this, w] { Serve(*w); });
        } catch (...) {
          workers_.pop_back();
          throw;
        }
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

  void Serve(Worker& self) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      self.wake.wait(hold, [&] { return stop_ || self.wanted != seen; });
      if (stop_) return;
      seen = self.wanted;
      // Woken only after the job was done by the others.
      if (band_ == nullptr || seen != generation_) continue;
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
  std::condition_variable done_;
  std::vector<std::unique_ptr<Worker>> workers_;
  const std::function<void(int)>* band_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int left_ = 0;
  int busy_ = 0;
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
