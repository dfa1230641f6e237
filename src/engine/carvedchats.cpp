#include "carvedchats.h"

#include <cstring>

namespace {

constexpr uint64_t kHashBase = 0x100000001b3ULL;

constexpr size_t kShortPiece = 3;
constexpr size_t kLongPiece = 8;

// The length bytes of text from i, as one number.
uint64_t pieceAt(const std::string& text, size_t i, size_t length)
{
    uint64_t piece = 0;
    std::memcpy(&piece, text.data() + i, length);
    return piece;
}

void addPieces(std::unordered_map<uint64_t, std::vector<uint32_t>>& held, const std::string& text,
               size_t length, uint32_t id)
{
    for (size_t i = 0; i + length <= text.size(); ++i) {
        std::vector<uint32_t>& holders = held[pieceAt(text, i, length)];
        if (holders.empty() || holders.back() != id)
            holders.push_back(id);
    }
}

// The texts holding the rarest piece of text, or null when some piece of it
// is held by none.
const std::vector<uint32_t>* rarestHolders(const std::unordered_map<uint64_t, std::vector<uint32_t>>& held,
                                           const std::string& text, size_t length)
{
    const std::vector<uint32_t>* rarest = nullptr;
    for (size_t i = 0; i + length <= text.size(); ++i) {
        auto found = held.find(pieceAt(text, i, length));
        if (found == held.end())
            return nullptr;
        if (!rarest || found->second.size() < rarest->size())
            rarest = &found->second;
    }
    return rarest;
}

uint32_t pairAt(const std::string& text, size_t i)
{
    return 256 + uint32_t(uint8_t(text[i])) * 256 + uint8_t(text[i + 1]);
}

// Polynomial hashes of every prefix, so that any window hashes in constant time.
struct PrefixHashes {
    explicit PrefixHashes(const std::string& text) : prefix(text.size() + 1), power(text.size() + 1)
    {
        power[0] = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            prefix[i + 1] = prefix[i] * kHashBase + uint8_t(text[i]);
            power[i + 1] = power[i] * kHashBase;
        }
    }
    uint64_t window(size_t from, size_t length) const
    {
        return prefix[from + length] - prefix[from] * power[length];
    }
    std::vector<uint64_t> prefix;
    std::vector<uint64_t> power;
};

uint64_t hashOf(const std::string& text)
{
    uint64_t h = 0;
    for (char c : text)
        h = h * kHashBase + uint8_t(c);
    return h;
}

bool eitherContains(const std::string& a, const std::string& b)
{
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

}  // namespace

void TextIndex::Add(const std::string* text)
{
    const uint32_t id = uint32_t(m_texts.size());
    m_texts.push_back(text);
    const std::string& t = *text;
    for (size_t i = 0; i < t.size(); ++i) {
        m_shortPieces.insert(uint8_t(t[i]));
        if (i + 1 < t.size())
            m_shortPieces.insert(pairAt(t, i));
    }
    addPieces(m_shortPiecesHeld, t, kShortPiece, id);
    addPieces(m_longPiecesHeld, t, kLongPiece, id);
    m_byLength[t.size()].emplace(hashOf(t), text);
}

bool TextIndex::Matches(const std::string& text) const
{
    return InSomeText(text) || HoldsSomeText(text);
}

bool TextIndex::InSomeText(const std::string& text) const
{
    const size_t n = text.size();
    if (n == 0)
        return !m_texts.empty();
    if (n == 1)
        return m_shortPieces.count(uint8_t(text[0])) != 0;
    if (n == 2)
        return m_shortPieces.count(pairAt(text, 0)) != 0;
    const std::vector<uint32_t>* rarest = n < kLongPiece
        ? rarestHolders(m_shortPiecesHeld, text, kShortPiece)
        : rarestHolders(m_longPiecesHeld, text, kLongPiece);
    if (!rarest)
        return false;  // no text holds some piece, so none holds the whole
    for (uint32_t id : *rarest) {
        const std::string& candidate = *m_texts[id];
        if (candidate.size() >= n && candidate.find(text) != std::string::npos)
            return true;
    }
    return false;
}

bool TextIndex::HoldsSomeText(const std::string& text) const
{
    if (m_texts.empty())
        return false;
    const PrefixHashes hashes(text);
    for (const auto& [length, texts] : m_byLength) {
        if (length > text.size())
            break;
        for (size_t from = 0; from + length <= text.size(); ++from) {
            auto range = texts.equal_range(hashes.window(from, length));
            for (auto it = range.first; it != range.second; ++it) {
                if (std::memcmp(it->second->data(), text.data() + from, length) == 0)
                    return true;
            }
        }
    }
    return false;
}

// While all dates of the chat and the new one have one length, containment of
// two non-empty dates is equality: only the messages of that date and those
// without a date need the text test. Dates of other lengths (the carver
// writes one form, so this is rare) fall back to trying every message.
bool CarvedChat::IsDuplicate(const std::string& date, const std::string& text)
{
    if (date.empty())
        return AllMessages().Matches(text);
    if (!SameDateLength(date))
        return AnyMatches(date, text);
    return MatchesOnDate(date, text) || MatchesOnDate(std::string(), text);
}

void CarvedChat::Add(const CMessageContext& message)
{
    m_chat->messages.push_back(message);
    const CMessageContext& added = m_chat->messages.back();
    if (m_all)
        m_all->Add(&added.text);
    m_byDate[added.datetime].Add(&added.text);
    if (added.datetime.empty())
        return;
    if (m_dateLength == 0)
        m_dateLength = added.datetime.size();
    else if (m_dateLength != added.datetime.size())
        m_mixedLengths = true;
}

TextIndex& CarvedChat::AllMessages()
{
    if (!m_all) {
        m_all = std::make_unique<TextIndex>();
        for (const CMessageContext& m : m_chat->messages)
            m_all->Add(&m.text);
    }
    return *m_all;
}

bool CarvedChat::SameDateLength(const std::string& date) const
{
    return !m_mixedLengths && (m_dateLength == 0 || m_dateLength == date.size());
}

bool CarvedChat::AnyMatches(const std::string& date, const std::string& text) const
{
    for (const CMessageContext& m : m_chat->messages) {
        if (eitherContains(m.datetime, date) && eitherContains(m.text, text))
            return true;
    }
    return false;
}

bool CarvedChat::MatchesOnDate(const std::string& date, const std::string& text) const
{
    auto found = m_byDate.find(date);
    return found != m_byDate.end() && found->second.Matches(text);
}
