// Windows benchmark of what the scene loads at start, on a real Direct3D 9 device: the project's
// device layer (gfx/texture.h, gfx/mesh.h) side by side with Wine's D3DX (d3dx9_43.dll, loaded by
// name) making the same textures and meshes from the same bytes with the same arguments.
//
// Each round loads the whole set with our layer, releases it, then loads it with D3DX and releases
// that. Every item is timed twice: wall time (QueryPerformanceCounter) and the CPU time of the
// whole process (GetProcessTimes, user + kernel), since wined3d may do part of the work, uploads
// in particular, on threads of its own. The table gives the mean over the rounds per item, then
// the totals per round and the best of them. Wine's D3DX has no tangent computation (its
// D3DXComputeTangent is a stub that aborts), so that step is timed on our side only, marked n/a,
// and the totals are given with and without it.
//
// Usage: texture_wine_bench.exe [rounds]   (default 3). Exit code 0 when every load succeeded.
// A measuring tool: it links d3d9 and loads D3DX, which the product never does.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bench_inputs.h"
#include "gfx/mesh.h"
#include "gfx/tangents.h"
#include "gfx/texture.h"
#include "tests/d3dx_peer.h"
#include "tests/peer_device.h"

namespace {

struct Times {
    double wallMs = 0;
    double cpuMs = 0;
    Times& operator+=(const Times& other) {
        wallMs += other.wallMs;
        cpuMs += other.cpuMs;
        return *this;
    }
};

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns units
}

double WallMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

// Times one call of `work`, which returns false on failure.
template <typename Work>
bool Measure(Work work, Times* times) {
    const double wall = WallMs(), cpu = ProcessCpuMs();
    const bool ok = work();
    times->wallMs = WallMs() - wall;
    times->cpuMs = ProcessCpuMs() - cpu;
    return ok;
}

D3DPOOL PoolFor(gfx::BenchPool pool) {
    switch (pool) {
        case gfx::BenchPool::Default:
            return D3DPOOL_DEFAULT;
        case gfx::BenchPool::SystemMemory:
            return D3DPOOL_SYSTEMMEM;
        case gfx::BenchPool::Managed:
            break;
    }
    return D3DPOOL_MANAGED;
}

D3DFORMAT FormatFor(gfx::PixelFormat format) {
    switch (format) {
        case gfx::PixelFormat::Bc1:
            return D3DFMT_DXT1;
        case gfx::PixelFormat::Bc3:
            return D3DFMT_DXT5;
        default:
            return D3DFMT_A8R8G8B8;
    }
}

DWORD FilterFor(gfx::ResampleFilter filter) {
    switch (filter) {
        case gfx::ResampleFilter::Point:
            return kFilterPoint;
        case gfx::ResampleFilter::Triangle:
            return kFilterTriangle;
        case gfx::ResampleFilter::Default:
            break;
    }
    return kTextureDefault;
}

// The call the scene makes for `texture`, in the arguments both loaders take.
TextureOptions OptionsFor(const gfx::BenchTexture& texture) {
    const gfx::TextureRequest& r = texture.request;
    TextureOptions options;
    options.width = r.width == gfx::kKeepImageSize ? kTextureDefault : r.width;
    options.height = r.height == gfx::kKeepImageSize ? kTextureDefault : r.height;
    options.mipLevels = r.mipLevels == gfx::kFullMipChain ? kTextureDefault : r.mipLevels;
    options.usage = 0;
    options.format = FormatFor(r.format);
    options.pool = PoolFor(texture.pool);
    options.filter = FilterFor(r.imageFilter);
    options.mipFilter = FilterFor(r.mipFilter);
    return options;
}

const D3DVERTEXELEMENT9 kTangentDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END()};

// Everything one round made, released together at the end of the round.
class Holder {
  public:
    ~Holder() { Clear(); }
    void Keep(IUnknown* object) { objects_.push_back(object); }
    void Keep(std::unique_ptr<Mesh> mesh) { meshes_.push_back(std::move(mesh)); }
    void Clear() {
        for (IUnknown* object : objects_)
            object->Release();
        objects_.clear();
        meshes_.clear();
    }

  private:
    std::vector<IUnknown*> objects_;
    std::vector<std::unique_ptr<Mesh>> meshes_;
};

// One way of making the set's textures and meshes on a device. The mesh steps are separate so
// each can be timed: LoadMesh makes the round's current mesh, CloneForTangents clones the current
// mesh to the 44-byte layout, ComputeTangents works on that clone.
class Loader {
  public:
    virtual ~Loader() = default;
    virtual HRESULT Texture(const gfx::BenchTexture& texture, Holder* holder) = 0;
    virtual HRESULT LoadMesh(const gfx::BenchMesh& mesh, Holder* holder) = 0;
    virtual HRESULT CloneForTangents(const gfx::BenchMesh& mesh, Holder* holder) = 0;
    virtual HRESULT ComputeTangents() = 0;
    // False when this loader cannot compute tangents (the step is then not timed).
    virtual bool HasTangents() const = 0;
};

class OurLoader : public Loader {
  public:
    explicit OurLoader(IDirect3DDevice9* device) : device_(device) {}

    HRESULT Texture(const gfx::BenchTexture& texture, Holder* holder) override {
        IDirect3DTexture9* made = nullptr;
        const HRESULT hr = CreateTextureFromMemory(device_, texture.file.data(),
                                                   texture.file.size(), OptionsFor(texture), &made);
        if (SUCCEEDED(hr))
            holder->Keep(made);
        return hr;
    }

    HRESULT LoadMesh(const gfx::BenchMesh& mesh, Holder* holder) override {
        std::unique_ptr<Mesh> loaded;
        const HRESULT hr = LoadMeshFromMemory(device_, mesh.file.data(), mesh.file.size(),
                                              PoolFor(mesh.loadPool), &loaded);
        current_ = loaded.get();
        if (loaded)
            holder->Keep(std::move(loaded));
        return hr;
    }

    HRESULT CloneForTangents(const gfx::BenchMesh& mesh, Holder* holder) override {
        std::unique_ptr<Mesh> clone;
        const HRESULT hr = current_->Clone(kTangentDeclaration, PoolFor(mesh.clonePool), &clone);
        clone_ = clone.get();
        if (clone)
            holder->Keep(std::move(clone));
        return hr;
    }

    HRESULT ComputeTangents() override { return clone_->ComputeTangents(0, 0, true); }
    bool HasTangents() const override { return true; }

  private:
    IDirect3DDevice9* device_;
    Mesh* current_ = nullptr;  // owned by the round's holder
    Mesh* clone_ = nullptr;
};

// Wine's D3DX. Its D3DXComputeTangent (and the tangent frame functions behind it) are stubs that
// abort the process when called, so the tangent step is not available on this side.
class D3dxLoader : public Loader {
  public:
    D3dxLoader(IDirect3DDevice9* device, const D3dxPeer& peer)
        : device_(device),
          createTexture_(peer.Get<decltype(&D3DXCreateTextureFromFileInMemoryEx)>(
              "D3DXCreateTextureFromFileInMemoryEx")),
          loadMesh_(peer.Get<decltype(&D3DXLoadMeshFromXInMemory)>("D3DXLoadMeshFromXInMemory")) {}

    bool ok() const { return createTexture_ && loadMesh_; }

    HRESULT Texture(const gfx::BenchTexture& texture, Holder* holder) override {
        const TextureOptions o = OptionsFor(texture);
        IDirect3DTexture9* made = nullptr;
        const HRESULT hr =
            createTexture_(device_, texture.file.data(), static_cast<UINT>(texture.file.size()),
                           o.width, o.height, o.mipLevels, o.usage, o.format, o.pool, o.filter,
                           o.mipFilter, 0, nullptr, nullptr, &made);
        if (SUCCEEDED(hr))
            holder->Keep(made);
        return hr;
    }

    HRESULT LoadMesh(const gfx::BenchMesh& mesh, Holder* holder) override {
        const DWORD flags =
            mesh.loadPool == gfx::BenchPool::SystemMemory ? D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED;
        current_ = nullptr;
        const HRESULT hr = loadMesh_(mesh.file.data(), static_cast<DWORD>(mesh.file.size()), flags,
                                     device_, nullptr, nullptr, nullptr, nullptr, &current_);
        if (SUCCEEDED(hr))
            holder->Keep(current_);
        return hr;
    }

    HRESULT CloneForTangents(const gfx::BenchMesh& mesh, Holder* holder) override {
        const DWORD flags =
            mesh.clonePool == gfx::BenchPool::SystemMemory ? D3DXMESH_SYSTEMMEM : D3DXMESH_MANAGED;
        ID3DXMesh* clone = nullptr;
        const HRESULT hr = current_->CloneMesh(flags, kTangentDeclaration, device_, &clone);
        if (SUCCEEDED(hr))
            holder->Keep(clone);
        return hr;
    }

    HRESULT ComputeTangents() override { return E_NOTIMPL; }
    bool HasTangents() const override { return false; }

  private:
    IDirect3DDevice9* device_;
    decltype(&D3DXCreateTextureFromFileInMemoryEx) createTexture_;
    decltype(&D3DXLoadMeshFromXInMemory) loadMesh_;
    ID3DXMesh* current_ = nullptr;  // owned by the round's holder
};

// Our pure pipeline alone, without the device: how much of our time is decoding and converting
// and how much is filling the device's textures and buffers.
class PipelineLoader : public Loader {
  public:
    HRESULT Texture(const gfx::BenchTexture& texture, Holder*) override {
        gfx::Image image;
        return gfx::LoadTextureImage(texture.file.data(), texture.file.size(), texture.request,
                                     image) == gfx::ImageStatus::Ok
                   ? S_OK
                   : E_FAIL;
    }
    HRESULT LoadMesh(const gfx::BenchMesh& mesh, Holder*) override {
        return ReadXFile(mesh.file.data(), mesh.file.size(), mesh_) == XFileStatus::Ok ? S_OK
                                                                                       : E_FAIL;
    }
    HRESULT CloneForTangents(const gfx::BenchMesh&, Holder*) override { return S_OK; }
    HRESULT ComputeTangents() override {
        return ::ComputeTangents(mesh_, true).empty() ? E_FAIL : S_OK;
    }
    bool HasTangents() const override { return true; }

  private:
    XMesh mesh_;
};

// One line of the table: the sum over the rounds per loader.
struct Row {
    explicit Row(std::string rowName) : name(std::move(rowName)) {}
    std::string name;
    Times ours, theirs, pipeline;
    bool theirsMissing = false;  // D3DX cannot do this step
};

// The rows in the order LoadRound fills them: the texture items, then each mesh's steps.
std::vector<Row> MakeRows(const gfx::BenchSet& set) {
    std::vector<Row> rows;
    for (const gfx::BenchTextureItem& item : set.textures)
        rows.emplace_back(item.name);
    for (const gfx::BenchMesh& mesh : set.meshes) {
        rows.emplace_back(mesh.name + ": load");
        if (mesh.cloneWithTangents) {
            rows.emplace_back(mesh.name + ": clone to 44-byte layout");
            rows.emplace_back(mesh.name + ": tangents (wrap)");
            rows.back().theirsMissing = true;
        }
    }
    return rows;
}

// Loads the whole set once with `loader`, adding each step's times to its row (`theirs` when
// `column`), and returns the round's total. A failure is printed and clears *ok.
Times LoadRound(Loader& loader, const gfx::BenchSet& set, Times Row::*column,
                std::vector<Row>* rows, bool* ok) {
    const bool isD3dx = column == &Row::theirs;
    Holder holder;
    Times total;
    size_t row = 0;
    // Times `step` (returning an HRESULT) into the next row.
    auto timed = [&](auto step) {
        Row& line = (*rows)[row++];
        Times t;
        HRESULT hr = S_OK;
        Measure(
            [&] {
                hr = step();
                return SUCCEEDED(hr);
            },
            &t);
        if (FAILED(hr)) {
            std::printf("%s: %s failed, hr 0x%08lx\n", isD3dx ? "D3DX" : "ours", line.name.c_str(),
                        static_cast<unsigned long>(hr));
            *ok = false;
        }
        line.*column += t;
        total += t;
        return SUCCEEDED(hr);
    };
    for (const gfx::BenchTextureItem& item : set.textures) {
        timed([&] {
            for (const gfx::BenchTexture& texture : item.textures) {
                const HRESULT hr = loader.Texture(texture, &holder);
                if (FAILED(hr))
                    return hr;
            }
            return S_OK;
        });
    }
    for (const gfx::BenchMesh& mesh : set.meshes) {
        const bool loaded = timed([&] { return loader.LoadMesh(mesh, &holder); });
        if (!mesh.cloneWithTangents)
            continue;
        const bool cloned = loaded && timed([&] { return loader.CloneForTangents(mesh, &holder); });
        if (!loaded)
            ++row;
        if (cloned && loader.HasTangents())
            timed([&] { return loader.ComputeTangents(); });
        else
            ++row;
    }
    return total;
}

double Ratio(double ours, double theirs) {
    return theirs > 0 ? ours / theirs : 0;
}

void PrintLine(const char* name, const Times& ours, const Times& theirs, const Times& pipeline) {
    std::printf("%-46s %9.1f %9.1f %6.2f | %9.1f %9.1f %6.2f | %9.1f\n", name, ours.wallMs,
                theirs.wallMs, Ratio(ours.wallMs, theirs.wallMs), ours.cpuMs, theirs.cpuMs,
                Ratio(ours.cpuMs, theirs.cpuMs), pipeline.cpuMs);
}

Times Scaled(const Times& t, double factor) {
    return {t.wallMs * factor, t.cpuMs * factor};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("making the inputs...\n");
    std::fflush(stdout);
    const gfx::BenchSet set = gfx::MakeBenchSet();

    PeerDevice device;
    if (!device.ok()) {
        std::printf("no Direct3D 9 device: hr 0x%08lx\n",
                    static_cast<unsigned long>(device.result()));
        return 2;
    }
    D3dxPeer peer;
    D3dxLoader theirs(device.device(), peer);
    if (!peer.loaded() || !theirs.ok()) {
        std::printf("d3dx9_43.dll or one of its functions is missing\n");
        return 2;
    }
    OurLoader ours(device.device());
    PipelineLoader pipeline;

    std::vector<Row> rows = MakeRows(set);

    bool ok = true;
    std::vector<Times> ourTotals, theirTotals, pipelineTotals;
    for (int round = 0; round < rounds; ++round) {
        ourTotals.push_back(LoadRound(ours, set, &Row::ours, &rows, &ok));
        theirTotals.push_back(LoadRound(theirs, set, &Row::theirs, &rows, &ok));
        pipelineTotals.push_back(LoadRound(pipeline, set, &Row::pipeline, &rows, &ok));
        std::printf("round %d: ours %.1f ms wall, %.1f ms CPU; D3DX %.1f ms wall, %.1f ms CPU\n",
                    round + 1, ourTotals.back().wallMs, ourTotals.back().cpuMs,
                    theirTotals.back().wallMs, theirTotals.back().cpuMs);
        std::fflush(stdout);
    }

    const double mean = 1.0 / rounds;
    std::printf(
        "\nmean of %d rounds, milliseconds; ratio = ours / D3DX; pipeline = our decoding "
        "and conversion alone, without the device\n",
        rounds);
    std::printf("%-46s %9s %9s %6s | %9s %9s %6s | %9s\n", "item", "ours wall", "D3DX wall",
                "ratio", "ours CPU", "D3DX CPU", "ratio", "pipeline");
    Times ourSum, theirSum, pipelineSum, ourMissing;
    for (const Row& row : rows) {
        if (row.theirsMissing) {
            std::printf("%-46s %9.1f %9s %6s | %9.1f %9s %6s | %9.1f\n", row.name.c_str(),
                        row.ours.wallMs * mean, "n/a", "", row.ours.cpuMs * mean, "n/a", "",
                        row.pipeline.cpuMs * mean);
            ourMissing += row.ours;
        } else {
            PrintLine(row.name.c_str(), Scaled(row.ours, mean), Scaled(row.theirs, mean),
                      Scaled(row.pipeline, mean));
        }
        ourSum += row.ours;
        theirSum += row.theirs;
        pipelineSum += row.pipeline;
    }
    PrintLine("whole set (mean)", Scaled(ourSum, mean), Scaled(theirSum, mean),
              Scaled(pipelineSum, mean));
    const Times comparable{ourSum.wallMs - ourMissing.wallMs, ourSum.cpuMs - ourMissing.cpuMs};
    PrintLine("whole set without the n/a steps (mean)", Scaled(comparable, mean),
              Scaled(theirSum, mean), Scaled(pipelineSum, mean));
    auto best = [](const std::vector<Times>& totals) {
        Times b = totals.front();
        for (const Times& t : totals) {
            b.wallMs = std::min(b.wallMs, t.wallMs);
            b.cpuMs = std::min(b.cpuMs, t.cpuMs);
        }
        return b;
    };
    PrintLine("whole set (best of rounds)", best(ourTotals), best(theirTotals),
              best(pipelineTotals));
    return ok ? 0 : 1;
}
