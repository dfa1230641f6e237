#pragma once
// The duplicate test of the carved merge, indexed. The carver finds a message
// once per copy of its bytes, so one chat often holds thousands of records
// of one date; a walk over the chat's messages per record is quadratic.
//
// A carved message is a duplicate when an earlier message of its chat has a
// date that contains or is contained in its date, and likewise a text
// ("contains": a plain byte substring; the empty string is in every string).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "recoverchunks.h"

// Texts, each kept by address (they must not move), and the question whether
// one of them contains a given text or is contained in it. Both directions
// are answered without walking all texts: a text is in an earlier one only
// if that one holds its rarest piece (of eight bytes, or of three for texts
// shorter than eight), and an earlier text is in a given one only if one of
// its windows of that length hashes alike.
class TextIndex {
public:
    void Add(const std::string* text);
    bool Matches(const std::string& text) const;

private:
    bool InSomeText(const std::string& text) const;
    bool HoldsSomeText(const std::string& text) const;

    std::vector<const std::string*> m_texts;
    // piece -> the texts holding it, for pieces of 3 and of 8 bytes
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_shortPiecesHeld;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_longPiecesHeld;
    std::unordered_set<uint32_t> m_shortPieces;  // the 1- and 2-byte pieces seen
    // text length -> hash of the whole text -> texts
    std::map<size_t, std::unordered_multimap<uint64_t, const std::string*>> m_byLength;
};

// One carved chat: its record and the index of its messages by date.
class CarvedChat {
public:
    explicit CarvedChat(CWhatsappChunk* chat) : m_chat(chat) {}

    CWhatsappChunk* chat() const { return m_chat; }
    bool IsDuplicate(const std::string& date, const std::string& text);
    void Add(const CMessageContext& message);

private:
    // The index of all messages, made when an undated message first asks.
    TextIndex& AllMessages();
    bool SameDateLength(const std::string& date) const;
    bool AnyMatches(const std::string& date, const std::string& text) const;
    bool MatchesOnDate(const std::string& date, const std::string& text) const;

    CWhatsappChunk* m_chat;
    std::unique_ptr<TextIndex> m_all;
    std::unordered_map<std::string, TextIndex> m_byDate;
    size_t m_dateLength = 0;  // of the non-empty dates, 0 while there is none
    bool m_mixedLengths = false;
};
