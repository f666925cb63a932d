/* Test support: a library of the kind an attacker plants beside a downloaded copy of the program,
 * built twice: as "d3d9.dll" (PLANTED_D3D9) and as "winmm.dll" (PLANTED_WINMM), each with the
 * entry points the program or its audio library would take from the real one. Loading it leaves
 * a mark file "quorvane-planted-<name>-loaded" in the temporary folder, so a test can tell whether
 * the system's library was used. Built into a folder of its own, never beside the tests. */
/* Without mmsystem.h: the winmm entry points below take no arguments they would read. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#if defined(PLANTED_D3D9)
#define PLANTED_MARK L"quorvane-planted-d3d9-loaded"
#else
#define PLANTED_MARK L"quorvane-planted-winmm-loaded"
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH + 32];
        DWORD length = GetTempPathW(MAX_PATH, path);
        if (length > 0 && length < MAX_PATH) {
            lstrcatW(path, PLANTED_MARK);
            HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            if (mark != INVALID_HANDLE_VALUE)
                CloseHandle(mark);
        }
    }
    return TRUE;
}

#if defined(PLANTED_D3D9)
__declspec(dllexport) void* WINAPI Direct3DCreate9(UINT sdkVersion) {
    (void)sdkVersion;
    return NULL;
}
#else
/* What the audio library imports from winmm.dll, every call refused (MMSYSERR_ERROR). */
#define REFUSED(name)                              \
    __declspec(dllexport) UINT WINAPI name(void) { \
        return 1;                                  \
    }
REFUSED(waveOutClose)
REFUSED(waveOutGetVolume)
REFUSED(waveOutOpen)
REFUSED(waveOutPause)
REFUSED(waveOutPrepareHeader)
REFUSED(waveOutReset)
REFUSED(waveOutRestart)
REFUSED(waveOutSetVolume)
REFUSED(waveOutUnprepareHeader)
REFUSED(waveOutWrite)
#endif
