// The scans of SMS, call history, Safari bookmarks, reminders and notes.

#include "carverinternal.h"

#include <cstdio>

namespace carver {
namespace {

// Finds messages, calls, bookmarks, reminders and notes by byte patterns, without parsing the
// database's pages. A scan moves through the view one byte at a time and tests the pattern of its
// version class: 5, or 6 and 7 together. A match goes to a cut function, which takes a window near
// it, finds where the text ends, reads the numbers around it and appends a record, or appends
// nothing if a needed mark is missing. Scans stop once the record array has no room, and report
// their position to a Sweep as they go.
uint32_t readBigEndian16(const ByteView& w, int64_t i) { return (uint32_t(w.at(i)) << 8) | w.at(i + 1); }
uint32_t readLittleEndian16(const ByteView& w, int64_t i) { return (uint32_t(w.at(i + 1)) << 8) | w.at(i); }

// Values from 0x80000000 up turn negative, and the date functions make an empty string of those.
int32_t asTime(uint32_t value) { return static_cast<int32_t>(value); }

// First index of the pattern inside w at or after from, or w.size().
template <size_t N>
int64_t findIn(const ByteView& w, int64_t from, const uint8_t (&pattern)[N])
{
    // N is cast to keep the sum signed. A window shorter than the pattern skips the loop and gives
    // w.size(), the value for not found.
    for (int64_t i = from; i + int64_t(N) <= w.size(); ++i)
        if (matchesAt(w, i, pattern))
            return i;
    return w.size();
}

// ---- SMS ----

const uint8_t kSmsIos5Pattern[] = {0, 0, 0, 0, 8, 8, 8, 8};
// 0x0B is 11, the length of the word that follows.
const uint8_t kStreamTyped[] = {0x04, 0x0B, 's', 't', 'r', 'e', 'a', 'm', 't', 'y', 'p', 'e', 'd'};

// The date and address pointers go into the record as they are, so callers pass strings made for
// this record alone; the text is copied here. A null address means that none was found with the
// message.
void appendSms(RecordArray<SmsInfo>& out, int handle, wchar_t* date, const std::string& text,
               wchar_t* address)
{
    SmsInfo r;
    r.reserved = nullptr;
    r.handle = handle;
    r.date = date;
    r.text = newNarrow(text);
    r.address = address;
    out.append(r);
}

void cutSmsIos5(const ByteView& b, int64_t p, RecordArray<SmsInfo>& out)
{
    const ByteView w = b.window(p + 8, 1024);
    const int64_t k = firstIndex(w, 0, [](uint8_t c) { return !isPhoneByte(c); });
    const int32_t time = asTime(readEitherEndian32(w, k));
    // The address, four bytes of time and the text follow one another. With an address of 12
    // characters, the time is at 12 to 15 and the text starts at 16, ending before the first
    // control byte.
    const int64_t end = firstIndex(w, k + 4, [](uint8_t c) { return c <= 0x1F; });
    appendSms(out, 0, newUnixDate(time), cut(w, k + 4, end), newWide(cut(w, 0, k)));
}

// Time of an archived message: 4 bytes after "SMS" followed by "p:" or "e:".
int32_t smsArchiveTime(const ByteView& w, int64_t from)
{
    for (int64_t a = from; a < w.size(); ++a) {
        if (w.at(a) != 'S' || w.at(a + 1) != 'M' || w.at(a + 2) != 'S' || w.at(a + 4) != ':')
            continue;
        // Both offsets count from the S at a, so the time is at a + 55 to a + 58 or at a + 41 to a
        // + 44. Another letter before the colon lets the search go on; if nothing is found the
        // time is 0.
        if (w.at(a + 3) == 'p')
            return asTime(readEitherEndian32(w, a + 55));
        if (w.at(a + 3) == 'e')
            return asTime(readEitherEndian32(w, a + 41));
    }
    return 0;
}

// Length of the archived string after 84 01 2B (one byte, or 81 and two bytes).
int64_t smsArchivedLength(const ByteView& w)
{
    for (int64_t i = 0; i < w.size(); ++i) {
        // Here i is the first byte after the marks. 84 01 2B 05 gives 5, and 84 01 2B 81 2C 01
        // gives 0x012C, 300. The test below leaves out 81 so that the long form is taken one step
        // later, by this one.
        if (w.at(i - 4) == 0x84 && w.at(i - 3) == 0x01 && w.at(i - 2) == 0x2B && w.at(i - 1) == 0x81)
            return readLittleEndian16(w, i);
        if (w.at(i - 3) == 0x84 && w.at(i - 2) == 0x01 && w.at(i - 1) == 0x2B && w.at(i) != 0x81)
            return w.at(i);
    }
    return 0;
}

void cutSmsIos67(const ByteView& b, int64_t p, RecordArray<SmsInfo>& out)
{
    const ByteView w = b.window(p + 45, 1024);
    // The archive follows the message text and its handle, so its start bounds both. Without it
    // there is no record.
    const int64_t s = findIn(w, 0, kStreamTyped);
    if (s == w.size())
        return;
    const int32_t time = smsArchiveTime(w, s);
    const int64_t n = smsArchivedLength(w);
    int handle = 0;
    std::string text;
    // The archive repeats the text's length, n, so the s - n bytes between text and archive are
    // the handle. With n = 20 and s = 21, byte 20 is the handle and bytes 0 to 19 are the text;
    // with s = 22 the handle is the two bytes 20 and 21. No byte at all means 1, which SQLite can
    // store in the column type alone. Any other difference leaves handle 0 and an empty text, but
    // the record is still appended for its date.
    if (s - n == 1) {
        handle = w.at(s - 1);
        text = cut(w, 0, s - 1);
    } else if (s - n == 2) {
        handle = static_cast<int>(readBigEndian16(w, n));
        text = cut(w, 0, s - 2);
    } else if (s == n) {
        handle = 1;
        text = cut(w, 0, s);
    }
    appendSms(out, handle, newAppleDate(time), text, nullptr);
}

bool isSmsIos67At(const ByteView& b, int64_t p)
{
    // The first byte varies and must only differ from zero, so the test is written out rather than
    // given to matchesAt.
    return b.at(p) != 0 && b.at(p + 1) == 8 && b.at(p + 2) == 8 && b.at(p + 3) == 8 && b.at(p + 4) == 8
        && b.at(p + 5) == 8 && b.at(p + 6) == 0 && b.at(p + 7) == 9 && b.at(p + 8) == 8;
}

// ---- call history ----

wchar_t* newDuration(int hours, int minutes, int seconds)
{
    char text[48];
    // The widths are minimums. Three ints of up to 11 characters and the fixed ones need at most
    // 40 bytes with the terminator.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.000", hours, minutes, seconds);
    return newWide(text);
}

void appendCall(RecordArray<CallHistoryInfo>& out, const ByteView& w, int64_t k, int flags,
                wchar_t* duration)
{
    CallHistoryInfo r;
    r.number = newWide(cut(w, 0, k));
    // The byte that ended the number is also the first byte of the date, so k is used for both.
    r.date = newUnixDate(asTime(readBigEndian32(w, k)));
    r.flags = flags;
    r.duration = duration;
    out.append(r);
}

void cutCallIos5(const ByteView& b, int64_t p, RecordArray<CallHistoryInfo>& out)
{
    const ByteView w = b.window(p + 8, 64);
    const int64_t k = firstIndex(w, 0, [](uint8_t c) { return !isPhoneByte(c); });
    if (k == w.size())
        return;
    // Without a byte 4 or 5 in the window, j is the window's end and the flags read as 0.
    const int64_t j = firstIndex(w, 0, [](uint8_t c) { return c == 4 || c == 5; });
    int d = 0;
    // After the number come four bytes of date, one or two of duration, then the flags byte at j.
    // A distance of 6 means two duration bytes: 0E 4D is 3661, shown as 01:01:01.000. A distance
    // of 5 means one, and any other leaves the duration 0.
    if (j - k == 6)
        d = static_cast<int>(readBigEndian16(w, k + 4));
    else if (j - k == 5)
        d = w.at(k + 4);
    appendCall(out, w, k, w.at(j), newDuration(d / 3600, (d / 60) % 60, d % 60));
}

void cutCallIos67(const ByteView& b, int64_t p, RecordArray<CallHistoryInfo>& out)
{
    const ByteView w = b.window(p + 7, 64);
    // 0x3A is the value just after the digit 9, so the number runs up to the first byte above the
    // digits.
    const int64_t k = firstIndex(w, 0, [](uint8_t c) { return c >= 0x3A; });
    if (k == w.size())
        return;
    // The duration is the single byte after the date. It is at most 255 seconds, 4:15, so the
    // hours are always 0.
    const int d = w.at(k + 4);
    appendCall(out, w, k, w.at(k + 5), newDuration(0, d / 60, d % 60));
}

const uint8_t kCallIos5Fixed[] = {0x23, 0x04};
const uint8_t kCallIos67Pattern[] = {0x0D, 0x13, 0x11, 0x09, 0x08, 0x00, 0x0D};

bool isCallIos5At(const ByteView& b, int64_t p)
{
    return matchesAt(b, p, kCallIos5Fixed) && b.at(p + 2) != 0 && b.at(p + 3) != 0 && b.at(p + 4) == 1
        && b.at(p + 5) == 0x0D && b.at(p + 6) == 0x13 && b.at(p + 7) >= 0x11;
}

bool isCallIos67At(const ByteView& b, int64_t p)
{
    if (!matchesAt(b, p, kCallIos67Pattern))
        return false;
    // The window of cutCallIos67 starts at p + 7, so these are its first five bytes, where the
    // number is expected.
    for (int64_t i = 7; i <= 11; ++i)
        if (b.at(p + i) < 0x30)
            return false;
    return true;
}

// ---- Safari bookmarks ----

int64_t findHt(const ByteView& w)
{
    for (int64_t i = 0; i < w.size(); ++i)
        if (w.at(i) == 'h' && w.at(i + 1) == 't')
            return i;
    return w.size();
}

void appendBookmark(RecordArray<SafariInfo>& out, const std::string& title, const std::string& url)
{
    SafariInfo r;
    r.title = newNarrow(title);
    r.url = newWide(url);
    r.kind = 1;
    out.append(r);
}

void cutSafariIos5(const ByteView& b, int64_t p, RecordArray<SafariInfo>& out)
{
    const ByteView whole = b.window(p + 10, 200);
    const int64_t z = firstIndex(whole, 0, [](uint8_t c) { return c == 0; });
    // The search for the address must not run past the zero, where the bytes no longer belong to
    // this text.
    const ByteView w = whole.window(0, z);   // cleared from the first zero on
    const int64_t i = findHt(w);
    if (i == w.size())
        return;
    appendBookmark(out, cut(w, 0, i), cut(w, i, z));
}

void cutSafariIos67(const ByteView& b, int64_t windowAt, RecordArray<SafariInfo>& out)
{
    const ByteView w = b.window(windowAt, 200);
    const int64_t i = findHt(w);
    if (i == w.size())
        return;
    const int64_t j = firstIndex(w, i, [](uint8_t c) { return c == '-'; });
    // The eight bytes before the hyphen belong to the next field. With the hyphen at 60 the
    // address ends before byte 52, or before byte 51 if that byte is below 10 and so no part of
    // the text.
    const int64_t end = w.at(j - 9) < 10 ? j - 9 : j - 8;
    appendBookmark(out, cut(w, 0, i), cut(w, i, end));
}

const uint8_t kSafariIos5Pattern[] = {0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
const uint8_t kSafariIos67Pattern[] = {0x09, 0x08, 0x00, 0x00, 0x08, 0x00, 0x08, 0x08, 0x08};

// ---- reminders and notes ----

const uint8_t kReminderIos5Pattern[] = {0x00, 0x08, 0x08, 0x08, 0x55, 0x01, 0x08};
const uint8_t kReminderIos67Pattern[] = {0x07, 0x00, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08};
const uint8_t kNoteIos5Pattern[] = {0x01, 0x01, 0x01, 0x07, 0x07, 0x00, 0x55, 0x00};
const uint8_t kNoteIos67Fixed[] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

void cutReminder(const ByteView& b, int64_t windowAt, uint8_t stopAtOrBelow, RecordArray<RemindersInfo>& out)
{
    const ByteView w = b.window(windowAt, 256);
    // The byte that ends the title is the top byte of the big-endian date and is read again with
    // it. A date starting with 18 ends the title under either limit, 1F or 2F.
    const int64_t k = firstIndex(w, 0, [=](uint8_t c) { return c <= stopAtOrBelow; });
    if (k == w.size())
        return;
    RemindersInfo r;
    r.title = newNarrow(cut(w, 0, k));
    r.reserved = nullptr;
    r.date = newAppleDate(asTime(readBigEndian32(w, k)));
    r.reserved2 = nullptr;
    r.reservedValue = 0;
    out.append(r);
}

void cutNote(const ByteView& b, int64_t windowAt, uint8_t stopAtOrBelow, RecordArray<NotesInfo>& out)
{
    const ByteView w = b.window(windowAt, 256);
    const int64_t k = firstIndex(w, 0, [=](uint8_t c) { return c <= stopAtOrBelow; });
    // No end byte within the 256 bytes means no record, rather than a text cut short.
    if (k == w.size())
        return;
    NotesInfo r;
    r.text = newNarrow(cut(w, 0, k));
    out.append(r);
}

}  // namespace

void scanSms(int cls, const ByteView& b, RecordArray<SmsInfo>& out)
{
    Sweep sweep(b);
    for (int64_t p = 0; p + 10 <= b.size(); ++p) {
        if (!out.hasRoom())
            return;
        sweep.reached(p);
        // Exactly four bytes of 8 must follow the zeros; a fifth rules the match out.
        if (cls == 5 && matchesAt(b, p, kSmsIos5Pattern) && b.at(p + 8) != 8)
            cutSmsIos5(b, p, out);
        else if ((cls == 6 || cls == 7) && isSmsIos67At(b, p))
            cutSmsIos67(b, p, out);
    }
}

void scanCalls(int cls, const ByteView& b, RecordArray<CallHistoryInfo>& out)
{
    Sweep sweep(b);
    for (int64_t p = 0; p + 8 <= b.size(); ++p) {
        if (!out.hasRoom())
            return;
        sweep.reached(p);
        if (cls == 5 && isCallIos5At(b, p))
            cutCallIos5(b, p, out);
        else if ((cls == 6 || cls == 7) && isCallIos67At(b, p))
            cutCallIos67(b, p, out);
    }
}

void scanSafari(int cls, const ByteView& b, RecordArray<SafariInfo>& out)
{
    if (cls == 5) {
        Sweep sweep(b);
        // The loop header both advances p and reports it, so the body must do neither.
        for (int64_t p = 0; p + 9 <= b.size() && out.hasRoom(); sweep.reached(++p))
            if (matchesAt(b, p, kSafariIos5Pattern))
                cutSafariIos5(b, p, out);
    } else if (cls == 6 || cls == 7) {
        // The pattern is nine bytes long: in class 6 the title follows it directly, in class 7
        // three bytes later.
        const int64_t start = cls == 6 ? 9 : 12;
        Sweep sweep(b);
        for (int64_t p = 0; p + 10 <= b.size() && out.hasRoom(); sweep.reached(++p))
            if (matchesAt(b, p, kSafariIos67Pattern))
                cutSafariIos67(b, p + start, out);
    }
}

void scanReminders(int cls, const ByteView& b, RecordArray<RemindersInfo>& out)
{
    // In class 5 the title starts at p + 13, six bytes after the end of the pattern; in classes 6
    // and 7 it follows the 12-byte pattern directly.
    if (cls == 5) {
        Sweep sweep(b);
        for (int64_t p = 0; p + 8 <= b.size() && out.hasRoom(); sweep.reached(++p))
            if (matchesAt(b, p, kReminderIos5Pattern))
                cutReminder(b, p + 13, 0x1F, out);
    } else if (cls == 6 || cls == 7) {
        Sweep sweep(b);
        for (int64_t p = 0; p + 13 <= b.size() && out.hasRoom(); sweep.reached(++p))
            if (matchesAt(b, p, kReminderIos67Pattern))
                cutReminder(b, p + 12, 0x2F, out);
    }
}

void scanNotes(int cls, const ByteView& b, RecordArray<NotesInfo>& out)
{
    if (cls == 5) {
        Sweep sweep(b);
        for (int64_t p = 0; p + 9 <= b.size() && out.hasRoom(); sweep.reached(++p))
            if (matchesAt(b, p, kNoteIos5Pattern))
                cutNote(b, p + 76, 0x1F, out);
    } else if (cls == 6 || cls == 7) {
        Sweep sweep(b);
        // Besides the fixed bytes, the first bytes of two neighbouring eight-byte stretches, at p
        // + 9 and p + 17, must be equal. The text starts where the second ends, at p + 25.
        for (int64_t p = 0; p + 8 <= b.size() && out.hasRoom(); sweep.reached(++p))
            if (b.at(p) != 0 && matchesAt(b, p + 1, kNoteIos67Fixed) && b.at(p + 9) == b.at(p + 17))
                cutNote(b, p + 25, 0x2F, out);
    }
}

}  // namespace carver
