// CImageList: one owned image list, found again by handle.
#include "ui/framework/ImageList.h"

#include "ui/framework/FrameworkInternal.h"

using namespace Ombra::Framework;

// The handle starts null, and this is what Create and Attach check to refuse a second list.
CImageList::CImageList() : m_hImageList(nullptr) {}

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // Refusing while a list is held keeps the current list from being replaced and leaked. A NULL
  // from ImageList_Create is turned into FALSE by Attach.
  if (m_hImageList != nullptr) return FALSE;
  return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Attach(HIMAGELIST list) {
  if (m_hImageList != nullptr || list == nullptr) return FALSE;
  m_hImageList = list;
  // Registering the pair lets FromHandle return this object for the handle instead of building a
  // temporary wrapper.
  InsertImageList(list, this);
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  if (list != nullptr) RemoveImageList(list, this);
  m_hImageList = nullptr;
  return list;
}

BOOL CImageList::DeleteImageList() {
  HIMAGELIST list = Detach();
  // Detach runs first, so the handle has left the map before ImageList_Destroy frees it. With no
  // list held, the result is FALSE and nothing is destroyed.
  return list != nullptr && ImageList_Destroy(list) ? TRUE : FALSE;
}

int CImageList::Add(HBITMAP image, HBITMAP mask) {
  return ImageList_Add(m_hImageList, image, mask);
}
// Index -1 makes ImageList_ReplaceIcon append the icon instead of replacing one.
int CImageList::Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

CImageList* CImageList::FromHandle(HIMAGELIST list) {
  if (list == nullptr) return nullptr;
  // Lookup order: an object that attached the list, then this thread's existing wrapper, then a
  // new wrapper recorded with the current message depth.
  if (CImageList* object = LookupImageList(list)) return object;
  ThreadState& state = CurrentThreadState();
  auto found = state.tempImageLists.find(list);
  if (found != state.tempImageLists.end()) return found->second.list;
  // Not attached: the wrapper names the list without owning it (cleared before deletion).
  CImageList* wrapper = new CImageList;
  wrapper->m_hImageList = list;
  state.tempImageLists.emplace(list, TempImageList{wrapper, state.depth});
  return wrapper;
}
