#pragma once
// The file side shared by writers that encode a whole picture and then hand its bytes to the file:
// a path created or truncated, a new path never replacing anything, or an export's temporary
// descriptor, behind an OutputStream. `name` prefixes the writer's warnings.

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/base/imageoutput/ImageOutput.h"
#include "src/base/imageoutput/OutputStream.h"

class StreamOutput : public ImageOutput {
public:
    explicit StreamOutput(const char* name) : mName(name) {}
    ~StreamOutput() override;
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    bool open(const std::string& path) override;
    bool openNew(const std::string& path, bool* taken = nullptr) override;
    bool openDescriptor(int fd) override;
    bool close() override;

protected:
    // Writes the encoded file; false (logged) when nothing is open or the write fails.
    bool WriteBytes(const uint8_t* data, size_t size);
    const char* Name() const { return mName; }

private:
    bool openWith(const std::string& path, int flags, bool* taken);

    const char* mName;
    OutputStream mStream;
};
