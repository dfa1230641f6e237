#pragma once
// The fixed hashed names of the files the program reads inside a backup folder:
// the SHA-1 of "<domain>-<relative path>" as 40 lower-case hexadecimal digits.
// Kept as constants, never computed at run time; the *_PATH forms carry the
// leading "/" for joining to a folder path.

namespace backupnames {

// HomeDomain-Library/AddressBook/AddressBook.sqlitedb
constexpr const char ADDRESS_BOOK[] = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";
// HomeDomain-Library/AddressBook/AddressBookImages.sqlitedb
constexpr const char ADDRESS_BOOK_IMAGES[] = "cd6702cea29fe89cf280a76794405adb17f9a0ee";
// AppDomain-net.whatsapp.WhatsApp-Documents/ChatStorage.sqlite
constexpr const char WHATSAPP_CHATS[] = "1b6b187a1b60b9ae8b720c79e2c67f472bab09c0";
// HomeDomain-Library/SMS/sms.db
constexpr const char SMS[] = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
// WirelessDomain-Library/CallHistory/call_history.db
constexpr const char CALL_HISTORY[] = "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca";
// HomeDomain-Library/Safari/Bookmarks.db
constexpr const char SAFARI_BOOKMARKS[] = "d1f062e2da26192a6625d968274bfda8d07821e4";
// HomeDomain-Library/Calendar/Calendar.sqlitedb
constexpr const char CALENDAR[] = "2041457d5fe04d39d0ab481178355df6781e6858";
// HomeDomain-Library/Notes/notes.sqlite
constexpr const char NOTES[] = "ca3bc056d4da0bbf88b5fb3be254f3b7147e639c";
// CameraRollDomain-Media/PhotoData/Photos.sqlite
constexpr const char CAMERA_ROLL[] = "12b144c0bd44f2b3dffd9186d3f9c05b917cee25";
// CameraRollDomain-Media/PhotoData/Thumbnails/3319.ithmb
constexpr const char THUMBNAILS_3319[] = "f0116083c2a8782f2943258c466acfb2b446844b";
// CameraRollDomain-Media/PhotoData/Thumbnails/158x158.ithmb
constexpr const char THUMBNAILS_158[] = "361a8efb51d0221d65653cd865ef9e83e48a4ff2";

constexpr const char ADDRESS_BOOK_PATH[] = "/31bb7ba8914766d4ba40d6dfb6113c8b614be442";
constexpr const char ADDRESS_BOOK_IMAGES_PATH[] = "/cd6702cea29fe89cf280a76794405adb17f9a0ee";
constexpr const char WHATSAPP_CHATS_PATH[] = "/1b6b187a1b60b9ae8b720c79e2c67f472bab09c0";

// The domain that chat attachments' relative paths are joined to.
constexpr const char WHATSAPP_MEDIA_DOMAIN[] = "AppDomain-net.whatsapp.WhatsApp-Library/";

}  // namespace backupnames
