// SocketIdAllocator: hands out socket ids 0 .. nWork x socketsPerThread - 1 in rising
// order, wrapping at the limit and skipping ids in use. Process-wide, under its own
// mutex; set up by startThreads and cleared by stopThreads. Internal to the runtime.
#pragma once

namespace SocketIdAllocator {

void Setup(unsigned workThreads, unsigned socketsPerThread);
void Clear();
// A free id, or -1 when every id is in use or the allocator is not set up.
int Allocate();
void Free(int id);
bool IsInUse(int id);
// nWork x socketsPerThread, 0 when not set up.
int Limit();

}  // namespace SocketIdAllocator
