// Addresses the program opens for the user. Kept in one place so they can change together.
#pragma once

constexpr const char* kDirectXDownloadPage =
    "https://www.microsoft.com/en-us/download/details.aspx?id=35";
constexpr const char* kHomePage = "https://quorvane.example.org/";
constexpr const char* kHomePageRussian = "https://quorvane.example.org/ru/";
constexpr const char* kFaqPage = "https://quorvane.example.org/faq";

// The home page in the program's language.
inline const char* HomePageFor(bool russianUi) {
    return russianUi ? kHomePageRussian : kHomePage;
}
