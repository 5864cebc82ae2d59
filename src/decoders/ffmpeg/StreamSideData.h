#pragma once
// The rules that read a picture stream's rotation and HDR colour description from FFmpeg metadata
// and side data, shared by the stream description and the first-packet and first-frame updates.

#include <cstdint>

struct AVDictionary;
struct AVPacketSideData;
struct AVMasteringDisplayMetadata;
struct AVContentLightMetadata;
class ColorParameter;

// Rotation in degrees clockwise, from (in this order of precedence) a "rotate" entry, an
// "Orientation…" EXIF entry, or the first display-matrix side-data entry. A matrix without
// rotation gives 360 (kept so saved values stay as they were; readers take it modulo 360).
// False, rotation unchanged, when none of them is present. `mirrored`, when given, says whether
// the picture is mirrored left to right before the turn (EXIF orientations 2, 4, 5 and 7); a
// rotation from a "rotate" entry or a display matrix never mirrors.
bool ReadRotation(const AVDictionary* metadata, const AVPacketSideData* sideData, int sideDataCount,
                  int32_t& rotation, bool* mirrored = nullptr);
// The rotation of a display matrix (nine 32-bit values) as stored by ReadRotation.
int32_t RotationFromDisplayMatrix(const int32_t* matrix);
void ApplyMasteringDisplay(const AVMasteringDisplayMetadata& metadata, ColorParameter& color);
void ApplyContentLight(const AVContentLightMetadata& metadata, ColorParameter& color);
// Transfer characteristic SMPTE ST 2084 (PQ) or ARIB STD-B67 (HLG).
bool IsHdrTransfer(int32_t transfer);
