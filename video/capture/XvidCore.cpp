/*
 * Drives XviD through the entry table given at construction and keeps an encoder handle, a decoder
 * handle and the picture size they share. The encoder is created with the settings it later
 * encodes with. The decoder is made for a fixed size, and Decode makes it again when it was
 * dropped but is still wanted. Decode checks every VOL header before XviD sees the bytes, then
 * steps through the bitstream until XviD reports a frame or the bytes run out.
 */
#include "video/capture/XvidCore.h"

#include "video/capture/XvidVol.h"

using namespace XvidSettings;

const XvidEntries& LibraryXvidEntries() {
  static const XvidEntries entries = {xvid_global, xvid_encore, xvid_decore};
  return entries;
}

CXvidCore::~CXvidCore() {
  DestroyEncoder();
  DestroyDecoder();
}

int CXvidCore::CreateEncoder(int width, int height, const EncoderSettings& settings) {
  if (width <= 0 || height <= 0) return XVID_ERR_FAIL;
  xvid_plugin_single_t single;
  xvid_enc_plugin_t plugin;
  xvid_enc_create_t create;
  FillEncoderCreate(settings, width, height, &single, &plugin, &create);
  int result = m_xvid.encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
  if (result < 0) return result;
  // State changes only after XviD accepts the create, so a failure leaves the core as it was.
  m_encoder = create.handle;
  m_width = width;
  m_height = height;
  m_settings = settings;
  return 0;
}

int CXvidCore::CreateDecoder(int width, int height) {
  if (width <= 0 || height <= 0) return XVID_ERR_FAIL;
  m_width = width;
  m_height = height;
  m_decoderWanted = true;
  return MakeDecoder();
}

int CXvidCore::MakeDecoder() {
  xvid_dec_create_t create = {};
  create.version = kStructVersion;
  // The size it serves, not 0 (taken from the stream): XviD then never resizes for a VOL.
  create.width = m_width;
  create.height = m_height;
  int result = m_xvid.decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
  if (result < 0) return result;
  m_decoder = create.handle;
  // A fresh decoder has seen no VOL, so it decodes without writing pictures until one arrives.
  m_volSeen = false;
  return 0;
}

void CXvidCore::DestroyEncoder() {
  if (m_encoder != nullptr) m_xvid.encore(m_encoder, XVID_ENC_DESTROY, nullptr, nullptr);
  m_encoder = nullptr;
}

void CXvidCore::DestroyDecoder() {
  if (m_decoder != nullptr) m_xvid.decore(m_decoder, XVID_DEC_DESTROY, nullptr, nullptr);
  m_decoder = nullptr;
  // Clearing this stops Decode from making again a decoder the owner destroyed.
  m_decoderWanted = false;
}

int CXvidCore::Encode(const void* pixels, void* bitstream, int* xvidFlags) {
  *xvidFlags = 0;
  if (m_encoder == nullptr || bitstream == nullptr) return XVID_ERR_FAIL;
  xvid_enc_frame_t frame;
  FillEncodeFrame(m_settings, pixels, m_width, bitstream, &frame);
  xvid_enc_stats_t stats = {};
  stats.version = kStructVersion;
  int size =
      m_xvid.encore(m_encoder, XVID_ENC_ENCODE, &frame, m_settings.statistics ? &stats : nullptr);
  *xvidFlags = frame.out_flags;
  return size;
}

CXvidCore::Decoded CXvidCore::Decode(const uint8_t* bitstream, size_t length, void* output) {
  if (bitstream == nullptr || output == nullptr || length == 0) return Decoded::kFailed;
  // A decoder left behind broken is made again before the next bitstream.
  if (m_decoder == nullptr && (!m_decoderWanted || MakeDecoder() != 0)) return Decoded::kFailed;
  // The whole input is checked before the first decore call, so XviD never resizes for a VOL of
  // another size.
  if (!XvidVol::AllVolsState(bitstream, length, m_width, m_height)) return Decoded::kFailed;
  size_t used = 0;
  while (used < length) {
    xvid_dec_frame_t frame;
    // Until a VOL was seen, XviD decodes without writing a picture.
    FillDecodeFrame(bitstream + used, static_cast<int>(length - used), output, m_width,
                    m_volSeen ? XVID_CSP_BGR : XVID_CSP_NULL, &frame);
    xvid_dec_stats_t stats = {};
    stats.version = kStructVersion;
    int consumed = m_xvid.decore(m_decoder, XVID_DEC_DECODE, &frame, &stats);
    if (consumed == XVID_ERR_MEMORY) {
      // XviD's state is half torn down: a further decode or destroy crashes inside it.
      m_decoder = nullptr;
      // If this fails too, m_decoderWanted stays set and the next Decode tries again.
      MakeDecoder();
      return Decoded::kFailed;
    }
    // A count larger than the bytes left would move used past length.
    if (consumed < 0 || static_cast<size_t>(consumed) > length - used) return Decoded::kFailed;
    if (stats.type == XVID_TYPE_VOL) {
      // Only a VOL of this size turns picture output on; any other VOL turns it off.
      m_volSeen = stats.data.vol.width == m_width && stats.data.vol.height == m_height;
    } else if (stats.type > 0) {
      // A positive type is a decoded frame: it ends the call, and it counts as a picture only if
      // output was on.
      return m_volSeen ? Decoded::kPicture : Decoded::kFailed;
    }
    // Zero bytes consumed would repeat the same step forever.
    if (consumed == 0) break;
    used += static_cast<size_t>(consumed);
  }
  return Decoded::kNoPicture;
}
