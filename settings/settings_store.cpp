#include "settings/settings_store.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "settings/setting_number.h"

namespace {

constexpr wchar_t kProductKey[] = L"Software\\Tessquill Interactive\\Quorvane Screensaver";

// Setting and section names are plain ASCII; widen them as they are.
std::wstring Widen(const char* text) {
    std::wstring wide;
    for (; text != nullptr && *text; ++text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*text)));
    }
    return wide;
}

std::wstring KeyPath(const char* section) {
    return std::wstring(kProductKey) + L"\\" + Widen(section);
}

// Copies a wide text to a narrow buffer of `size` bytes; characters outside ASCII become '?'
// (no number contains them). False when it does not fit.
bool Narrow(const wchar_t* text, size_t length, char* buffer, size_t size) {
    if (length + 1 > size) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        buffer[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    buffer[length] = '\0';
    return true;
}

}  // namespace

bool GetSettingString(const char* section, const char* name, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    buffer[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    // Room for 63 characters and a terminator as stored, plus one slot of our own so the text
    // is terminated even when the stored data is not.
    wchar_t data[kSettingTextSize + 1] = {};
    DWORD type = 0;
    DWORD bytes = kSettingTextSize * sizeof(wchar_t);
    const LONG status = RegQueryValueExW(key, Widen(name).c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return false;  // missing, or longer than the buffer
    }
    if (type == REG_DWORD && bytes == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, data, sizeof value);
        const std::string text = FormatSettingNumber(static_cast<int32_t>(value));
        return Narrow(std::wstring(text.begin(), text.end()).c_str(), text.size(), buffer, size);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return false;
    }
    const size_t stored = bytes / sizeof(wchar_t);  // an odd byte count drops its last byte
    data[stored] = L'\0';
    size_t length = 0;
    while (length < stored && data[length] != L'\0') {
        ++length;
    }
    return Narrow(data, length, buffer, size);
}

bool SetSettingString(const char* section, const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(section).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring wide = Widen(text);
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    const LONG status = RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(wide.c_str()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

int32_t GetSettingInt(const char* section, const char* name, int32_t fallback) {
    char text[kSettingTextSize];
    if (!GetSettingString(section, name, text, sizeof text)) {
        return fallback;
    }
    return ParseSettingNumber(text, sizeof text).value_or(fallback);
}

void SetSettingInt(const char* section, const char* name, int32_t value) {
    SetSettingString(section, name, FormatSettingNumber(value).c_str());
}

StoredSettings ReadStoredSettings() {
    const StoredSettings defaults;
    StoredSettings stored;
    stored.exitOnMouse = GetSettingInt(kSettingsSection, kSettingExitOnMouse, defaults.exitOnMouse);
    stored.useFsaa = GetSettingInt(kSettingsSection, kSettingUseFsaa, defaults.useFsaa);
    stored.playMusic = GetSettingInt(kSettingsSection, kSettingPlayMusic, defaults.playMusic);
    stored.volume = GetSettingInt(kSettingsSection, kSettingVolume, defaults.volume);
    stored.allDisplays = GetSettingInt(kSettingsSection, kSettingAllDisplays, defaults.allDisplays);
    return stored;
}
