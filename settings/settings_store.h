// The settings store: numbers kept as decimal text (REG_SZ) in the current user's registry,
// under HKEY_CURRENT_USER\Software\Tessquill Interactive\Quorvane Screensaver\<section>.
// Both programs read and write the same key in the same format. Every call opens and closes the
// key itself; nothing stays open between calls.
//
// The settings live in section "Settings"; what each number means and its default are in
// settings/settings_values.h, and ReadStoredSettings reads all five with those defaults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings_values.h"

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kSettingExitOnMouse = "ExitOnMouse";
constexpr const char* kSettingUseFsaa = "UseFSAA";
constexpr const char* kSettingPlayMusic = "PlayMusic";
constexpr const char* kSettingVolume = "Volume";
constexpr const char* kSettingAllDisplays = "AllDisplays";

// Size of the text buffer a number is read into: 63 characters and the terminator.
constexpr size_t kSettingTextSize = 64;

// The stored number, or `fallback` when the key or value is missing, unreadable or holds no
// number. A REG_DWORD value (set by hand) is taken as its number.
int32_t GetSettingInt(const char* section, const char* name, int32_t fallback);

// Stores the number as "%d" text, creating the key path as needed. A failed write is silent.
void SetSettingInt(const char* section, const char* name, int32_t value);

// Reads the value as text into `buffer` (always zero-terminated when size > 0). True when the
// value exists and fits: a text longer than size - 1 characters, or a type that holds no text or
// number, reads as absent. Never writes past `size` bytes, whatever is stored.
bool GetSettingString(const char* section, const char* name, char* buffer, size_t size);

// Writes `text` as a REG_SZ value; true when it was written.
bool SetSettingString(const char* section, const char* name, const char* text);

// The five numbers of section "Settings", each its default (StoredSettings' initialisers) when
// missing or holding no number.
StoredSettings ReadStoredSettings();
