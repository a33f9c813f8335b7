#include "video/capture/VideoExportTransport.h"

// Nothing to copy: the base holds no data.
CVideoExportTransport::CVideoExportTransport() = default;
CVideoExportTransport::CVideoExportTransport(const CVideoExportTransport&) = default;
CVideoExportTransport& CVideoExportTransport::operator=(const CVideoExportTransport&) = default;
CVideoExportTransport::~CVideoExportTransport() = default;
