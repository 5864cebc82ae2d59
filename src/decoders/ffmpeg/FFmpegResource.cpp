/*
 * Describes a media file as lists of video, audio and text streams with a best pick of each kind,
 * and builds timeline blocks, file handles and decoders from that description. The description
 * comes either from ProbeFile, reached through Load and LoadFrom, or from Unserialize, which reads
 * saved JSON. A pick points to an entry of its own list and may be empty. The block methods give
 * one BlockDuration to a block's attributes and their effects, and CreateFileHandle looks a stream
 * up by its index in the file.
 */
#include "src/decoders/ffmpeg/FFmpegResource.h"

#include "src/model/effectmodel/Effect.h"
#include "src/model/effectmodel/EffectResource.h"
#include "src/model/effectmodel/EffectResourceMakers.h"
#include "src/decoders/ffmpeg/MediaDecoder.h"
#include "src/model/effectmodel/InvalidResource.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"

#include <algorithm>
#include <cctype>

extern "C" {
#include <libavformat/avformat.h>
}

#include "src/decoders/ffmpeg/FFmpegAudioStream.h"
#include "src/decoders/ffmpeg/FFmpegFileHandle.h"
#include "src/decoders/ffmpeg/FFmpegTextStream.h"
#include "src/decoders/ffmpeg/FFmpegVideoStream.h"
#include "src/decoders/ffmpeg/FormatContextOpener.h"
#include "src/decoders/ffmpeg/MP4FileHandle.h"
#include "src/decoders/ffmpeg/ResourceStreamInitTool.h"
#include "src/decoders/ffmpeg/StreamDescription.h"
#include "src/model/effectmodel/FileSizeKey.h"
#include "src/model/effectmodel/HostImage.h"
#include "src/model/effectmodel/PixelBudget.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

constexpr int kCodecMpeg4 = 12;
constexpr int kCodecH264 = 27;
constexpr int kCodecHevc = 173;

// Finds the object itself, not an equal one. -1 stands for no pick, and AtPosition turns it back
// into null on loading.
template <typename T>
int PositionOf(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
    if (!item) return -1;
    const auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

template <typename T>
rapidjson::Value WriteList(const std::vector<std::shared_ptr<T>>& list, rapidjson::Document& document) {
    rapidjson::Value array(rapidjson::kArrayType);
    for (const auto& stream : list) array.PushBack(stream->Serialize(document), document.GetAllocator());
    return array;
}

// Elements keep their order, which the saved best positions rely on. An exception from an element
// drops the partly built list.
template <typename T>
std::vector<std::shared_ptr<T>> ReadList(const rapidjson::Value& array) {
    std::vector<std::shared_ptr<T>> list;
    for (const auto& element : array.GetArray()) {
        auto stream = std::make_shared<T>();
        stream->Unserialize(element);
        list.push_back(std::move(stream));
    }
    return list;
}

// Accepts any number from the JSON: with two streams, positions 0 and 1 give a stream, while -1 or
// 2 give null.
template <typename T>
std::shared_ptr<T> AtPosition(const std::vector<std::shared_ptr<T>>& list, int position) {
    if (position < 0 || position >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(position)];
}

// Whether the preview holds a picture (the stream tool marks an image ready without pixels when
// nothing decoded).
bool HasPixels(const std::shared_ptr<HostImage>& image) {
    if (!image) return false;
    int format = -1;
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    return image->GetPixelsEx(format, pixels, width, height, stride, nullptr, nullptr) && pixels != nullptr &&
           width > 0 && height > 0;
}

// Compared as values when at least one is positive, so 30/1 and 60/2 agree. When neither is, the
// raw numbers must match: 0/1 and 0/2 do not agree.
bool RatesAgree(const Rational& a, const Rational& b) {
    const ValueKey va = RationalToValueKey(a);
    const ValueKey vb = RationalToValueKey(b);
    if (va > ValueKey(0.0) || vb > ValueKey(0.0)) return va == vb;
    return a.num == b.num && a.den == b.den;
}

}  // namespace

FFmpegResource::FFmpegResource() = default;

FFmpegResource::~FFmpegResource() {
    bestVideo.reset();
    bestAudio.reset();
    bestSubtitle.reset();
    videoStreams.clear();
    audioStreams.clear();
    textStreams.clear();
}

// The best picks are saved as positions in their own lists, not as stream indexes: an audio stream
// that is third in the file but alone in audioStreams gives bestaudio 0.
rapidjson::Value FFmpegResource::Serialize(rapidjson::Document& document) {
    rapidjson::Value object = Resource::Serialize(document);
    auto& allocator = document.GetAllocator();
    object.AddMember("bestvideo", PositionOf(videoStreams, bestVideo), allocator);
    object.AddMember("videostream", WriteList(videoStreams, document), allocator);
    object.AddMember("bestaudio", PositionOf(audioStreams, bestAudio), allocator);
    object.AddMember("audiostream", WriteList(audioStreams, document), allocator);
    object.AddMember("bestsub", PositionOf(textStreams, bestSubtitle), allocator);
    object.AddMember("subtitlestream", WriteList(textStreams, document), allocator);
    return object;
}

bool FFmpegResource::Unserialize(const rapidjson::Value& value) {
    const auto fail = [] {
        throw SerializationException("error unserialize ffmpeg resource object",
                                     BV_ORIGIN("FFmpegResource::Unserialize"));
    };
    if (!value.IsObject()) fail();
    const auto member = [&](const char* key, bool array) -> const rapidjson::Value& {
        const auto it = value.FindMember(key);
        // fail always throws, so the return below it is never reached with a missing key or a
        // value of the wrong type.
        if (it == value.MemberEnd() || (array ? !it->value.IsArray() : !it->value.IsInt())) fail();
        return it->value;
    };
    const int bestVideoPosition = member("bestvideo", false).GetInt();
    const rapidjson::Value& videoArray = member("videostream", true);
    const int bestAudioPosition = member("bestaudio", false).GetInt();
    const rapidjson::Value& audioArray = member("audiostream", true);
    const int bestSubtitlePosition = member("bestsub", false).GetInt();
    const rapidjson::Value& subtitleArray = member("subtitlestream", true);

    // Streams are read before anything changes, so a bad element leaves the resource as it was.
    auto videos = ReadList<FFmpegVideoStream>(videoArray);
    auto audios = ReadList<FFmpegAudioStream>(audioArray);
    auto texts = ReadList<FFmpegTextStream>(subtitleArray);
    // The base is restored while the new lists are still local; if it throws, the streams and
    // picks are unchanged.
    Resource::Unserialize(value);
    videoStreams = std::move(videos);
    audioStreams = std::move(audios);
    textStreams = std::move(texts);
    // The positions refer to the new lists, so they are resolved after the moves.
    bestVideo = AtPosition(videoStreams, bestVideoPosition);
    bestAudio = AtPosition(audioStreams, bestAudioPosition);
    bestSubtitle = AtPosition(textStreams, bestSubtitlePosition);
    return true;
}

// Fills the resource from the file. The returned context is open and belongs to the caller; on a
// null return it has already been closed. Streams are appended to the lists, so the method expects
// a resource without any, and a null result can leave it partly filled.
AVFormatContext* FFmpegResource::ProbeFile(const std::string& path, const TimeKey& requestedDuration,
                                           bool wantPicture) {
    OversizedPicture oversized;
    AVFormatContext* context = OpenFormatContext(path, &oversized);
    // A picture stream above the budget is refused by its stated size, whatever else the file
    // holds, before any of it is decoded.
    if (!context) PixelBudget::Check(oversized.width, oversized.height, path);
    if (!context) return nullptr;
    // A negative index means no usable stream of that kind was found; it never equals a stream's
    // index below, so the pick stays null.
    const int bestVideoIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int bestAudioIndex = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const int bestSubtitleIndex = av_find_best_stream(context, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (bestVideoIndex < 0 && bestAudioIndex < 0 && bestSubtitleIndex < 0) {
        CloseFormatContext(&context);
        return nullptr;
    }
    // Below every stream duration when the container has none.
    TimeKey probed(context->duration == AV_NOPTS_VALUE ? -1.0 : static_cast<double>(context->duration) / 1000.0);
    // Lets a stream that runs longer than the container says extend the length; shorter ones
    // change nothing.
    const auto take = [&](const TimeKey& duration) {
        if (duration > probed) probed = duration;
    };
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        switch (stream->codecpar->codec_type) {
            case AVMEDIA_TYPE_VIDEO: {
                auto description = std::make_shared<FFmpegVideoStream>();
                // A stream that cannot be initialised is left out of the list; if it was the best
                // one, bestVideo stays null even though bestVideoIndex is valid.
                if (!InitVideoStream(context, stream, *description)) break;
                videoStreams.push_back(description);
                if (stream->index == bestVideoIndex) bestVideo = description;
                take(description->duration);
                break;
            }
            case AVMEDIA_TYPE_AUDIO: {
                auto description = std::make_shared<FFmpegAudioStream>();
                if (!InitAudioStream(context, stream, *description)) break;
                audioStreams.push_back(description);
                if (stream->index == bestAudioIndex) bestAudio = description;
                take(description->duration);
                break;
            }
            case AVMEDIA_TYPE_SUBTITLE: {
                // Text streams count only in files without video and audio, so subtitles inside a
                // film are not listed.
                if (bestVideoIndex >= 0 || bestAudioIndex >= 0) break;
                auto description = std::make_shared<FFmpegTextStream>();
                if (!InitTextStream(context, stream, *description)) break;
                textStreams.push_back(description);
                if (stream->index == bestSubtitleIndex) bestSubtitle = description;
                take(description->duration);
                break;
            }
            default: break;
        }
    }
    for (const auto& stream : GetStreams()) stream->SetResource(this);

    SetUuid(MakeFileSizeKey(path));
    SetPath(path);
    // The kind is chosen by what is left after initialisation. Only video streams: an image if all
    // are static, otherwise a video. With sound beside them, a picture marked coverArt does not
    // make a video, so a song with its cover becomes audio. Text comes last, and with nothing to
    // pick the probe fails.
    if (audioStreams.empty() && textStreams.empty() && !videoStreams.empty()) {
        const bool allStatic = std::all_of(videoStreams.begin(), videoStreams.end(),
                                           [](const auto& stream) { return stream->isStatic; });
        SetType(allStatic ? kResourceImage : kResourceVideo);
    } else if (bestVideo && !bestVideo->coverArt) {
        SetType(kResourceVideo);
    } else if (bestAudio) {
        SetType(kResourceAudio);
    } else if (bestSubtitle) {
        SetType(kResourceText);
    } else {
        CloseFormatContext(&context);
        return nullptr;
    }
    SetTitle(FileOperations::GetBaseName(path));
    SetName("");
    // A positive requested length wins over the probed one. An unknown length is still -1 here and
    // becomes 0.
    SetDuration(requestedDuration > TimeKey(0.0) ? requestedDuration : std::max(probed, TimeKey(0.0)));

    // Empty when no shared_ptr owns this object, where shared_from_this would throw
    // std::bad_weak_ptr.
    const std::shared_ptr<Resource> self = weak_from_this().lock();
    const PairF box(kPreviewWidth, kPreviewHeight);
    // The preview is read through a handle with its own format context, so the one returned to the
    // caller keeps its position. Path and pick must be set by now, since Attach takes both.
    if (wantPicture && bestVideo) {
        auto handle = std::make_shared<FFmpegFileHandle>();
        handle->Attach(GetFullPath(), bestVideo);
        std::shared_ptr<HostImage> picture;
        if (handle->Open()) picture = ResourceStreamInitTool(self, handle, box).init();
        if (type == kResourceImage && !HasPixels(picture)) {
            // A still that decodes to no picture (a file cut short) would be a blank tile that
            // later fails to process: no picture, no resource.
            CloseFormatContext(&context);
            return nullptr;
        }
        // Without any picture a video is refused, while a song whose cover cannot be read goes on
        // as audio.
        if (picture) {
            SetHostImage(picture);
        } else if (type == kResourceVideo) {
            CloseFormatContext(&context);
            return nullptr;
        }
    }
    if (wantPicture && bestAudio) {
        auto handle = std::make_shared<FFmpegFileHandle>();
        handle->Attach(GetFullPath(), bestAudio);
        // The result is not looked at: a sound stream that cannot be opened here does not fail the
        // probe.
        if (handle->Open()) ResourceStreamInitTool(self, handle, box).init();
    }
    return context;
}

bool FFmpegResource::LoadFrom(const std::string& path, const TimeKey& requestedDuration) {
    AVFormatContext* context = ProbeFile(path, requestedDuration, true);
    if (!context) return false;
    CloseFormatContext(&context);
    return true;
}

bool FFmpegResource::Load(const std::string& path) {
    return LoadFrom(path, TimeKey(0.0));
}

bool FFmpegResource::IsCompatibleWith(const std::shared_ptr<Resource>& other) {
    // A missing file of the same kind may stand for this one.
    if (std::dynamic_pointer_cast<InvalidResource>(other)) return other->GetType() == type;
    auto media = std::dynamic_pointer_cast<FFmpegResource>(other);
    if (!media || media->GetType() != type) return false;
    if (type == kResourceVideo) {
        if (!bestVideo || !media->bestVideo) return false;
        if (bestVideo->width != media->bestVideo->width || bestVideo->height != media->bestVideo->height) return false;
        if (!RatesAgree(bestVideo->framerate, media->bestVideo->framerate)) return false;
        // The other file's stream must last as long as this resource's default duration, which
        // need not be this stream's own duration; swapping the two resources can therefore change
        // the answer.
        return media->bestVideo->duration == GetDefaultDuration();
    }
    if (type == kResourceAudio) {
        if (!bestAudio || !media->bestAudio) return false;
        if (bestAudio->sampleBits != media->bestAudio->sampleBits ||
            bestAudio->sampleRate != media->bestAudio->sampleRate ||
            bestAudio->channels != media->bestAudio->channels) {
            return false;
        }
        return media->bestAudio->duration == GetDefaultDuration();
    }
    return true;
}

// The order is by kind, not by position in the file, and each call builds a new vector sharing the
// same stream objects.
std::vector<std::shared_ptr<Stream>> FFmpegResource::GetStreams() {
    std::vector<std::shared_ptr<Stream>> streams;
    streams.insert(streams.end(), videoStreams.begin(), videoStreams.end());
    streams.insert(streams.end(), audioStreams.begin(), audioStreams.end());
    streams.insert(streams.end(), textStreams.begin(), textStreams.end());
    return streams;
}

// A song's cover is not video here, although GetVideoStream still returns it.
bool FFmpegResource::HasVideo() {
    return bestVideo && !bestVideo->coverArt;
}

std::shared_ptr<VideoStream> FFmpegResource::GetVideoStream() {
    return bestVideo;
}

std::shared_ptr<AudioStream> FFmpegResource::GetAudioStream() {
    return bestAudio;
}

// Timeline blocks of media files come with the media decoder.
namespace {

// The default chain, in its order; the moving-video entries only for moving video.
struct ChainEntry {
    int32_t group;
    const char* name;
    bool movingOnly;
};
// Effects join their group in table order, so moving a row changes the order inside that group.
constexpr ChainEntry kVideoChain[] = {
    {0, "VideoSettingsResource", true},  {0, "FFmpegImageRendererResource", false},
    {0, "MemcAIResource", true},         {1, "ScalerResource", false},
    {1, "StabilizationResource", true},  {1, "LensCorrectionResource", false},
    {1, "CropperResource", false},       {1, "LUTResource", false},
    {1, "MultiColorResource", false},    {1, "VignetterResource", false},
    {1, "DenoiseAIResource", false},     {1, "SharpenResource", false},
    {5, "MaskMainRes", false},           {5, "TransformerResource", false},
    {5, "BlockBGPResource", false},      {5, "BlenderResource", false},
};

// Null when no maker gives a resource for the name; callers then leave the effect out.
std::shared_ptr<Effect> MakeEffect(const char* name, const std::shared_ptr<BlockDuration>& duration) {
    std::shared_ptr<EffectResource> resource = EffectResourceMakers::Make(name);
    return resource ? resource->CreateEffect(duration) : nullptr;
}

// context must have been made from a shared_ptr<Resource>: the cast from void cannot check it.
// Without one, this object must itself be owned by a shared_ptr, or shared_from_this throws.
std::shared_ptr<Resource> OwnerOf(const std::shared_ptr<void>& context, Resource* self) {
    if (context) return std::static_pointer_cast<Resource>(context);
    return self->shared_from_this();
}

}  // namespace

// A moving video can get all 16 table entries: 3 in group 0, 9 in group 1 and 4 in group 5. A
// still, or a resource without a best video, skips the three movingOnly rows and has at most 13.
// Group 3 exists but gets nothing here.
std::shared_ptr<VideoAttribute> FFmpegResource::CreateVideoAttribute(const std::shared_ptr<BlockDuration>& duration) {
    const bool moving = bestVideo && !bestVideo->isStatic;
    MediaAttribute::EffectGroups groups{{0, {}}, {1, {}}, {3, {}}, {5, {}}};
    for (const ChainEntry& entry : kVideoChain) {
        if (entry.movingOnly && !moving) continue;
        if (std::shared_ptr<Effect> effect = MakeEffect(entry.name, duration)) groups[entry.group].push_back(effect);
    }
    return std::make_shared<VideoAttribute>(shared_from_this(), bestVideo, groups, nullptr);
}

std::shared_ptr<MediaAttribute> FFmpegResource::CreateAudioAttribute(const std::shared_ptr<BlockDuration>& /*duration*/) {
    return {};
}

std::shared_ptr<TextAttribute> FFmpegResource::CreateTextAttribute(const std::shared_ptr<BlockDuration>& duration) {
    std::shared_ptr<Resource> self = shared_from_this();
    MediaAttribute::EffectGroups groups{{0, {}}, {1, {}}, {3, {}}, {5, {}}};
    // Without a duration the subtitle effect is made with a play length of 0.
    const TimeKey playLength = duration ? duration->GetPlayDuration() : TimeKey(0.0);
    if (std::shared_ptr<Effect> subtitle = EffectResourceMakers::MakeSubtitle(self, playLength)) {
        subtitle->SetName("");
        groups[1].push_back(subtitle);
    }
    if (std::shared_ptr<Effect> blender = MakeEffect("BlenderResource", duration)) groups[5].push_back(blender);
    return std::make_shared<TextAttribute>(self, bestSubtitle, groups, nullptr);
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateVideoBlock(const TimeKey& duration, bool withCurveSpeed,
                                                                 bool withoutAudio) {
    // The block and its attributes are given the same BlockDuration object rather than lengths of
    // their own.
    std::shared_ptr<BlockDuration> blockDuration = BlockDuration::Create(duration, withCurveSpeed, nullptr);
    BlockAttribute::AttributeList attributes{CreateVideoAttribute(blockDuration)};
    if (!withoutAudio) {
        if (std::shared_ptr<MediaAttribute> audio = CreateAudioAttribute(blockDuration)) attributes.push_back(audio);
    }
    return BlockAttribute::Create(nullptr, blockDuration, attributes);
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateAudioBlock(const TimeKey& duration, bool withCurveSpeed) {
    std::shared_ptr<BlockDuration> blockDuration = BlockDuration::Create(duration, withCurveSpeed, nullptr);
    BlockAttribute::AttributeList attributes;
    if (std::shared_ptr<MediaAttribute> audio = CreateAudioAttribute(blockDuration)) attributes.push_back(audio);
    return BlockAttribute::CreateWithDuration(nullptr, duration, true, attributes);
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateTextBlock(const TimeKey& duration, bool withCurveSpeed) {
    std::shared_ptr<BlockDuration> blockDuration = BlockDuration::Create(duration, withCurveSpeed, nullptr);
    return BlockAttribute::Create(nullptr, blockDuration, {CreateTextAttribute(blockDuration)});
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateDefaultVideoBlock(std::shared_ptr<void> context) {
    // HasVideo also guarantees that bestVideo is set for the code below; a file whose only picture
    // is cover art gets no block.
    if (!OwnerOf(context, this) || !HasVideo()) return {};
    // An image's length comes from the host's default (GetDefaultDuration asks it for images).
    const TimeKey length = GetDefaultDuration();
    const bool moving = bestVideo && !bestVideo->isStatic;
    // Only moving video passes true for the curve speed argument and gets a frame rate; a still
    // does neither.
    std::shared_ptr<BlockDuration> blockDuration = BlockDuration::Create(length, moving, nullptr);
    if (moving) blockDuration->SetFrameRate(bestVideo->framerate);
    std::shared_ptr<VideoAttribute> attribute = CreateVideoAttribute(blockDuration);
    attribute->SelectStream(bestVideo);
    return BlockAttribute::Create(nullptr, blockDuration, {attribute});
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateDefaultAudioBlock(std::shared_ptr<void> context) {
    if (!OwnerOf(context, this) || !HasAudio()) return {};
    const TimeKey length = GetDefaultDuration();
    std::shared_ptr<BlockDuration> blockDuration = BlockDuration::Create(length, false, nullptr);
    BlockAttribute::AttributeList attributes;
    if (std::shared_ptr<MediaAttribute> audio = CreateAudioAttribute(blockDuration)) {
        audio->SelectStream(bestAudio);
        attributes.push_back(audio);
    }
    return BlockAttribute::CreateWithDuration(nullptr, length, true, attributes);
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateDefaultTextBlock(std::shared_ptr<void> context) {
    if (!OwnerOf(context, this) || !HasText()) return {};
    TimeKey length = GetDefaultDuration();
    // An unknown or zero length becomes 10000 milliseconds, so the text block lasts ten seconds
    // instead of nothing.
    if (length <= TimeKey(0.0)) length = TimeKey(10000.0);
    std::shared_ptr<BlockDuration> blockDuration = BlockDuration::Create(length, false, nullptr);
    std::shared_ptr<TextAttribute> attribute = CreateTextAttribute(blockDuration);
    attribute->SelectStream(bestSubtitle);
    return BlockAttribute::Create(nullptr, blockDuration, {attribute});
}

std::shared_ptr<BlockAttribute> FFmpegResource::CreateDefaultEffectBlock(std::shared_ptr<void> /*context*/) {
    return {};
}

// streamIndex is the number in the file, not a list position. With audio at 0 and video at 1, 1
// gives the video. A stream that ProbeFile left out gives null.
std::shared_ptr<Stream> FFmpegResource::FindStream(int32_t streamIndex) const {
    for (const auto& stream : videoStreams) {
        if (stream->index == streamIndex) return stream;
    }
    for (const auto& stream : audioStreams) {
        if (stream->index == streamIndex) return stream;
    }
    for (const auto& stream : textStreams) {
        if (stream->index == streamIndex) return stream;
    }
    return {};
}

// Tries MP4FileHandle first for moving video with one of the three codecs above in an mp4 or mov
// file, and uses FFmpegFileHandle for the rest. Either handle is returned closed, so the caller
// opens it.
std::shared_ptr<FileHandle> FFmpegResource::CreateFileHandle(int32_t streamIndex) {
    const std::shared_ptr<Stream> stream = FindStream(streamIndex);
    const std::string fullPath = GetFullPath();
    if (auto video = std::dynamic_pointer_cast<FFmpegVideoStream>(stream); video && !video->isStatic) {
        std::string extension = FileOperations::GetExtension(fullPath);
        // Lower case lets CLIP.MP4 match too. The unsigned char matters: std::tolower is undefined
        // for the negative values a plain char may hold.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool mp4Codec =
            video->CodecID == kCodecMpeg4 || video->CodecID == kCodecH264 || video->CodecID == kCodecHevc;
        if ((extension == "mp4" || extension == "mov") && mp4Codec) {
            auto handle = std::make_shared<MP4FileHandle>();
            handle->Attach(fullPath, stream);
            // A trial opening: if it fails, control falls through to the FFmpeg handle below.
            if (handle->Open()) {
                handle->Close();
                return handle;
            }
        }
    }
    auto handle = std::make_shared<FFmpegFileHandle>();
    handle->Attach(fullPath, stream);
    return handle;
}

// Each call gives a separate decoder; nothing of this resource is handed to it here.
std::shared_ptr<IDecoder> FFmpegResource::CreateDecoder() {
    return std::make_shared<MediaDecoder>();
}

std::shared_ptr<HostImage> FFmpegResource::CreateHostImage(std::shared_ptr<HostImage> /*current*/) {
    return {};
}

void FFmpegResource::OnHostImageUpdated(const std::shared_ptr<HostImage>& /*image*/) {}
