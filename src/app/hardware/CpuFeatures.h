#pragma once
// The processor's identification record (CPUID), read once per process, and the instruction-set
// bits the OpenVINO CPU verdict tests. A record can also be made by hand, so tests play other
// processors.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CpuFeatures {
    uint32_t highestStandardLeaf = 0;
    uint32_t highestExtendedLeaf = 0;
    std::string vendor;
    bool isIntel = false;
    bool isAMD = false;
    std::vector<std::array<uint32_t, 4>> standardLeaves;
    std::vector<std::array<uint32_t, 4>> extendedLeaves;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;
    uint32_t leaf7Ecx = 0;
    uint32_t leaf81Ecx = 0;
    uint32_t leaf81Edx = 0;
    std::string brand;

    bool sse() const { return leaf1Edx >> 25 & 1; }
    bool sse2() const { return leaf1Edx >> 26 & 1; }
    bool sse41() const { return leaf1Ecx >> 19 & 1; }
    bool sse42() const { return leaf1Ecx >> 20 & 1; }
    bool avx() const { return leaf1Ecx >> 28 & 1; }
    bool avx2() const { return leaf7Ebx >> 5 & 1; }
    bool avx512f() const { return leaf7Ebx >> 16 & 1; }
    // The OpenVINO CPU plug-in's needs: SSE to AVX2 present, AVX-512F absent.
    bool openVinoIsaOk() const {
        return sse() && sse2() && sse41() && sse42() && avx() && avx2() && !avx512f();
    }

    // Reads the running processor through <cpuid.h>.
    static CpuFeatures read();
};

// The process-wide record, read on first use (thread-safe).
const CpuFeatures& detectCpuFeatures();
