// The full-screen Direct3D 9 device of a saver run and the objects that go with it, shared by
// every drawing part. One of each per process, made by the application object before the frame
// loop (the device and its Direct3D object by the device creation, the matrix stack with the
// first device), used from the one user-interface thread, and released in the shutdown. All are
// null outside a run (and after a failed creation, until the release); the matrix stack, once
// made, stays for the life of the process.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "gfx/matrix.h"

// The Direct3D object the device was created from.
extern IDirect3D9* direct3D;
// The device every part draws through.
extern IDirect3DDevice9* device;
// The world-transform stack the drawing parts push their placements on; its base stays the
// identity between draws.
extern MatrixStack* matrixStack;
