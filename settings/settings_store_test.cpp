// Runs against the real registry (under Wine in the test build). Each test works in a section
// of its own, named after the process, and removes it afterwards, so runs in parallel and the
// end-to-end checks that use the real "Settings" section do not disturb each other.
#include "settings/settings_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t kProductKey[] = L"Software\\Tessquill Interactive\\Quorvane Screensaver";

class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        section_ = "Test" + std::to_string(GetCurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RegDeleteTreeW(HKEY_CURRENT_USER, WideKey().c_str());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, WideKey().c_str()); }

    std::wstring WideKey() const {
        return std::wstring(kProductKey) + L"\\" + std::wstring(section_.begin(), section_.end());
    }

    // Stores raw bytes of any type, the way a hand edit or another program could.
    void StoreRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WideKey().c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::string section_;
};

TEST_F(SettingsStore, MissingKeyAndValueGiveTheDefault) {
    EXPECT_EQ(GetSettingInt(section_.c_str(), "Volume", 50), 50);
    SetSettingInt(section_.c_str(), "Other", 1);
    EXPECT_EQ(GetSettingInt(section_.c_str(), "Volume", 50), 50);
    char buffer[kSettingTextSize] = "unchanged";
    EXPECT_FALSE(GetSettingString(section_.c_str(), "Volume", buffer, sizeof buffer));
}

TEST_F(SettingsStore, WriteCreatesTheKeyPathAndStoresDecimalText) {
    // Remove the whole product key's section so the write has to create it.
    SetSettingInt(section_.c_str(), "PlayMusic", -3);
    EXPECT_EQ(GetSettingInt(section_.c_str(), "PlayMusic", 0), -3);

    // Stored exactly as "%d" text with its terminator counted in the size.
    wchar_t data[16] = {};
    DWORD type = 0;
    DWORD bytes = sizeof data;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, WideKey().c_str(), L"PlayMusic", RRF_RT_ANY, &type,
                           data, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(data), L"-3");
    EXPECT_EQ(bytes, 3 * sizeof(wchar_t));

    SetSettingInt(section_.c_str(), "PlayMusic", 1);
    EXPECT_EQ(GetSettingInt(section_.c_str(), "PlayMusic", 0), 1);
}

TEST_F(SettingsStore, ReadsWhatAHandEditLeaves) {
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
        int32_t expected;  // with default 50
    };
    auto text = [](const std::wstring& s, bool terminated) {
        const BYTE* p = reinterpret_cast<const BYTE*>(s.c_str());
        return std::vector<BYTE>(p, p + (s.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    };
    const DWORD dword = 7;
    const BYTE* dwordBytes = reinterpret_cast<const BYTE*>(&dword);
    const std::vector<Case> cases = {
        {L"Blanks", REG_SZ, text(L"  7abc", true), 7},
        {L"Negative", REG_SZ, text(L"-3", true), -3},
        {L"NoDigits", REG_SZ, text(L"abc", true), 50},
        {L"Empty", REG_SZ, text(L"", true), 50},
        {L"Unterminated", REG_SZ, text(L"42", false), 42},
        {L"OddBytes", REG_SZ, {'9', 0, '9'}, 9},
        {L"Longest", REG_SZ, text(std::wstring(62, L' ') + L"8", true), 8},
        {L"TooLong", REG_SZ, text(std::wstring(63, L' ') + L"8", true), 50},
        {L"Huge", REG_SZ, text(std::wstring(4000, L'9'), true), 50},
        {L"Dword", REG_DWORD, {dwordBytes, dwordBytes + 4}, 7},
        {L"Binary", REG_BINARY, {'5', 0, 0, 0}, 50},
        {L"Multi", REG_MULTI_SZ, text(std::wstring(L"5\0", 2), true), 50},
    };
    for (const Case& c : cases) {
        StoreRaw(c.name, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        const std::string name(c.name, c.name + wcslen(c.name));
        EXPECT_EQ(GetSettingInt(section_.c_str(), name.c_str(), 50), c.expected) << name;
    }
}

TEST_F(SettingsStore, StringReaderRespectsItsBuffer) {
    SetSettingString(section_.c_str(), "Text", "12345");
    char small[4];
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(GetSettingString(section_.c_str(), "Text", small, sizeof small));
    char exact[6];
    EXPECT_TRUE(GetSettingString(section_.c_str(), "Text", exact, sizeof exact));
    EXPECT_STREQ(exact, "12345");
    EXPECT_FALSE(GetSettingString(section_.c_str(), "Text", nullptr, 0));
}

}  // namespace
