/*
 * Reads the CPUID leaves of the running processor into a plain record, which the bit tests of the
 * header then work on. Raw leaves are stored first, and the named register fields are copied from
 * them where the processor has the leaf. Fields of absent leaves stay 0, so their feature tests
 * answer false.
 */
#include "src/app/hardware/CpuFeatures.h"

#include <cpuid.h>

#include <cstring>

CpuFeatures CpuFeatures::read() {
    CpuFeatures record;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return record;
    record.highestStandardLeaf = a;
    char vendor[13] = {};
    // CPUID spreads the vendor text over EBX, EDX and ECX in that order; the 13th byte stays zero
    // and ends the string.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    record.vendor = vendor;
    record.isIntel = record.vendor == "GenuineIntel";
    record.isAMD = record.vendor == "AuthenticAMD";
    for (uint32_t leaf = 0; leaf <= record.highestStandardLeaf; ++leaf) {
        __cpuid_count(leaf, 0, a, b, c, d);
        record.standardLeaves.push_back({a, b, c, d});
    }
    __cpuid(0x80000000u, a, b, c, d);
    record.highestExtendedLeaf = a;
    // The second condition ends the loop should the counter wrap round to 0.
    for (uint32_t leaf = 0x80000000u; leaf <= record.highestExtendedLeaf && leaf >= 0x80000000u; ++leaf) {
        __cpuid_count(leaf, 0, a, b, c, d);
        record.extendedLeaves.push_back({a, b, c, d});
    }
    if (record.standardLeaves.size() > 1) {
        record.leaf1Ecx = record.standardLeaves[1][2];
        record.leaf1Edx = record.standardLeaves[1][3];
    }
    if (record.highestStandardLeaf >= 7) {
        record.leaf7Ebx = record.standardLeaves[7][1];
        record.leaf7Ecx = record.standardLeaves[7][2];
    }
    if (record.highestExtendedLeaf >= 0x80000001u && record.extendedLeaves.size() > 1) {
        record.leaf81Ecx = record.extendedLeaves[1][2];
        record.leaf81Edx = record.extendedLeaves[1][3];
    }
    if (record.highestExtendedLeaf >= 0x80000004u && record.extendedLeaves.size() > 4) {
        char brand[49] = {};
        // Leaves 0x80000002 to 0x80000004 hold 16 bytes of the brand each, 48 in all, plus the
        // closing zero.
        for (int i = 0; i < 3; ++i) std::memcpy(brand + 16 * i, record.extendedLeaves[2 + i].data(), 16);
        record.brand = brand;
    }
    return record;
}

const CpuFeatures& detectCpuFeatures() {
    static const CpuFeatures record = CpuFeatures::read();
    return record;
}
