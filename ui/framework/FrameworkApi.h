// Export marker of UiFramework.dll, the window framework shared by Skinwork.dll and its hosts.
// Every class and function of the layer is exported from that one module, so there is one
// handle map per process whichever module made a window object.
#pragma once

#ifdef OMBRA_UIFRAMEWORK_BUILD
#define OMBRA_FRAMEWORK_API __declspec(dllexport)
#else
#define OMBRA_FRAMEWORK_API __declspec(dllimport)
#endif
