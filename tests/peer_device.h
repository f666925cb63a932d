// Test support: a small Direct3D 9 device for the tests that cross-check the helper layer against
// Wine's D3DX, which wants a device to create meshes and textures on.
//
// The device is windowed, 64 x 64, on a plain hidden window, with software vertex processing and
// the FPU left in the caller's precision (D3DCREATE_FPU_PRESERVE) so that the project's float
// code in the same process computes exactly as it does elsewhere. Under Wine it runs on wined3d,
// which under the test harness draws to a private virtual display.
//
// Lifecycle: construct, check ok(), use device(); the destructor releases the device, the
// Direct3D object and the window, in that order. One per test fixture; not thread-safe.
#pragma once

#include <windows.h>

#include <d3d9.h>

class PeerDevice {
  public:
    PeerDevice() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvanePeerDevice";
        RegisterClassW(&wc);  // fails harmlessly when a previous fixture registered it
        window_ = CreateWindowW(L"QuorvanePeerDevice", L"peer", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                nullptr, nullptr, wc.hInstance, nullptr);
        if (window_ == nullptr) {
            return;
        }
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        if (d3d_ == nullptr) {
            return;
        }
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_UNKNOWN;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window_;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        result_ = d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                     &pp, &device_);
    }
    ~PeerDevice() {
        if (device_ != nullptr) {
            device_->Release();
        }
        if (d3d_ != nullptr) {
            d3d_->Release();
        }
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }
    PeerDevice(const PeerDevice&) = delete;
    PeerDevice& operator=(const PeerDevice&) = delete;

    bool ok() const { return device_ != nullptr; }
    // The CreateDevice result, for the message when ok() is false.
    HRESULT result() const { return result_; }
    IDirect3DDevice9* device() const { return device_; }

  private:
    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    HRESULT result_ = E_FAIL;
};
