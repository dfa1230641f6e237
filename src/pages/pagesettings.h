#pragma once
// The program's own addresses and About texts, in one place. The values are
// neutral placeholders on a reserved domain.

namespace pagesettings {

// Opened by the menu's Home.
inline const char* const kHomePage = "https://www.example.com/";
// Behind the "Other questions? Tell us" link of the questions page.
inline const char* const kSupportAddress = "support@example.com";
// Follows the phone number in the device line: the chat service's user domain.
inline const char* const kChatIdSuffix = "@chat.example.com";

// The About box.
inline const char* const kAboutTitle = "Chatmend";
inline const char* const kAboutVersion = "Version 1.0 (2026-12-21)";
inline const char* const kAboutSite = "https://www.example.com/";
inline const char* const kAboutSiteText = "www.example.com";
inline const char* const kAboutCopyright = "Copyright (C) 2026 The Chatmend developers.";
inline const char* const kAboutNotice[3] = {
    "This program is provided as is, without warranty of any kind.",
    "Use it only on devices and backups that you may read.",
    "Names of other products are the property of their owners.",
};

}  // namespace pagesettings
