// The handles of one kind that are alive. A handle counts as live from its
// registration to its removal, so that a stale, forged or null handle is
// told apart before anything behind it is touched. Shared by the window and
// graphics services, which run on the user-interface thread only: nothing
// here is locked.
#pragma once

#include <unordered_set>

namespace pixdeck {

template <class Handle>
class LiveHandles {
 public:
  void Add(Handle handle) { live_.insert(handle); }
  void Remove(Handle handle) { live_.erase(handle); }
  bool Contains(Handle handle) const { return handle != nullptr && live_.count(handle) != 0; }

 private:
  std::unordered_set<Handle> live_;
};

}  // namespace pixdeck
