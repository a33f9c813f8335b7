// CDialog: a modeless dialog made from a template, either in memory or a dialog resource of
// the settable resource module (SetResourceModule). The object is bound from the dialog's
// first message on, so its handlers see the whole creation; OnInitDialog runs at
// WM_INITDIALOG and exchanges data into the controls (DoDataExchange) first. Owned by its
// creator; the dialog window is destroyed with DestroyWindow (or with the object). UI thread
// of the dialog only. Modal loops (DoModal, EndDialog) are not offered.
#pragma once

#include "ui/framework/Wnd.h"

class CDialog;

// One data exchange pass: which way (TRUE: controls to variables) and over which dialog.
// A DDX_ function that cannot convert a control's text sets Fail(); UpdateData returns FALSE.
class OMBRA_FRAMEWORK_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate);
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The dialog item of id, or NULL (and Fail) when there is none.
  HWND PrepareCtrl(int id);
  void Fail() { m_failed = true; }
  bool Failed() const { return m_failed; }

 private:
  bool m_failed;
};

// Binds control (once) to the dialog item of id: its SubclassDlgItem; a failure fails the pass.
OMBRA_FRAMEWORK_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The item's window text.
OMBRA_FRAMEWORK_API void DDX_Text(CDataExchange* dx, int id, CString& value);
// The item's text as a decimal int; text that is not a whole int fails the pass and leaves
// value unchanged.
OMBRA_FRAMEWORK_API void DDX_Text(CDataExchange* dx, int id, int& value);
// A check box's state: 0 unchecked, 1 checked, 2 indeterminate.
OMBRA_FRAMEWORK_API void DDX_Check(CDataExchange* dx, int id, int& value);

class OMBRA_FRAMEWORK_API CDialog : public CWnd {
 public:
  CDialog();
  // Remembers the template id and parent for Create() without arguments.
  CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // The dialog resource templateId of the resource module, under parent (NULL: none).
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // The same by resource name (MAKEINTRESOURCEW(id) works).
  BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
  // The template and parent given to the constructor.
  BOOL Create();
  // An in-memory template (DLGTEMPLATE or DLGTEMPLATEEX, DWORD aligned); resource ids in it
  // are looked up in the resource module.
  BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);

  // TRUE: controls to variables (then nothing else changes on failure); FALSE: variables to
  // controls. FALSE when a DDX_ function failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // WM_INITDIALOG: UpdateData(FALSE); returns TRUE (the dialog manager sets the focus).
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* dx);

 protected:
  UINT m_templateId;
  CWnd* m_pParentWnd;

 private:
  BOOL CreateFromTemplate(const DLGTEMPLATE* dialogTemplate, CWnd* parent);
};
