// A parser's status (base/parse_status.h) as the HRESULT the texture and mesh loaders return, one
// answer per status so that their callers can still tell a file cut short from a malformed one:
//   Ok           D3D_OK
//   Truncated    HRESULT_FROM_WIN32(ERROR_HANDLE_EOF): the file ends before what it announces
//   Invalid      D3DERR_INVALIDCALL: the file breaks its format
//   Unsupported  D3DERR_NOTAVAILABLE: a well-formed file of a kind the loader does not read
//   TooLarge     D3DERR_NOTAVAILABLE as well: more than the loader takes is a kind it does not read
// Header only; any thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "base/parse_status.h"

inline HRESULT TruncatedFileResult() {
    return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
}

inline HRESULT ParseStatusResult(ParseStatus status) {
    switch (status) {
        case ParseStatus::Ok:
            return D3D_OK;
        case ParseStatus::Truncated:
            return TruncatedFileResult();
        case ParseStatus::Unsupported:
        case ParseStatus::TooLarge:
            return D3DERR_NOTAVAILABLE;
        case ParseStatus::Invalid:
            break;
    }
    return D3DERR_INVALIDCALL;
}
