// Native benchmark of what the scene loads at start, through the pure pipeline: each picture is
// decoded, resampled, filtered down its chain and encoded (LoadTextureImage); each mesh is read
// (ReadXFile) and the planet's is laid out in 44-byte vertices and given tangents. One benchmark
// per item of the set and one for the whole set; times in milliseconds, CPU time is the figure
// to compare (the device upload is not part of it; see texture_wine_bench.cpp for that).
//
// The inputs are made once at start (gfx/bench_inputs.h), outside the timing.
// Run: build/bench-host/gfx/texture_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/bench_inputs.h"
#include "gfx/tangents.h"

namespace {

const gfx::BenchSet& Inputs() {
    static const gfx::BenchSet set = gfx::MakeBenchSet();
    return set;
}

bool LoadTextures(const gfx::BenchTextureItem& item) {
    for (const gfx::BenchTexture& texture : item.textures) {
        gfx::Image image;
        if (gfx::LoadTextureImage(texture.file.data(), texture.file.size(), texture.request,
                                  image) != gfx::ImageStatus::Ok)
            return false;
        benchmark::DoNotOptimize(image.levels.data());
    }
    return true;
}

// What the device layer does with a mesh apart from the device: read it, and for the planet lay
// it out as position/normal/texcoord/tangent records and compute the tangents.
bool LoadMesh(const gfx::BenchMesh& mesh) {
    XMesh read;
    if (ReadXFile(mesh.file.data(), mesh.file.size(), read) != XFileStatus::Ok)
        return false;
    if (mesh.cloneWithTangents) {
        const TangentVertexLayout& layout = kPositionNormalTexTangentLayout;
        std::vector<uint8_t> vertices(read.positions.size() * layout.stride, 0);
        for (size_t i = 0; i < read.positions.size(); ++i) {
            uint8_t* v = vertices.data() + i * layout.stride;
            std::memcpy(v + layout.position, &read.positions[i], sizeof(Vector3));
            std::memcpy(v + layout.normal, &read.normals[i], sizeof(Vector3));
            std::memcpy(v + layout.texcoord, &read.texcoords[i], sizeof(TexCoord));
        }
        if (!ComputeTangents(vertices.data(), read.positions.size(), layout, read.indices.data(),
                             read.indices.size(), true))
            return false;
        benchmark::DoNotOptimize(vertices.data());
    }
    benchmark::DoNotOptimize(read.indices.data());
    return true;
}

bool LoadWholeSet() {
    for (const gfx::BenchTextureItem& item : Inputs().textures)
        if (!LoadTextures(item))
            return false;
    for (const gfx::BenchMesh& mesh : Inputs().meshes)
        if (!LoadMesh(mesh))
            return false;
    return true;
}

template <typename Work>
void Run(benchmark::State& state, Work work) {
    for (auto _ : state) {
        if (!work()) {
            state.SkipWithError("load failed");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::fprintf(stderr, "making the inputs...\n");
    const gfx::BenchSet& set = Inputs();

    for (const gfx::BenchTextureItem& item : set.textures)
        benchmark::RegisterBenchmark(item.name.c_str(), [&item](benchmark::State& state) {
            Run(state, [&] { return LoadTextures(item); });
        })->Unit(benchmark::kMillisecond);
    for (const gfx::BenchMesh& mesh : set.meshes)
        benchmark::RegisterBenchmark(
            (mesh.name + (mesh.cloneWithTangents ? ": read, 44-byte layout, tangents" : ": read"))
                .c_str(),
            [&mesh](benchmark::State& state) { Run(state, [&] { return LoadMesh(mesh); }); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("whole set", [](benchmark::State& state) {
        Run(state, LoadWholeSet);
    })->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
