#pragma once

#include <functional>
#include <string>
#include <vector>

// What the rendering layer needs of a GL context: OpenGL 3.3 or later in the core profile, and the
// extensions it uses. The dispatch library resolves any function name whatever the driver offers,
// so the context itself is asked; the questions go through a Lookup, so a test can play a context
// that falls short.
class GLContextCheck {
public:
    static constexpr int kMajor = 3;
    static constexpr int kMinor = 3;

    struct Lookup {
        // The context's version; 0.0 when it cannot tell (a context older than 3.0).
        std::function<void(int& major, int& minor)> version;
        // Whether the context is a core-profile context.
        std::function<bool()> coreProfile;
        // Whether the current context ("GL_" names) or the EGL display ("EGL_" names) offers it.
        std::function<bool(const std::string& name)> hasExtension;
    };

    // Asks the context current on the calling thread and the process's EGL display.
    static Lookup CurrentContext();
    // One text per missing item; empty when the context has everything.
    static std::vector<std::string> Missing(const Lookup& lookup);
    // The extensions the layer uses.
    static const std::vector<std::string>& UsedExtensions();
};
