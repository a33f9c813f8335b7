// Wirecore.h: every exported class of the network and thread runtime, for its users.
// Calling order: TimeUtils::Initialize, NetInterface::initialize,
// TimersManager::initialize, ThreadsManager::startThreads; then sockets and timers;
// at the end ThreadsManager::stopThreads, TimersManager::destroy, NetInterface::destroy.
#pragma once

#include "netruntime/AssertLogger.h"
#include "netruntime/BaseThread.h"
#include "netruntime/BinaryPacket.h"
#include "netruntime/Heap.h"
#include "netruntime/Mutex.h"
#include "netruntime/NetInterface.h"
#include "netruntime/Packet.h"
#include "netruntime/RCObject.h"
#include "netruntime/SocketHandler.h"
#include "netruntime/ThreadsManager.h"
#include "netruntime/TimeUtils.h"
#include "netruntime/Timer.h"
#include "netruntime/TimerHandler.h"
#include "netruntime/TimersManager.h"
