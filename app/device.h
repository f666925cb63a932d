// The full-screen Direct3D 9 device of a saver run and the objects that go with it. One of each
// per process, created by OrbSaver::CreateDevice before the frame loop, used by every drawing
// part of the scene from the one user-interface thread, and released by OrbSaver::ReleaseDevice
// in the shutdown. All are null outside a run (and after a failed creation, until the release).
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "gfx/matrix.h"

// The Direct3D object the device was created from.
extern IDirect3D9* direct3D;
// The device every part draws through.
extern IDirect3DDevice9* device;
// The scene driver's world-transform stack; its base stays the identity. Made by the first
// successful device creation and kept for the life of the process.
extern MatrixStack* matrixStack;

// The warning shown when the card has no pixel shader 2.0 (the text ends with a blank).
constexpr const char* kOldShaderWarning =
    "Screensaver requires videocard with Pixel Shader v2.0 support and will not work on this "
    "computer ";
constexpr const char* kOldShaderCaption = "Warning";
