/* Test support: a "d3d9.dll" of the kind an attacker plants beside a downloaded copy of the
 * program. Loading it leaves a mark file in the temporary folder, so a test can tell whether the
 * program picked it up instead of the system's Direct3D runtime. Built into a folder of its own,
 * never beside the tests. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH + 32];
        DWORD length = GetTempPathW(MAX_PATH, path);
        if (length > 0 && length < MAX_PATH) {
            lstrcatW(path, L"quorvane-planted-d3d9-loaded");
            HANDLE mark = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            if (mark != INVALID_HANDLE_VALUE)
                CloseHandle(mark);
        }
    }
    return TRUE;
}

__declspec(dllexport) void* WINAPI Direct3DCreate9(UINT sdkVersion) {
    (void)sdkVersion;
    return NULL;
}
