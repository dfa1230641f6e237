// The table models' rebuild over a 20,000-value address book and 1,000
// unnamed chats. Prints, against baselines measured in the same run:
//   contact_merge_20k_speedup_vs_scan: the row-by-row scan (each value
//     compared with every earlier row) / the model's merge
//   contact_merge_20k_vs_walk: the model's merge / one walk over the records
//     that copies each value into a text (the least any rebuild does)
//   chat_naming_1k_vs_walk: naming 1,000 chats from 10,000 contacts / the walk
#include "fakerecover.h"
#include "izelutil.h"
#include "qrecovermodel.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPeople = 10000;  // a phone and an e-mail address each

double seconds(const std::function<void()>& work, int repeats = 3)
{
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void fill(FakeContacts& book)
{
    for (int p = 0; p < kPeople; ++p) {
        const std::string id = std::to_string(p);
        book.add(contact("Person " + id, id, "861380" + std::to_string(1000000 + p)));
        book.add(contact("Person " + id, id, "p" + id + "@mail.example"));
    }
}

// The merge as a scan over the rows made so far, for comparison.
size_t scanMerge(FakeContacts& book)
{
    struct Row {
        CContactChunk* head;
        std::string shown;
        QStringList emails;
    };
    std::vector<Row> rows;
    for (unsigned long long i = 0; i < book.GetItemCount(); ++i) {
        CContactChunk* r = AsContact(book.GetItem(i));
        bool merged = false;
        for (Row& x : rows) {
            if (x.shown == r->displayNumber)
                break;
            if (x.head->name == r->name && x.head->id == r->id) {
                if (x.shown.find('@') != std::string::npos) {
                    x.emails << QString::fromStdString(x.shown);
                    x.shown.clear();
                }
                if (r->displayNumber.find('@') != std::string::npos)
                    x.emails << QString::fromStdString(r->displayNumber);
                else
                    x.shown = r->displayNumber;
                merged = true;
                break;
            }
        }
        if (!merged)
            rows.push_back({r, r->displayNumber, {}});
    }
    return rows.size();
}

size_t walk(FakeContacts& book)
{
    QStringList texts;
    for (unsigned long long i = 0; i < book.GetItemCount(); ++i)
        texts << QString::fromUtf8(AsContact(book.GetItem(i))->displayNumber.c_str());
    return size_t(texts.size());
}

void clearLists()
{
    QIZelUtil::Instance()->m_contactNames.clear();
    QIZelUtil::Instance()->m_contactPhones.clear();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeContacts book;
    fill(book);
    QContactModel model;
    model.setRecovery(&book);
    const double merge = seconds([&] {
        clearLists();
        model.rebuild();
    });
    const double base = seconds([&] { walk(book); });
    const double scan = seconds([&] { scanMerge(book); }, 1);
    if (model.getItemCount() != kPeople || scanMerge(book) != size_t(kPeople))
        std::fprintf(stderr, "merge gave %d rows\n", model.getItemCount());

    FakeChats chats;
    for (int c = 0; c < 1000; ++c)
        chats.add(chat("", "861380" + std::to_string(1000000 + c * 7) + "@s.whatsapp.net"));
    QWhatsappModel chatModel;
    chatModel.setRecovery(&chats);
    const double naming = seconds([&] {
        for (unsigned long long i = 0; i < chats.GetItemCount(); ++i)
            AsWhatsapp(chats.GetItem(i))->name.clear();
        chatModel.rebuild();
    });
    if (AsWhatsapp(chats.GetItem(999))->name != "Person 6993")
        std::fprintf(stderr, "chat naming failed\n");

    std::printf("contact_merge_20k_speedup_vs_scan: %.1f\n", scan / merge);
    std::printf("contact_merge_20k_vs_walk: %.2f\n", merge / base);
    std::printf("chat_naming_1k_vs_walk: %.2f\n", naming / base);
    return 0;
}
