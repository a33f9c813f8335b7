// CVideoEngine: the capture engine's facade, exported by Camrill.dll. It holds no data; every
// operation forwards to the one process-wide device manager, made by the first call and
// destroyed by Terminate. Call it from one thread (the host's); ReciveData returns at once.
// Results are those callers have always had: 1 (0 for the media-player, switch and settings
// operations) whatever happens inside; camera failures arrive as the notification messages
// kCameraNoStreamMessage and kCameraFailedMessage and through IsVideoCapInit.
#pragma once

#include <windows.h>

#include "video/capture/CamrillApi.h"

class CVideoExportTransport;

class CAMRILL_API CVideoEngine {
 public:
  // Sent to the notification window with wParam = the last user's id, lParam = 0.
  static constexpr UINT kCameraNoStreamMessage = 1324;
  static constexpr UINT kCameraFailedMessage = 1325;

  int Init(unsigned long uin, int width, int height, HWND notifyWindow, const char* settingsFile);
  int Terminate();
  int SetUIWnd(HWND window);
  int SetMyUin(unsigned long uin);
  int AddUser(unsigned long uin);
  int DeleteUser(unsigned long uin);
  int DeleteAllUser();
  int StartVideoCapture(int on);
  int StartReciveThread(int unused);
  int SetVideoTransport(CVideoExportTransport* transport);
  int SendUser(unsigned long uin, int flag);
  int SendAll(int flag);
  int ReciveData(unsigned long uin, char* data, int length);
  int GetVideoCapCount();
  // Null when index is not a listed device.
  char* GetVideoCapDevNames(int index);
  int IsVideoCapInit();
  int StartMediaPlayer(int on);
  int SwitchDevice(int type);
  int SetDefaultCap(int index);
  bool ShowVideoSpecifyPropertyPages(HWND parent);
};

extern "C" {
// The engine file's one facade object.
CAMRILL_API CVideoEngine& GetVideoEngine();
}
