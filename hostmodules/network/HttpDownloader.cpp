#include "utility/NetworkModule.h"
namespace Ombra { namespace Network {
using namespace Client::Utility;
INetworkDownloader* NewDownloader() { return nullptr; }
void DeleteDownloader(INetworkDownloader*) {}
}}
