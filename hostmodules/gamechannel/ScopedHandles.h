// The channel's names for the owners of utility/ScopedHandle.h (header only, so the game
// programs that link nothing of the client can use it too): a kernel handle and a mapped
// view, closed and unmapped when their owner goes or resets them.
#pragma once

#include "utility/ScopedHandle.h"

namespace Ombra {
namespace GameChannel {

typedef Client::Utility::CScopedHandle ScopedHandle;
typedef Client::Utility::CScopedView ScopedView;

}  // namespace GameChannel
}  // namespace Ombra
