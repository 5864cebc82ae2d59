/*
 * Decides whether a mask layer takes part at a given time and builds the shader program it is
 * drawn with. PrepareProgram looks first at its own id, then at the painter's programs, and only
 * then compiles from the shader file. A failed build is remembered for the whole process with the
 * file's size and modification time, so the same broken file is not compiled and logged again on
 * every call.
 */
#include "src/effects/mask/MaskChildEffect.h"

#include <map>
#include <mutex>
#include <sys/stat.h>

#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/effects/mask/MaskChildRes.h"
#include "src/effects/mask/MaskMainEffect.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

struct FileStamp {
    long long size = -1;
    long long modified = -1;
    bool operator==(const FileStamp& other) const { return size == other.size && modified == other.modified; }
};

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    // A file that cannot be examined gets the stamp -1/-1, so a missing file equals itself and
    // counts as changed once it appears.
    if (::stat(path.c_str(), &info) != 0) return {};
    return {static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

// Programs that failed to build, by painter and program name, with the shader file as it was then.
class FailedPrograms {
public:
    static FailedPrograms& Instance() {
        static FailedPrograms instance;
        return instance;
    }
    bool StillFailing(GLPainter* painter, const std::string& name, const FileStamp& stamp) {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = failures.find({painter, name});
        if (it == failures.end()) return false;
        if (it->second == stamp) return true;
        // The file differs from the one that failed, so the record is dropped and the caller may
        // build again.
        failures.erase(it);
        return false;
    }
    void Remember(GLPainter* painter, const std::string& name, const FileStamp& stamp) {
        std::lock_guard<std::mutex> lock(mutex);
        failures[{painter, name}] = stamp;
    }

private:
    std::mutex mutex;
    std::map<std::pair<GLPainter*, std::string>, FileStamp> failures;
};

}  // namespace

bool MaskChildEffect::IsShown() {
    auto settings = GetSettings();
    if (settings.size() < 2) return true;
    // The hidden flag is found by position, second from the end, and IsActiveAt takes the time
    // range from the last place; settings appended after them would break both.
    auto hidden = std::dynamic_pointer_cast<EffectSetting<bool>>(settings[settings.size() - 2]);
    return !(hidden && hidden->GetValue(TimeKey(0.0)));
}

bool MaskChildEffect::IsActiveAt(const TimeKey& time) {
    // Visibility and time range count only for a layer inside a MaskMainEffect; elsewhere the
    // effect is always active.
    if (!std::dynamic_pointer_cast<MaskMainEffect>(GetParent())) return true;
    if (!IsShown()) return false;
    auto settings = GetSettings();
    if (settings.empty()) return true;
    auto range = std::dynamic_pointer_cast<EffectSetting<bool>>(settings.back());
    if (!range || !range->IsEffectEnableSetting()) return true;
    return range->GetValue(time);
}

std::string MaskChildEffect::BuildShaderPath(const std::string& resourcePath) {
    return FileOperations::GetDirectory(resourcePath) + "/multiple_shader/" + FileOperations::GetFileName(resourcePath);
}

bool MaskChildEffect::PrepareProgram(GLPainter* painter) {
    if (programId) return true;
    auto resource = std::dynamic_pointer_cast<MaskChildRes>(GetResource());
    if (!painter || !resource) return false;
    const std::string name = resource->GetShaderName() + "_multiple_shader";
    if (unsigned cached = painter->GetProgram(name, nullptr, nullptr, nullptr, nullptr)) {
        programId = cached;
        return true;
    }
    const std::string path = BuildShaderPath(resource->GetFullPath());
    // Taken before the source is read: if the file is edited during the build, the remembered
    // stamp is the older one and the next call tries again.
    const FileStamp stamp = StampOf(path);
    if (FailedPrograms::Instance().StillFailing(painter, name, stamp)) return false;

    std::unique_ptr<char[]> text = ReadShaderSource(path, textureKinds);
    GlobalOpenGL* global = painter->GetGlobalOpenGL();
    std::string log;
    unsigned program = global ? global->CreateProgram(DefaultEffectVertexShader(), text.get(), name, &log) : 0;
    if (!program) {
        LOG_WARN("[MaskChildEffect]Shader program %s cannot be built from %s", name.c_str(), path.c_str());
        FailedPrograms::Instance().Remember(painter, name, stamp);
        return false;
    }
    painter->AddProgram(name, program);
    programId = program;
    return true;
}
