// The Direct3D 9 runtime, reached at run time: "d3d9.dll" is loaded from the system directory
// (never from the program's folder or the current one) and its creation entry "Direct3DCreate9"
// looked up, so a machine without it gets a clear message instead of a loader error. Loaded at
// start for the full-screen and settings modes, unloaded when the device is released. One
// thread only.
#pragma once

#include <windows.h>

#include <d3d9.h>

using Direct3DCreate9Function = IDirect3D9*(WINAPI*)(UINT sdkVersion);

// The loaded library and its creation entry; null while not loaded.
extern HMODULE direct3DLibrary;
extern Direct3DCreate9Function direct3DCreate9;

// Loads the library and finds the entry; false (and nothing kept) when either is missing.
bool LoadDirect3D();

// Unloads the library if loaded and forgets the entry.
void UnloadDirect3D();
