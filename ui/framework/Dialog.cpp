// CDialog: modeless dialogs from templates, bound through the creation hook; data exchange.
#include "ui/framework/Dialog.h"

#include <cwchar>
#include <cerrno>
#include <climits>

#include "ui/framework/FrameworkInternal.h"

using namespace Ombra::Framework;

namespace {

// The dialog manager's class; dialogs are bound to the first window of it under the parent.
const LPCWSTR kDialogClass = MAKEINTATOM(32770);

// The dialog procedure behind the dialog manager: only WM_INITDIALOG, which goes to the
// object; everything else is the manager's default.
INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  // Returning FALSE hands every other message to the dialog manager's default handling; only
  // WM_INITDIALOG reaches the object here.
  if (message != WM_INITDIALOG) return FALSE;
  // The creation hook, armed with the dialog class and parent in CreateFromTemplate, normally
  // binds the object before WM_NCCREATE, so the permanent map already names it.
  CDialog* dialog = dynamic_cast<CDialog*>(LookupPermanent(window));
  if (dialog == nullptr) {
    // Missed by the hook (never expected): bind now from the creation parameter.
    dialog = reinterpret_cast<CDialog*>(lParam);
    // lParam is the object pointer that CreateFromTemplate passed as the creation parameter. If it
    // is missing, already bound, or fails to subclass, the dialog stays unbound, and
    // CreateFromTemplate later destroys it.
    if (dialog == nullptr || dialog->m_hWnd != nullptr || !dialog->SubclassWindow(window))
      return TRUE;
  }
  // An exception must not unwind through the system's dialog procedure, so it is swallowed and
  // TRUE keeps the default focus.
  try {
    return dialog->OnInitDialog();
  } catch (...) {
    return TRUE;
  }
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_failed(false) {}

HWND CDataExchange::PrepareCtrl(int id) {
  // With no dialog or no item of that id, the pass is failed and NULL returned; every DDX_ caller
  // then skips that item.
  HWND item = m_pDlgWnd != nullptr ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  if (item == nullptr) Fail();
  return item;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Binding only once lets UpdateData run many times without resubclassing the same control.
  if (control.m_hWnd != nullptr) return;
  HWND item = dx->PrepareCtrl(id);
  if (item != nullptr && !control.SubclassWindow(item)) dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND item = dx->PrepareCtrl(id);
  if (item == nullptr) return;
  // This may be a temporary wrapper, freed later with the thread's temporaries; it is not kept
  // past this call.
  CWnd* wrapper = CWnd::FromHandle(item);
  if (dx->m_bSaveAndValidate) {
    wrapper->GetWindowText(value);
  } else {
    wrapper->SetWindowText(value);
  }
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND item = dx->PrepareCtrl(id);
  if (item == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    // Sixteen characters hold any int: INT_MIN takes eleven plus the terminator.
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    ::SetWindowTextW(item, text);
    return;
  }
  CString text;
  CWnd::FromHandle(item)->GetWindowText(text);
  const wchar_t* begin = text.GetString();
  while (*begin == L' ') ++begin;
  wchar_t* end = nullptr;
  errno = 0;
  // For example, " 42 " skips to "42 ", parses 42, and trailing spaces bring end to the
  // terminator, so it is accepted. "4x" stops at 'x' and an empty text leaves end at begin; both
  // fail.
  long parsed = wcstol(begin, &end, 10);
  while (end != nullptr && *end == L' ') ++end;
  if (end == begin || end == nullptr || *end != L'\0' || errno == ERANGE || parsed < INT_MIN ||
      parsed > INT_MAX) {
    // On failure value keeps its old contents, but the pass goes on to later items.
    dx->Fail();
    return;
  }
  value = static_cast<int>(parsed);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND item = dx->PrepareCtrl(id);
  if (item == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    // BM_GETCHECK yields 0, 1 or 2, stored as is.
    value = static_cast<int>(::SendMessageW(item, BM_GETCHECK, 0, 0));
  } else {
    ::SendMessageW(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

CDialog::CDialog() : m_templateId(0), m_pParentWnd(nullptr) {}
CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}
CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  return Create(MAKEINTRESOURCEW(templateId), parent);
}

BOOL CDialog::Create() { return Create(m_templateId, m_pParentWnd); }

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent) {
  // One object holds one window, so creating again while bound is refused.
  if (m_hWnd != nullptr) return FALSE;
  HINSTANCE module = GetResourceModule();
  HRSRC resource = FindResourceW(module, templateName, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
  if (resource == nullptr) return FALSE;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return FALSE;
  return CreateFromTemplate(static_cast<const DLGTEMPLATE*>(data), parent);
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
  if (m_hWnd != nullptr || dialogTemplate == nullptr) return FALSE;
  return CreateFromTemplate(dialogTemplate, parent);
}

BOOL CDialog::CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
  // A given parent replaces the remembered one; NULL keeps m_pParentWnd but creates the dialog
  // with no owner window.
  if (parent != nullptr) m_pParentWnd = parent;
  HWND parentWindow = parent != nullptr ? parent->m_hWnd : nullptr;
  HWND window;
  {
    // The scope disarms the hook and restores any outer pending object before the results are
    // checked, so nested creations keep their own target.
    CreationHook hook(this, kDialogClass, parentWindow);
    window = CreateDialogIndirectParamW(GetResourceModule(), dialogTemplate, parentWindow,
                                        DialogProc, reinterpret_cast<LPARAM>(this));
  }
  if (window == nullptr) {
    // The hook may have bound the object before creation failed; unbinding stops m_hWnd from
    // naming a dead handle.
    if (m_hWnd != nullptr) UnbindWindow(this);
    return FALSE;
  }
  if (m_hWnd != window) {
    ::DestroyWindow(window);  // never bound: a dialog nobody could handle
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (m_hWnd == nullptr) return FALSE;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  // Failure is sticky, so one failed item makes the whole pass FALSE.
  return dx.Failed() ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog() {
  // Loads the variables into the controls before the dialog is shown; a failed exchange does not
  // stop initialisation.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}
