#include "hostmodules/network/Frame.h"

#include <cstring>

namespace Ombra {
namespace Network {
namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void WriteFrameHeader(uint8_t* out, const FrameFields& fields, uint32_t bodyLength) {
    Put16(out + kOffsetMagic, kFrameMagic);
    out[kOffsetVersion] = kFrameVersion;
    out[kOffsetOption] = fields.option;
    Put16(out + kOffsetHeaderSize, static_cast<uint16_t>(kFrameHeaderSize));
    Put16(out + kOffsetCommand, fields.command);
    Put32(out + kOffsetLength, kFrameHeaderSize + bodyLength);
    Put32(out + kOffsetOptionValue, fields.optionValue);
    Put32(out + kOffsetSession, fields.sessionId);
    Put32(out + kOffsetUser, fields.userId);
}

uint32_t CheckFrameHeader(const uint8_t* header) {
    if (Get16(header + kOffsetMagic) != kFrameMagic) return 0;
    if (header[kOffsetVersion] != kFrameVersion) return 0;
    if (Get16(header + kOffsetHeaderSize) != kFrameHeaderSize) return 0;
    const uint32_t length = Get32(header + kOffsetLength);
    if (length < kFrameHeaderSize || length > kMaxFrameLength) return 0;
    return length;
}

void FrameAssembler::Append(const uint8_t* bytes, size_t length) {
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 64 * 1024 && start_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + length);
}

FrameAssembler::Result FrameAssembler::Next(std::vector<uint8_t>* frame) {
    const size_t available = buffer_.size() - start_;
    const uint8_t* header = buffer_.data() + start_;
    // Refuse a stream that cannot be ours as soon as its first bytes show it.
    if (available >= 2 && Get16(header + kOffsetMagic) != kFrameMagic) return Result::kMalformed;
    if (available > kOffsetVersion && header[kOffsetVersion] != kFrameVersion) return Result::kMalformed;
    if (available < kFrameHeaderSize) return Result::kNeedMore;
    const uint32_t length = CheckFrameHeader(header);
    if (length == 0) return Result::kMalformed;
    if (available < length) return Result::kNeedMore;
    if (start_ == 0 && available == length) {
        // The whole buffer is this frame (always so for a large one): hand it over uncopied.
        frame->swap(buffer_);
        buffer_.clear();
        return Result::kFrame;
    }
    frame->assign(header, header + length);
    start_ += length;
    return Result::kFrame;
}

}  // namespace Network
}  // namespace Ombra
