/*
 * Keeps the list of Vulkan devices in a JSON file together with a fingerprint of what decides that
 * list: the loader, the driver and layer manifests with their libraries, the device nodes, the
 * kernel, the memory size and the relevant environment. The caller takes the fingerprint first,
 * offers it to load(), and after a miss lists the devices and passes the same fingerprint to
 * store(). Lines are compared by position and text, so each helper has to add its lines in a
 * repeatable order. Any doubt about the file counts as a miss, which costs only a new listing.
 */
#include "src/platform/adapters/VulkanDeviceCache.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <rapidjson/document.h>
#include <vulkan/vulkan.h>

#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Serialization.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Raise this when the layout of the file or the meaning of a line changes: it is part of the first
// fingerprint line, so files written with another number no longer match.
constexpr int kFormat = 1;

// Variables the Vulkan loader, Mesa's drivers and layers or NVIDIA's driver read to choose or
// order devices, and the folders the loader searches.
const char* const kEnvironmentPrefixes[] = {"VK_",     "MESA_", "LP_",         "GALLIUM_",  "DRI_", "__NV_",
                                            "NVIDIA_", "RADV_", "XDG_CONFIG_", "XDG_DATA_", "HOME="};

// A variable set to nothing is treated like an unset one, so the fallback applies to both.
std::string Env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

// Cuts a colon-separated list and drops empty parts: "/a::/b" gives "/a" and "/b".
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ':'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Path, kind, size, change time and inode: a replaced or rewritten file differs in one of them.
std::string Identity(const std::string& path) {
    struct stat info {};
    // Absence is recorded as well, so a file that appears later changes the fingerprint. stat()
    // follows links, so the figures describe the link's target.
    if (::stat(path.c_str(), &info) != 0) return path + " missing";
    // A regular file of 120 bytes starts as "/a/b.json 32768 120", followed by both times and the
    // device and inode numbers. The change time catches a rewrite whose modification time was set
    // back.
    return path + " " + std::to_string(info.st_mode & S_IFMT) + " " + std::to_string(info.st_size) + " " +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec) + " " +
           std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Gives an empty string when the file cannot be opened, which callers treat the same as an empty
// file.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    if (file) text << file.rdbuf();
    return text.str();
}

// The folders the loader searches for driver and implicit layer manifests, in its order.
std::vector<std::string> ManifestFolders() {
    // The home folder matters only where the XDG variables are unset, since both personal folders
    // fall back to paths below it.
    const std::string home = Env("HOME", "");
    std::vector<std::string> roots;
    roots.push_back(Env("XDG_CONFIG_HOME", (home + "/.config").c_str()));
    for (const std::string& dir : Split(Env("XDG_CONFIG_DIRS", "/etc/xdg"))) roots.push_back(dir);
    roots.push_back("/etc");
    roots.push_back(Env("XDG_DATA_HOME", (home + "/.local/share").c_str()));
    for (const std::string& dir : Split(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        roots.push_back(dir);
    std::vector<std::string> folders;
    // Each root gives two folders: with no XDG variable set there are six roots and so twelve
    // folders, the first being .config/vulkan/icd.d under the home folder.
    for (const std::string& root : roots) {
        folders.push_back(root + "/vulkan/icd.d");
        folders.push_back(root + "/vulkan/implicit_layer.d");
    }
    // Drivers named outright replace or extend the search: files or folders.
    for (const char* name : {"VK_ICD_FILENAMES", "VK_DRIVER_FILES", "VK_ADD_DRIVER_FILES"})
        for (const std::string& entry : Split(Env(name, ""))) folders.push_back(entry);
    return folders;
}

// The Vulkan loader library this process runs with; empty when it cannot be told.
std::string LoaderPath() {
    Dl_info info{};
    // Asks the dynamic linker which file holds the address of vkCreateInstance, so the answer is
    // the library really loaded and not one guessed from a search path.
    if (::dladdr(reinterpret_cast<void*>(&vkCreateInstance), &info) && info.dli_fname) return info.dli_fname;
    return std::string();
}

// Where a bare library name of a manifest is found: the loader's own folder first, then the
// search path and the system's library folders.
std::vector<std::string> LibraryFolders(const std::string& loader) {
    std::vector<std::string> folders;
    if (!loader.empty()) folders.push_back(fs::path(loader).parent_path().string());
    for (const std::string& dir : Split(Env("LD_LIBRARY_PATH", ""))) folders.push_back(dir);
    for (const char* dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64",
                            "/lib", "/usr/lib", "/usr/local/lib"})
        folders.push_back(dir);
    return folders;
}

// Turns a manifest's library entry into one fingerprint line. An absolute path is used as it is, a
// path with a slash is relative to the manifest's folder, and a bare name is searched for in the
// given folders.
std::string LibraryIdentity(const std::string& manifest, const std::string& library,
                            const std::vector<std::string>& folders) {
    if (library.empty()) return "library none";
    if (library.front() == '/') return "library " + Identity(library);
    // For /usr/share/vulkan/icd.d/x.json, the entry "../../lib/libx.so" becomes
    // /usr/share/lib/libx.so.
    if (library.find('/') != std::string::npos)
        return "library " +
               Identity((fs::path(manifest).parent_path() / library).lexically_normal().string());
    // The first folder that has the file wins, so a library newly placed in an earlier folder
    // changes the line even if the old one is untouched.
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + library;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return "library " + Identity(path);
    }
    return "library " + library + " not found";
}

// Adds the manifest's identity and, if it names a library, a second line for that library, so that
// a driver updated in place is noticed though its manifest stays the same.
void AddManifest(const std::string& path, const std::vector<std::string>& folders,
                 std::vector<std::string>& lines) {
    lines.push_back("manifest " + Identity(path));
    // A pattern search instead of a JSON parse: it takes the first library_path in the text and
    // still works on a file that is not valid JSON.
    static const std::regex libraryPath("\"library_path\"\\s*:\\s*\"([^\"]*)\"");
    const std::string text = ReadText(path);
    std::smatch match;
    if (std::regex_search(text, match, libraryPath))
        lines.push_back(LibraryIdentity(path, match[1], folders));
}

void AddManifests(std::vector<std::string>& lines) {
    const std::string loader = LoaderPath();
    lines.push_back("loader " + (loader.empty() ? std::string("unknown") : Identity(loader)));
    const std::vector<std::string> libraries = LibraryFolders(loader);
    for (const std::string& folder : ManifestFolders()) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            // An entry of the driver variables may name a single manifest; it is added directly. A
            // path that does not exist adds no line until it appears.
            if (fs::exists(folder, error)) AddManifest(folder, libraries, lines);
            continue;
        }
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".json") files.push_back(entry.path().string());
        // Directory order is unspecified; unsorted, the same files could give a different
        // fingerprint on the next run.
        std::sort(files.begin(), files.end());
        // Written for an empty folder too, so creating or removing the folder itself also counts
        // as a change.
        lines.push_back("folder " + folder + " " + std::to_string(files.size()));
        for (const std::string& file : files) AddManifest(file, libraries, lines);
    }
}

// Describes the graphics devices by name and sysfs contents rather than by file times.
void AddDevices(const std::string& drmRoot, std::vector<std::string>& lines) {
    std::vector<std::string> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(drmRoot, error)) {
        const std::string name = entry.path().filename().string();
        // Tests only the start of the name, so connector entries such as "card0-DP-1" add lines as
        // well.
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) entries.push_back(name);
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : entries) {
        const std::string device = drmRoot + "/" + name + "/device/";
        std::string line = "drm " + name;
        // The order of the parts is fixed, and a missing one leaves only its separating blank, so
        // a part that appears or goes away alters the line.
        for (const char* part : {"vendor", "device", "subsystem_device", "revision", "uevent"}) {
            std::string text = ReadText(device + part);
            // uevent has several lines; joining them keeps one fingerprint line for each device.
            std::replace(text.begin(), text.end(), '\n', ' ');
            line += " " + text;
        }
        lines.push_back(line);
    }
    // The proprietary NVIDIA driver's devices, present with or without its DRM module.
    std::vector<std::string> nvidia;
    for (const auto& entry : fs::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("nvidia", 0) == 0) nvidia.push_back(name);
    }
    std::sort(nvidia.begin(), nvidia.end());
    for (const std::string& name : nvidia) lines.push_back("dev " + name);
}

// Adds what belongs to the machine and process as a whole: kernel release and build, total memory,
// and the environment variables that steer the choice of device.
void AddSystem(std::vector<std::string>& lines) {
    struct utsname system {};
    if (::uname(&system) == 0)
        lines.push_back(std::string("kernel ") + system.release + " " + system.version);
    // A software device's memory heap is the machine's memory.
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line))
        if (line.rfind("MemTotal:", 0) == 0) lines.push_back(line);
    std::vector<std::string> variables;
    // The environment block ends with a null pointer. No prefix in the table begins another, so a
    // variable is added at most once.
    for (char** entry = environ; entry && *entry; ++entry)
        for (const char* prefix : kEnvironmentPrefixes)
            if (std::strncmp(*entry, prefix, std::strlen(prefix)) == 0) variables.emplace_back(*entry);
    // The order of the environment depends on how the process was started and must not count as a
    // change.
    std::sort(variables.begin(), variables.end());
    for (const std::string& variable : variables) lines.push_back("env " + variable);
}

// Accepts only non-negative whole numbers, the form store() writes; anything else gives 0.
uint64_t U64(const rapidjson::Value& object, const char* name) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsUint64() ? it->value.GetUint64() : 0;
}

}  // namespace

VulkanDeviceCache::VulkanDeviceCache(std::string file, std::string drmRoot)
    : file(std::move(file)), drmRoot(std::move(drmRoot)) {}

// The order of these steps is part of the format, since load() compares line by line.
std::vector<std::string> VulkanDeviceCache::fingerprint() const {
    std::vector<std::string> lines;
    lines.push_back("format " + std::to_string(kFormat));
    AddManifests(lines);
    AddDevices(drmRoot, lines);
    AddSystem(lines);
    return lines;
}

// Returns true only if the fingerprint matches entirely and each record is well formed. The
// outputs are written at the very end, so after a false result they still hold what the caller put
// there.
bool VulkanDeviceCache::load(const std::vector<std::string>& current,
                             std::vector<VulkanDeviceRecord>* devices, bool* loader) const {
    const std::string text = ReadText(file);
    // Having no file yet is the normal first run, so this miss is not logged.
    if (text.empty()) return false;
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document) || !document.IsObject()) {
        LOG_WARN("Vulkan device list %s is not a JSON object: the devices are listed again", file.c_str());
        return false;
    }
    auto kept = document.FindMember("fingerprint");
    // Equal sizes are required first, which keeps the index into the current lines within range in
    // the loop below.
    if (kept == document.MemberEnd() || !kept->value.IsArray() || kept->value.Size() != current.size())
        return false;
    for (rapidjson::SizeType i = 0; i < kept->value.Size(); ++i)
        if (!kept->value[i].IsString() || current[i] != kept->value[i].GetString()) return false;
    auto found = document.FindMember("loader");
    auto list = document.FindMember("devices");
    if (found == document.MemberEnd() || !found->value.IsBool() || list == document.MemberEnd() ||
        !list->value.IsArray())
        return false;
    std::vector<VulkanDeviceRecord> result;
    for (const auto& item : list->value.GetArray()) {
        // One malformed record rejects the whole file, because a shortened list would look like a
        // machine with fewer devices.
        if (!item.IsObject()) return false;
        auto name = item.FindMember("name");
        auto hardware = item.FindMember("hardware");
        if (name == item.MemberEnd() || !name->value.IsString() || hardware == item.MemberEnd() ||
            !hardware->value.IsBool())
            return false;
        VulkanDeviceRecord record;
        record.adapter.description = name->value.GetString();
        record.adapter.hardware = hardware->value.GetBool();
        // Only name and hardware flag are required; a number that is missing or of the wrong type
        // is taken as 0.
        record.adapter.vendorId = static_cast<uint32_t>(U64(item, "vendorId"));
        record.deviceId = static_cast<uint32_t>(U64(item, "deviceId"));
        record.adapter.featureLevel = static_cast<int>(U64(item, "featureLevel"));
        record.adapter.dedicatedMemory = U64(item, "dedicated");
        record.adapter.sharedMemory = U64(item, "shared");
        result.push_back(record);
    }
    *devices = std::move(result);
    *loader = found->value.GetBool();
    return true;
}

// Writes the fingerprint and the devices as one document, using the member names load() looks for.
void VulkanDeviceCache::store(const std::vector<std::string>& current,
                              const std::vector<VulkanDeviceRecord>& devices, bool loader) const {
    rapidjson::Document document(rapidjson::kObjectType);
    auto& allocator = document.GetAllocator();
    rapidjson::Value lines(rapidjson::kArrayType);
    // Passing the allocator copies the text into the document, so the values do not point into the
    // caller's strings.
    for (const std::string& line : current)
        lines.PushBack(rapidjson::Value(line.c_str(), allocator), allocator);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const VulkanDeviceRecord& record : devices) {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("name", rapidjson::Value(record.adapter.description.c_str(), allocator), allocator);
        item.AddMember("vendorId", record.adapter.vendorId, allocator);
        item.AddMember("deviceId", record.deviceId, allocator);
        item.AddMember("hardware", record.adapter.hardware, allocator);
        item.AddMember("featureLevel", record.adapter.featureLevel, allocator);
        item.AddMember("dedicated", static_cast<uint64_t>(record.adapter.dedicatedMemory), allocator);
        item.AddMember("shared", static_cast<uint64_t>(record.adapter.sharedMemory), allocator);
        // PushBack moves the value and leaves item null, so each record needs a fresh one.
        list.PushBack(item, allocator);
    }
    // load() does not read this member; the format number is checked through the first fingerprint
    // line.
    document.AddMember("format", kFormat, allocator);
    document.AddMember("fingerprint", lines, allocator);
    document.AddMember("loader", loader, allocator);
    document.AddMember("devices", list, allocator);
    const std::string text = JsonToString(document);
    // A failed write is only logged: the devices are already known to this run, and the next one
    // simply lists them again.
    try {
        FileOperations::WriteFileAtomically(file, text.data(), text.size());
    } catch (const std::exception& error) {
        LOG_WARN("Vulkan device list %s not kept: %s", file.c_str(), error.what());
    }
}
