#pragma once
// Something a timeline block or an effect is made from: a media file a decoder opened, or one kind
// of effect. Always owned by a shared pointer; code that holds a plain pointer to a resource takes
// a shared one from the resource itself.

#include <memory>
#include <string>
#include <vector>

#include "utils/Serialization.h"

class HostImage;
class Stream;

class Resource : public SerializationBase, public std::enable_shared_from_this<Resource> {
public:
    Resource() = default;
    ~Resource() override;

    // The identity; for the resource of an effect it names the effect kind.
    const std::string& GetUuid() const { return uuid; }
    // The stored path when it is absolute; otherwise the resource root, "/" and the path.
    std::string GetFullPath() const;
    // The streams the resource presents; none unless a decoder filled them.
    virtual std::vector<std::shared_ptr<Stream>> GetStreams() { return {}; }

    // Called by the resource's host image when its picture changed; resources ignore it by default.
    virtual void OnHostImageUpdated(const std::shared_ptr<HostImage>& image);

    // The process-wide folder against which stored paths are relative; empty unless set.
    static const std::string& ResourceRoot();

protected:
    std::string uuid;
    std::string path;
};
