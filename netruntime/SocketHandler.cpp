/*
 * Default callbacks that do nothing, except onSendingFailed, which releases the packet reference
 * it takes over, so a handler that ignores send failures leaks no packet.
 */
#include "netruntime/SocketHandler.h"

SocketHandler::SocketHandler() : m_socketId(-1) {}

SocketHandler::~SocketHandler() {}

void SocketHandler::onClosed() {}

void SocketHandler::onPacketRcved(Packet*) {}

void SocketHandler::onPacketSent(Packet*) {}

void SocketHandler::onDataSent(unsigned) {}

void SocketHandler::onSendingFailed(Packet* packet) {
  if (packet) packet->RemoveReference();
}

void SocketHandler::setSocketID(int socketId) { m_socketId = socketId; }

int SocketHandler::getSocketID() { return m_socketId; }
