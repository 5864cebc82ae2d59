/*
 * Turns the properties that OpenVINO reports for its devices into records, and the records into
 * text for standard output. IntelProbeMain passes the CPU vendor and a query factory to
 * ListOpenVinoDevices, which writes a plug-in list into a private folder, builds the query from it
 * and reads the devices one after another. The list has to exist until the factory has returned,
 * and the folder outlives the query. Failures travel upward as empty strings, false or exceptions,
 * and IntelProbeMain turns them into one error line and the exit code.
 */
#include "src/platform/probes/intel/IntelProbe.h"

#include <cpuid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <vector>

#include "src/platform/probes/intel/OvDeviceQuery.h"
#include "src/foundation/probescommon/CapabilityCleaner.h"
#include "src/foundation/probescommon/DeviceLineWriter.h"
#include "src/foundation/probescommon/OpenVinoDeviceRecord.h"
#include "src/foundation/probescommon/TablePrinter.h"

namespace fs = std::filesystem;

namespace {

// A folder only this user can enter, removed with everything in it when the probe is done, so
// no other local user can plant or swap the plug-in list the runtime loads libraries from.
class PrivateFolder {
public:
    // The path is stored only once mkdtemp has made the folder, so an empty Path() means there is
    // none. WritePluginsXml then returns an empty path too, and the query is built without a list.
    PrivateFolder() {
        std::error_code error;
        const fs::path root = fs::temp_directory_path(error);
        if (error) return;
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real name afterwards.
        std::string pattern = (root / "openvino_plugins_temp.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    // Uses the error_code form of remove_all because an exception leaving a destructor would end
    // the process.
    ~PrivateFolder() {
        if (m_path.empty()) return;
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string PluginEntry(const char* library, const char* name) {
    return std::string("<plugin location=\"") + library + "\" name=\"" + name + "\"></plugin>\n";
}

// A value that is no number leaves the field at 0 rather than losing the device.
void SetNumber(const std::string& text, uint64_t& field) {
    // Empty text or "n/a" throws invalid_argument, and a number beyond 64 bits throws
    // out_of_range; both are caught here so that they don't reach the catch in
    // ListOpenVinoDevices, which drops the whole listing.
    try {
        field = std::stoull(text, nullptr, 10);
    } catch (const std::invalid_argument&) {
        field = 0;
    } catch (const std::out_of_range&) {
        field = 0;
    }
}

}  // namespace

// CPUID leaf 0 returns the twelve vendor characters in the order EBX, EDX, ECX: "Genu", "ineI" and
// "ntel" make "GenuineIntel". The thirteenth byte stays 0 and ends the string. Without that leaf
// the result is empty, which counts as not Intel.
std::string CpuVendor() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return {};
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    return vendor;
}

std::string WritePluginsXml(const std::string& folder, bool cpu, bool gpu, bool npu) {
    if (folder.empty()) return {};
    fs::path file = fs::path(folder) / "openvino_plugins.xml";
    int fd = -1;
    // Each round tries one name. A name that is taken, whether exists saw it or open reported
    // EEXIST, leads to a new random name; any other error gives up with an empty path.
    while (true) {
        std::error_code error;
        const bool taken = fs::exists(file, error);
        if (error) return {};
        if (!taken) {
            // O_EXCL: never write through a file or link that appeared since the test.
            fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) break;
            if (errno != EEXIST) return {};
        }
        std::random_device device;
        std::mt19937 generator(device());
        // 24 random bits fill exactly six hex digits: 0x1a2b becomes
        // "openvino_plugins_001a2b.xml", whose 27 characters fit the 32-byte buffer.
        std::uniform_int_distribution<uint32_t> draw(0, 0xffffff);
        char name[32];
        std::snprintf(name, sizeof name, "openvino_plugins_%06x.xml", draw(generator));
        file = fs::path(folder) / name;
    }
    // A false flag changes only the library name in its entry, so the list keeps all three entries
    // and its five lines.
    const std::string text =
        "<ie><plugins>\n" + PluginEntry(cpu ? "libopenvino_intel_cpu_plugin.so" : "libXXXX.so", "CPU") +
        PluginEntry(gpu ? "libopenvino_intel_gpu_plugin.so" : "libXXXX.so", "GPU") +
        PluginEntry(npu ? "libopenvino_intel_npu_plugin.so" : "libXXXX.so", "NPU") + "</plugins></ie>\n";
    // A short write counts as a failure, because a truncated list would not be valid XML. The file
    // is closed in either case, and an error from close also discards it.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        std::error_code error;
        fs::remove(file, error);
        return {};
    }
    return file.string();
}

bool ListOpenVinoDevices(bool table, std::string& output, const std::string& cpuVendor,
                         const DeviceQueryFactory& makeQuery) {
    output.clear();
    try {
        // Compiled on the first call and kept. Case is ignored, so "GenuineIntel" matches and
        // "AuthenticAMD" does not; the match decides only the NPU entry.
        static const std::regex intel("intel", std::regex::ECMAScript | std::regex::icase);
        const bool isIntel = std::regex_search(cpuVendor, intel);

        std::vector<OpenVinoDeviceRecord> records;
        {
            // Declared before the query, so it is destroyed after it, also when an exception
            // leaves this block.
            const PrivateFolder folder;
            const std::string pluginsXml = WritePluginsXml(folder.Path(), true, true, isIntel);
            std::unique_ptr<DeviceQuery> query = makeQuery(pluginsXml);
            if (!pluginsXml.empty()) fs::remove(pluginsXml);

            for (const std::string& device : query->Devices()) {
                OpenVinoDeviceRecord record;
                record.id = device;
                for (const std::string& property : query->SupportedProperties(device)) {
                    if (property == "SUPPORTED_PROPERTIES") continue;
                    // An exception from here ends the listing through the catch below; devices
                    // already collected are dropped with it.
                    const std::string value = query->Property(device, property);
                    if (property == "FULL_DEVICE_NAME") {
                        record.name = value;
                    } else if (property == "DEVICE_LUID") {
                        record.luid = value;
                    } else if (property == "DEVICE_TYPE") {
                        record.type = value;
                    } else if (property == "OPTIMIZATION_CAPABILITIES") {
                        record.precision = CapabilityCleaner::Clean(value);
                    } else if (property == "GPU_DEVICE_TOTAL_MEM_SIZE") {
                        SetNumber(value, record.gpuMem);
                    } else if (property == "GPU_EXECUTION_UNITS_COUNT") {
                        SetNumber(value, record.execUnits);
                    } else if (property == "GPU_UARCH_VERSION") {
                        record.ver = value;
                    }
                }
                // Runs after the property loop so that these fixed values replace whatever the
                // runtime reported for the CPU.
                if (record.id == "CPU") {
                    record.type = "cpu";
                    record.luid = "0";
                    record.ver = "0";
                }
                if (record.id == "NPU" || record.id == "NPU.0" || record.id == "NPU.1") record.type = "npu";
                records.push_back(std::move(record));
            }
        }

        // Built apart from output, which is assigned only when at least one record exists.
        std::string text;
        if (!table) {
            for (const OpenVinoDeviceRecord& record : records)
                text += DeviceLineWriter::OpenVinoDeviceLine(record);
        } else if (!records.empty()) {
            TablePrinter printer({"Driver", "DevId", "DevLuid", "DevName", "DevType", "Precision", "GPUMem",
                                  "ExecUnits", "Version"});
            for (const OpenVinoDeviceRecord& r : records) {
                // The cells must keep the order of the nine headings above.
                printer.AddRow({"OpenVINO", r.id, r.luid, r.name, r.type, r.precision,
                                std::to_string(r.gpuMem), std::to_string(r.execUnits), r.ver});
            }
            text = printer.Render(TablePrinter::StdoutIsTerminal()) + DeviceLineWriter::kLineEnd +
                   DeviceLineWriter::kLineEnd;
        }
        if (records.empty()) return false;
        output = std::move(text);
        return true;
    } catch (const std::exception&) {
        output.clear();
        return false;
    }
}

int IntelProbeMain(int argc) {
    std::string output;
    bool found = false;
    try {
        // ListOpenVinoDevices handles std::exception itself; the catch below is for anything else
        // thrown, so that the error line is still written.
        found = ListOpenVinoDevices(argc > 1, output, CpuVendor(), OvDeviceQuery::Create);
    } catch (...) {
        found = false;
    }
    if (!found) {
        DeviceLineWriter::Write(std::string("Error:openvino init failed") + DeviceLineWriter::kLineEnd);
        return -1;
    }
    DeviceLineWriter::Write(output);
    return 0;
}
