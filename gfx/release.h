// Letting go of a Direct3D object (or anything with a Release method): releases it if present and
// clears the pointer, so it can be neither released twice nor used after. Header only, any thread
// that owns the pointer.
#pragma once

template <typename T>
void ReleaseAndNull(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}
