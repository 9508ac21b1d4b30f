#include "lock/WallpaperPixels.h"

#include <algorithm>
#include <cstdint>

// This file is built with the compiler's loop vectorizer on (see CMakeLists.txt), and
// the row loop also in an AVX2 variant picked at run time: it touches every pixel.
namespace brelwick::pixels {

namespace {

constexpr int kScale = 1 << 16;
constexpr int kGain = 72090;                           // 1.1
constexpr int kLumR = 1393, kLumG = 4688, kLumB = 473; // 0.1 x the Rec. 709 weights
constexpr int kBias = -1002701 + kScale / 2;           // -0.06 x 255, plus rounding
constexpr int kTop = 256 * kScale - 1;

inline std::uint32_t adjustOne(std::uint32_t p) {
    const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
    const int t = kBias - (kLumR * r + kLumG * g + kLumB * b);
    const int vr = std::min(std::max(kGain * r + t, 0), kTop) >> 16;
    const int vg = std::min(std::max(kGain * g + t, 0), kTop) >> 16;
    const int vb = std::min(std::max(kGain * b + t, 0), kTop) >> 16;
    return 0xff000000u | std::uint32_t(vr) << 16 | std::uint32_t(vg) << 8 | std::uint32_t(vb);
}

} // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
void adjustRow(QRgb* row, int n) {
    auto* __restrict p = reinterpret_cast<std::uint32_t*>(row);
    for (int i = 0; i < n; ++i)
        p[i] = adjustOne(p[i]);
}

QRgb adjust(QRgb pixel) {
    return adjustOne(pixel);
}

} // namespace brelwick::pixels
