// Processor detection of the DLC codec: CPUID leaves 0, 1 and 0x80000001,
// and EMMS after MMX code.
#include "appshare/protocol/dlc/Dlc.h"

#include <cpuid.h>
#include <mmintrin.h>

namespace {

// Works out, as one mask of kDlcCpu bits, which instruction sets the codec may use. dlc_cpu_detect
// first asks dlc_get_cpu_type whether CPUID exists and, unless the answer is 4, hands
// dlc_get_cpu_id to dlc_cpu_features, which takes its leaf reader as a parameter. That reader
// refills one shared register block, so the values of one leaf must be used before the next is
// queried.
constexpr uint32_t kIdFlag = 0x200000;
// "AuthenticAMD" in EBX, EDX, ECX.
constexpr uint32_t kAmdEbx = 0x68747541, kAmdEdx = 0x69746e65, kAmdEcx = 0x444d4163;

tCPUID_reg g_cpuidReg;

}  // namespace

int dlc_get_cpu_type()
{
    // A processor whose ID flag cannot be toggled has no CPUID.
    uint64_t before = 0, after = 0;
    // The first push keeps the original flags for the closing popfq. The second copy has bit 21
    // flipped, and it reads back changed only when the processor lets that bit move.
    __asm__ volatile(
        "pushfq\n\t"
        "pushfq\n\t"
        "popq %0\n\t"
        "movq %0, %1\n\t"
        "xorq %2, %1\n\t"
        "pushq %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "popq %1\n\t"
        "popfq\n\t"
        : "=&r"(before), "=&r"(after)
        : "r"(uint64_t(kIdFlag))
        : "cc");
    return ((before ^ after) & kIdFlag) ? 5 : 4;
}

const tCPUID_reg* dlc_get_cpu_id(uint32_t leaf)
{
    __cpuid(leaf, g_cpuidReg.eax, g_cpuidReg.ebx, g_cpuidReg.ecx, g_cpuidReg.edx);
    return &g_cpuidReg;
}

void dlc_emms()
{
    _mm_empty();
}

uint32_t dlc_cpu_features(const tCPUID_reg* (*query)(uint32_t leaf))
{
    const tCPUID_reg* r = query(0);
    if (!r->eax)
        return 0;
    // Worked out before leaf 1 is queried, which may overwrite the same block.
    bool amd = r->ebx == kAmdEbx && r->edx == kAmdEdx && r->ecx == kAmdEcx;
    r = query(1);
    if (!(r->edx & (1u << 23)))
        return 0;
    uint32_t cpu = kDlcCpuMmx;
    if (r->edx & (1u << 25))
        cpu |= kDlcCpuMmxExt | kDlcCpuSse;
    if (r->edx & (1u << 26))
        cpu |= kDlcCpuSse2;
    // Leaf 0x80000000 gives the highest extended leaf, so 0x80000001 is read only where it exists.
    if (query(0x80000000)->eax < 0x80000001)
        return cpu;
    r = query(0x80000001);
    if (r->edx & (1u << 31))
        cpu |= kDlcCpu3DNow;
    if (amd && (r->edx & (1u << 22)))
        cpu |= kDlcCpuMmxExt;
    return cpu;
}

uint32_t dlc_cpu_detect()
{
    if (dlc_get_cpu_type() == 4)
        return 0;
    return dlc_cpu_features(dlc_get_cpu_id);
}

void dlc_cpu_restore(uint32_t cpu)
{
    if (cpu & 0x33)
        dlc_emms();
}
