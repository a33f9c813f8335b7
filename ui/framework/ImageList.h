// CImageList: owns one common-controls image list (HIMAGELIST) and frees it when it goes.
// Lists made or attached here are found again by FromHandle (so a control's SetImageList
// gives back the caller's own object); other handles get a temporary wrapper that does not
// own the list and is freed with the thread's temporary windows. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "ui/framework/FrameworkApi.h"

class OMBRA_FRAMEWORK_API CImageList {
 public:
  CImageList();
  virtual ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList;
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }

  // ImageList_Create with these values; FALSE when it fails or a list is held already.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Takes ownership of list; FALSE when a list is held already or list is NULL.
  BOOL Attach(HIMAGELIST list);
  // Gives the list up without destroying it.
  HIMAGELIST Detach();
  // Destroys the held list; FALSE when there is none.
  BOOL DeleteImageList();
  // Index of the added image, -1 on failure. The bitmaps stay the caller's.
  int Add(HBITMAP image, HBITMAP mask);
  int Add(HICON icon);
  int GetImageCount() const;

  // The object holding list, else a temporary wrapper; NULL for NULL.
  static CImageList* FromHandle(HIMAGELIST list);
};
