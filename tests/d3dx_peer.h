// Test support: Wine's own implementation of the old D3DX 9 library, loaded by name so test
// executables can cross-check the project's helper layer against it. Never used by the product.
#pragma once

#include <windows.h>

class D3dxPeer {
  public:
    D3dxPeer() : module_(LoadLibraryW(L"d3dx9_43.dll")) {}
    ~D3dxPeer() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    D3dxPeer(const D3dxPeer&) = delete;
    D3dxPeer& operator=(const D3dxPeer&) = delete;

    bool loaded() const { return module_ != nullptr; }

    // The export `name` as a function of type F, or null.
    template <typename F>
    F Get(const char* name) const {
        if (module_ == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

  private:
    HMODULE module_;
};
