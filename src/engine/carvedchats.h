#pragma once
// The duplicate test of the carved merge. A carved message is a duplicate
// when an earlier message of its chat has a date that contains or is
// contained in its date, and likewise a text ("contains": a plain byte
// substring; the empty string is in every string).
//
// The carver writes every date in one form, and most carved messages have a
// second of their own, so the messages are kept by date and a date's few
// messages are simply walked. The carver also finds one message once per
// copy of its bytes, and then one date may hold thousands: past a few dozen
// messages a date's texts go into a filter of their pieces (PieceFilter),
// which costs a byte or two per byte of text, and, once texts that share
// their pieces make it search too much, into a suffix automaton, which
// answers both directions of the text test in one pass over the new text
// whatever the texts' lengths and however many pieces they share.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recoverchunks.h"

// A suffix automaton of texts none of which contains another (the texts of
// one date that the merge kept). Matches tells whether a text is part of one
// of them or holds one of them.
class TextAutomaton {
public:
    TextAutomaton();
    void Add(const std::string& text);
    bool Matches(const std::string& text) const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kWhole = 0x80000000u;   // in m_length: a whole text ends here

    uint32_t Next(uint32_t state, uint8_t byte) const;
    void SetNext(uint32_t state, uint8_t byte, uint32_t to);
    uint32_t NewState(uint32_t length, uint32_t link);
    uint32_t Clone(uint32_t state, uint32_t length);
    void Redirect(uint32_t from, uint8_t byte, uint32_t oldTo, uint32_t newTo);
    uint32_t Extend(uint32_t last, uint8_t byte);
    uint32_t Length(uint32_t state) const { return m_length[state] & ~kWhole; }

    // Per state: its longest string's length (and the whole-text mark), its
    // suffix link and the first of its transitions.
    std::vector<uint32_t> m_length, m_link, m_firstEdge;
    // Transitions as lists, one per state; the root's also in a table.
    std::vector<uint32_t> m_edgeTo, m_edgeNext;
    std::vector<uint8_t> m_edgeByte;
    uint32_t m_rootNext[256];
};

// Values by 64-bit hash, several per hash, in one flat table.
class HashTable {
public:
    void Insert(uint64_t hash, uint32_t value);
    // Calls visit(value) for the values of hash until it returns true.
    template <class Visit>
    bool Find(uint64_t hash, Visit&& visit) const
    {
        if (m_keys.empty())
            return false;
        const uint64_t key = hash | 1;
        const size_t mask = m_keys.size() - 1;
        for (size_t i = key & mask; m_keys[i] != 0; i = (i + 1) & mask) {
            if (m_keys[i] == key && visit(m_values[i]))
                return true;
        }
        return false;
    }
    template <class Visit>
    void ForEach(Visit&& visit) const
    {
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] != 0)
                visit(m_keys[i], m_values[i]);
        }
    }
    size_t size() const { return m_size; }

private:
    void Place(uint64_t key, uint32_t value);

    std::vector<uint64_t> m_keys;   // 0: empty; a stored key has its low bit set
    std::vector<uint32_t> m_values;
    size_t m_size = 0;
};

// The texts of one date, and a quick test of a new text against them for
// dates with many texts: a text holds a kept one only where one of its
// eight-byte pieces at every eighth byte is one of the first eight pieces
// of a kept text (texts shorter than 15 bytes are looked up whole), and is part of a kept one only if every eighth of its
// eight-byte pieces, from one of its first eight, is one of the pieces at
// every eighth byte of a kept text, which bits per piece tell; only then
// are the texts searched. The work of those searches is counted, so that
// texts that share their pieces can be given to the automaton.
class PieceFilter {
public:
    explicit PieceFilter(const std::vector<const std::string*>& texts);
    void Add(const std::string* text);
    bool Matches(const std::string& text, size_t* work) const;
    const std::vector<const std::string*>& texts() const { return m_texts; }

private:
    // The pieces of a run of texts, a bit each; a full one is closed and a
    // new one, twice as large, takes the next texts, so none is rebuilt.
    struct PieceBits {
        std::vector<uint64_t> bits;
        uint32_t firstText = 0, endText = 0;
        size_t pieces = 0;
        bool Holds(uint64_t piece) const;
        void Set(uint64_t piece);
    };

    bool HoldsAKeptText(const std::string& text, size_t* work) const;
    bool InAKeptText(const std::string& text, size_t* work) const;
    void IndexLeadingPieces(uint32_t id);
    void SetLeadingBit(uint64_t piece);
    bool LeadingPieceMayBe(uint64_t piece) const;

    std::vector<const std::string*> m_texts;
    // piece -> text * 8 + its offset there, for the first 8 offsets of the longer texts
    HashTable m_leadingPieces;
    std::vector<uint64_t> m_leadingBits;                          // the same as bits
    HashTable m_shortTexts;                                       // whole, with their length
    unsigned m_shortLengths = 0;                                  // bit n: a short text of n bytes
    std::vector<PieceBits> m_pieceBits;
};

// The texts of one date: walked while they are few, then filtered, and in
// an automaton once the filter has to search too much.
class DateTexts {
public:
    DateTexts();
    ~DateTexts();
    DateTexts(DateTexts&&) noexcept;
    DateTexts& operator=(DateTexts&&) = delete;

    void Add(const std::string* text);
    bool Matches(const std::string& text) const;

private:
    std::vector<const std::string*> m_texts;
    std::unique_ptr<PieceFilter> m_filter;
    std::unique_ptr<TextAutomaton> m_automaton;
    mutable size_t m_work = 0;   // bytes the filter searched
    mutable size_t m_bytes = 0;  // of the texts added and tested since the walk
};

// One carved chat: its record and its messages' texts by date.
class CarvedChat {
public:
    explicit CarvedChat(CWhatsappChunk* chat) : m_chat(chat) {}

    CWhatsappChunk* chat() const { return m_chat; }
    bool IsDuplicate(const std::string& date, const std::string& text) const;
    void Add(const CMessageContext& message);

private:
    bool SameDateLength(const std::string& date) const;
    bool MatchesOnDate(const std::string& date, const std::string& text) const;

    CWhatsappChunk* m_chat;
    // Keys view the dates of the chat's own messages, which never move.
    std::map<std::string_view, DateTexts> m_byDate;
    size_t m_dateLength = 0;  // of the non-empty dates, 0 while there is none
    bool m_mixedLengths = false;
};
