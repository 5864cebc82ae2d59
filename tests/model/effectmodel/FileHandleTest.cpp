/*
 * Checks what a file handle remembers about its file and stream, and how its native object is
 * opened, closed and kept apart from that of a copy. Attach sets the path, stream and media kind
 * together; the typed getters then answer from the stream. StdioFileHandle supplies a real file as
 * the native object: Open fills it, ReadByte uses it, Close empties it, and Clone passes on the
 * file's description but leaves the new handle closed. Open, Close and GetNativeStream share the
 * handle's recursive mutex.
 */
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "src/model/effectmodel/AudioStream.h"
#include "src/model/effectmodel/FileHandle.h"
#include "src/model/effectmodel/TextStream.h"
#include "src/model/effectmodel/VideoStream.h"
#include "tests/model/effectmodel/DecoderTestSupport.h"
#include "tests/foundation/utils/FileTestSupport.h"

using decodertest::PictureStream;
using decodertest::SoundStream;

namespace {

// A stream of a kind the handle does not know.
class OtherStream : public Stream {
public:
    bool IsDecoderStream() override { return false; }
};

// A handle whose native object is a stdio file of its path, the way the media engines keep theirs.
class StdioFileHandle : public FileHandle {
public:
    // The call belongs in this destructor because a base destructor can no longer reach an
    // override of this class.
    ~StdioFileHandle() override { Close(); }

    // Opening an open handle keeps the current file and its read position and returns true. If
    // fopen fails the native handle stays null, SetOpened is not called and the result is false.
    bool Open() override {
        // The lock must be recursive: GetNativeStream takes it again on the same thread at the
        // end, and a plain mutex would hang there.
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (GetNativeHandle() == nullptr) {
            SetNativeHandle(std::fopen(GetPath().c_str(), "rb"));
            if (GetNativeHandle() != nullptr) SetOpened();
        }
        // Under the same lock again, as an engine's open asks for its stream.
        return GetNativeStream() != nullptr;
    }
    void Close() override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (auto* file = static_cast<std::FILE*>(GetNativeHandle())) std::fclose(file);
        // Clearing the handle makes a second Close harmless, as when a test closes and the
        // destructor then closes again; otherwise fclose would run twice on one file.
        SetNativeHandle(nullptr);
    }
    void* GetNativeStream() override {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        return GetNativeHandle();
    }
    std::shared_ptr<FileHandle> Clone() override {
        auto copy = std::make_shared<StdioFileHandle>();
        // shared_from_this needs a handle already owned by a shared_ptr, so a handle on the stack,
        // as in several tests below, must not be cloned.
        copy->CopyFrom(shared_from_this());
        return copy;
    }

    // Call only on an open handle, since fgetc must not be given null. It takes no lock and
    // returns EOF at the end of the file.
    int ReadByte() { return std::fgetc(static_cast<std::FILE*>(GetNativeHandle())); }
};

std::shared_ptr<PictureStream> Picture(bool still) {
    auto stream = std::make_shared<PictureStream>();
    stream->isStatic = still;
    return stream;
}

}  // namespace

TEST(FileHandle, AttachTakesTheMediaKindFromTheStream) {
    struct Case {
        const char* name;
        std::shared_ptr<Stream> stream;
        int32_t kind;
        bool video, still, audio;
    };
    // Moving and still pictures both arrive as a PictureStream, and isStatic alone decides between
    // the two kinds. Both have a video stream, while text has neither a video nor an audio stream.
    const Case cases[] = {
        {"moving pictures", Picture(false), FileHandle::Video, true, false, false},
        {"still picture", Picture(true), FileHandle::StillImage, false, true, false},
        {"sound", std::make_shared<SoundStream>(), FileHandle::Audio, false, false, true},
        {"subtitles", std::make_shared<TextStream>(), FileHandle::Text, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StdioFileHandle handle;
        handle.Attach("/media/clip.mp4", c.stream);
        EXPECT_EQ(handle.GetPath(), "/media/clip.mp4");
        EXPECT_EQ(handle.GetStream(), c.stream);
        EXPECT_EQ(handle.GetMediaKind(), c.kind);
        EXPECT_EQ(handle.IsVideo(), c.video);
        EXPECT_EQ(handle.IsStillImage(), c.still);
        EXPECT_EQ(handle.IsAudio(), c.audio);
        EXPECT_EQ(handle.GetVideoStream() != nullptr, c.video || c.still);
        EXPECT_EQ(handle.GetAudioStream() != nullptr, c.audio);
    }
}

// The kind and the stream can disagree: after a stream of unknown kind the handle still says
// audio, but GetAudioStream is null. Callers must check the typed stream and not rely on the kind
// alone. A null stream still replaces the path and the old stream.
TEST(FileHandle, AttachKeepsTheKindForAStreamOfNoKnownKind) {
    StdioFileHandle handle;
    EXPECT_TRUE(handle.IsVideo());  // the kind of a new handle
    handle.Attach("/media/a.wav", std::make_shared<SoundStream>());
    handle.Attach("/media/b.bin", std::make_shared<OtherStream>());
    EXPECT_TRUE(handle.IsAudio());
    EXPECT_EQ(handle.GetAudioStream(), nullptr);
    handle.Attach("/media/c.bin", nullptr);
    EXPECT_TRUE(handle.IsAudio());
    EXPECT_EQ(handle.GetPath(), "/media/c.bin");
    EXPECT_EQ(handle.GetStream(), nullptr);
}

TEST(FileHandle, TypedStreamsShareTheStreamsOwnership) {
    auto stream = Picture(false);
    StdioFileHandle handle;
    handle.Attach("/media/clip.mp4", stream);
    std::shared_ptr<VideoStream> video = handle.GetVideoStream();
    ASSERT_EQ(video.get(), stream.get());
    // This and the Attach below drop the other two references, the test's own and the handle's,
    // which leaves a use count of 1.
    stream.reset();
    handle.Attach("/media/other.mp4", nullptr);
    EXPECT_EQ(video.use_count(), 1);  // the typed pointer alone keeps the stream alive
    EXPECT_FALSE(video->isStatic);
}

// Without a stream the index reads -1, since 0 is a valid stream index, while the packets and the
// frame read 0.
TEST(FileHandle, StreamIndexAndPacketsAreZeroWhenUnknown) {
    StdioFileHandle handle;
    EXPECT_EQ(handle.GetStreamIndex(), -1);
    EXPECT_EQ(handle.GetFirstPacket(), 0);
    EXPECT_EQ(handle.GetStartPacket(), 0);
    EXPECT_EQ(handle.GetStartFrame(), 0);

    auto stream = std::make_shared<SoundStream>();
    stream->index = 3;
    // The packet and frame fields are pointers, where null means not known. A known negative value
    // such as -1024 must come through unchanged, and the value of 2 to the power 40 on the next
    // line would not survive a cut to 32 bits.
    stream->firstPacket = std::make_shared<int64_t>(-1024);
    stream->startFrame = std::make_shared<int64_t>(int64_t{1} << 40);
    handle.Attach("/media/a.m4a", stream);
    EXPECT_EQ(handle.GetStreamIndex(), 3);
    EXPECT_EQ(handle.GetFirstPacket(), -1024);
    EXPECT_EQ(handle.GetStartPacket(), 0);  // the stream does not know it
    EXPECT_EQ(handle.GetStartFrame(), int64_t{1} << 40);
}

// Kind 4 is ignored whether it is passed by its constant or as a plain number. Other values, even
// a negative one, are recorded, and a repeat does no harm.
TEST(FileHandle, SoftwareDecoderKindIsNeverRecorded) {
    StdioFileHandle handle;
    handle.AddDecoderKind(FileHandle::kSoftwareDecoderKind);
    EXPECT_FALSE(handle.HasDecoderKind(4));
    handle.AddDecoderKind(0);
    handle.AddDecoderKind(2);
    handle.AddDecoderKind(2);
    handle.AddDecoderKind(-7);
    handle.AddDecoderKind(4);
    EXPECT_TRUE(handle.HasDecoderKind(0));
    EXPECT_TRUE(handle.HasDecoderKind(2));
    EXPECT_TRUE(handle.HasDecoderKind(-7));
    EXPECT_FALSE(handle.HasDecoderKind(1));
    EXPECT_FALSE(handle.HasDecoderKind(4));
}

TEST(FileHandle, CopyFromTakesTheFileButNotTheNativeObject) {
    auto stream = Picture(true);
    auto source = std::make_shared<StdioFileHandle>();
    source->Attach("/media/still.png", stream);
    source->AddDecoderKind(1);
    // Only the address matters, as something that is not null. It is no stdio file, so the source
    // must not be read or closed while it holds it.
    int native = 0;
    source->SetNativeHandle(&native);
    source->SetOpened();

    auto target = std::make_shared<StdioFileHandle>();
    target->AddDecoderKind(0);  // replaced, not merged
    target->CopyFrom(source);
    EXPECT_EQ(target->GetPath(), "/media/still.png");
    EXPECT_EQ(target->GetStream(), stream);
    EXPECT_TRUE(target->IsStillImage());
    EXPECT_TRUE(target->HasDecoderKind(1));
    EXPECT_FALSE(target->HasDecoderKind(0));
    EXPECT_EQ(target->GetNativeHandle(), nullptr);
    EXPECT_TRUE(target->IsNotOpened());

    // The set is a copy: later records stay with their handle.
    source->AddDecoderKind(3);
    target->AddDecoderKind(2);
    EXPECT_FALSE(target->HasDecoderKind(3));
    EXPECT_FALSE(source->HasDecoderKind(2));
    // Without this the source's destructor would hand the address of a local int to fclose.
    source->SetNativeHandle(nullptr);
}

TEST(FileHandle, CopyFromNothingOrItselfChangesNothing) {
    auto handle = std::make_shared<StdioFileHandle>();
    handle->Attach("/media/a.wav", std::make_shared<SoundStream>());
    handle->AddDecoderKind(2);
    handle->CopyFrom(nullptr);
    // A copy from itself must not empty the path, stream or decoder kinds before reading them.
    handle->CopyFrom(handle);
    EXPECT_EQ(handle->GetPath(), "/media/a.wav");
    EXPECT_TRUE(handle->IsAudio());
    EXPECT_TRUE(handle->HasDecoderKind(2));
    EXPECT_NE(handle->GetStream(), nullptr);
}

// The folder is declared first, so it is destroyed after the handles have closed their files.
TEST(FileHandle, ClonesOpenTheirOwnFile) {
    testsupport::TempFolder folder;
    const std::string path = folder / "frames.bin";
    {
        // The inner scope closes the writer, so the bytes are on disk before the handle opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "ABCDEF";
    }
    auto stream = Picture(false);
    auto handle = std::make_shared<StdioFileHandle>();
    handle->Attach(path, stream);
    handle->AddDecoderKind(0);
    ASSERT_TRUE(handle->IsNotOpened());
    ASSERT_TRUE(handle->Open());
    EXPECT_FALSE(handle->IsNotOpened());
    EXPECT_EQ(handle->ReadByte(), 'A');
    EXPECT_EQ(handle->ReadByte(), 'B');

    // The original has already read A and B. A clone that shared its file would go on with C, but
    // this one must start at A.
    std::shared_ptr<FileHandle> clone = handle->Clone();
    auto* copy = dynamic_cast<StdioFileHandle*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetNativeStream(), nullptr);  // closed until opened
    EXPECT_TRUE(copy->IsNotOpened());
    EXPECT_EQ(copy->GetStream(), stream);
    EXPECT_TRUE(copy->HasDecoderKind(0));
    ASSERT_TRUE(copy->Open());
    EXPECT_NE(copy->GetNativeHandle(), handle->GetNativeHandle());

    // Each reads at its own position, and closing one leaves the other readable.
    EXPECT_EQ(copy->ReadByte(), 'A');
    handle->Close();
    EXPECT_EQ(handle->GetNativeStream(), nullptr);
    EXPECT_EQ(copy->ReadByte(), 'B');
    ASSERT_TRUE(handle->Open());  // reopens from the start
    EXPECT_EQ(handle->ReadByte(), 'A');
}

// A failed open leaves no trace: the handle still counts as not opened and has no native stream.
TEST(FileHandle, OpenOfAMissingFileFails) {
    testsupport::TempFolder folder;
    StdioFileHandle handle;
    handle.Attach(folder / "missing.bin", Picture(true));
    EXPECT_FALSE(handle.Open());
    EXPECT_TRUE(handle.IsNotOpened());
    EXPECT_EQ(handle.GetNativeStream(), nullptr);
}
