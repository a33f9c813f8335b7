/*
 * Forwards each facade call to the process-wide device manager reached through Manager(), and
 * replaces most results with fixed codes. Most calls give 1, while StartMediaPlayer, SwitchDevice
 * and SetDefaultCap give 0. The count, name, init-state and property-page queries pass the
 * manager's answer through. GetVideoEngine hands out the one static engine object.
 */
#include "video/capture/VideoEngine.h"

#include "video/capture/Trace.h"
#include "video/capture/VideoDeviceMgr.h"

namespace {

CVideoEngine g_engine;

CVideoDeviceMgr& Manager() { return *CVideoDeviceMgr::Instance(); }

}  // namespace

// C linkage keeps the exported name unmangled, so the host can look it up by name.
extern "C" CVideoEngine& GetVideoEngine() { return g_engine; }

int CVideoEngine::Init(unsigned long uin, int width, int height, HWND notifyWindow,
                       const char* settingsFile) {
  Manager().Init(uin, width, height, notifyWindow, settingsFile);
  return 1;
}

int CVideoEngine::Terminate() {
  // Teardown order: capture off first, then every user removed, then the manager destroyed; the
  // result is 1 whatever each step does.
  Manager().StartVideoCapture(0);
  Manager().DeleteAllUser();
  CVideoDeviceMgr::DestroyInstance();
  return 1;
}

int CVideoEngine::SetUIWnd(HWND window) {
  Manager().SetUIWnd(window);
  return 1;
}

int CVideoEngine::SetMyUin(unsigned long uin) {
  Manager().SetMyUin(uin);
  return 1;
}

int CVideoEngine::AddUser(unsigned long uin) {
  Manager().AddUser(uin);
  return 1;
}

int CVideoEngine::DeleteUser(unsigned long uin) {
  Manager().DeleteUser(uin);
  return 1;
}

int CVideoEngine::DeleteAllUser() {
  Manager().DeleteAllUser();
  return 1;
}

int CVideoEngine::StartVideoCapture(int on) {
  Manager().StartVideoCapture(on);
  return 1;
}

// The argument is ignored and success reported.
int CVideoEngine::StartReciveThread(int) { return 1; }

int CVideoEngine::SetVideoTransport(CVideoExportTransport* transport) {
  Manager().SetTransport(transport);
  return 1;
}

int CVideoEngine::SendUser(unsigned long uin, int flag) {
  Manager().SendUser(uin, flag);
  return 1;
}

int CVideoEngine::SendAll(int flag) {
  Manager().SendAll(flag);
  return 1;
}

int CVideoEngine::ReciveData(unsigned long uin, char* data, int length) {
  Manager().ReciveData(uin, data, length);
  return 1;
}

int CVideoEngine::GetVideoCapCount() { return Manager().GetVideoCapCount(); }

char* CVideoEngine::GetVideoCapDevNames(int index) { return Manager().GetVideoCapDevName(index); }

int CVideoEngine::IsVideoCapInit() { return Manager().IsVideoCapInit(); }

int CVideoEngine::StartMediaPlayer(int on) {
  Manager().StartMediaPlayer(on);
  return 0;
}

int CVideoEngine::SwitchDevice(int type) {
  Manager().SwitchDevice(type);
  return 0;
}

int CVideoEngine::SetDefaultCap(int index) {
  Manager().SetDefaultCap(index);
  return 0;
}

bool CVideoEngine::ShowVideoSpecifyPropertyPages(HWND parent) {
  return Manager().ShowPropertyPages(parent);
}
