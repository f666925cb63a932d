/*
 * Starts from zero limits marked unread and fills them only once the capability query succeeds, so
 * a failure returns zeros.
 */
#include "planet/card_limits.h"

CardLimits ReadCardLimits(IDirect3DDevice9* device) {
    CardLimits card = {false, 0, 0};
    D3DCAPS9 caps = {};
    if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
        card.capsRead = true;
        card.maxTextureWidth = caps.MaxTextureWidth;
        card.availableTextureMemory = device->GetAvailableTextureMem();
    }
    return card;
}
