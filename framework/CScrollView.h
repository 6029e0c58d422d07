// A view that scrolls its contents when its window is smaller than them.
#pragma once

#include "framework/CView.h"

// The one mapping mode of the framework's scroll view: device pixels.
constexpr int MM_TEXT = 1;

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  // The size of the contents in device pixels; a window smaller than it
  // scrolls, with scroll bars as needed.
  void SetScrollSizes(int nMapMode, SIZE sizeTotal);
  SIZE GetTotalSize() const { return m_totalDev; }

 protected:
  CScrollView();

  int m_nMapMode;
  SIZE m_totalDev;
};
