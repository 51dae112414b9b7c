// The arithmetic digest: digests of what basin_explorer computes, and of the C
// library's functions that it and the standard map call, one line each
// ("name hash"), so that a build for another platform can be held against
// the native one bit for bit: modulus (hypot) over float pairs of every
// kind, Newton step counts over several views from the plain kernel and from
// the fastest vector path, and fmod as the standard map calls it. Built
// natively (native_arithmetic_digest) and with emscripten
// (wasm_arithmetic_digest); the web tests compare the two outputs.
// (sin is left out: musl's, which emscripten links, and glibc's differ in
// the last bit for some arguments.)
#include "basin_explorer/newton/newton.h"
#include "basin_explorer/newton/newton_vector.h"
#include "basin_explorer/view.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Digest {
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a, 64 bits
    void add(std::uint64_t value)
    {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xFF;
            hash *= 0x100000001b3u;
        }
    }
    // NaN payloads are not part of the arithmetic's result: one NaN stands
    // for all.
    void addFloat(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        add(std::isnan(value) ? 0x7FC00000u : bits);
    }
    void addDouble(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        add(std::isnan(value) ? 0x7FF8000000000000u : bits);
    }
};

void print(const char* name, const Digest& digest)
{
    std::printf("%s %016llx\n", name, static_cast<unsigned long long>(digest.hash));
}

std::uint32_t nextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Every kind of float: random bit patterns (normal, subnormal, infinite and
// NaN parts), and pairs near the step-size threshold that the kernel tests.
void digestModulus()
{
    Digest digest;
    std::uint32_t state = 2463534242u;
    for (int k = 0; k < 2000000; ++k) {
        const float re = floatFromBits(nextRandom(state));
        const float im = floatFromBits(nextRandom(state));
        digest.addFloat(modulus({re, im}));
    }
    for (int k = 0; k < 2000000; ++k) {
        const float scale = 0.001f * float(1.0 + (double(nextRandom(state)) / 4294967296.0 - 0.5) * 1e-3);
        const double angle = double(nextRandom(state)) / 4294967296.0 * 6.283185307179586;
        digest.addFloat(modulus({float(scale * std::cos(angle)), float(scale * std::sin(angle))}));
    }
    print("modulus", digest);
}

struct View {
    const char* name;
    ViewState view;
};

const View Views[] = {
    {"initial", {0.0f, 0.0f, 1.0f}},
    {"wide", {0.5f, -0.25f, 8.0f}},
    {"deep", {-0.5f, 0.8660254f, 1.0f / 4096}},
    {"deeper", {0.28f, 0.0f, 1.0f / 1048576}},
    {"boundary", {-0.35f, 0.61f, 1.0f / 64}},
};

void digestNewton()
{
    constexpr int Width = 640;
    constexpr int Height = 480;
    static ComplexF starts[Height + 1];
    static std::uint8_t counts[Height + 1];
    for (const View& v : Views) {
        Digest plain;
        Digest vector;
        const FrameMapping mapping = mapFrame(v.view, Width, Height);
        for (int i = 0; i <= Width; ++i) {
            for (int j = 0; j <= Height; ++j) {
                starts[j] = startPointAt(mapping, i, j);
                plain.add(std::uint64_t(iterateNewton(starts[j])));
            }
            iterateNewtonRun(starts, Height + 1, counts, bestNewtonIsa());
            for (int j = 0; j <= Height; ++j)
                vector.add(counts[j]);
        }
        char name[64];
        std::snprintf(name, sizeof name, "newton-%s", v.name);
        print(name, plain);
        std::snprintf(name, sizeof name, "newton-vector-%s", v.name);
        print(name, vector);
    }
}

// TwoPi of the standard map; fmod is exact in every conforming library.
void digestFmod()
{
    Digest remainder;
    std::uint32_t state = 88675123u;
    for (int k = 0; k < 2000000; ++k) {
        const double x = (double(nextRandom(state)) / 4294967296.0 - 0.5) * 2e4;
        remainder.addDouble(std::fmod(x, 6.28318530718));
    }
    print("fmod", remainder);
}

} // namespace

int main()
{
    const char* const paths[] = {"plain", "sse2", "avx2", "neon"};
    std::printf("vector-path %s\n", paths[bestNewtonIsa()]);
    digestModulus();
    digestNewton();
    digestFmod();
    return 0;
}
