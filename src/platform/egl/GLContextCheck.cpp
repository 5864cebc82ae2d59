/*
 * Finds out what a GL context lacks for rendering by putting questions to a Lookup and turning
 * each unmet need into a text. CurrentContext builds a Lookup whose lambdas query GL when they are
 * called, not when they are built, so the context must be current on the thread that runs Missing.
 * Missing itself makes no GL call and works on whatever Lookup it is given.
 */
#include "src/platform/egl/GLContextCheck.h"

#include <cstring>

#include "src/platform/egl/EglDisplay.h"
#include "src/platform/egl/GLApi.h"
#include "src/foundation/utils/StringHelper.h"

GLContextCheck::Lookup GLContextCheck::CurrentContext() {
    Lookup lookup;
    lookup.version = [](int& major, int& minor) {
        GLint values[2] = {0, 0};
        // A context that rejects these queries leaves the zeros in place, and Missing then reports
        // 0.0.
        glGetIntegerv(GL_MAJOR_VERSION, &values[0]);
        glGetIntegerv(GL_MINOR_VERSION, &values[1]);
        major = values[0];
        minor = values[1];
    };
    lookup.coreProfile = [] {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        return (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    };
    lookup.hasExtension = [](const std::string& name) {
        // EGL extensions belong to the display and do not appear in the context's GL_EXTENSIONS
        // list.
        if (name.rfind("EGL_", 0) == 0) return EglDisplay::Instance().HasExtension(name.c_str());
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* text = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (text && name == reinterpret_cast<const char*>(text)) return true;
        }
        return false;
    };
    return lookup;
}

const std::vector<std::string>& GLContextCheck::UsedExtensions() {
    // Every GL call of the layer is core OpenGL 3.3. Contexts are made with the version and profile
    // attributes of EGL_KHR_create_context.
    static const std::vector<std::string> names = {"EGL_KHR_create_context"};
    return names;
}

std::vector<std::string> GLContextCheck::Missing(const Lookup& lookup) {
    std::vector<std::string> missing;
    int major = 0;
    int minor = 0;
    if (lookup.version) lookup.version(major, minor);
    // The minor number counts only when the majors match: 3.2 falls short, while 4.0 passes.
    if (major < kMajor || (major == kMajor && minor < kMinor)) {
        missing.push_back(
            FormatString("OpenGL %d.%d or later (the context offers %d.%d)", kMajor, kMinor, major, minor));
    }
    if (!lookup.coreProfile || !lookup.coreProfile()) missing.emplace_back("a core-profile context");
    for (const std::string& name : UsedExtensions()) {
        if (!lookup.hasExtension || !lookup.hasExtension(name)) missing.push_back("extension " + name);
    }
    return missing;
}
