#include "carvedchats.h"

#include <algorithm>
#include <cstring>

namespace {

// A date's texts are walked up to this many; a walk of so few costs less
// than building any index.
constexpr size_t kWalkedTexts = 48;

bool eitherContains(std::string_view a, std::string_view b)
{
    return a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

}  // namespace

TextAutomaton::TextAutomaton()
{
    std::fill(std::begin(m_rootNext), std::end(m_rootNext), kNone);
    NewState(0, kNone);
}

uint32_t TextAutomaton::NewState(uint32_t length, uint32_t link)
{
    m_length.push_back(length);
    m_link.push_back(link);
    m_firstEdge.push_back(kNone);
    return uint32_t(m_length.size() - 1);
}

uint32_t TextAutomaton::Next(uint32_t state, uint8_t byte) const
{
    if (state == 0)
        return m_rootNext[byte];
    for (uint32_t e = m_firstEdge[state]; e != kNone; e = m_edgeNext[e]) {
        if (m_edgeByte[e] == byte)
            return m_edgeTo[e];
    }
    return kNone;
}

// Adds a transition the state does not have yet.
void TextAutomaton::SetNext(uint32_t state, uint8_t byte, uint32_t to)
{
    if (state == 0) {
        m_rootNext[byte] = to;
        return;
    }
    m_edgeTo.push_back(to);
    m_edgeByte.push_back(byte);
    m_edgeNext.push_back(m_firstEdge[state]);
    m_firstEdge[state] = uint32_t(m_edgeTo.size() - 1);
}

void TextAutomaton::Redirect(uint32_t from, uint8_t byte, uint32_t oldTo, uint32_t newTo)
{
    for (uint32_t p = from; p != kNone && Next(p, byte) == oldTo; p = m_link[p]) {
        if (p == 0) {
            m_rootNext[byte] = newTo;
            continue;
        }
        for (uint32_t e = m_firstEdge[p]; e != kNone; e = m_edgeNext[e]) {
            if (m_edgeByte[e] == byte) {
                m_edgeTo[e] = newTo;
                break;
            }
        }
    }
}

// A copy of state's transitions and link under a shorter length; the
// whole-text mark stays with the state, whose longest string is the text.
uint32_t TextAutomaton::Clone(uint32_t state, uint32_t length)
{
    const uint32_t clone = NewState(length, m_link[state]);
    for (uint32_t e = m_firstEdge[state]; e != kNone; e = m_edgeNext[e])
        SetNext(clone, m_edgeByte[e], m_edgeTo[e]);
    return clone;
}

// The standard online step, for several texts: from the state of the text
// read so far, the state after one more byte.
uint32_t TextAutomaton::Extend(uint32_t last, uint8_t byte)
{
    const uint32_t known = Next(last, byte);
    if (known != kNone) {
        if (Length(known) == Length(last) + 1)
            return known;
        const uint32_t clone = Clone(known, Length(last) + 1);
        Redirect(last, byte, known, clone);
        m_link[known] = clone;
        return clone;
    }
    const uint32_t current = NewState(Length(last) + 1, kNone);
    uint32_t p = last;
    for (; p != kNone && Next(p, byte) == kNone; p = m_link[p])
        SetNext(p, byte, current);
    if (p == kNone) {
        m_link[current] = 0;
        return current;
    }
    const uint32_t q = Next(p, byte);
    if (Length(q) == Length(p) + 1) {
        m_link[current] = q;
        return current;
    }
    const uint32_t clone = Clone(q, Length(p) + 1);
    Redirect(p, byte, q, clone);
    m_link[q] = clone;
    m_link[current] = clone;
    return current;
}

void TextAutomaton::Add(const std::string& text)
{
    uint32_t state = 0;
    for (char c : text)
        state = Extend(state, uint8_t(c));
    if (state != 0 && Length(state) == text.size())
        m_length[state] |= kWhole;
}

// Reads the text through the automaton, keeping the longest end of what was
// read that is part of some text. A kept text inside the new one is the
// whole of such an end: a longer end would be part of a text that holds the
// kept one, and no kept text holds another. The new text is part of a kept
// one when the end never had to shrink.
bool TextAutomaton::Matches(const std::string& text) const
{
    uint32_t state = 0;
    uint32_t matched = 0;
    for (char c : text) {
        const uint8_t byte = uint8_t(c);
        while (state != 0 && Next(state, byte) == kNone) {
            state = m_link[state];
            matched = Length(state);
        }
        const uint32_t next = Next(state, byte);
        if (next == kNone) {
            matched = 0;
            continue;
        }
        state = next;
        ++matched;
        if ((m_length[state] & kWhole) && matched == Length(state))
            return true;
    }
    return matched == text.size();
}

namespace {

constexpr size_t kPiece = 8;
// The pieces a run's bits hold: those at every eighth byte of a text. A
// text in a kept one then has all its pieces at one of eight offsets in
// them, when it is long enough to hold one at each.
constexpr size_t kSampled = 8;
constexpr size_t kSampledText = kPiece + kSampled - 1;
// The filter may search this many bytes per byte of text added and tested
// before the automaton takes over.
constexpr size_t kSearchedPerByte = 8;

uint64_t pieceAt(const std::string& text, size_t i)
{
    uint64_t piece = 0;
    std::memcpy(&piece, text.data() + i, kPiece);
    return piece;
}

uint64_t mixed(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// Two bits per piece in one word, so that a piece costs one memory access.
uint64_t pieceWordBits(uint64_t piece)
{
    return (uint64_t(1) << ((piece >> 40) & 63)) | (uint64_t(1) << ((piece >> 46) & 63));
}

// A text shorter than kSampledText, whole, with its length.
uint64_t shortKey(const char* bytes, size_t length)
{
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, bytes, length < kPiece ? length : kPiece);
    if (length > kPiece)
        std::memcpy(&tail, bytes + kPiece, length - kPiece);
    return mixed(mixed(head ^ (uint64_t(length) << 59)) ^ tail);
}

}  // namespace

void HashTable::Insert(uint64_t hash, uint32_t value)
{
    if ((m_size + 1) * 2 > m_keys.size()) {
        std::vector<uint64_t> keys(std::max<size_t>(64, m_keys.size() * 2), 0);
        std::vector<uint32_t> values(keys.size());
        keys.swap(m_keys);
        values.swap(m_values);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != 0)
                Place(keys[i], values[i]);
        }
    }
    Place(hash | 1, value);
    ++m_size;
}

void HashTable::Place(uint64_t key, uint32_t value)
{
    const size_t mask = m_keys.size() - 1;
    size_t i = key & mask;
    while (m_keys[i] != 0)
        i = (i + 1) & mask;
    m_keys[i] = key;
    m_values[i] = value;
}

PieceFilter::PieceFilter(const std::vector<const std::string*>& texts)
{
    for (const std::string* t : texts)
        Add(t);
}

bool PieceFilter::PieceBits::Holds(uint64_t piece) const
{
    const uint64_t want = pieceWordBits(piece);
    return (bits[piece & (bits.size() - 1)] & want) == want;
}

void PieceFilter::PieceBits::Set(uint64_t piece)
{
    bits[piece & (bits.size() - 1)] |= pieceWordBits(piece);
}

void PieceFilter::Add(const std::string* text)
{
    const uint32_t id = uint32_t(m_texts.size());
    m_texts.push_back(text);
    if (text->size() < kSampledText) {
        m_shortTexts.Insert(shortKey(text->data(), text->size()), id);
        m_shortLengths |= 1u << text->size();
        return;
    }
    IndexLeadingPieces(id);
    // A word of bits per piece in each run: a piece that is not there
    // passes for one in about 500, so a text that is in no kept text of a
    // run meets a clear bit within its first pieces.
    const size_t pieces = (text->size() - kPiece) / kSampled + 1;
    if (m_pieceBits.empty() || m_pieceBits.back().pieces + pieces > m_pieceBits.back().bits.size()) {
        PieceBits run;
        size_t words = m_pieceBits.empty() ? 1024 : m_pieceBits.back().bits.size() * 4;
        while (words < pieces)
            words *= 2;
        run.bits.assign(words, 0);
        run.firstText = id;
        m_pieceBits.push_back(std::move(run));
    }
    PieceBits& run = m_pieceBits.back();
    for (size_t i = 0; i < pieces; ++i)
        run.Set(mixed(pieceAt(*text, i * kSampled)));
    run.pieces += pieces;
    run.endText = id + 1;
}

// The pieces at the first kSampled offsets of a text: where the text lies in
// a longer one, one of them starts at a multiple of kSampled there.
void PieceFilter::IndexLeadingPieces(uint32_t id)
{
    const std::string& text = *m_texts[id];
    for (uint32_t offset = 0; offset < kSampled; ++offset)
        m_leadingPieces.Insert(mixed(pieceAt(text, offset)), id * kSampled + offset);
    // 16 bits per piece, few enough to stay cached.
    if (m_leadingPieces.size() * 16 <= m_leadingBits.size() * 64) {
        for (uint32_t offset = 0; offset < kSampled; ++offset)
            SetLeadingBit(mixed(pieceAt(text, offset)));
        return;
    }
    m_leadingBits.assign(std::max<size_t>(64, m_leadingBits.size() * 2), 0);
    m_leadingPieces.ForEach([this](uint64_t key, uint32_t) { SetLeadingBit(key); });
}

// The bit leaves out the hash's lowest bit, which the table's keys set.
void PieceFilter::SetLeadingBit(uint64_t piece)
{
    const uint64_t bit = (piece >> 1) & (m_leadingBits.size() * 64 - 1);
    m_leadingBits[bit >> 6] |= uint64_t(1) << (bit & 63);
}

bool PieceFilter::LeadingPieceMayBe(uint64_t piece) const
{
    if (m_leadingBits.empty())
        return false;
    const uint64_t bit = (piece >> 1) & (m_leadingBits.size() * 64 - 1);
    return m_leadingBits[bit >> 6] & (uint64_t(1) << (bit & 63));
}

bool PieceFilter::Matches(const std::string& text, size_t* work) const
{
    return HoldsAKeptText(text, work) || InAKeptText(text, work);
}

bool PieceFilter::HoldsAKeptText(const std::string& text, size_t* work) const
{
    for (size_t length = 1; length < kSampledText && length <= text.size(); ++length) {
        if (!(m_shortLengths & (1u << length)))
            continue;
        for (size_t i = 0; i + length <= text.size(); ++i) {
            const bool found = m_shortTexts.Find(shortKey(text.data() + i, length), [&](uint32_t id) {
                ++*work;
                const std::string& kept = *m_texts[id];
                return kept.size() == length && std::memcmp(kept.data(), text.data() + i, length) == 0;
            });
            if (found)
                return true;
        }
    }
    for (size_t at = 0; at + kPiece <= text.size(); at += kSampled) {
        const uint64_t piece = mixed(pieceAt(text, at));
        if (!LeadingPieceMayBe(piece))
            continue;
        const bool found = m_leadingPieces.Find(piece, [&](uint32_t entry) {
            const std::string& kept = *m_texts[entry / kSampled];
            const size_t offset = entry % kSampled;
            *work += 1 + kept.size();
            return offset <= at && at - offset + kept.size() <= text.size()
                && std::memcmp(kept.data(), text.data() + at - offset, kept.size()) == 0;
        });
        if (found)
            return true;
    }
    return false;
}

// Searches the texts of each run whose bits hold every eighth piece of the
// text from one of the first eight; a text too short for that is searched
// for in all.
bool PieceFilter::InAKeptText(const std::string& text, size_t* work) const
{
    auto searchIn = [&](uint32_t from, uint32_t to) {
        for (uint32_t id = from; id < to; ++id) {
            const std::string& kept = *m_texts[id];
            if (kept.size() < text.size())
                continue;
            *work += kept.size();
            if (kept.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    if (text.size() < kSampledText)
        return searchIn(0, uint32_t(m_texts.size()));
    std::vector<uint64_t> pieces;
    for (size_t i = 0; i + kPiece <= text.size(); ++i)
        pieces.push_back(mixed(pieceAt(text, i)));
    auto heldFrom = [&](const PieceBits& run, size_t offset) {
        for (size_t i = offset; i < pieces.size(); i += kSampled) {
            if (!run.Holds(pieces[i]))
                return false;
        }
        return true;
    };
    for (const PieceBits& run : m_pieceBits) {
        for (size_t offset = 0; offset < kSampled; ++offset) {
            if (heldFrom(run, offset)) {
                if (searchIn(run.firstText, run.endText))
                    return true;
                break;
            }
        }
    }
    return false;
}

DateTexts::DateTexts() = default;
DateTexts::~DateTexts() = default;
DateTexts::DateTexts(DateTexts&&) noexcept = default;

void DateTexts::Add(const std::string* text)
{
    m_bytes += text->size();
    if (m_automaton) {
        m_automaton->Add(*text);
        return;
    }
    if (m_filter && m_work > kSearchedPerByte * m_bytes) {
        m_automaton = std::make_unique<TextAutomaton>();
        for (const std::string* t : m_filter->texts())
            m_automaton->Add(*t);
        m_automaton->Add(*text);
        m_filter.reset();
        return;
    }
    if (m_filter) {
        m_filter->Add(text);
        return;
    }
    m_texts.push_back(text);
    if (m_texts.size() <= kWalkedTexts)
        return;
    m_filter = std::make_unique<PieceFilter>(m_texts);
    std::vector<const std::string*>().swap(m_texts);
}

bool DateTexts::Matches(const std::string& text) const
{
    if (m_automaton)
        return m_automaton->Matches(text);
    if (m_filter) {
        m_bytes += text.size();
        return m_filter->Matches(text, &m_work);
    }
    for (const std::string* t : m_texts) {
        if (eitherContains(*t, text))
            return true;
    }
    return false;
}

// While all dates of the chat and the new one have one length, containment of
// two non-empty dates is equality: only the texts of that date and those
// without a date need the text test. An undated message, or dates of other
// lengths (the carver writes one form, so this is rare), try every date.
bool CarvedChat::IsDuplicate(const std::string& date, const std::string& text) const
{
    if (!date.empty() && SameDateLength(date))
        return MatchesOnDate(date, text) || MatchesOnDate(std::string(), text);
    for (const auto& [known, texts] : m_byDate) {
        if (eitherContains(known, date) && texts.Matches(text))
            return true;
    }
    return false;
}

void CarvedChat::Add(const CMessageContext& message)
{
    m_chat->messages.push_back(message);
    const CMessageContext& added = m_chat->messages.back();
    m_byDate[added.datetime].Add(&added.text);
    if (added.datetime.empty())
        return;
    if (m_dateLength == 0)
        m_dateLength = added.datetime.size();
    else if (m_dateLength != added.datetime.size())
        m_mixedLengths = true;
}

bool CarvedChat::SameDateLength(const std::string& date) const
{
    return !m_mixedLengths && (m_dateLength == 0 || m_dateLength == date.size());
}

bool CarvedChat::MatchesOnDate(const std::string& date, const std::string& text) const
{
    auto found = m_byDate.find(date);
    return found != m_byDate.end() && found->second.Matches(text);
}
