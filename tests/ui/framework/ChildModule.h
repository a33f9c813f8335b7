// The test child module: a button object made inside another DLL than the test's parent
// window, and a dialog resource. Stands for Skinwork.dll's controls in the reflection tests.
#pragma once

#include "ui/framework/Framework.h"

#ifdef UIFRAMEWORK_TEST_CHILD_BUILD
#define CHILD_API __declspec(dllexport)
#else
#define CHILD_API __declspec(dllimport)
#endif

// Dialog resource of the child module: an edit kChildEditId in a small dialog.
constexpr UINT kChildDialogId = 200;
constexpr int kChildEditId = 201;

class IChildButton {
 public:
  virtual CButton* Button() = 0;
  virtual int Clicks() = 0;                // reflected BN_CLICKED seen
  virtual int Draws() = 0;                 // reflected WM_DRAWITEM seen
  virtual void TakeClicks(bool take) = 0;  // false: the parent's OnCommand gets them too
  virtual void Release() = 0;
};

extern "C" CHILD_API IChildButton* CreateChildButton();
