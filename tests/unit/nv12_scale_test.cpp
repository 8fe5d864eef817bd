#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/video/nv12_kernels.h"
#include "engine/video/nv12_scale.h"

namespace {

constexpr ConvertKernel kKernels[] = {ConvertKernel::Scalar, ConvertKernel::Sse2, ConvertKernel::Avx2,
                                      ConvertKernel::Avx512};
constexpr ConvertKernel kVectorKernels[] = {ConvertKernel::Sse2, ConvertKernel::Avx2, ConvertKernel::Avx512};

struct Yuv {
    std::uint8_t y, u, v;
};

// An NV12 frame in a heap block of exactly its size, so that AddressSanitizer reports any read
// past it: the aperture's last chroma pair ends spareColumns before the stride, and the aperture
// ends on the last coded row when y + height is even.
struct Frame {
    std::vector<std::uint8_t> buffer;
    Nv12Layout layout;
    Aperture aperture;

    Frame(const Aperture& a, std::size_t spareColumns) : aperture(a) {
        const std::size_t stride = static_cast<std::size_t>((a.x + a.width + 1) & ~1) + spareColumns;
        const std::size_t coded = static_cast<std::size_t>(a.y + a.height + 1) & ~std::size_t{1};
        buffer.resize(stride * coded * 3 / 2);
        layout = {stride, coded, stride * coded};
    }
    std::uint8_t& Luma(int column, int row) {
        return buffer[layout.stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(column)];
    }
    // The chroma pair that luma pixel (column, row) uses.
    std::uint8_t* Chroma(int column, int row) {
        return &buffer[layout.lumaSize + layout.stride * static_cast<std::size_t>(row / 2) +
                       static_cast<std::size_t>(column & ~1)];
    }
    void Paint(const Aperture& area, Yuv colour) {
        for (int row = area.y; row < area.y + area.height; ++row) {
            for (int column = area.x; column < area.x + area.width; ++column) {
                Luma(column, row) = colour.y;
                Chroma(column, row)[0] = colour.u;
                Chroma(column, row)[1] = colour.v;
            }
        }
    }
    Nv12Source Source(bool bt709) const { return {buffer.data(), layout, aperture, bt709}; }
};

Frame RandomFrame(const Aperture& a, std::size_t spareColumns, std::mt19937& random) {
    Frame frame(a, spareColumns);
    for (auto& b : frame.buffer)
        b = static_cast<std::uint8_t>(random());
    return frame;
}

std::vector<std::uint8_t> Scaled(ConvertKernel kernel, const Frame& frame, bool bt709, int width,
                                 int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                                  0x5A);
    EXPECT_TRUE(ConvertNv12ToBgraScaledWith(kernel, frame.Source(bt709), width, height, out.data()));
    return out;
}

std::vector<std::uint8_t> Plain(const Frame& frame, bool bt709) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frame.aperture.width) * frame.aperture.height * 4);
    ConvertNv12ToBgra(frame.Source(bt709), out.data());
    return out;
}

// The filter worked out independently in floating point: destination sample d of an axis
// averages the source over [d * s, (d + 1) * s) shifted half a source sample either way (no shift
// where the axis keeps its size), the picture mirrored about its edge samples beyond the aperture.
struct ModelTaps {
    int first = 0;
    std::vector<double> weights;
};

double Covered(int i, double begin, double end) {
    return std::max(0.0, std::min(end, i + 1.0) - std::max(begin, static_cast<double>(i)));
}

int Reflected(int i, int size) {
    return i < 0 ? -i : (i >= size ? 2 * size - 2 - i : i);
}

std::vector<ModelTaps> ModelAxis(int size, int scaled) {
    const double s = static_cast<double>(size) / scaled, shift = scaled < size ? 0.5 : 0.0;
    std::vector<ModelTaps> axis(static_cast<std::size_t>(scaled));
    for (int d = 0; d < scaled; ++d) {
        std::vector<double> weights(static_cast<std::size_t>(size));
        const int first = static_cast<int>(std::floor(d * s - shift));
        const int last = static_cast<int>(std::ceil((d + 1) * s + shift)) - 1;
        for (int i = first; i <= last; ++i) {
            weights[static_cast<std::size_t>(Reflected(i, size))] +=
                (Covered(i, d * s - shift, (d + 1) * s - shift) +
                 Covered(i, d * s + shift, (d + 1) * s + shift)) /
                (2 * s);
        }
        // Samples past the aperture were added to the ones they mirror, inside [0, size).
        const int from = std::max(first, 0), to = std::min(last, size - 1);
        axis[static_cast<std::size_t>(d)] = {
            from, std::vector<double>(weights.begin() + from, weights.begin() + to + 1)};
    }
    return axis;
}

std::uint8_t ModelChannel(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(value), 0.0, 255.0));
}

// Luma and chroma (each chroma pair spread over its two columns and rows, as the plain conversion
// does) averaged by the model, then the integer matrices in floating point.
std::vector<std::uint8_t> ModelPicture(Frame& frame, bool bt709, int width, int height) {
    const Aperture& a = frame.aperture;
    const auto columns = ModelAxis(a.width, width), rows = ModelAxis(a.height, height);
    const Nv12Matrix& m = bt709 ? kBt709 : kBt601;
    std::vector<std::uint8_t> out;
    for (const ModelTaps& row : rows) {
        std::vector<double> y(static_cast<std::size_t>(a.width)), u(y.size()), v(y.size());
        for (std::size_t r = 0; r < row.weights.size(); ++r) {
            const int sourceRow = a.y + row.first + static_cast<int>(r);
            for (int i = 0; i < a.width; ++i) {
                y[static_cast<std::size_t>(i)] += row.weights[r] * frame.Luma(a.x + i, sourceRow);
                u[static_cast<std::size_t>(i)] += row.weights[r] * frame.Chroma(a.x + i, sourceRow)[0];
                v[static_cast<std::size_t>(i)] += row.weights[r] * frame.Chroma(a.x + i, sourceRow)[1];
            }
        }
        for (const ModelTaps& column : columns) {
            double ym = 0, um = 0, vm = 0;
            for (std::size_t t = 0; t < column.weights.size(); ++t) {
                const std::size_t i = static_cast<std::size_t>(column.first) + t;
                ym += column.weights[t] * y[i];
                um += column.weights[t] * u[i];
                vm += column.weights[t] * v[i];
            }
            out.push_back(ModelChannel((298 * ym + m.bu * um + m.cb) / 256));
            out.push_back(ModelChannel((298 * ym + m.gu * um + m.gv * vm + m.cg) / 256));
            out.push_back(ModelChannel((298 * ym + m.rv * vm + m.cr) / 256));
            out.push_back(255);
        }
    }
    return out;
}

// The first byte where two pictures differ by more than tolerance, or -1.
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance) {
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i] - b[i]) > tolerance)
            return static_cast<long>(i);
    }
    return -1;
}

std::string Describe(const std::vector<std::uint8_t>& picture, long at) {
    if (at < 0 || static_cast<std::size_t>(at) >= picture.size())
        return "";
    return "pixel " + std::to_string(at / 4) + " channel " + std::to_string(at % 4) + " is " +
           std::to_string(picture[static_cast<std::size_t>(at)]);
}

// Factors 1.5 to 3.999, odd sizes, odd offsets, one-pixel destinations and an axis that keeps its
// size, against the model within 1 (the kernels round the weights to 1 / 16384 and the averages to
// 1 / 64 of a level, where the model's value may lie just beside a rounding edge); every vector
// kernel gives the scalar kernel's bytes.
TEST(Nv12Scale, FollowsTheAreaModel) {
    const struct {
        const char* name;
        Aperture aperture;
        int width, height;
    } cases[] = {
        {"factor 1.5", {0, 0, 48, 30}, 32, 20},
        {"factor 2", {0, 0, 64, 36}, 32, 18},
        {"factor 2.7", {0, 0, 81, 54}, 30, 20},
        {"factor 3.999 across", {0, 0, 3999, 8}, 1000, 2},
        {"factor 3.999 down", {0, 0, 8, 3999}, 2, 1000},
        {"1919 x 1079 to 1000 x 562", {0, 0, 1919, 1079}, 1000, 562},
        {"33 x 17 to 10 x 7 at odd offsets", {3, 1, 33, 17}, 10, 7},
        {"one pixel wide", {1, 2, 33, 17}, 1, 7},
        {"one pixel high", {2, 3, 33, 17}, 10, 1},
        {"one pixel", {5, 5, 33, 17}, 1, 1},
        {"only the width shrinks", {1, 0, 40, 12}, 17, 12},
        {"only the height shrinks", {0, 1, 40, 30}, 40, 11},
        {"a factor of 40 across", {0, 0, 200, 6}, 5, 3},
    };
    std::mt19937 random(562);
    for (const auto& c : cases) {
        Frame frame = RandomFrame(c.aperture, 0, random);
        for (const bool bt709 : {false, true}) {
            const std::string what = std::string(c.name) + (bt709 ? ", BT.709" : ", BT.601");
            const auto scalar = Scaled(ConvertKernel::Scalar, frame, bt709, c.width, c.height);
            const auto model = ModelPicture(frame, bt709, c.width, c.height);
            const long off = FirstDifference(scalar, model, 1);
            EXPECT_EQ(off, -1) << what << ": " << Describe(scalar, off) << ", the model's "
                               << Describe(model, off);
            for (const auto kernel : kVectorKernels) {
                const long apart =
                    FirstDifference(Scaled(kernel, frame, bt709, c.width, c.height), scalar, 0);
                EXPECT_EQ(apart, -1) << what << ", " << ConvertKernelName(kernel) << " at byte " << apart;
            }
        }
    }
}

TEST(Nv12Scale, AtTheApertureSizeItIsThePlainConversion) {
    const Aperture apertures[] = {{0, 0, 64, 36}, {1, 1, 33, 17}, {3, 2, 1, 1}, {0, 0, 1919, 5}};
    std::mt19937 random(1);
    for (const auto& a : apertures) {
        const Frame frame = RandomFrame(a, 3, random);
        for (const bool bt709 : {false, true}) {
            const auto plain = Plain(frame, bt709);
            std::vector<std::uint8_t> best(plain.size());
            EXPECT_TRUE(ConvertNv12ToBgraScaled(frame.Source(bt709), a.width, a.height, best.data()));
            EXPECT_EQ(best, plain) << a.width << " x " << a.height;
            for (const auto kernel : kKernels) {
                EXPECT_EQ(Scaled(kernel, frame, bt709, a.width, a.height), plain)
                    << a.width << " x " << a.height << ", " << ConvertKernelName(kernel);
            }
        }
    }
}

// One-pixel lines of black and white luma (16 / 235) with neutral chroma over the whole frame,
// changing from column to column, or from row to row.
Frame LineFrame(const Aperture& a, bool changingByRow) {
    Frame frame(a, 0);
    const int rows = static_cast<int>(frame.layout.height), columns = static_cast<int>(frame.layout.stride);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const bool white = ((changingByRow ? row : column) & 1) != 0;
            frame.Paint({column, row, 1, 1}, {static_cast<std::uint8_t>(white ? 235 : 16), 128, 128});
        }
    }
    return frame;
}

// The first byte of picture further than 3 from the mean of the plain conversion's first pixel and
// the next line's, or -1.
long FirstNotGrey(const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& plain,
                  std::size_t nextLine) {
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const double grey = (plain[i % 4] + plain[nextLine + i % 4]) / 2.0;
        if (i % 4 != 3 && std::abs(picture[i] - grey) > 3.0)
            return static_cast<long>(i);
    }
    return -1;
}

// Line patterns come out flat grey at any factor, in every pixel, edges included. The lines change
// along the axis given, at aperture offsets of both parities; the other axis shrinks by 2.4.
TEST(Nv12Scale, LinePatternsComeOutFlatGrey) {
    const struct {
        int size, scaled;
    } factors[] = {{31, 30}, {40, 32},  {45, 30},  {60, 30},  {81, 30},
                   {90, 30}, {105, 30}, {119, 30}, {120, 30}, {3999, 1000}};
    for (const bool byRow : {false, true}) {
        for (const auto& f : factors) {
            for (const int offset : {0, 1}) {
                const Aperture a =
                    byRow ? Aperture{offset, offset, 24, f.size} : Aperture{offset, offset, f.size, 24};
                const Frame frame = LineFrame(a, byRow);
                const auto plain = Plain(frame, true);
                const std::size_t nextLine = byRow ? static_cast<std::size_t>(a.width) * 4 : 4;
                for (const auto kernel : kKernels) {
                    const auto out =
                        Scaled(kernel, frame, true, byRow ? 10 : f.scaled, byRow ? f.scaled : 10);
                    const long off = FirstNotGrey(out, plain, nextLine);
                    EXPECT_EQ(off, -1)
                        << (byRow ? "rows " : "columns ") << f.size << " to " << f.scaled << " at offset "
                        << offset << ", " << ConvertKernelName(kernel) << ": " << Describe(out, off);
                }
            }
        }
    }
}

// A flat colour comes out as the plain conversion's pixel of it, exactly, in both matrices, out of
// gamut too, and a different colour in the luma and chroma around the aperture never leaks in.
TEST(Nv12Scale, FlatColourStaysThatColour) {
    const Yuv colours[] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {145, 54, 34},
                           {41, 240, 110}, {255, 0, 255},   {0, 255, 0}};
    const Yuv surround{200, 20, 230};
    const Aperture a{3, 1, 33, 21};
    const struct { int width, height; } sizes[] = {{20, 9}, {1, 1}, {33, 5}, {7, 21}, {32, 20}};
    for (const auto& colour : colours) {
        Frame frame(a, 4);
        frame.Paint({0, 0, static_cast<int>(frame.layout.stride), static_cast<int>(frame.layout.height)},
                    surround);
        frame.Paint(a, colour);
        for (const bool bt709 : {false, true}) {
            const auto plain = Plain(frame, bt709);
            for (const auto& size : sizes) {
                for (const auto kernel : kKernels) {
                    const auto out = Scaled(kernel, frame, bt709, size.width, size.height);
                    for (std::size_t i = 0; i < out.size(); ++i) {
                        ASSERT_EQ(out[i], plain[i % 4])
                            << "YUV " << int{colour.y} << " " << int{colour.u} << " " << int{colour.v}
                            << (bt709 ? ", BT.709, " : ", BT.601, ") << size.width << " x " << size.height
                            << ", " << ConvertKernelName(kernel) << ": "
                            << Describe(out, static_cast<long>(i));
                    }
                }
            }
        }
    }
}

// The frame's matrix decides the colour: a coloured frame scaled in each matrix gives that
// matrix's plain colour, and the two differ.
TEST(Nv12Scale, UsesTheFramesMatrix) {
    Frame frame({0, 0, 16, 16}, 0);
    frame.Paint(frame.aperture, {81, 90, 240});
    std::vector<std::uint8_t> bt601(5 * 5 * 4), bt709(bt601.size());
    ASSERT_TRUE(ConvertNv12ToBgraScaled(frame.Source(false), 5, 5, bt601.data()));
    ASSERT_TRUE(ConvertNv12ToBgraScaled(frame.Source(true), 5, 5, bt709.data()));
    EXPECT_TRUE(std::equal(bt601.begin(), bt601.begin() + 4, Plain(frame, false).begin()));
    EXPECT_TRUE(std::equal(bt709.begin(), bt709.begin() + 4, Plain(frame, true).begin()));
    EXPECT_FALSE(std::equal(bt601.begin(), bt601.begin() + 4, bt709.begin()));
}

// Random frames, apertures and destination sizes, from factors just above 1 to far beyond 4 (where
// a pixel's columns take several vector groups): every vector kernel writes exactly the scalar
// kernel's bytes and nothing outside the picture.
TEST(Nv12Scale, VectorKernelsEqualTheScalarOne) {
    constexpr std::size_t kGuard = 64;
    constexpr std::uint8_t kGuardByte = 0xA5;
    std::mt19937 random(20261209);
    for (int round = 0; round < 300; ++round) {
        const Aperture a{static_cast<int>(random() % 5), static_cast<int>(random() % 5),
                         1 + static_cast<int>(random() % 200), 1 + static_cast<int>(random() % 40)};
        const int width = 1 + static_cast<int>(random() % static_cast<unsigned>(a.width));
        const int height = 1 + static_cast<int>(random() % static_cast<unsigned>(a.height));
        const Frame frame = RandomFrame(a, random() % 3, random);
        const bool bt709 = (round & 1) != 0;
        const auto scalar = Scaled(ConvertKernel::Scalar, frame, bt709, width, height);
        for (const auto kernel : kVectorKernels) {
            std::vector<std::uint8_t> guarded(kGuard + scalar.size() + kGuard, kGuardByte);
            ASSERT_TRUE(ConvertNv12ToBgraScaledWith(kernel, frame.Source(bt709), width, height,
                                                    guarded.data() + kGuard));
            const std::string what = std::to_string(a.width) + " x " + std::to_string(a.height) + " at " +
                                     std::to_string(a.x) + ", " + std::to_string(a.y) + " to " +
                                     std::to_string(width) + " x " + std::to_string(height) + ", " +
                                     ConvertKernelName(kernel);
            ASSERT_TRUE(std::equal(scalar.begin(), scalar.end(), guarded.begin() + kGuard)) << what;
            ASSERT_TRUE(std::all_of(guarded.begin(), guarded.begin() + kGuard,
                                    [](std::uint8_t b) { return b == kGuardByte; }))
                << what << ": written before the picture";
            ASSERT_TRUE(std::all_of(guarded.end() - kGuard, guarded.end(),
                                    [](std::uint8_t b) { return b == kGuardByte; }))
                << what << ": written after the picture";
        }
    }
}

// A scaler kept from frame to frame gives what a fresh conversion gives, through changes of
// content, destination size, aperture size and offset (its chroma parity too) and kernel.
TEST(Nv12Scale, ScalerFollowsEveryChange) {
    const struct {
        const char* name;
        Aperture aperture;
        int width, height;
        ConvertKernel kernel;
    } frames[] = {
        {"first frame", {0, 0, 64, 36}, 30, 20, ConvertKernel::Avx2},
        {"next frame, same sizes", {0, 0, 64, 36}, 30, 20, ConvertKernel::Avx2},
        {"narrower destination", {0, 0, 64, 36}, 29, 20, ConvertKernel::Avx2},
        {"shorter destination", {0, 0, 64, 36}, 29, 19, ConvertKernel::Avx2},
        {"aperture one column on", {1, 0, 64, 36}, 29, 19, ConvertKernel::Avx2},
        {"aperture one row down", {1, 1, 64, 36}, 29, 19, ConvertKernel::Avx2},
        {"wider aperture", {1, 1, 70, 36}, 29, 19, ConvertKernel::Avx2},
        {"taller aperture", {1, 1, 70, 40}, 29, 19, ConvertKernel::Avx2},
        {"aperture size", {1, 1, 70, 40}, 70, 40, ConvertKernel::Avx2},
        {"scalar kernel", {1, 1, 70, 40}, 29, 19, ConvertKernel::Scalar},
        {"sse2 kernel", {1, 1, 70, 40}, 29, 19, ConvertKernel::Sse2},
    };
    std::mt19937 random(25);
    Nv12Scaler scaler;
    for (const auto& f : frames) {
        const Frame frame = RandomFrame(f.aperture, 2, random);
        std::vector<std::uint8_t> kept(static_cast<std::size_t>(f.width) * f.height * 4);
        ASSERT_TRUE(scaler.Convert(f.kernel, frame.Source(true), f.width, f.height, kept.data())) << f.name;
        EXPECT_EQ(kept, Scaled(f.kernel, frame, true, f.width, f.height)) << f.name;
    }
}

// Sizes that are not positive, a destination larger than the aperture, null pointers and
// apertures outside the layout are refused before anything is written.
TEST(Nv12Scale, BadArgumentsWriteNothing) {
    std::mt19937 random(3);
    const Frame frame = RandomFrame({2, 2, 40, 20}, 0, random);
    const Nv12Source good = frame.Source(true);
    const auto with = [&](Aperture a) {
        Nv12Source s = good;
        s.aperture = a;
        return s;
    };
    const auto withData = [&](const std::uint8_t* data) {
        Nv12Source s = good;
        s.data = data;
        return s;
    };
    // A layout that claims more than the buffer holds: only a refusal before any read passes
    // under AddressSanitizer.
    const auto claiming = [&](Aperture a) {
        Nv12Source s = with(a);
        s.layout = {std::size_t{1} << 22, std::size_t{1} << 22, std::size_t{1} << 44};
        return s;
    };
    const struct {
        const char* name;
        Nv12Source source;
        int width, height;
        bool noDestination;
    } cases[] = {
        {"no width", good, 0, 10, false},
        {"no height", good, 10, 0, false},
        {"negative width", good, -4, 10, false},
        {"negative height", good, 10, -1, false},
        {"wider than the aperture", good, 41, 10, false},
        {"taller than the aperture", good, 20, 21, false},
        {"larger both ways", good, 80, 40, false},
        {"no source data", withData(nullptr), 10, 10, false},
        {"no destination", good, 10, 10, true},
        {"empty aperture", with({2, 2, 0, 20}), 1, 1, false},
        {"negative aperture offset", with({-2, 2, 40, 20}), 10, 10, false},
        {"aperture past the stride", with({4, 2, 40, 20}), 10, 10, false},
        {"aperture below the layout", with({2, 4, 40, 20}), 10, 10, false},
        {"aperture wider than 2^20", claiming({0, 0, (1 << 20) + 2, 20}), 10, 10, false},
        {"aperture taller than 2^20", claiming({0, 0, 40, (1 << 20) + 1}), 10, 10, false},
        {"aperture more than 2^20 in", claiming({(1 << 20) + 2, 0, 40, 20}), 10, 10, false},
        {"aperture more than 2^20 down", claiming({0, (1 << 20) + 2, 40, 20}), 10, 10, false},
    };
    for (const auto& c : cases) {
        for (const auto kernel : kKernels) {
            std::vector<std::uint8_t> out(40 * 20 * 4 * 4, 0x77);
            EXPECT_FALSE(ConvertNv12ToBgraScaledWith(kernel, c.source, c.width, c.height,
                                                     c.noDestination ? nullptr : out.data()))
                << c.name << ", " << ConvertKernelName(kernel);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x77; }))
                << c.name << ", " << ConvertKernelName(kernel) << ": wrote into the destination";
        }
        std::vector<std::uint8_t> out(16, 0x77);
        EXPECT_FALSE(
            ConvertNv12ToBgraScaled(c.source, c.width, c.height, c.noDestination ? nullptr : out.data()))
            << c.name;
    }
}

} // namespace
