// The card's limits that decide the planet's and the sky's map sizes, read from a device. Call
// from the thread that owns the device.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "planet/planet_rules.h"

// The widest texture and the free texture memory; capsRead is false (and nothing else read) when
// the device will not tell its capabilities.
CardLimits ReadCardLimits(IDirect3DDevice9* device);
