/*
 * Feeds the export tests with records held in memory, with no backup or recovery run behind them.
 * A test fills one of two lists through the add calls and then saves; Serial walks the list that
 * matches the kind fixed at construction and hands the writer a tree of nested items. The same
 * calls go to every writer, so differences between the saved formats come from the writers alone.
 * The remaining overrides do nothing or return fixed or simple values.
 */
#pragma once
// A recoverer whose records are set by the test; its Serial writes the
// contact or the chat export document, checked records only.

#include "recoverbase.h"
#include "recoverchunks.h"

#include <list>
#include <string>
#include <vector>

class ExportSource : public IRecoverBase {
public:
    explicit ExportSource(RecoverType kind) : m_kind(kind) {}
    // The worker has to end here, not in the base destructor: once this body is done, virtual
    // calls such as OnExecute no longer reach this class. The loop gives up when stop returns
    // false.
    ~ExportSource() override
    {
        while (IsWorkerStarted() && stop()) {
        }
    }

    // The reference points into a std::list, so it stays valid when more contacts are added, and a
    // test may go on changing the record through it. The number is stored twice because Serial
    // writes displayNumber, not number.
    CContactChunk& addContact(const std::string& id, const std::string& name, const std::string& number,
                              const std::string& label, bool checked = true)
    {
        CContactChunk c;
        c.owner = this;
        c.checked = checked;
        c.id = id;
        c.name = name;
        c.number = number;
        c.displayNumber = number;
        c.type = label;
        contacts.push_back(c);
        return contacts.back();
    }

    CWhatsappChunk& addChat(const std::string& name, const std::string& account, bool checked = true)
    {
        CWhatsappChunk w;
        w.owner = this;
        w.checked = checked;
        w.name = name;
        w.address = account;
        chats.push_back(w);
        return chats.back();
    }

    // Needs no source object, only the chat, which must be the reference addChat returned; a copy
    // would gain the message without the export seeing it. The flags come out as "Type", and
    // displayText, not text, is written.
    static void addMessage(CWhatsappChunk& chat, const std::string& when, const std::string& flags,
                           const std::string& text)
    {
        CMessageContext m;
        m.datetime = when;
        m.flags = flags;
        m.text = text;
        m.displayText = text;
        chat.messages.push_back(m);
    }

    void Serial(IBaseSerial* w) override
    {
        if (!w)
            return;
        // Any kind other than contacts gets the chat document. Both branches leave their root item
        // open for the shared WriteItemEnd at the end, so each begin inside a branch needs its own
        // end there.
        if (m_kind == RECOVER_CONTACT) {
            w->WriteItemBegin("Contacts", -1);
            for (const CContactChunk& c : contacts) {
                if (!c.checked)
                    continue;
                w->WriteItemBegin("Item", -1);
                w->WriteString_Property("id", c.id.c_str());
                w->WriteString_Property("Name", c.name.c_str());
                w->WriteString_Property("PhoneNumber", c.displayNumber.c_str());
                w->WriteString_Property("Type", c.type.c_str());
                w->WriteItemEnd();
            }
        } else {
            w->WriteItemBegin("Messages", -1);
            for (const CWhatsappChunk& chat : chats) {
                if (!chat.checked)
                    continue;
                w->WriteItemBegin("Item", -1);
                w->WriteString_Property("Name", chat.name.c_str());
                w->WriteString_Property("Account", chat.address.c_str());
                // Written even when the chat has no messages, so such a chat still carries an
                // empty Contents item.
                w->WriteItemBegin("Contents", -1);
                for (const CMessageContext& m : chat.messages) {
                    w->WriteItemBegin("Item", -1);
                    w->WriteString_Property("Datetime", m.datetime.c_str());
                    w->WriteString_Property("Type", m.flags.c_str());
                    w->WriteString_Property("Text", m.displayText.c_str());
                    w->WriteItemEnd();
                }
                // The first call closes Contents, the second the chat's Item.
                w->WriteItemEnd();
                w->WriteItemEnd();
            }
        }
        w->WriteItemEnd();
    }
    void DeSerial(IBaseSerial*) override {}

    void OnExecute() override {}
    RecoverType type() override { return m_kind; }
    unsigned long long CalcCount(const char*) override { return 0; }
    // Counts unchecked records too, so it can exceed the number of exported items.
    unsigned long long GetItemCount() override
    {
        return m_kind == RECOVER_CONTACT ? contacts.size() : chats.size();
    }
    IDataChunk* GetItem(unsigned long long) override { return nullptr; }

    std::list<CContactChunk> contacts;
    std::list<CWhatsappChunk> chats;

private:
    RecoverType m_kind;
};
