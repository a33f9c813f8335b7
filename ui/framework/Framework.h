// The window framework layer in one include: window objects, dialogs, control wrappers,
// image lists, geometry and the wide string. See README.md.
#pragma once

#include "ui/framework/Controls.h"
#include "ui/framework/Dialog.h"
#include "ui/framework/FrameworkString.h"
#include "ui/framework/Geometry.h"
#include "ui/framework/ImageList.h"
#include "ui/framework/Wnd.h"
