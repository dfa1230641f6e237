/*
 * Measures the carver against a chat database whose rows are known. One function writes the
 * database; the other carves the folder, indexes the records by text and looks up each deleted row
 * that has a text and whose text is still in the file. The index holds pointers into the carved
 * array, so the arrays are released after the last lookup.
 */
#include "naturalscore.h"

#include "carvertest.h"

#include "BackupAnalysis.h"
#include "backupnames.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>
#include <vector>

namespace carvertest {
namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text is already equal through the caller's lookup. A received row also needs its push name,
// and a null name fails it; a sent row's name is ignored.
bool rightFor(const WhatsAppInfo& r, const fixtures::NaturalRow& row)
{
    if (utf8(r.jid) != row.jid || utf8(r.date) != localDate(row.unixTime))
        return false;
    return row.fromMe || (r.name && row.pushName == r.name);
}

}  // namespace

bool writeNaturalBackup(const std::string& folder, const fixtures::NaturalChatOptions& options,
                        fixtures::NaturalChatDb* written, std::string* error)
{
    return fixtures::writeNaturalChatDb(folder + "/" + backupnames::WHATSAPP_CHATS, options, written, error);
}

NaturalScore scoreNaturalCarving(const std::string& folder, const fixtures::NaturalChatDb& written)
{
    ContactInfo* c = nullptr; SmsInfo* s = nullptr; WhatsAppInfo* w = nullptr; CallHistoryInfo* h = nullptr;
    SafariInfo* f = nullptr; RemindersInfo* r = nullptr; NotesInfo* n = nullptr;
    ContactInfo** pc = &c; SmsInfo** ps = &s; WhatsAppInfo** pw = &w; CallHistoryInfo** ph = &h;
    SafariInfo** pf = &f; RemindersInfo** pr = &r; NotesInfo** pn = &n;
    int nc = 0, ns = 0, nw = 0, nh = 0, nf = 0, nr = 0, nn = 0;
    searchDeleteData("10.2", folder.c_str(), &pc, &ps, &pw, &ph, &pf, &pr, &pn, nc, ns, nw, nh, nf, nr, nn);

    NaturalScore score;
    score.records = nw;
    std::unordered_multimap<std::string, const WhatsAppInfo*> byText;
    const std::set<std::string> chats(written.chatJids.begin(), written.chatJids.end());
    std::set<std::string> junk;
    for (int i = 0; i < nw; ++i) {
        byText.emplace(w[i].text ? w[i].text : "", &w[i]);
        const std::string jid = utf8(w[i].jid);
        // Records without a text are left out, and the set counts a wrong address once however
        // many records carry it.
        if (w[i].text && *w[i].text && !chats.count(jid))
            junk.insert(jid);
    }
    score.junkChats = int(junk.size());
    const std::string file = readAll(folder + "/" + backupnames::WHATSAPP_CHATS);
    for (const fixtures::NaturalRow& row : written.rows) {
        if (!row.deleted || row.text.empty())
            continue;
        ++score.deleted;
        // Searches the raw bytes, so a text also counts as surviving when another row or a longer
        // text contains it.
        if (file.find(row.text) == std::string::npos)
            continue;
        ++score.surviving;
        const auto range = byText.equal_range(row.text);
        // Several records can share a text, so each is tried until one fits; the break keeps a row
        // from counting twice.
        for (auto it = range.first; it != range.second; ++it) {
            if (rightFor(*it->second, row)) {
                ++score.fullyRight;
                break;
            }
        }
    }
    FreeAnalysisData(nullptr, c, s, w, h, f, r, n, nc, ns, nw, nh, nf, nr, nn);
    return score;
}

}  // namespace carvertest
