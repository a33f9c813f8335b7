#include "utility/NetworkModule.h"
namespace Ombra { namespace Network {
using namespace Client::Utility;
ISharedMemory* NewSharedMemory() { return nullptr; }
void DeleteSharedMemory(ISharedMemory*) {}
}}
