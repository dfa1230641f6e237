/*
 * Holds the fixed texts of the questions and answers as one constant table, with no code to run.
 * Each entry carries, in this order, the question, the path of a picture, a short teaser and the
 * full answer. The teaser repeats the opening words of the full answer and is stored separately,
 * so a change to those opening words has to be made in both places.
 */
#include "tipstexts.h"

namespace tipstexts {

// The array has kTipCount elements: an entry too many does not compile, while one too few compiles
// and leaves an empty element at the end, so change the count together with the list. Neighbouring
// string literals join without a separator, which is why a piece that continues a sentence ends
// with a space, and "\n" starts a new paragraph. Commas separate the four fields, so one dropped
// after the teaser would merge it with the answer. Picture names can't be computed from the
// position: the ninth is 99_99, the tenth 10_10 and the eleventh 101_101.
const Tip kTips[kTipCount] = {
    {"Why do I need Chatmend?", "/image/11_11.png",
     "Update to iOS 7 cause contacts lost? No matter how you lost data from iPhone ...",
     "Update to iOS 7 cause contacts lost? No matter how you lost data from iPhone, iPad or iPod touch "
     "(an update, a reset, a chat deleted by mistake), Chatmend reads it back from a backup of the device.\n"
     "It lists the WhatsApp chats and the address-book contacts still in the backup's databases, and it "
     "also brings back deleted messages and contacts from the raw bytes of those databases. Records "
     "brought back this way are shown in red.\n"
     "Tick the records you need and press Export to save them as a spreadsheet (.xls), XML, plain text "
     "or vCard (.vcf) file. Nothing on the device or in the backup is changed."},
    {"Why do the contacts not display in WhatsApp?", "/image/22_22.png",
     "If you initially denied WhatsApp access to your phone's contacts,you can enable ...",
     "If you initially denied WhatsApp access to your phone's contacts, you can enable it on the device: "
     "open Settings, then Privacy, then Contacts, and switch WhatsApp on. WhatsApp then names your chats "
     "after your contacts again.\n"
     "Chatmend names chats the same way: a chat that carries no name is named after the contact whose "
     "phone number it belongs to. Let the contact list finish loading before you read the chats, so that "
     "every chat finds its name."},
    {"Why is WhatsApp better than iMessage?", "/image/33_33.png",
     "Firstly, it is truly cross platform, available on iOS, Android,Windows Phone, Black ...",
     "Firstly, it is truly cross platform, available on iOS, Android, Windows Phone, BlackBerry and more, "
     "so you can write to your friends whatever phone they use. It sends messages, photos, voice messages "
     "and videos over the Internet, with no charge per message.\n"
     "Its chats are kept on the phone, so every backup of the phone holds them. Chatmend reads them from "
     "there with their photos, voice messages and videos, even after the app was removed."},
    {"Why can't I connect to WhatsApp?", "/image/44_44.png",
     "On rare occasion, you may encounter issues sending or receiving messages,photos ...",
     "On rare occasion, you may encounter issues sending or receiving messages, photos or videos. Check "
     "that the device has a working Wi-Fi or mobile data connection, that WhatsApp is up to date, and "
     "restart the device.\n"
     "If Chatmend does not find your device, connect it with its USB cable, unlock it and tap Trust when "
     "the device asks. Once the device is found, the first page shows the progress of its backup; the "
     "chats and contacts appear when the backup is complete."},
    {"How to change the WhatsApp chat wallpaper?", "/image/55_55.png",
     "Choose 'Conversation Settings' in the Settings menu and tap 'Chat Wallpaper' ...",
     "Choose 'Conversation Settings' in the Settings menu and tap 'Chat Wallpaper', then pick one of the "
     "wallpapers or a photo of your own.\n"
     "The wallpaper stays on the device. Chatmend shows every chat on a plain background as speech "
     "bubbles: received messages on the left, sent messages on the right, each with its date and time."},
    {"How to save photos you've received?", "/image/66_66.png",
     "The images and videos that you're sent in WhatsApp chats remain stored ...",
     "The images and videos that you're sent in WhatsApp chats remain stored on the device, and in every "
     "backup of it.\n"
     "In Chatmend, tick the chats whose photos you want and press Export: the photos, voice messages and "
     "videos of the exported chats are copied into the folder \"Corvane Chatmend Media\" beside the "
     "export file. To save a single photo or video, right-click it in the chat and choose \"Export to\"."},
    {"How to choose a WhatsApp profile picture?", "/image/77_77.png",
     "It's possible to set your own WhatsApp profile picture, by going into Setting ...",
     "It's possible to set your own WhatsApp profile picture, by going into Settings, tapping your name "
     "and then the picture: take a new photo or choose one from your library.\n"
     "The photo that Chatmend shows on a contact's card is the one from the device's address book, beside "
     "the contact's phone number and e-mail addresses. Exported to vCard, a contact keeps its name, "
     "number and e-mail addresses."},
    {" How to send more than just text in WhatsApp?", "/image/88_88.png",
     "Don't settle for just sending text messages through WhatsApp: you should also ...",
     "Don't settle for just sending text messages through WhatsApp: you should also send photos, videos, "
     "voice messages and your location. Tap the + beside the text box to add them.\n"
     "Chatmend shows them inside the chat bubbles: photos and videos as small pictures, voice messages "
     "with a play button. Double-click a photo to open it in your picture viewer; click a video to play "
     "it in the player window, where the button at the right of the control bar turns full screen on "
     "and off."},
    {" How to change your WhatsApp status?", "/image/99_99.png",
     "The status feature in WhatsApp is a real time indication of what you are doing ...",
     "The status feature in WhatsApp is a real time indication of what you are doing or how you feel. "
     "Open Settings, tap Status, and choose one of the suggestions or type your own.\n"
     "A status is not a chat message: Chatmend lists and exports chats and contacts, so statuses do not "
     "appear among them."},
    {"How to broadcast a WhatsApp message to many contacts?", "/image/10_10.png",
     "With the Broadcast Message feature you can send a message to several of your ...",
     "With the Broadcast Message feature you can send a message to several of your contacts at once; "
     "each of them receives it in their own chat with you, as if you had written to them alone.\n"
     "In Chatmend a broadcast shows in the chat of each contact who received it. Tick several chats and "
     "press Export to save them together in one file."},
    {"Why can't I see last seen on WhatsApp?", "/image/101_101.png",
     "Selecting the Settings >> Chat Settings >> Advanced and then set the Last ...",
     "Selecting the Settings >> Chat Settings >> Advanced and then set the Last Seen Timestamp on shows "
     "when your contacts were last online, as long as they share their own.\n"
     "Last seen is not kept with the chats. What Chatmend shows for every message is the date and time it "
     "was sent or received, also for the deleted messages it brings back."},
};

}  // namespace tipstexts
