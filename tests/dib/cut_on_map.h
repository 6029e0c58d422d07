// Another program cutting a picture short at the one moment a test can
// name: right after the picture's pixels were mapped, before any of them is
// read. The test program's own mmap passes every call on to the system's;
// while a CutWhenMapped is alive, the first read-only private mapping of its
// file is followed by cutting that file to `keep` bytes.
#pragma once

#include <cstdint>
#include <string>

namespace dibtest {

class CutWhenMapped {
 public:
  CutWhenMapped(const std::string& path, std::uintmax_t keep);
  ~CutWhenMapped();
  CutWhenMapped(const CutWhenMapped&) = delete;
  CutWhenMapped& operator=(const CutWhenMapped&) = delete;
  // Whether the file was mapped, and cut.
  bool Triggered() const;
};

}  // namespace dibtest
