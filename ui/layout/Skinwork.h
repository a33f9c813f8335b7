// ISkinwork: the element contract between layouts, windows and controls. A layout counts the
// real windows of its elements (RecalculateSize) and places them all in one batched move
// (DeferWindowPosition). Coordinates are client coordinates of the window that finally shows
// the element. Pure interface, no destructor: elements are destroyed by their owners. Host UI
// thread only.
#pragma once

#include <windows.h>

namespace Ombra {
namespace Client {
namespace UI {

class ISkinwork {
 public:
  virtual void Move(int x, int y, int cx, int cy) = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual RECT GetRectangle() = 0;
  // Checks that the element fits available and adds its real windows to *windowCount (the
  // pointer may be null). No element writes *result; callers pass null.
  virtual bool RecalculateSize(SIZE available, SIZE* result, int* windowCount) = 0;
  // Places the element in the batch hdwp; returns the handle the batch goes on with, or null
  // when the batch failed (the caller then stops and must not end it).
  virtual HDWP DeferWindowPosition(HDWP hdwp, int x, int y, int cx, int cy, UINT flags) = 0;
  virtual void SetParentSkinwork(ISkinwork* parent) = 0;
  // A child that wants another size asks its parent layout to lay out again.
  virtual void NotifyChildResized(ISkinwork* child, SIZE size) = 0;
};

// Buffered painting hooks; the library declares them for hosts and calls neither.
class IBufferedUI {
 public:
  virtual void DrawBuffered(HDC dc) = 0;
};

class IBufferedWindowlessUI {
 public:
  virtual void DrawBuffered(HDC dc, const RECT& area) = 0;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
