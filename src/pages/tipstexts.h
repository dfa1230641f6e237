#pragma once
// The texts of the questions page: each question, the picture that holds
// its answer, the one-line teaser shown while the answer is closed, and the
// answer itself, which the picture tool renders into that picture.

namespace tipstexts {

struct Tip {
    const char* question;
    const char* picture;  // under the resource folder, e.g. "/image/11_11.png"
    const char* teaser;
    const char* answer;   // paragraphs separated by "\n"
};

const int kTipCount = 11;
extern const Tip kTips[kTipCount];

}  // namespace tipstexts
