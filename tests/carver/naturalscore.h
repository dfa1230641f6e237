#pragma once
// How much of a natural chat database's deleted history the carver brings
// back: for every deleted row with a text, whether the text is still in the
// file (the most any carving can do) and whether a carved record has it
// fully right.

#include "naturalchat.h"

#include <string>

namespace carvertest {

struct NaturalScore {
    int deleted = 0;      // deleted rows with a text
    int surviving = 0;    // of those, texts still in the file's bytes
    int fullyRight = 0;   // of those, carved with text, address, date and push name right
    int records = 0;      // carved records in all
    int junkChats = 0;    // carved addresses that are no chat of the database
    double ratio() const { return surviving ? double(fullyRight) / surviving : 0.0; }
};

// Carves folder (a backup folder holding only the chat database) through
// searchDeleteData and scores the records against what was written.
NaturalScore scoreNaturalCarving(const std::string& folder, const fixtures::NaturalChatDb& written);

// Writes a natural chat database into folder under its backup name.
bool writeNaturalBackup(const std::string& folder, const fixtures::NaturalChatOptions& options,
                        fixtures::NaturalChatDb* written, std::string* error);

}  // namespace carvertest
